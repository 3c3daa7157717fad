#pragma once

#include "core/common/async_write_queue.h"
#include "core/common/lifetime_guard.h"
#include "core/events/domain/unified_event.h"
#include "features/widgets/domain/widget_instance.h"
#include "features/widgets/domain/widget_instance_change.h"
#include "features/widgets/domain/widget_ranking.h"
#include "features/widgets/domain/widget_state_snapshot.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <optional>

class EventRepository;
class IdentityResolver;
class SqliteWidgetStateResetRepository;
class UnifiedEventBus;
class WidgetInstanceService;

// One instance's new state.
struct WidgetSessionStateChange {
    QString instanceId;
    WidgetStateSnapshot snapshot;
};

// What the widget session state runtime is built with. The two subscribe
// functions connect a listener for the lifetime of the given context.
struct WidgetSessionStateInputs {
    std::function<std::optional<QString>()> activeSessionId;
    UnifiedEventBus *bus = nullptr;
    EventRepository *events = nullptr;
    // The current state of a stateful instance that is not a ranking (the
    // music queue), or none.
    std::function<QCoro::Task<std::optional<WidgetStateSnapshot>>(WidgetInstance)> widgetState;
    std::function<QMetaObject::Connection(QObject *context, std::function<void()>)> subscribeMusicStateChanges;
    IdentityResolver *identityResolver = nullptr;
    WidgetInstanceService *instances = nullptr;
    std::function<void(const QString &line)> diagnostic;
    SqliteWidgetStateResetRepository *stateResets = nullptr;
    std::function<QMetaObject::Connection(QObject *context, std::function<void(const std::optional<QString> &)>)>
        subscribeSessionIds;
};

// Keeps the state of the stateful widgets: the Top Likers and Top Donators
// rankings of the live session (rebuilt from the event store when first
// needed, then kept current from the bus; only TikTok counts) and the music
// queue state from its provider. Every change is announced on `changed`.
// All work runs on one serial chain, so an event is never counted twice
// when a load from the store and a live event overlap.
class WidgetSessionStateRuntime : public QObject {
    Q_OBJECT

public:
    static constexpr int rankingPageSize = 500;

    explicit WidgetSessionStateRuntime(WidgetSessionStateInputs inputs, QObject *parent = nullptr);
    ~WidgetSessionStateRuntime() override;

    // Runs on the serial work chain, after the work queued before it: the
    // provider's snapshot, else the ranking of the active session, else none.
    // Fails with the failure of the load (the chain goes on).
    QCoro::Task<std::optional<WidgetStateSnapshot>> snapshotFor(WidgetInstance instance);
    // Waits for the queued work.
    QCoro::Task<void> idle();
    QCoro::Task<void> dispose();

Q_SIGNALS:
    void changed(const WidgetSessionStateChange &change);

private:
    void enqueue(std::function<QCoro::Task<void>()> work);
    QCoro::Task<void> handleEvent(UnifiedEvent event);
    QCoro::Task<void> handleSession(std::optional<QString> sessionId);
    QCoro::Task<void> handleInstanceChange(WidgetInstanceChange change);
    QCoro::Task<void> refreshExternal();
    QCoro::Task<std::optional<WidgetStateSnapshot>> loadSnapshot(WidgetInstance instance);
    QCoro::Task<WidgetRankingAccumulator *> accumulatorFor(WidgetInstance instance, QString sessionId,
                                                           WidgetRankingKind kind);
    WidgetStateSnapshot rankingSnapshot(const WidgetInstance &instance, const QString &sessionId,
                                        WidgetRankingKind kind, const WidgetRankingAccumulator &accumulator) const;
    static bool takesPartInRankings(const WidgetInstance &instance);
    static QString cacheKey(const QString &instanceId, const QString &sessionId);
    void announce(const QString &instanceId, const WidgetStateSnapshot &snapshot);
    void report(const QString &line) const;

    WidgetSessionStateInputs _inputs;
    QHash<QString, WidgetRankingAccumulator> _cache;
    QList<QMetaObject::Connection> _subscriptions;
    AsyncWriteQueue _work;
    bool _disposed = false;
    LifetimeGuard _lifetime;
};
