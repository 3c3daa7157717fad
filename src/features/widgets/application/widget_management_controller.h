#pragma once

#include "core/common/lifetime_guard.h"
#include "features/widgets/domain/alert_rule_settings.h"
#include "features/widgets/domain/widget_definition.h"
#include "features/widgets/domain/widget_instance.h"
#include "features/widgets/domain/widget_instance_change.h"
#include "features/widgets/domain/widget_media_asset.h"
#include "features/widgets/domain/widget_runtime_status.h"
#include "features/widgets/domain/widget_theme_descriptor.h"

#include <QList>
#include <QPair>
#include <QObject>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class Clock;
class HostedWidgetRendererAssetProvider;
class ImportedWidgetThemeCatalog;
class WidgetCustomizationService;
class WidgetDefinitionRegistry;
class WidgetInstanceService;
class WidgetMediaLibraryService;
class WidgetPreviewSession;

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
    // The browser-source address of the instance, with this port, was handed out to be copied.
    std::function<void(const QString &instanceId, int port)> addressCopied;
    std::function<bool(const QString &instanceId)> isTestDataActive;
    std::function<QCoro::Task<void>(QString instanceId, std::optional<AlertEventKind>, std::optional<AlertRuleSettings>)>
        showTestData;
    std::function<QCoro::Task<bool>(QString instanceId, AlertEventKind, std::optional<AlertRuleSettings>)>
        enqueueTestAlert;
    ImportedWidgetThemeCatalog *importedThemes = nullptr;
    QUrl bootstrapAddress;
    // The clock of preview sessions (their alert timers and sample times).
    Clock *clock = nullptr;
};

// The one object through which the widgets screen reaches the widget
// engine: the instances (oldest first, kept current from the instance
// service's changes), the kinds, themes and media, the runtime's status and
// its sample data. `changed()` tells observers: after initialize, every
// instance change and the runtime sample data calls always; after a media
// import only once initialized.
class WidgetManagementController : public QObject {
    Q_OBJECT

public:
    explicit WidgetManagementController(WidgetManagementCollaborators collaborators, QObject *parent = nullptr);

    // Loads the instances once; nothing after shutdown. Fails with the
    // failure of the load. Follows the instance service's changes from the
    // start of the load on, so one made while the load runs is kept too.
    QCoro::Task<void> initialize();
    // Stops the facade and disposes the customization service.
    QCoro::Task<void> shutdown();

    bool isInitialized() const { return _initialized; }
    bool isDisposed() const { return _disposed; }
    const QList<WidgetInstance> &instances() const { return _instances; }
    std::optional<WidgetInstance> findById(const QString &instanceId) const;
    QList<WidgetDefinition> definitions() const;
    WidgetRuntimeStatus runtimeStatus() const;
    // The runtime's status changed: `changed()` once initialized.
    void runtimeStatusChanged();
    const QUrl &bootstrapAddress() const { return _collaborators.bootstrapAddress; }

    WidgetCustomizationSchema customizationSchemaFor(const QString &widgetType) const;

    // Instances. Operations that look an instance up in the list fail with
    // StateError "Widget instance not found." for one that is not there.
    // Creates under the first free name: "Chat", then "Chat 2", …
    QCoro::Task<WidgetInstance> create(QString name, QString widgetType);
    // The copy is named "<source name> <copySuffix>", numbered when taken.
    QCoro::Task<WidgetInstance> duplicate(QString instanceId, QString copySuffix);
    QCoro::Task<WidgetInstance> rename(QString instanceId, QString name);
    QCoro::Task<void> remove(QString instanceId);
    QCoro::Task<WidgetInstance> updateSettings(QString instanceId, WidgetSettingsPtr settings);
    // The address for the streaming software, on the runtime's port, which
    // the host then keeps for later starts (`changed()` when the runtime
    // status changes by it); StateError "Widget access key is unavailable."
    // when the secure store has no key for the instance.
    QCoro::Task<QUrl> browserSourceUrl(QString instanceId);

    QCoro::Task<QList<WidgetThemeDescriptor>> themesFor(QString instanceId);
    // Appearance, through the customization service; the drafts store nothing.
    QCoro::Task<WidgetInstance> selectTheme(QString instanceId, WidgetThemeDescriptor descriptor);
    QCoro::Task<WidgetInstance> applyCustomizationThemeDraft(QString instanceId, WidgetThemeConfig theme);
    QCoro::Task<WidgetInstance> applyCustomizationVariables(QString instanceId,
                                                            QList<QPair<QString, std::optional<QString>>> variables);
    WidgetThemeConfig buildThemeSelectionDraft(const QString &instanceId, const WidgetThemeDescriptor &descriptor) const;
    WidgetThemeConfig buildCustomizationDraftTheme(const QString &instanceId,
                                                   const QList<QPair<QString, std::optional<QString>>> &variables,
                                                   const std::optional<WidgetThemeConfig> &baseTheme = std::nullopt) const;
    WidgetThemeConfig buildResetCustomizationDraft(const QString &instanceId, const WidgetThemeConfig &theme,
                                                   const WidgetThemeConfig::CssVariables &defaults) const;
    // Theme packages. The import and the deletion notify once initialized.
    QCoro::Task<WidgetThemeDescriptor> importThemePackage(QString archivePath);
    QCoro::Task<void> exportThemeTemplate(QString targetPath, QString widgetType);
    // Moves every instance that uses the package back to "lumora.default"
    // (keeping its variables), then removes the package. ArgumentError
    // "Only imported themes can be deleted." for another theme; when a reset
    // fails, the package stays.
    QCoro::Task<void> deleteImportedTheme(WidgetThemeDescriptor descriptor);
    // Images and sounds, newest first; one kind only when given.
    QCoro::Task<QList<WidgetMediaAsset>> mediaAssets(std::optional<WidgetMediaKind> kind = std::nullopt);
    QCoro::Task<WidgetMediaAsset> importMedia(WidgetMediaKind kind, QString sourcePath);
    QCoro::Task<std::optional<QString>> mediaFileFor(QString assetId);
    QUrl mediaAddress(const QString &assetId) const;

    // A live preview of the instance, initialized; the renderer page is
    // fetched only for an available instance of a known kind (else the
    // session is unsupported). The caller owns the session and closes it.
    QCoro::Task<std::unique_ptr<WidgetPreviewSession>> createPreviewSession(QString instanceId);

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
    void applyChange(const WidgetInstanceChange &change);
    static void applyChangeTo(QList<WidgetInstance> &instances, const WidgetInstanceChange &change);
    void sortInstances();
    void notify();

    WidgetManagementCollaborators _collaborators;
    QList<WidgetInstance> _instances;
    bool _initialized = false;
    bool _loading = false;
    bool _disposed = false;
    // The changes announced while the load runs, in order: applied again
    // over what the load read.
    QList<WidgetInstanceChange> _changesDuringLoad;
    quint64 _runtimeStatusNotices = 0;
    QMetaObject::Connection _changeSubscription;
    LifetimeGuard _lifetime;
};
