/*
 * Attaches EventSub subscriptions to a session in two API calls and keeps the combined report.
 * Starting a session or resetting raises the generation, and an API result whose generation is no
 * longer current is dropped. A failed critical step is thrown to the caller, while the second step
 * runs detached and reports through callbacks.
 */
#include "features/twitch/application/twitch_event_sub_attachment_coordinator.h"

#include "core/common/lumora_exception.h"
#include "features/twitch/data/twitch_api.h"

TwitchEventSubAttachmentCoordinator::TwitchEventSubAttachmentCoordinator(TwitchApi &api) : _api(api) {}

TwitchEventSubAttachmentCoordinator::~TwitchEventSubAttachmentCoordinator() = default;

void TwitchEventSubAttachmentCoordinator::reset()
{
    ++_generation;
    _lastReport.reset();
}

QCoro::Task<void> TwitchEventSubAttachmentCoordinator::attachSession(
    QString sessionId, std::function<QCoro::Task<void>()> onCriticalReady,
    std::function<void(std::exception_ptr)> onOptionalFailure, std::function<void()> onReportChanged)
{
    const LifetimeToken alive = _lifetime.token();
    const int generation = ++_generation;
    const TwitchEventSubAttachReport report = co_await _api.attachCriticalEventSub(sessionId);
    if (!alive || generation != _generation)
        co_return;
    // A report marked as attached still fails when it counts no new or existing subscription.
    if (!report.criticalAttached || report.attached + report.alreadyAttached == 0)
        throw StateError(QStringLiteral("Twitch chat EventSub subscription could not be attached."));
    _lastReport = report;
    if (onReportChanged)
        onReportChanged();
    if (onCriticalReady)
        co_await onCriticalReady();
    if (!alive)
        co_return;
    // Passes the generation taken at the start, so a reset during onCriticalReady() makes this
    // step stale. The task keeps running after its handle is destroyed.
    QCoro::Task<void> detached =
        attachRemaining(std::move(sessionId), generation, std::move(onOptionalFailure), std::move(onReportChanged));
}

QCoro::Task<void> TwitchEventSubAttachmentCoordinator::attachRemaining(
    QString sessionId, int generation, std::function<void(std::exception_ptr)> onOptionalFailure,
    std::function<void()> onReportChanged)
{
    const LifetimeToken alive = _lifetime.token();
    std::exception_ptr failure;
    try {
        const TwitchEventSubAttachReport report = co_await _api.attachRemainingEventSub(sessionId);
        if (!alive || generation != _generation)
            co_return;
        _lastReport = _lastReport ? _lastReport->merge(report) : report;
        if (onReportChanged)
            onReportChanged();
        co_return;
    } catch (...) {
        // Also catches what onReportChanged throws.
        failure = std::current_exception();
    }
    if (alive && generation == _generation && onOptionalFailure)
        onOptionalFailure(failure);
}
