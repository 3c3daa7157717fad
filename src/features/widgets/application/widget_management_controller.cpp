#include "features/widgets/application/widget_management_controller.h"

#include "core/common/lumora_exception.h"
#include "features/widgets/application/widget_customization_service.h"
#include "features/widgets/application/widget_instance_service.h"
#include "features/widgets/application/widget_media_library_service.h"
#include "features/widgets/domain/widget_definition_registry.h"

#include <algorithm>

WidgetManagementController::WidgetManagementController(WidgetManagementCollaborators collaborators, QObject *parent)
    : QObject(parent), _collaborators(std::move(collaborators))
{
}

QCoro::Task<void> WidgetManagementController::initialize()
{
    const LifetimeToken alive = _lifetime.token();
    if (_initialized || _disposed)
        co_return;
    QList<WidgetInstance> loaded = co_await _collaborators.instances->all();
    if (!alive || _disposed)
        co_return;
    std::stable_sort(loaded.begin(), loaded.end(), [](const WidgetInstance &a, const WidgetInstance &b) {
        return a.createdAt() < b.createdAt();
    });
    _instances = std::move(loaded);
    _initialized = true;
    notify();
}

QCoro::Task<void> WidgetManagementController::shutdown()
{
    if (_disposed)
        co_return;
    _disposed = true;
    _initialized = false;
    _lifetime.dispose();
    if (_collaborators.customization)
        _collaborators.customization->dispose();
}

std::optional<WidgetInstance> WidgetManagementController::findById(const QString &instanceId) const
{
    for (const WidgetInstance &instance : _instances) {
        if (instance.id() == instanceId)
            return instance;
    }
    return std::nullopt;
}

QList<WidgetDefinition> WidgetManagementController::definitions() const
{
    return _collaborators.registry ? _collaborators.registry->definitions() : QList<WidgetDefinition>{};
}

WidgetRuntimeStatus WidgetManagementController::runtimeStatus() const
{
    return _collaborators.runtimeStatus ? _collaborators.runtimeStatus() : WidgetRuntimeStatus{};
}

const WidgetInstance &WidgetManagementController::requireInstance(const QString &instanceId) const
{
    for (const WidgetInstance &instance : _instances) {
        if (instance.id() == instanceId)
            return instance;
    }
    throw StateError(QStringLiteral("Widget instance not found."));
}

QCoro::Task<QList<WidgetThemeDescriptor>> WidgetManagementController::themesFor(QString instanceId)
{
    const QString widgetType = requireInstance(instanceId).widgetType();
    co_return co_await _collaborators.customization->themesFor(widgetType);
}

QCoro::Task<std::optional<QString>> WidgetManagementController::mediaFileFor(QString assetId)
{
    return _collaborators.mediaLibrary->fileFor(std::move(assetId));
}

QUrl WidgetManagementController::mediaAddress(const QString &assetId) const
{
    return _collaborators.widgetMediaUri ? _collaborators.widgetMediaUri(assetId) : QUrl();
}

bool WidgetManagementController::isRuntimeTestDataActive(const QString &instanceId) const
{
    return _collaborators.isTestDataActive && _collaborators.isTestDataActive(instanceId);
}

QCoro::Task<void> WidgetManagementController::showRuntimeTestData(QString instanceId)
{
    const LifetimeToken alive = _lifetime.token();
    if (_collaborators.showTestData)
        co_await _collaborators.showTestData(instanceId, std::nullopt, std::nullopt);
    if (alive)
        notify();
}

QCoro::Task<void> WidgetManagementController::clearRuntimeTestData(QString instanceId)
{
    const LifetimeToken alive = _lifetime.token();
    if (_collaborators.clearTestData)
        co_await _collaborators.clearTestData(instanceId);
    if (alive)
        notify();
}

QCoro::Task<bool> WidgetManagementController::testAlertRuntime(QString instanceId, AlertEventKind kind,
                                                               std::optional<AlertRuleSettings> rule)
{
    if (!_collaborators.enqueueTestAlert)
        co_return false;
    co_return co_await _collaborators.enqueueTestAlert(instanceId, kind, rule);
}

void WidgetManagementController::notify()
{
    if (!_disposed)
        Q_EMIT changed();
}

#include "moc_widget_management_controller.cpp"
