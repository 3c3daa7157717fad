#pragma once

#include "core/common/lifetime_guard.h"
#include "core/events/domain/unified_event.h"
#include "features/widgets/domain/alert_rule_settings.h"
#include "features/widgets/domain/widget_alert_presentation.h"
#include "features/widgets/domain/widget_alert_presentation_factory.h"
#include "features/widgets/domain/widget_instance.h"
#include "features/widgets/domain/widget_instance_change.h"
#include "features/widgets/domain/widget_preview_event_factory.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class Clock;
class IdentityResolver;
class ScheduledTimer;
class UnifiedEventBus;
class WidgetAlertAudioOutput;
class WidgetDefinitionRegistry;
class WidgetInstanceService;

// Decides which bus events become alerts in the alerts widgets and when
// each shows. Each event that matches an alert kind becomes one batch with
// one presentation per available alerts widget that has the kind active;
// batches show strictly one at a time across all widgets, each alert is
// hidden after its own duration (on the clock) and the next batch starts
// once the last is hidden. The batch's sound plays once on the desktop and
// never outlasts the batch. At most `maxPendingAlerts` presentations wait.
class WidgetAlertQueueRuntime : public QObject {
    Q_OBJECT

public:
    using MediaAddressLookup = WidgetAlertPresentationFactory::MediaAddressResolver;
    using DiagnosticSink = std::function<void(const QString &line)>;

    static constexpr int maxPendingAlerts = 200;

    WidgetAlertQueueRuntime(WidgetAlertAudioOutput &audioOutput, UnifiedEventBus &bus,
                            IdentityResolver &identityResolver, WidgetInstanceService &instances,
                            MediaAddressLookup mediaAddress, DiagnosticSink diagnostic,
                            const WidgetDefinitionRegistry &registry, Clock &clock, QObject *parent = nullptr);
    ~WidgetAlertQueueRuntime() override;

    // Loads the available alerts widgets.
    QCoro::Task<void> initialize();
    // A sample alert of the kind for an available alerts widget that has
    // the kind active, with the given rule (else the widget's) and no
    // minimum; false when a check fails or the queue is full.
    QCoro::Task<bool> enqueueTestAlert(QString instanceId, AlertEventKind kind, std::optional<AlertRuleSettings> rule);
    // The instance's alert in the batch showing now.
    std::optional<WidgetAlertPresentation> activeFor(const QString &instanceId) const;
    // What a web address in an alert made from now on becomes.
    void setLinkPlaceholder(const QString &placeholder) { _factory.setLinkPlaceholder(placeholder); }
    int pendingCount() const;
    QCoro::Task<void> dispose();

Q_SIGNALS:
    // Synchronous: the runtime core sends the frame inside this call.
    void message(const WidgetAlertQueueMessage &message);

private:
    struct Batch {
        QString eventId;
        QList<WidgetAlertPresentation> presentations;
        std::optional<QString> soundAlertId;
    };

    void takeEvent(const UnifiedEvent &event);
    QCoro::Task<void> drainIntake();
    QCoro::Task<void> process(UnifiedEvent event);
    void enqueueBatch(const UnifiedEvent &event, QList<WidgetAlertPresentation> built);
    void schedulePump();
    void pump();
    void hide(const QString &alertId);
    void endActiveBatch();
    void handleInstanceChange(const WidgetInstanceChange &change);
    QList<WidgetInstance> instancesByAge() const;
    static std::optional<QString> firstSound(const QList<WidgetAlertPresentation> &presentations);
    void emitMessage(WidgetAlertQueueMessageType type, const WidgetAlertPresentation &presentation);
    void report(const QString &line) const;

    WidgetAlertAudioOutput &_audioOutput;
    UnifiedEventBus &_bus;
    IdentityResolver &_identityResolver;
    WidgetInstanceService &_instances;
    MediaAddressLookup _mediaAddress;
    DiagnosticSink _diagnostic;
    const WidgetDefinitionRegistry &_registry;
    Clock &_clock;
    WidgetAlertPresentationFactory _factory;
    QHash<QString, WidgetInstance> _alertInstances;
    std::deque<Batch> _queue;
    std::optional<Batch> _active;
    std::map<QString, std::unique_ptr<ScheduledTimer>> _hideTimers;
    std::unique_ptr<ScheduledTimer> _audioStopTimer;
    std::deque<UnifiedEvent> _intake;
    bool _draining = false;
    WidgetPreviewEventFactory _testEvents;
    bool _disposed = false;
    QList<QMetaObject::Connection> _subscriptions;
    LifetimeGuard _lifetime;
};
