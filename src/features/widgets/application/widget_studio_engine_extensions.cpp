/*
 * Builds the set of callbacks through which the studio facade reaches the management controller
 * for previews and theme packages. Each callback holds a plain pointer to the controller and
 * forwards its arguments, so the controller must outlive the returned extensions and every copy of
 * them.
 */
#include "features/widgets/application/widget_studio_engine_extensions.h"

#include "features/widgets/application/widget_management_controller.h"
#include "features/widgets/application/widget_preview_session_adapter.h"

namespace {

// Coroutines of their own with their arguments by value: a coroutine lambda
// would keep its captures only as long as the lambda object lives.
QCoro::Task<std::shared_ptr<WidgetPreviewSessionPort>> openStudioPreview(WidgetManagementController *management,
                                                                         QString instanceId)
{
    // The controller hands over sole ownership of the session; the adapter takes it and is then
    // shared through the port interface.
    std::unique_ptr<WidgetPreviewSession> session = co_await management->createPreviewSession(std::move(instanceId));
    co_return std::make_shared<WidgetPreviewSessionAdapter>(std::move(session));
}

} // namespace

ManagedWidgetStudioFacade::Extensions widgetStudioEngineExtensions(WidgetManagementController &management)
{
    ManagedWidgetStudioFacade::Extensions extensions;
    WidgetManagementController *engine = &management;
    extensions.createPreviewSession = [engine](QString instanceId) {
        return openStudioPreview(engine, std::move(instanceId));
    };
    extensions.importThemePackage = [engine](QString archivePath) {
        return engine->importThemePackage(std::move(archivePath));
    };
    extensions.exportThemeTemplate = [engine](QString widgetType, QString targetPath) {
        // The two strings change places here: the callback receives the widget type first, while
        // the controller expects the target path first. Both are QString, so the compiler would
        // not catch a mix-up.
        return engine->exportThemeTemplate(std::move(targetPath), std::move(widgetType));
    };
    extensions.deleteImportedTheme = [engine](WidgetThemeDescriptor descriptor) {
        return engine->deleteImportedTheme(std::move(descriptor));
    };
    return extensions;
}
