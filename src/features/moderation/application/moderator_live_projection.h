#pragma once

#include "core/common/lifetime_guard.h"
#include "core/events/domain/unified_event.h"
#include "features/moderation/domain/moderator_live_entry.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>

class Clock;
class EventRepository;
class IdentityResolver;
class MessageImportanceController;
class MessageModerationController;
class ScheduledTimer;
class UnifiedEventBus;
struct MessageModerationChange;
struct UserOverrideChange;

// The non-chat events the workspace's events panel shows now, and when
// that list next changes by itself.
struct ModeratorEventsPanel {
    QList<UnifiedEvent> events;
    std::optional<UtcTime> nextChangeAt;
};

// The moderators' view of the live chat: the chat messages of the active
// session (at most 500 that are not Important, plus every Important one),
// kept current from the bus and the core's moderation, importance and
// viewer-override changes; every change is announced on changed(). The
// relay publishes single entries or the whole snapshot from it.
class ModeratorLiveProjection final : public QObject {
    Q_OBJECT

public:
    static constexpr qsizetype messageLimit = 500;

    using ActiveSessionIdGetter = std::function<std::optional<QString>()>;
    // Whether an event belongs to the live workspace.
    using WorkspaceFilter = std::function<bool(const UnifiedEvent &)>;
    using EventsPanelProjection = std::function<ModeratorEventsPanel()>;
    using LiveEventsGetter = std::function<QList<UnifiedEvent>()>;
    // Connects a listener, for the lifetime of the context, to the ids of
    // the active session (a new value at every change, none without one).
    using ActiveSessionIdStream = std::function<QMetaObject::Connection(
        QObject *context, std::function<void(const std::optional<QString> &)> listener)>;

    ModeratorLiveProjection(ActiveSessionIdGetter activeSessionId, WorkspaceFilter belongsToWorkspace,
                            UnifiedEventBus &bus, EventsPanelProjection eventsPanel, EventRepository &events,
                            IdentityResolver &identities, LiveEventsGetter liveEvents,
                            MessageImportanceController &importance, MessageModerationController &moderation,
                            ActiveSessionIdStream activeSessionIds, Clock &clock, QObject *parent = nullptr);
    ~ModeratorLiveProjection() override;

    // Subscribes, then loads the current session's messages. A failing
    // read of the event store fails it.
    QCoro::Task<void> initialize();
    // Message entries and the events panel's event entries, by sequence.
    QList<ModeratorLiveEntry> snapshot() const;
    qsizetype heldMessageCount() const { return qsizetype(_order.size()); }
    // Stops the timer and every subscription; nothing is announced afterwards.
    QCoro::Task<void> dispose();
    bool isDisposed() const { return _disposed; }

    // Fails with "Moderator live projection only accepts chat messages." for other events.
    ModeratorLiveEntry messageEntry(const UnifiedEvent &event) const;
    ModeratorLiveEntry eventEntry(const UnifiedEvent &event) const;
    // An http or https address, else none.
    static std::optional<QString> safeHttpUrl(const QString &text);

Q_SIGNALS:
    void changed(const ModeratorLiveProjectionChange &change);

private:
    struct HeldMessage {
        UnifiedEvent event;
        quint64 arrival = 0; // numbers the messages in the order they first arrived
    };
    // How old a message is to the limit: its sequence, then its arrival.
    using MessageAge = std::pair<qint64, quint64>;

    bool belongsToWorkspace(const UnifiedEvent &event) const;
    QCoro::Task<void> loadSession(std::optional<QString> sessionId);
    const UnifiedEvent &heldEvent(const QString &eventId) const { return _messages.constFind(eventId)->event; }
    void put(const UnifiedEvent &event);
    // Drops the oldest messages that are not Important (by sequence, arrival
    // deciding a tie) until messageLimit of them are left.
    void trim();
    void indexOrdinaryMessages();
    void emitChange(const ModeratorLiveProjectionChange &change);
    void scheduleRefresh();
    void handleEvent(const UnifiedEvent &event);
    void handleMarkChange(const UnifiedEvent &event);
    void handleOverride(const UserOverrideChange &change);
    Json userJson(const UnifiedEvent &event, bool withRolesAndBadges) const;

    ActiveSessionIdGetter _activeSessionId;
    WorkspaceFilter _belongsToWorkspace;
    UnifiedEventBus &_bus;
    EventsPanelProjection _eventsPanel;
    EventRepository &_events;
    IdentityResolver &_identities;
    LiveEventsGetter _liveEvents;
    MessageImportanceController &_importance;
    MessageModerationController &_moderation;
    ActiveSessionIdStream _activeSessionIds;
    Clock &_clock;

    std::map<quint64, QString> _order; // the held messages' ids by arrival
    QHash<QString, HeldMessage> _messages;
    // The held messages that were not Important at _indexedMarksRevision,
    // oldest first. Kept as messages come and go, so trimming a chat over the
    // limit takes the first one instead of ranking every held message.
    std::set<MessageAge> _ordinaryByAge;
    std::optional<quint64> _indexedMarksRevision; // none: not indexed yet
    quint64 _arrivals = 0;
    QList<QMetaObject::Connection> _subscriptions;
    quint64 _loadGeneration = 0;
    std::unique_ptr<ScheduledTimer> _refresh;
    bool _disposed = false;
    LifetimeGuard _lifetime;
};
