#pragma once

#include "core/common/lifetime_guard.h"
#include "features/twitch/domain/twitch_event_sub_attach_report.h"

#include <QCoroTask>

#include <exception>
#include <functional>
#include <optional>

class TwitchApi;

// Has the product API attach EventSub subscriptions to a new session id in
// two steps: the critical group (without it the connector is not ready),
// then the remaining group in the background (its failure is only noted).
// Keeps the merged report of the current session; every reset or newer
// session makes results still in flight stale.
class TwitchEventSubAttachmentCoordinator {
public:
    explicit TwitchEventSubAttachmentCoordinator(TwitchApi &api);
    ~TwitchEventSubAttachmentCoordinator();

    // Completes once the critical step is done; fails when it fails.
    QCoro::Task<void> attachSession(QString sessionId, std::function<QCoro::Task<void>()> onCriticalReady,
                                    std::function<void(std::exception_ptr)> onOptionalFailure,
                                    std::function<void()> onReportChanged);
    void reset();
    const std::optional<TwitchEventSubAttachReport> &lastReport() const { return _lastReport; }
    int generation() const { return _generation; }

private:
    QCoro::Task<void> attachRemaining(QString sessionId, int generation,
                                      std::function<void(std::exception_ptr)> onOptionalFailure,
                                      std::function<void()> onReportChanged);

    TwitchApi &_api;
    int _generation = 0;
    std::optional<TwitchEventSubAttachReport> _lastReport;
    LifetimeGuard _lifetime;
};
