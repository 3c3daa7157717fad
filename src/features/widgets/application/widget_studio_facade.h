#pragma once

#include "core/config/widget_web_configuration.h"
#include "features/widgets/domain/alert_rule_settings.h"
#include "features/widgets/domain/widget_customization_schema.h"
#include "features/widgets/domain/widget_definition.h"
#include "features/widgets/domain/widget_instance.h"
#include "features/widgets/domain/widget_media_asset.h"
#include "features/widgets/domain/widget_runtime_status.h"
#include "features/widgets/domain/widget_theme_config.h"
#include "features/widgets/domain/widget_theme_descriptor.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <memory>
#include <optional>

class WidgetPreviewSessionPort;

// What the widgets studio (the section, the detail page and its preview)
// needs of the widget engine. The application gives it the management
// facade; tests give it a scripted one. `changed()` fires whenever the
// instances change. browserSourceUrl fails with
// WidgetWebConfigurationException when the build's widget web address is
// unusable.
class WidgetStudioFacade : public QObject {
    Q_OBJECT

public:
    using CssVariableChanges = QList<QPair<QString, std::optional<QString>>>;

    using QObject::QObject;
    ~WidgetStudioFacade() override = default;

    // Oldest first.
    virtual QList<WidgetInstance> instances() const = 0;
    virtual std::optional<WidgetInstance> findById(const QString &instanceId) const = 0;
    // In registry order.
    virtual QList<WidgetDefinition> definitions() const = 0;
    virtual WidgetRuntimeStatus runtimeStatus() const = 0;
    virtual WidgetCustomizationSchema customizationSchemaFor(const QString &widgetType) const = 0;

    virtual QCoro::Task<WidgetInstance> create(QString name, QString widgetType) = 0;
    virtual QCoro::Task<WidgetInstance> duplicate(QString instanceId, QString copySuffix) = 0;
    virtual QCoro::Task<WidgetInstance> rename(QString instanceId, QString name) = 0;
    virtual QCoro::Task<void> remove(QString instanceId) = 0;
    virtual QCoro::Task<WidgetInstance> updateSettings(QString instanceId, WidgetSettingsPtr settings) = 0;
    virtual QCoro::Task<QUrl> browserSourceUrl(QString instanceId) = 0;

    virtual QCoro::Task<QList<WidgetThemeDescriptor>> themesFor(QString instanceId) = 0;
    virtual QCoro::Task<WidgetInstance> selectTheme(QString instanceId, WidgetThemeDescriptor descriptor) = 0;
    virtual QCoro::Task<WidgetInstance> applyCustomizationThemeDraft(QString instanceId, WidgetThemeConfig theme) = 0;
    virtual QCoro::Task<WidgetInstance> applyCustomizationVariables(QString instanceId, CssVariableChanges variables) = 0;
    virtual WidgetThemeConfig buildThemeSelectionDraft(const QString &instanceId,
                                                       const WidgetThemeDescriptor &descriptor) const = 0;
    virtual WidgetThemeConfig buildCustomizationDraftTheme(const QString &instanceId, const CssVariableChanges &variables,
                                                           const WidgetThemeConfig &baseTheme) const = 0;
    virtual WidgetThemeConfig buildResetCustomizationDraft(const QString &instanceId, const WidgetThemeConfig &theme,
                                                           const WidgetThemeConfig::CssVariables &defaults) const = 0;
    virtual QCoro::Task<WidgetThemeDescriptor> importThemePackage(QString archivePath) = 0;
    virtual QCoro::Task<void> exportThemeTemplate(QString widgetType, QString targetPath) = 0;
    // Moves every instance that used the theme to the default theme.
    virtual QCoro::Task<void> deleteImportedTheme(WidgetThemeDescriptor descriptor) = 0;

    // Every kind, newest first.
    virtual QCoro::Task<QList<WidgetMediaAsset>> mediaAssets() = 0;
    // One kind, newest first.
    virtual QCoro::Task<QList<WidgetMediaAsset>> mediaAssetsOfKind(WidgetMediaKind kind) = 0;
    // Checks, copies and stores the file; a file already in the library
    // gives its asset.
    virtual QCoro::Task<WidgetMediaAsset> importMedia(WidgetMediaKind kind, QString sourcePath) = 0;
    // The path of the asset's file, when it exists.
    virtual QCoro::Task<std::optional<QString>> mediaFileFor(QString assetId) = 0;

    virtual bool isRuntimeTestDataActive(const QString &instanceId) const = 0;
    virtual QCoro::Task<void> showRuntimeTestData(QString instanceId) = 0;
    virtual QCoro::Task<void> clearRuntimeTestData(QString instanceId) = 0;
    // Whether the runtime queued the test alert.
    virtual QCoro::Task<bool> testAlertRuntime(QString instanceId, AlertEventKind kind,
                                               std::optional<AlertRuleSettings> rule) = 0;

    // An initialized live preview of the instance; the caller owns it and
    // closes it.
    virtual QCoro::Task<std::shared_ptr<WidgetPreviewSessionPort>> createPreviewSession(QString instanceId) = 0;

Q_SIGNALS:
    void changed();
};
