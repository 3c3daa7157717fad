// The controller's stream marker members: the markers of the projected session
// and the marker store's actions.

#include "app/runtime/desktop_core_controller.h"

#include "app/runtime/desktop_core_parts.h"
#include "app/runtime/desktop_core_wiring.h"
#include "app/runtime/live_workspace_projection.h"
#include "core/common/lumora_exception.h"
#include "features/stream_markers/application/stream_marker_service.h"

#include <algorithm>

// --- Stream markers -------------------------------------------------------------

const QList<StreamMarker> &DesktopCoreController::workspaceMarkers() const { return _wiring->workspaceMarkers; }

// Replaces the whole workspace list with the session's stored markers, provided that session is
// still the projected one when the load ends. _projection must be set before the call. Nothing is
// relayed or notified from here.
QCoro::Task<void> DesktopCoreController::restoreWorkspaceMarkers(QString sessionId)
{
    const LifetimeToken alive = _lifetime.token();
    // Taken before the wait, so a change of projection during the load can be noticed. If the
    // workspace moves from session A to B while A's markers load, isCurrent refuses A's result and
    // B's list stays untouched.
    const qint64 generation = _projection->generation();
    QList<StreamMarker> markers = co_await _parts->markers->forSession(sessionId);
    if (!alive || !_projection->isCurrent(generation, sessionId))
        co_return;
    _wiring->workspaceMarkers = std::move(markers);
}

// Keeps one entry per marker id and the list in markedAt order. It changes the list alone; callers
// relay and notify afterwards.
void DesktopCoreController::upsertWorkspaceMarker(const StreamMarker &marker)
{
    QList<StreamMarker> &markers = _wiring->workspaceMarkers;
    bool replaced = false;
    for (StreamMarker &existing : markers)
        if (existing.markerId() == marker.markerId()) {
            existing = marker;
            replaced = true;
        }
    if (!replaced)
        markers << marker;
    // Sorting is needed after a replacement too, since an edited marker may carry another time:
    // with markers at 10:00 and 10:05, moving the second to 9:58 puts it first. Markers with equal
    // times keep their order, a new one coming last.
    std::stable_sort(markers.begin(), markers.end(),
                     [](const StreamMarker &a, const StreamMarker &b) { return a.markedAt() < b.markedAt(); });
}

QCoro::Task<StreamMarker> DesktopCoreController::createStreamMarker(std::chrono::microseconds adjustment,
                                                                    UtcTime capturedAt,
                                                                    std::optional<QString> description,
                                                                    QString sessionId, StreamMarkerAuthor createdBy)
{
    // The token outlives the waits below, so the code after them can tell whether this controller
    // still exists before touching its members.
    const LifetimeToken alive = _lifetime.token();
    const std::optional<LumoraSession> session = co_await historySession(sessionId);
    if (!session)
        throw StateError(QStringLiteral("Lumora Session no longer exists."));
    StreamMarker marker =
        co_await _parts->markers->create(adjustment, capturedAt, std::move(createdBy), std::move(description), *session);
    // The marker is already stored by now. A session other than the projected one leaves the
    // workspace list alone, yet the caller still gets the marker back.
    if (alive && _projection && _projection->projectedSessionId() == sessionId) {
        upsertWorkspaceMarker(marker);
        // The list has to be changed before this, because the state built for moderators reads
        // workspaceMarkers.
        relayUpdate();
        notifyUnlessShutDown();
    }
    co_return marker;
}

QCoro::Task<StreamMarker> DesktopCoreController::updateStreamMarker(std::chrono::microseconds adjustment,
                                                                    std::optional<QString> description,
                                                                    StreamMarker marker)
{
    const LifetimeToken alive = _lifetime.token();
    const std::optional<LumoraSession> session = co_await historySession(marker.sessionId());
    if (!session)
        throw StateError(QStringLiteral("Lumora Session no longer exists."));
    // The marker is moved away here, so the code below takes the session id from the returned one.
    StreamMarker updated =
        co_await _parts->markers->update(adjustment, std::move(description), std::move(marker), *session);
    if (alive && _projection && _projection->projectedSessionId() == updated.sessionId()) {
        upsertWorkspaceMarker(updated);
        relayUpdate();
        notifyUnlessShutDown();
    }
    co_return updated;
}

QCoro::Task<void> DesktopCoreController::deleteStreamMarker(StreamMarker marker)
{
    // The marker is held by value in the coroutine, which keeps its ids readable after the removal
    // has been awaited.
    const LifetimeToken alive = _lifetime.token();
    co_await _parts->markers->remove(marker.markerId());
    if (!alive || !_projection || _projection->projectedSessionId() != marker.sessionId())
        co_return;
    _wiring->workspaceMarkers.removeIf(
        [&marker](const StreamMarker &existing) { return existing.markerId() == marker.markerId(); });
    relayUpdate();
    notifyUnlessShutDown();
}

QCoro::Task<QList<StreamMarker>> DesktopCoreController::streamMarkersForSession(QString sessionId)
{
    // Reads straight from the marker service and leaves the workspace list as it is, so it suits
    // sessions that are not projected.
    co_return co_await _parts->markers->forSession(std::move(sessionId));
}

QList<StreamMarkerPlatformTimestamp>
DesktopCoreController::previewStreamMarkerTimestampsForSession(std::chrono::microseconds adjustment,
                                                               UtcTime capturedAt, const LumoraSession &session) const
{
    return _parts->markers->previewTimestamps(adjustment, capturedAt, session);
}
