/*
 * Gives the studio one object to talk to. Queries, edits, media and test-data calls pass straight
 * to a WidgetManagementController and return its result, while four calls (theme package import,
 * template export, deletion of an imported theme, preview creation) run functions supplied at
 * construction. The object keeps no widget state of its own, so its answers are as current as the
 * controller's. The controller's changed signal is relayed, so a listener needs to know just this
 * object. The controller is held by reference and has to outlive it.
 */
#include "features/widgets/application/managed_widget_studio_facade.h"

#include "core/common/lumora_exception.h"
#include "features/widgets/application/widget_management_controller.h"
#include "features/widgets/application/widget_preview_session_port.h"

namespace {

// Called inside coroutines, so the task stores the StateError and it comes out where the caller
// awaits, not at the call itself. "Theme package import" gives "Theme package import is not
// available."
[[noreturn]] void studioMemberUnavailable(const char *what)
{
    throw StateError(QString::fromLatin1(what) + QStringLiteral(" is not available."));
}

} // namespace

// Any of the four extensions may be empty: each is tested when its call is made, not here.
ManagedWidgetStudioFacade::ManagedWidgetStudioFacade(WidgetManagementController &management, Extensions extensions,
                                                     QObject *parent)
    : WidgetStudioFacade(parent), _management(management), _extensions(std::move(extensions))
{
    // Signal to signal: a change the controller announces is announced again from here. Qt drops
    // the link when either object is destroyed.
    connect(&_management, &WidgetManagementController::changed, this, &WidgetStudioFacade::changed);
}

QList<WidgetInstance> ManagedWidgetStudioFacade::instances() const { return _management.instances(); }

std::optional<WidgetInstance> ManagedWidgetStudioFacade::findById(const QString &instanceId) const
{
    return _management.findById(instanceId);
}

QList<WidgetDefinition> ManagedWidgetStudioFacade::definitions() const { return _management.definitions(); }

WidgetRuntimeStatus ManagedWidgetStudioFacade::runtimeStatus() const { return _management.runtimeStatus(); }

WidgetCustomizationSchema ManagedWidgetStudioFacade::customizationSchemaFor(const QString &widgetType) const
{
    return _management.customizationSchemaFor(widgetType);
}

// A plain function, not a coroutine: it returns the controller's own task, so awaiting it awaits
// the controller directly. The arguments come by value and are moved on, so the task need not
// refer to the caller's strings. The other edit calls work the same way.
QCoro::Task<WidgetInstance> ManagedWidgetStudioFacade::create(QString name, QString widgetType)
{
    return _management.create(std::move(name), std::move(widgetType));
}

QCoro::Task<WidgetInstance> ManagedWidgetStudioFacade::duplicate(QString instanceId, QString copySuffix)
{
    return _management.duplicate(std::move(instanceId), std::move(copySuffix));
}

QCoro::Task<WidgetInstance> ManagedWidgetStudioFacade::rename(QString instanceId, QString name)
{
    return _management.rename(std::move(instanceId), std::move(name));
}

QCoro::Task<void> ManagedWidgetStudioFacade::remove(QString instanceId)
{
    return _management.remove(std::move(instanceId));
}

QCoro::Task<WidgetInstance> ManagedWidgetStudioFacade::updateSettings(QString instanceId, WidgetSettingsPtr settings)
{
    return _management.updateSettings(std::move(instanceId), std::move(settings));
}

QCoro::Task<QUrl> ManagedWidgetStudioFacade::browserSourceUrl(QString instanceId)
{
    return _management.browserSourceUrl(std::move(instanceId));
}

QCoro::Task<QList<WidgetThemeDescriptor>> ManagedWidgetStudioFacade::themesFor(QString instanceId)
{
    return _management.themesFor(std::move(instanceId));
}

QCoro::Task<WidgetInstance> ManagedWidgetStudioFacade::selectTheme(QString instanceId,
                                                                   WidgetThemeDescriptor descriptor)
{
    return _management.selectTheme(std::move(instanceId), std::move(descriptor));
}

QCoro::Task<WidgetInstance> ManagedWidgetStudioFacade::applyCustomizationThemeDraft(QString instanceId,
                                                                                    WidgetThemeConfig theme)
{
    return _management.applyCustomizationThemeDraft(std::move(instanceId), std::move(theme));
}

QCoro::Task<WidgetInstance> ManagedWidgetStudioFacade::applyCustomizationVariables(QString instanceId,
                                                                                   CssVariableChanges variables)
{
    return _management.applyCustomizationVariables(std::move(instanceId), std::move(variables));
}

// The three draft builders return a value instead of a task, so there is no suspension that could
// outlive the references they take.
WidgetThemeConfig ManagedWidgetStudioFacade::buildThemeSelectionDraft(const QString &instanceId,
                                                                      const WidgetThemeDescriptor &descriptor) const
{
    return _management.buildThemeSelectionDraft(instanceId, descriptor);
}

WidgetThemeConfig ManagedWidgetStudioFacade::buildCustomizationDraftTheme(const QString &instanceId,
                                                                          const CssVariableChanges &variables,
                                                                          const WidgetThemeConfig &baseTheme) const
{
    return _management.buildCustomizationDraftTheme(instanceId, variables, baseTheme);
}

WidgetThemeConfig ManagedWidgetStudioFacade::buildResetCustomizationDraft(
    const QString &instanceId, const WidgetThemeConfig &theme, const WidgetThemeConfig::CssVariables &defaults) const
{
    return _management.buildResetCustomizationDraft(instanceId, theme, defaults);
}

// A coroutine, unlike the forwarding calls, because it has a test of its own to make first.
// archivePath lives in its frame until it is moved into the extension.
QCoro::Task<WidgetThemeDescriptor> ManagedWidgetStudioFacade::importThemePackage(QString archivePath)
{
    // Calling an empty std::function would throw std::bad_function_call; this test gives an error
    // that names the feature instead.
    if (!_extensions.importThemePackage)
        studioMemberUnavailable("Theme package import");
    // If the extension is a coroutine lambda, its captures live in _extensions and not in its own
    // frame, so the facade has to outlive the awaited task. The same holds for the other three.
    co_return co_await _extensions.importThemePackage(std::move(archivePath));
}

QCoro::Task<void> ManagedWidgetStudioFacade::exportThemeTemplate(QString widgetType, QString targetPath)
{
    if (!_extensions.exportThemeTemplate)
        studioMemberUnavailable("Theme template export");
    // Awaited though there is no result: the caller resumes after the export has ended, and an
    // exception from it passes through.
    co_await _extensions.exportThemeTemplate(std::move(widgetType), std::move(targetPath));
}

QCoro::Task<void> ManagedWidgetStudioFacade::deleteImportedTheme(WidgetThemeDescriptor descriptor)
{
    if (!_extensions.deleteImportedTheme)
        studioMemberUnavailable("Imported theme deletion");
    co_await _extensions.deleteImportedTheme(std::move(descriptor));
}

QCoro::Task<QList<WidgetMediaAsset>> ManagedWidgetStudioFacade::mediaAssets() { return _management.mediaAssets(); }

// Has its own name here, but the controller serves it with an overload of mediaAssets(); the kind
// argument picks that overload.
QCoro::Task<QList<WidgetMediaAsset>> ManagedWidgetStudioFacade::mediaAssetsOfKind(WidgetMediaKind kind)
{
    return _management.mediaAssets(kind);
}

QCoro::Task<WidgetMediaAsset> ManagedWidgetStudioFacade::importMedia(WidgetMediaKind kind, QString sourcePath)
{
    return _management.importMedia(kind, std::move(sourcePath));
}

QCoro::Task<std::optional<QString>> ManagedWidgetStudioFacade::mediaFileFor(QString assetId)
{
    return _management.mediaFileFor(std::move(assetId));
}

bool ManagedWidgetStudioFacade::isRuntimeTestDataActive(const QString &instanceId) const
{
    return _management.isRuntimeTestDataActive(instanceId);
}

QCoro::Task<void> ManagedWidgetStudioFacade::showRuntimeTestData(QString instanceId)
{
    return _management.showRuntimeTestData(std::move(instanceId));
}

QCoro::Task<void> ManagedWidgetStudioFacade::clearRuntimeTestData(QString instanceId)
{
    return _management.clearRuntimeTestData(std::move(instanceId));
}

// An absent rule is passed on as absent; no default is chosen here.
QCoro::Task<bool> ManagedWidgetStudioFacade::testAlertRuntime(QString instanceId, AlertEventKind kind,
                                                              std::optional<AlertRuleSettings> rule)
{
    return _management.testAlertRuntime(std::move(instanceId), kind, std::move(rule));
}

// The caller gets a shared_ptr and the facade keeps no copy, so the session does not live on
// because of this object.
QCoro::Task<std::shared_ptr<WidgetPreviewSessionPort>> ManagedWidgetStudioFacade::createPreviewSession(
    QString instanceId)
{
    if (!_extensions.createPreviewSession)
        studioMemberUnavailable("The widget preview");
    co_return co_await _extensions.createPreviewSession(std::move(instanceId));
}

#include "moc_managed_widget_studio_facade.cpp"
