#include "features/widgets/application/widget_alert_queue_runtime.h"

#include "core/common/clock.h"
#include "features/widgets/application/widget_instance_service.h"
#include "features/widgets/data/player_widget_alert_audio_output.h"
#include "features/widgets/domain/widget_definition_registry.h"

#include <chrono>

namespace {

const QString alertsWidgetType = QStringLiteral("alerts");

bool alertKindConfigured(const WidgetInstance &instance, AlertEventKind kind)
{
    const auto kinds = instance.settings().find("configuredKinds");
    if (kinds == instance.settings().end() || !kinds->is_array())
        return false;
    const std::string name = toName(kind).toStdString();
    for (const Json &configured : *kinds) {
        if (configured.is_string() && configured.get_ref<const std::string &>() == name)
            return true;
    }
    return false;
}

} // namespace

WidgetAlertQueueRuntime::WidgetAlertQueueRuntime(PlayerWidgetAlertAudioOutput &audioOutput, UnifiedEventBus &bus,
                                                 IdentityResolver &identityResolver, WidgetInstanceService &instances,
                                                 MediaAddressLookup mediaAddress, DiagnosticSink diagnostic,
                                                 const WidgetDefinitionRegistry &registry, Clock &clock,
                                                 QObject *parent)
    : QObject(parent), _audioOutput(audioOutput), _bus(bus), _identityResolver(identityResolver),
      _instances(instances), _mediaAddress(std::move(mediaAddress)), _diagnostic(std::move(diagnostic)),
      _registry(registry), _clock(clock)
{
}

QCoro::Task<void> WidgetAlertQueueRuntime::initialize()
{
    const LifetimeToken alive = _lifetime.token();
    const QList<WidgetInstance> instances = co_await _instances.all();
    if (!alive)
        co_return;
    _alertInstances.clear();
    for (const WidgetInstance &instance : instances) {
        if (instance.widgetType() == alertsWidgetType)
            _alertInstances.insert(instance.id(), instance);
    }
}

QCoro::Task<std::optional<WidgetInstance>> WidgetAlertQueueRuntime::alertInstance(const QString &instanceId)
{
    if (const auto cached = _alertInstances.constFind(instanceId); cached != _alertInstances.cend())
        co_return *cached;
    co_return co_await _instances.findById(instanceId);
}

QCoro::Task<bool> WidgetAlertQueueRuntime::enqueueTestAlert(QString instanceId, AlertEventKind kind,
                                                            std::optional<AlertRuleSettings> rule)
{
    const LifetimeToken alive = _lifetime.token();
    if (_disposed)
        co_return false;
    const std::optional<WidgetInstance> instance = co_await alertInstance(instanceId);
    if (!alive || !instance || !instance->isAvailable() || instance->widgetType() != alertsWidgetType
        || !_registry.tryResolve(instance->widgetType()) || !alertKindConfigured(*instance, kind))
        co_return false;
    const AlertRuleSettings chosen = rule.value_or(AlertRuleSettings::defaultFor(kind));
    if (chosen.kind != kind || !chosen.enabled)
        co_return false;

    std::optional<QUrl> imageUrl;
    if (chosen.imageAssetId && !chosen.imageAssetId->isEmpty() && _mediaAddress) {
        imageUrl = co_await _mediaAddress(*chosen.imageAssetId);
        if (!alive)
            co_return false;
    }
    if (_queue.size() >= maxPendingAlerts) {
        report(QStringLiteral("Alert queue is full; dropped runtime test for %1.").arg(instanceId));
        co_return false;
    }
    const int number = ++_testAlertCounter;
    Json alert = Json::object();
    alert["alertId"] = QStringLiteral("preview-runtime-test-%1-alert-%2:%1").arg(instanceId).arg(number);
    alert["instanceId"] = instanceId;
    alert["kind"] = toName(kind);
    alert["imageUrl"] = imageUrl ? Json(*imageUrl) : Json(nullptr);
    alert["rule"] = chosen.toJson();
    _queue.append({instanceId, std::move(alert), chosen});
    report(QStringLiteral("Alert runtime test queued for %1 (%2).").arg(instanceId, toName(kind)));
    if (!_running)
        runQueue();
    co_return true;
}

QCoro::Task<void> WidgetAlertQueueRuntime::runQueue()
{
    const LifetimeToken alive = _lifetime.token();
    _running = true;
    while (alive && !_queue.isEmpty()) {
        const QueuedAlert next = _queue.takeFirst();
        const QString alertId = jsonStringValue(next.alert["alertId"]);
        Q_EMIT alertShown(next.instanceId, next.alert);
        if (next.rule.hasAudio())
            _audioOutput.play(*next.rule.audioAssetId, next.rule.volume);
        co_await _clock.sleep(std::chrono::seconds(std::max(1, next.rule.durationSeconds)));
        if (!alive)
            co_return;
        Q_EMIT alertHidden(next.instanceId, alertId);
    }
    _running = false;
}

QCoro::Task<void> WidgetAlertQueueRuntime::dispose()
{
    _disposed = true;
    _queue.clear();
    _lifetime.dispose();
    co_return;
}

void WidgetAlertQueueRuntime::report(const QString &line) const
{
    if (_diagnostic)
        _diagnostic(line);
}

#include "moc_widget_alert_queue_runtime.cpp"
