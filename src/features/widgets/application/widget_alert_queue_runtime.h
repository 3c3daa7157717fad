#pragma once

#include "core/common/json.h"
#include "core/common/lifetime_guard.h"
#include "features/widgets/domain/alert_rule_settings.h"
#include "features/widgets/domain/widget_instance.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <optional>

class Clock;
class IdentityResolver;
class PlayerWidgetAlertAudioOutput;
class UnifiedEventBus;
class WidgetDefinitionRegistry;
class WidgetInstanceService;

// The alert queue of the alert widgets: alerts are shown one at a time, each
// for its rule's duration on the clock, with its sound played once on the
// desktop. Holds at most `maxPendingAlerts` waiting alerts.
//
// `alertShown` carries the alert record {"alertId", "instanceId", "kind",
// "imageUrl", "rule"}; `alertHidden` follows after the duration.
class WidgetAlertQueueRuntime : public QObject {
    Q_OBJECT

public:
    using MediaAddressLookup = std::function<QCoro::Task<std::optional<QUrl>>(QString assetId)>;
    using DiagnosticSink = std::function<void(const QString &line)>;

    static constexpr int maxPendingAlerts = 200;

    WidgetAlertQueueRuntime(PlayerWidgetAlertAudioOutput &audioOutput, UnifiedEventBus &bus,
                            IdentityResolver &identityResolver, WidgetInstanceService &instances,
                            MediaAddressLookup mediaAddress, DiagnosticSink diagnostic,
                            const WidgetDefinitionRegistry &registry, Clock &clock, QObject *parent = nullptr);

    // Loads the alert widgets into the cache.
    QCoro::Task<void> initialize();
    // Queues one test alert of the kind for an available alert widget that
    // has the kind configured; the rule is the given one, else the kind's
    // default rule, and must be of that kind and enabled. False when any
    // check fails, the queue is full or the runtime is disposed.
    QCoro::Task<bool> enqueueTestAlert(QString instanceId, AlertEventKind kind, std::optional<AlertRuleSettings> rule);
    QCoro::Task<void> dispose();

    int pendingCount() const { return static_cast<int>(_queue.size()); }

Q_SIGNALS:
    void alertShown(const QString &instanceId, const Json &alert);
    void alertHidden(const QString &instanceId, const QString &alertId);

private:
    struct QueuedAlert {
        QString instanceId;
        Json alert;
        AlertRuleSettings rule;
    };

    QCoro::Task<std::optional<WidgetInstance>> alertInstance(const QString &instanceId);
    QCoro::Task<void> runQueue();
    void report(const QString &line) const;

    PlayerWidgetAlertAudioOutput &_audioOutput;
    UnifiedEventBus &_bus;
    IdentityResolver &_identityResolver;
    WidgetInstanceService &_instances;
    MediaAddressLookup _mediaAddress;
    DiagnosticSink _diagnostic;
    const WidgetDefinitionRegistry &_registry;
    Clock &_clock;
    QHash<QString, WidgetInstance> _alertInstances;
    QList<QueuedAlert> _queue;
    int _testAlertCounter = 0;
    bool _running = false;
    bool _disposed = false;
    LifetimeGuard _lifetime;
};
