#pragma once

#include "core/common/lifetime_guard.h"
#include "features/widgets/domain/widget_instance.h"
#include "features/widgets/domain/widget_state_snapshot.h"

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

// What the widget session state runtime is built with. The two subscribe
// functions connect a listener for the lifetime of the given context.
struct WidgetSessionStateInputs {
    std::function<std::optional<QString>()> activeSessionId;
    UnifiedEventBus *bus = nullptr;
    EventRepository *events = nullptr;
    // The current state of a stateful instance (the music queue), or none.
    std::function<QCoro::Task<std::optional<WidgetStateSnapshot>>(WidgetInstance)> widgetState;
    std::function<QMetaObject::Connection(QObject *context, std::function<void()>)> subscribeMusicStateChanges;
    IdentityResolver *identityResolver = nullptr;
    WidgetInstanceService *instances = nullptr;
    std::function<void(const QString &line)> diagnostic;
    SqliteWidgetStateResetRepository *stateResets = nullptr;
    std::function<QMetaObject::Connection(QObject *context, std::function<void(const std::optional<QString> &)>)>
        subscribeSessionIds;
};

// Keeps the state of the stateful widgets current: on every change of the
// music state and of the live session it asks the state provider for each
// available music queue instance and announces the snapshot on
// `stateChanged`. Changes that arrive while a round runs are folded into one
// more round.
class WidgetSessionStateRuntime : public QObject {
    Q_OBJECT

public:
    explicit WidgetSessionStateRuntime(WidgetSessionStateInputs inputs, QObject *parent = nullptr);

    // The live session the widgets follow, or none.
    const std::optional<QString> &sessionId() const { return _sessionId; }
    // One round now (also what a change starts).
    QCoro::Task<void> refresh();
    QCoro::Task<void> dispose();

Q_SIGNALS:
    void stateChanged(const QString &instanceId, const WidgetStateSnapshot &snapshot);
    void sessionChanged(const std::optional<QString> &sessionId);

private:
    void requestRefresh();
    void report(const QString &line) const;

    WidgetSessionStateInputs _inputs;
    std::optional<QString> _sessionId;
    QList<QMetaObject::Connection> _subscriptions;
    bool _refreshing = false;
    bool _refreshAgain = false;
    bool _disposed = false;
    LifetimeGuard _lifetime;
};
