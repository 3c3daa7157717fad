#pragma once

#include "core/common/lifetime_guard.h"
#include "features/widgets/domain/alert_rule_settings.h"
#include "features/widgets/domain/widget_definition.h"
#include "features/widgets/domain/widget_instance.h"
#include "features/widgets/domain/widget_runtime_status.h"
#include "features/widgets/domain/widget_theme_descriptor.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <functional>
#include <optional>

class HostedWidgetRendererAssetProvider;
class ImportedWidgetThemeCatalog;
class WidgetCustomizationService;
class WidgetDefinitionRegistry;
class WidgetInstanceService;
class WidgetMediaLibraryService;

// What the widget management facade is built with.
struct WidgetManagementCollaborators {
    std::function<QCoro::Task<void>(QString instanceId)> clearTestData;
    WidgetCustomizationService *customization = nullptr;
    WidgetInstanceService *instances = nullptr;
    WidgetMediaLibraryService *mediaLibrary = nullptr;
    std::function<QUrl(const QString &assetId)> widgetMediaUri;
    std::function<void(const QString &line)> diagnostic;
    const WidgetDefinitionRegistry *registry = nullptr;
    HostedWidgetRendererAssetProvider *assetProvider = nullptr;
    std::function<WidgetRuntimeStatus()> runtimeStatus;
    std::function<bool(const QString &instanceId)> isTestDataActive;
    std::function<QCoro::Task<void>(QString instanceId, std::optional<AlertEventKind>, std::optional<AlertRuleSettings>)>
        showTestData;
    std::function<QCoro::Task<bool>(QString instanceId, AlertEventKind, std::optional<AlertRuleSettings>)>
        enqueueTestAlert;
    ImportedWidgetThemeCatalog *importedThemes = nullptr;
    QUrl bootstrapAddress;
};

// The one object through which the widgets screen reaches the widget
// engine: the instances (oldest first), the kinds, themes and media, the
// runtime's status and its sample data. `changed()` tells observers.
class WidgetManagementController : public QObject {
    Q_OBJECT

public:
    explicit WidgetManagementController(WidgetManagementCollaborators collaborators, QObject *parent = nullptr);

    // Loads the instances once; nothing after shutdown. Fails with the
    // failure of the load.
    QCoro::Task<void> initialize();
    // Stops the facade and disposes the customization service.
    QCoro::Task<void> shutdown();

    bool isInitialized() const { return _initialized; }
    bool isDisposed() const { return _disposed; }
    const QList<WidgetInstance> &instances() const { return _instances; }
    std::optional<WidgetInstance> findById(const QString &instanceId) const;
    QList<WidgetDefinition> definitions() const;
    WidgetRuntimeStatus runtimeStatus() const;
    const QUrl &bootstrapAddress() const { return _collaborators.bootstrapAddress; }

    // Fails with StateError "Widget instance not found." for an instance not in the list.
    QCoro::Task<QList<WidgetThemeDescriptor>> themesFor(QString instanceId);
    QCoro::Task<std::optional<QString>> mediaFileFor(QString assetId);
    QUrl mediaAddress(const QString &assetId) const;

    bool isRuntimeTestDataActive(const QString &instanceId) const;
    QCoro::Task<void> showRuntimeTestData(QString instanceId);
    QCoro::Task<void> clearRuntimeTestData(QString instanceId);
    // Whether a test alert was queued.
    QCoro::Task<bool> testAlertRuntime(QString instanceId, AlertEventKind kind,
                                       std::optional<AlertRuleSettings> rule = std::nullopt);

Q_SIGNALS:
    void changed();

private:
    const WidgetInstance &requireInstance(const QString &instanceId) const;
    void notify();

    WidgetManagementCollaborators _collaborators;
    QList<WidgetInstance> _instances;
    bool _initialized = false;
    bool _disposed = false;
    LifetimeGuard _lifetime;
};
