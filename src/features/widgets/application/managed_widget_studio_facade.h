/*
 * Joins two sources behind the WidgetStudioFacade interface: a controller held by reference, and a
 * set of functions held by value for what the controller is not asked to do. The owner builds the
 * functions first and passes both to the constructor; after that the interface alone is used.
 * Calls that may wait return a QCoro::Task and take their arguments by value, while the others
 * answer directly and take references.
 */
#pragma once

#include "features/widgets/application/widget_studio_facade.h"

#include <functional>

// A declaration is enough here, as the class is used only by reference; the .cpp includes the full
// type.
class WidgetManagementController;

// The studio's view of the widget management facade. Theme packages and
// live previews come from the functions given; one that is missing fails
// its call with StateError "<what> is not available.".
class ManagedWidgetStudioFacade final : public WidgetStudioFacade {
    Q_OBJECT

public:
    // A default-constructed Extensions leaves all four empty. That is a valid state: the calls
    // served by the controller do not depend on them.
    struct Extensions {
        std::function<QCoro::Task<std::shared_ptr<WidgetPreviewSessionPort>>(QString instanceId)> createPreviewSession;
        std::function<QCoro::Task<WidgetThemeDescriptor>(QString archivePath)> importThemePackage;
        // Both parameters are QString, so the compiler does not catch a swap: the widget type
        // comes first, then the path.
        std::function<QCoro::Task<void>(QString widgetType, QString targetPath)> exportThemeTemplate;
        std::function<QCoro::Task<void>(WidgetThemeDescriptor descriptor)> deleteImportedTheme;
    };

    // The management object is not owned and must outlive the facade. Its changed signal is
    // relayed from construction on.
    ManagedWidgetStudioFacade(WidgetManagementController &management, Extensions extensions,
                              QObject *parent = nullptr);

    QList<WidgetInstance> instances() const override;
    std::optional<WidgetInstance> findById(const QString &instanceId) const override;
    QList<WidgetDefinition> definitions() const override;
    WidgetRuntimeStatus runtimeStatus() const override;
    WidgetCustomizationSchema customizationSchemaFor(const QString &widgetType) const override;

    QCoro::Task<WidgetInstance> create(QString name, QString widgetType) override;
    QCoro::Task<WidgetInstance> duplicate(QString instanceId, QString copySuffix) override;
    QCoro::Task<WidgetInstance> rename(QString instanceId, QString name) override;
    QCoro::Task<void> remove(QString instanceId) override;
    QCoro::Task<WidgetInstance> updateSettings(QString instanceId, WidgetSettingsPtr settings) override;
    QCoro::Task<QUrl> browserSourceUrl(QString instanceId) override;

    QCoro::Task<QList<WidgetThemeDescriptor>> themesFor(QString instanceId) override;
    QCoro::Task<WidgetInstance> selectTheme(QString instanceId, WidgetThemeDescriptor descriptor) override;
    QCoro::Task<WidgetInstance> applyCustomizationThemeDraft(QString instanceId, WidgetThemeConfig theme) override;
    QCoro::Task<WidgetInstance> applyCustomizationVariables(QString instanceId, CssVariableChanges variables) override;
    // The drafts come back by value and are not kept here. applyCustomizationThemeDraft() takes
    // the same type.
    WidgetThemeConfig buildThemeSelectionDraft(const QString &instanceId,
                                               const WidgetThemeDescriptor &descriptor) const override;
    WidgetThemeConfig buildCustomizationDraftTheme(const QString &instanceId, const CssVariableChanges &variables,
                                                   const WidgetThemeConfig &baseTheme) const override;
    WidgetThemeConfig buildResetCustomizationDraft(const QString &instanceId, const WidgetThemeConfig &theme,
                                                   const WidgetThemeConfig::CssVariables &defaults) const override;
    // These three and createPreviewSession() are the calls that need an extension.
    QCoro::Task<WidgetThemeDescriptor> importThemePackage(QString archivePath) override;
    QCoro::Task<void> exportThemeTemplate(QString widgetType, QString targetPath) override;
    QCoro::Task<void> deleteImportedTheme(WidgetThemeDescriptor descriptor) override;

    QCoro::Task<QList<WidgetMediaAsset>> mediaAssets() override;
    QCoro::Task<QList<WidgetMediaAsset>> mediaAssetsOfKind(WidgetMediaKind kind) override;
    QCoro::Task<WidgetMediaAsset> importMedia(WidgetMediaKind kind, QString sourcePath) override;
    QCoro::Task<std::optional<QString>> mediaFileFor(QString assetId) override;

    bool isRuntimeTestDataActive(const QString &instanceId) const override;
    QCoro::Task<void> showRuntimeTestData(QString instanceId) override;
    QCoro::Task<void> clearRuntimeTestData(QString instanceId) override;
    QCoro::Task<bool> testAlertRuntime(QString instanceId, AlertEventKind kind,
                                       std::optional<AlertRuleSettings> rule) override;

    QCoro::Task<std::shared_ptr<WidgetPreviewSessionPort>> createPreviewSession(QString instanceId) override;

private:
    WidgetManagementController &_management;
    // Filled in the constructor and not replaced later, so a feature missing at the start stays
    // missing.
    Extensions _extensions;
};
