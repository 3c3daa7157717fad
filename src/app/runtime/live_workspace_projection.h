#pragma once

#include "app/runtime/live_workspace_events.h"
#include "app/runtime/stream_top_rankings.h"
#include "core/common/lifetime_guard.h"
#include "core/events/domain/unified_event.h"
#include "core/platform/domain/platform_connection.h"
#include "core/sessions/domain/lumora_session.h"

#include <QList>
#include <QString>

#include <QCoroTask>

#include <exception>
#include <functional>
#include <optional>

class EventRepository;

// What the projection needs of its owner, the application controller.
struct LiveWorkspaceProjectionHooks {
    // The owner has begun shutting down: no list is filled and nothing
    // notifies from then on.
    std::function<bool()> isShutDown;
    // The owner's latest connection of the platform, or none.
    std::function<std::optional<PlatformConnection>(StreamPlatform)> connectionFor;
    // A real replacement emptied the lists: the owner empties what it keeps
    // of the projected session (stream markers, summary chat entries, the
    // last summary request id).
    std::function<void()> projectionReplaced;
    // The projection changed: the owner hands the relay its state and
    // notifies its listeners.
    std::function<void()> changed;
    // Restores what the owner keeps of a newly projected session (its stream
    // markers), alongside the top lists. It reads `generation()` before its
    // first await and checks `isCurrent(generation, sessionId)` after each.
    std::function<QCoro::Task<void>(QString sessionId)> restoreSessionExtras;
    // A replacement started in the background failed (a read of the store).
    // Optional; without it the failure is logged.
    std::function<void(std::exception_ptr)> backgroundFailure;
    // A live event joined the lists. Optional; without it `changed` is
    // called. A busy chat brings several events in one turn of the event
    // loop: the owner may tell its listeners once for all of them.
    std::function<void()> liveEventAdded;
};

// The workspace's picture of one session: the session shown, its newest
// events (stored ones read once, live ones appended, never more than
// `LiveWorkspaceEvents::limit`), its TikTok top likers and donators, and the
// active session last reported by the session manager. Every replacement
// takes a new generation; reads that come back under an older generation or
// for another session are dropped, so only the newest replacement fills the
// lists.
class LiveWorkspaceProjection {
public:
    static constexpr int firstPageSize = 300;
    static constexpr int olderPageSize = 120;
    static constexpr int eventsPanelPageSize = 300;

    LiveWorkspaceProjection(EventRepository &repository, LiveWorkspaceProjectionHooks hooks);
    ~LiveWorkspaceProjection();
    LiveWorkspaceProjection(const LiveWorkspaceProjection &) = delete;
    LiveWorkspaceProjection &operator=(const LiveWorkspaceProjection &) = delete;

    // A published event: admitted by `LiveWorkspaceEventProjectionPolicy`, it
    // joins the list and the top lists, then the owner is told.
    void handleEvent(const UnifiedEvent &event);

    // The one way the projected session changes. The same session id again
    // without `forceReload` only takes the new record (e.g. its end time)
    // and notifies; anything else empties the lists, reads the session's
    // newest stored events, merges them with the live ones that arrived
    // meanwhile and restores the top lists and the owner's extras. Fails
    // with the store's read failure.
    QCoro::Task<void> replace(std::optional<LumoraSession> session, bool forceReload = false);
    // replace() without waiting; a failure goes to `backgroundFailure`.
    void startReplace(std::optional<LumoraSession> session, bool forceReload = false);

    // The session manager's active session as seen at start, without
    // projecting anything.
    void setActiveSession(std::optional<LumoraSession> active) { _activeSession = std::move(active); }
    // A change of the active session: a new one is projected; when it ends,
    // its closed record (looked up in `knownSessions`, newest last) stays
    // projected.
    void handleActiveSessionChange(std::optional<LumoraSession> active, const QList<LumoraSession> &knownSessions);

    // A copy: the caller may keep it while the list changes.
    QList<UnifiedEvent> events() const { return _events.events(); }
    // The `olderPageSize` stored events of the projected session just below
    // the sequence, oldest first; empty when nothing is projected. Fails with
    // the store's read failure.
    QCoro::Task<QList<UnifiedEvent>> olderLiveEvents(qint64 beforeSequence);
    // The projected session's newest `eventsPanelPageSize` stored events of
    // the events panel's kinds, read with the first page, oldest first.
    QList<UnifiedEvent> storedEventsPanelEvents() const { return _storedPanelEvents; }

    const std::optional<LumoraSession> &projectedSession() const { return _projectedSession; }
    std::optional<QString> projectedSessionId() const;
    const std::optional<LumoraSession> &activeSession() const { return _activeSession; }
    QList<StreamTopLikerEntry> topLikers() const { return _rankings.topLikers(); }
    QList<StreamTopDonatorEntry> topDonators() const { return _rankings.topDonators(); }
    qint64 generation() const { return _generation; }
    // Whether a load started for (generation, session) may still write: the
    // owner is not shut down, no replacement came since and the session is
    // still the projected one.
    bool isCurrent(qint64 generation, const QString &sessionId) const;

private:
    bool isShutDown() const;
    void notifyUnlessShutDown();
    QCoro::Task<void> restoreLists(qint64 generation, QString sessionId);
    QCoro::Task<void> runInBackground(std::optional<LumoraSession> session, bool forceReload);

    EventRepository &_repository;
    LiveWorkspaceProjectionHooks _hooks;
    std::optional<LumoraSession> _projectedSession;
    std::optional<LumoraSession> _activeSession;
    LiveWorkspaceEvents _events;
    QList<UnifiedEvent> _storedPanelEvents;
    StreamTopRankings _rankings;
    qint64 _generation = 0;
    LifetimeGuard _lifetime;
};
