// The controller's live workspace members: the projected events and session,
// the connections, the rankings and the session actions of the workspace.

#include "app/runtime/desktop_core_controller.h"

#include "app/runtime/desktop_core_parts.h"
#include "app/runtime/desktop_core_wiring.h"
#include "app/runtime/live_workspace_projection.h"
#include "app/runtime/platform_connections_coordinator.h"
#include "app/runtime/summary_voice_controller.h"
#include "app/runtime/tiktok_runtime_controller.h"
#include "app/runtime/workspace_recovery.h"
#include "core/common/lumora_exception.h"
#include "core/events/application/event_processor.h"
#include "core/events/domain/payloads/chat_message_payload.h"
#include "core/live/application/message_importance_controller.h"
#include "core/platform/application/platform_connection_manager.h"
#include "core/runtime/lumora_core_runtime.h"
#include "core/sessions/application/session_manager.h"
#include "features/ai_summary/application/summary_controller.h"
#include "features/moderation/application/moderation_relay_controller.h"

// --- Live workspace ----------------------------------------------------------

QList<UnifiedEvent> DesktopCoreController::events() const
{
    // Demo data takes precedence over the projection here and in the rankings and viewers below.
    // Without either source the list is empty.
    if (_demoData)
        return _demoData->events;
    return _projection ? _projection->events() : QList<UnifiedEvent>();
}

QList<UnifiedEvent> DesktopCoreController::storedEventsPanelEvents() const
{
    if (_demoData || !_projection)
        return {};
    return _projection->storedEventsPanelEvents();
}

QCoro::Task<QList<UnifiedEvent>> DesktopCoreController::olderLiveEvents(qint64 beforeSequence)
{
    if (_demoData || !_projection)
        co_return QList<UnifiedEvent>();
    co_return co_await _projection->olderLiveEvents(beforeSequence);
}

bool DesktopCoreController::shouldShowEventInStreamWorkspace(const UnifiedEvent &event) const
{
    // Only one kind of event can be hidden: a Twitch chat message, and only while shared chat
    // messages are switched off. Everything else leaves here as visible.
    if (_chatBehaviorSettings.showTwitchSharedChatMessages() || event.platform() != StreamPlatform::twitch ||
        event.type() != UnifiedEventType::chatMessage)
        return true;
    // A payload of another type gives a null pointer and the event is shown. A chat message is
    // hidden when it carries a shared source.
    const auto *chat = dynamic_cast<const ChatMessagePayload *>(event.payload().get());
    return !(chat && chat->sharedSource());
}

QList<SummaryChatEntry> DesktopCoreController::summaryChatEntries() const
{
    return _demoData ? QList<SummaryChatEntry>() : _summaryChat.entries();
}

std::optional<LumoraSession> DesktopCoreController::workspaceSession() const
{
    // The demo workspace reports no session. activeSession() below does not look at the demo data,
    // so callers that care must test for it themselves.
    if (_demoData || !_projection)
        return std::nullopt;
    return _projection->projectedSession();
}

std::optional<LumoraSession> DesktopCoreController::activeSession() const
{
    return _projection ? _projection->activeSession() : std::nullopt;
}

// The platform coordinator keeps the connection list; it answers the demo
// connections while demo data is loaded.
QList<PlatformConnection> DesktopCoreController::connections() const { return _wiring->platforms->connections(); }

std::optional<PlatformConnection> DesktopCoreController::connectionFor(StreamPlatform platform) const
{
    return _wiring->platforms->connectionFor(platform);
}

const QList<PlatformConnection> &DesktopCoreController::latestConnections() const
{
    return _wiring->platforms->latestConnections();
}

std::optional<PlatformConnection> DesktopCoreController::realConnectionFor(StreamPlatform platform) const
{
    // The search runs over latestConnections() because connections() answers demo connections
    // while demo data is loaded.
    return PlatformConnectionsCoordinator::connectionFrom(latestConnections(), platform);
}

QCoro::Task<void> DesktopCoreController::connectAll()
{
    // The connect call is handed over as a function, so runAction() decides when it begins and can
    // surround it with its own handling.
    co_await runAction([this] { return _parts->runtime->connectionManager().connectAll(); });
}

QCoro::Task<void> DesktopCoreController::connectPlatform(StreamPlatform platform)
{
    co_await runAction([this, platform] { return _parts->runtime->connectionManager().connect(platform); });
}

QList<StreamTopLikerEntry> DesktopCoreController::topLikers() const
{
    if (_demoData)
        return _demoData->topLikers;
    return _projection ? _projection->topLikers() : QList<StreamTopLikerEntry>();
}

QList<StreamTopDonatorEntry> DesktopCoreController::topDonators() const
{
    if (_demoData)
        return _demoData->topDonators;
    return _projection ? _projection->topDonators() : QList<StreamTopDonatorEntry>();
}

QList<PlatformUser> DesktopCoreController::tiktokLiveViewers() const
{
    if (_demoData)
        return _demoData->liveViewers;
    return _wiring->tiktokRuntime->liveViewers();
}

QList<WorkspaceOnlineModerator> DesktopCoreController::onlineModerators() const
{
    QList<WorkspaceOnlineModerator> moderators;
    // Without a relay there is nobody to list, and the caller gets an empty list instead of an
    // error.
    if (!_wiring->moderationRelay)
        return moderators;
    for (const OnlineModerator &moderator : _wiring->moderationRelay->onlineModerators())
        moderators << WorkspaceOnlineModerator{moderator.id, moderator.name, moderator.avatarUrl};
    return moderators;
}

bool DesktopCoreController::canStartNewSession() const
{
    // A running session is required here, while canClearWorkspace() requires that there is none,
    // so the two actions are never on offer together.
    return activeSession() && !_sessionActionInProgress && !_demoData && !_disposed;
}

QCoro::Task<void> DesktopCoreController::startNewWorkspaceSession()
{
    if (!canStartNewSession())
        co_return;
    const LifetimeToken alive = _lifetime.token();
    // The id is copied before the first wait, because the active session can change while this
    // coroutine is suspended.
    const QString sessionId = activeSession()->sessionId();
    // The flag is set before listeners are notified, so they already see that no second start or
    // clear is possible. Both ways out below take it back while the controller lives.
    _sessionActionInProgress = true;
    _statusMessage.reset();
    notify();
    try {
        LumoraCoreRuntime &core = *_parts->runtime;
        // The section is kept in a named local because its coroutine reads the captures from the
        // closure while suspended. It must therefore live until runExclusive() has finished.
        const std::function<QCoro::Task<bool>()> section = [this, sessionId]() -> QCoro::Task<bool> {
            // The switch of sessions comes first. If it answers false, the speech queue, the
            // summary and its chat stay as they were.
            const bool ended = co_await _parts->runtime->sessionManager().startNewSession(sessionId);
            if (!ended)
                co_return false;
            co_await clearTtsQueue();
            _parts->summary->resetWorkspace();
            forgetSummaryChat();
            co_await _wiring->summaryVoice->clear();
            co_return true;
        };
        // The switch and the clearing run as one exclusive section of the event processor, so its
        // event handling does not fall between the old session's end and the emptied summary.
        const bool started = co_await core.eventProcessor().runExclusive<bool>(section);
        if (!alive)
            co_return;
        if (started) {
            const std::optional<LumoraSession> next = _parts->runtime->sessionManager().activeSession();
            // The projection takes the new session before the recovery is synced, and the pending
            // writes are awaited before the action counts as finished.
            co_await _projection->replace(next);
            if (!alive)
                co_return;
            _recovery->sync();
            co_await _recovery->pendingWrites();
            if (!alive)
                co_return;
        }
        _sessionActionInProgress = false;
        notifyUnlessShutDown();
    } catch (...) {
        // The error is held first because the status text needs it and the caller gets it too. It
        // is rethrown even when the controller is gone; only the member updates depend on the
        // token.
        const std::exception_ptr error = std::current_exception();
        if (alive) {
            _statusMessage = QStringLiteral("Could not start a new session: ") + failureMessage(error);
            _sessionActionInProgress = false;
            notifyUnlessShutDown();
        }
        std::rethrow_exception(error);
    }
}

bool DesktopCoreController::canClearWorkspace() const
{
    return !_demoData && _projection && _projection->projectedSession() && !activeSession() &&
           !_sessionActionInProgress && !_disposed;
}

QCoro::Task<void> DesktopCoreController::clearWorkspace()
{
    if (!canClearWorkspace())
        co_return;
    // The id is copied out, since the projected session is replaced further down.
    const QString sessionId = _projection->projectedSession()->sessionId();
    if (sessionId.isEmpty())
        co_return;
    const LifetimeToken alive = _lifetime.token();
    LumoraCoreRuntime &core = *_parts->runtime;
    // The prepared resume of this session is cancelled before the workspace is emptied, so the
    // cleared session is not left waiting to be resumed.
    core.sessionManager().cancelPreparedResume(sessionId);
    co_await core.messageImportanceController().clear();
    if (!alive)
        co_return;
    // An empty optional tells the projection to show no session at all.
    const std::optional<LumoraSession> cleared;
    co_await _projection->replace(cleared);
    if (!alive)
        co_return;
    _parts->summary->resetWorkspace();
    forgetSummaryChat();
    // Here the voice is cleared in the background, while a new session waits for it inside its
    // exclusive section.
    startDetached(_wiring->summaryVoice->clear());
    _recovery->sync();
    co_await _recovery->pendingWrites();
    if (!alive)
        co_return;
    // There was no active session on entry, but one may have begun during the waits above. It
    // would then run with an empty projection, so it is put in and the recovery is synced a second
    // time.
    if (const std::optional<LumoraSession> active = core.sessionManager().activeSession();
        active && !_projection->projectedSession()) {
        co_await _projection->replace(active);
        if (!alive)
            co_return;
        _recovery->sync();
        co_await _recovery->pendingWrites();
    }
}
