/*
 * Joins one widget instance's controller, settings, preview and page, and runs the user's actions
 * on it as coroutines. The page and the settings call back through the action lambdas set up in
 * the constructor. A typical action asks through a dialog, checks that the host still exists, then
 * passes the work to the controller or the facade, in several cases through runWidgetStudioAction
 * with a feedback key. Since the host can be destroyed during any wait, each coroutine that uses
 * members afterwards takes a lifetime token first and tests it on resuming. Closing and deleting
 * finish with _onClose, which may end the host's life.
 */
#include "features/widgets/presentation/widgets/widget_detail_host.h"

#include "features/widgets/application/widget_studio_facade.h"
#include "features/widgets/presentation/controllers/widget_detail_controller.h"
#include "features/widgets/presentation/pages/widget_detail_page.h"
#include "features/widgets/presentation/widget_catalog_icon.h"
#include "features/widgets/presentation/widgets/widget_detail_preview_host.h"
#include "features/widgets/presentation/widgets/widget_detail_settings_host.h"

#include <QVBoxLayout>

namespace {

// Drops the instance a task yields, because the action is passed on as a task without a result. An
// exception still passes through.
QCoro::Task<void> awaitDetailInstance(QCoro::Task<WidgetInstance> task) { co_await task; }

// Swallows a failure to close the preview, so that it cannot stop the host from closing.
QCoro::Task<void> closeDetailPreviewQuietly(QCoro::Task<void> closing)
{
    try {
        co_await closing;
    } catch (...) {
    }
}

// The fallback is static because a reference is returned: it has to stay valid after the call.
const WidgetDetailEditors &detailEditorsOf(const WidgetStudioContext &context)
{
    static const WidgetDetailEditors none;
    return context.editors ? *context.editors : none;
}

} // namespace

// The controller's services are read from _context, not from the parameter, whose contents have
// been moved away by then.
WidgetDetailHost::WidgetDetailHost(WidgetStudioContext context, WidgetStudioFacade &facade,
                                   const WidgetInstance &instance, std::function<void()> onClose, QWidget *parent)
    : QWidget(parent), _context(std::move(context)), _facade(facade), _instanceId(instance.id()),
      _onClose(std::move(onClose)),
      _controller(new WidgetDetailController(
          instance, facade,
          WidgetDetailServices{_context.translator, _context.toasts, _context.clock, _context.diagnostic}))
{
    setObjectName(QStringLiteral("widget-detail-") + _instanceId);
    _controller->start();

    WidgetDetailSettingsHost::Actions settingsActions;
    settingsActions.onPickMedia = [this](WidgetMediaKind kind, std::optional<QString> selected) {
        return pickMedia(kind, std::move(selected));
    };
    settingsActions.onImportTheme = [this] { importTheme(); };
    settingsActions.onExportThemeTemplate = [this] { exportThemeTemplate(); };
    settingsActions.onDeleteImportedTheme = [this](const WidgetThemeDescriptor &descriptor) {
        deleteImportedTheme(descriptor);
    };
    _settingsHost = new WidgetDetailSettingsHost(*_controller, _facade, detailEditorsOf(_context),
                                                 std::move(settingsActions));
    _previewHost = new WidgetDetailPreviewHost(_context, *_controller);

    WidgetDetailPage::Actions actions;
    // The returned task is dropped here and in the other void lambdas. A QCoro task starts at once
    // and keeps running without its handle.
    actions.onBack = [this] { close(); };
    actions.onRename = [this] { rename(); };
    actions.onCopyUrl = [this] { copyAddress(); };
    actions.onMore = [this] { showMore(); };
    _page = new WidgetDetailPage(_context, instance, _controller->definition(), std::move(actions), _previewHost,
                                 _settingsHost);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_page);
    connect(_controller, &WidgetDetailController::instanceChanged, this,
            [this] { _page->setInstance(_controller->instance()); });
}

WidgetDetailHost::~WidgetDetailHost()
{
    // The tokens expire first, so a coroutine that resumes later sees the host as gone before it
    // reaches for the controller.
    _lifetime.dispose();
    _controller->dispose();
    // Deferred, so the controller outlasts this destructor, including the child widgets that
    // QWidget's destructor deletes; the settings and preview hosts were built on a reference to
    // it.
    _controller->deleteLater();
}

bool WidgetDetailHost::isAvailable() const
{
    return _controller->instance().isAvailable() && _controller->definition().has_value();
}

// Saves pending changes, then leaves. If saving fails the host stays open and can be closed again;
// a second request during the wait is ignored through _closing.
QCoro::Task<void> WidgetDetailHost::close()
{
    if (_closing)
        co_return;
    _closing = true;
    const LifetimeToken alive = _lifetime.token();
    try {
        co_await _controller->flushPendingChanges();
    } catch (...) {
        // The flag is a member, so it may be touched only while the host exists.
        if (alive)
            _closing = false;
        co_return;
    }
    if (!alive)
        co_return;
    // Started before _onClose, which may destroy the host and with it the access to _controller.
    // The task is held in a local, so it can still be awaited afterwards.
    QCoro::Task<void> closing = closeDetailPreviewQuietly(_controller->closePreview());
    if (_onClose)
        _onClose();
    co_await closing;
    // If _onClose left the host alive, a later close has to be able to run.
    if (alive)
        _closing = false;
}

QCoro::Task<void> WidgetDetailHost::rename()
{
    const LifetimeToken alive = _lifetime.token();
    const std::optional<QString> name =
        co_await _context.dialogs.askWidgetName(this, _controller->instance().name());
    if (!alive || !name)
        co_return;
    // The name is trimmed on the way, so "  Clock " is passed on as "Clock". A cancelled dialog
    // has already returned above.
    co_await runWidgetStudioAction(_context, alive, _controller->rename(name->trimmed()),
                                   QStringLiteral("widgets.feedback.renamed"));
}

QCoro::Task<void> WidgetDetailHost::copyAddressAction()
{
    const LifetimeToken alive = _lifetime.token();
    const QUrl address = co_await _facade.browserSourceUrl(_instanceId);
    // Full encoding keeps the copied text usable as an address: a space in it, for example, comes
    // out as %20.
    if (alive && _context.copyToClipboard)
        _context.copyToClipboard(address.toString(QUrl::FullyEncoded));
}

QCoro::Task<void> WidgetDetailHost::copyAddress()
{
    co_await runWidgetStudioAction(_context, _lifetime.token(), copyAddressAction(),
                                   QStringLiteral("widgets.feedback.copied"));
}

QCoro::Task<void> WidgetDetailHost::showMore()
{
    const LifetimeToken alive = _lifetime.token();
    // Taken once before the dialog opens, so the choices offered and the later test for
    // duplicating rest on the same value. An answer matching no branch does nothing.
    const bool available = isAvailable();
    const std::optional<QString> answer =
        co_await _context.dialogs.chooseInstanceAction(this, available, _controller->instance().name());
    if (!alive || !answer)
        co_return;
    if (*answer == QLatin1String("copy"))
        co_await copyAddress();
    else if (*answer == QLatin1String("rename"))
        co_await rename();
    else if (*answer == QLatin1String("delete"))
        co_await deleteInstance();
    else if (*answer == QLatin1String("duplicate") && available) {
        const QString suffix = _context.text("widgets.actions.copySuffix");
        co_await runWidgetStudioAction(_context, alive, awaitDetailInstance(_facade.duplicate(_instanceId, suffix)),
                                       QStringLiteral("widgets.feedback.duplicated"));
    }
}

// Asks for confirmation, flushes pending changes, removes the instance and then leaves the view.
// Each wait is followed by a new check of the token.
QCoro::Task<void> WidgetDetailHost::deleteInstance()
{
    const LifetimeToken alive = _lifetime.token();
    WidgetStudioDialogs::Confirmation question{.title = _context.text("widgets.delete.title", {{QStringLiteral("name"), _controller->instance().name()}}),
               .message = _context.text("widgets.delete.message"),
               .confirmLabel = _context.text("widgets.actions.delete"),
               .cancelLabel = _context.text("widgets.actions.cancel"),
               .icon = QStringLiteral("assets/svg/trash.svg")};
    const bool confirmed = co_await _context.dialogs.confirm(this, std::move(question));
    if (!alive || !confirmed)
        co_return;
    // Comes before the removal, so that waiting changes are not left to be written for an instance
    // that is gone.
    co_await _controller->flushPendingChanges();
    if (!alive)
        co_return;
    co_await runWidgetStudioAction(_context, alive, _facade.remove(_instanceId),
                                   QStringLiteral("widgets.feedback.deleted"));
    if (!alive)
        co_return;
    // The outcome is read from the facade: while the instance can still be found, the view stays
    // open.
    if (!_facade.findById(_instanceId)) {
        // Not awaited: the closing runs on by itself, and the wrapper absorbs its failure.
        closeDetailPreviewQuietly(_controller->closePreview());
        if (_onClose)
            _onClose();
    }
}

QCoro::Task<void> WidgetDetailHost::importTheme()
{
    const LifetimeToken alive = _lifetime.token();
    const QString group = _context.text("ui.lumoraThemePackage_d6e830");
    const QStringList extensions{QStringLiteral("zip")};
    const std::optional<QString> path = co_await _context.dialogs.openFile(this, group, extensions);
    if (!alive || !path)
        co_return;
    co_await _controller->importTheme(*path);
}

QCoro::Task<void> WidgetDetailHost::exportThemeTemplate()
{
    const LifetimeToken alive = _lifetime.token();
    // The widget type is part of the suggestion: a type text of clock would give
    // lumora-clock-theme-template.zip.
    const QString suggested =
        QStringLiteral("lumora-") + widgetThemeFileType(_controller->widgetType()) + QStringLiteral("-theme-template.zip");
    const std::optional<QString> path = co_await _context.dialogs.saveFile(this, suggested);
    if (!alive || !path)
        co_return;
    co_await _controller->exportThemeTemplate(*path);
}

// The descriptor is taken by value because the caller's reference may be gone by the time the
// dialog is answered.
QCoro::Task<void> WidgetDetailHost::deleteImportedTheme(WidgetThemeDescriptor descriptor)
{
    const LifetimeToken alive = _lifetime.token();
    WidgetStudioDialogs::Confirmation question{.title = _context.text("ui.deleteNamedTheme", {{QStringLiteral("name"), descriptor.name}}),
               .message = _context.text("ui.theImportedThemePackageWillBeRemoved_fe5292"),
               .confirmLabel = _context.text("ui.deleteTheme_bd17ef"),
               .cancelLabel = _context.text("widgets.actions.cancel"),
               .icon = QStringLiteral("assets/svg/trash.svg")};
    const bool confirmed = co_await _context.dialogs.confirm(this, std::move(question));
    if (!alive || !confirmed)
        co_return;
    co_await _controller->deleteImportedTheme(descriptor);
}

// Yields the chosen asset's id, or nothing when the dialog is cancelled or the host has gone
// meanwhile.
QCoro::Task<std::optional<QString>> WidgetDetailHost::pickMedia(WidgetMediaKind kind,
                                                               std::optional<QString> selectedAssetId)
{
    const LifetimeToken alive = _lifetime.token();
    const std::optional<WidgetMediaAsset> asset =
        co_await _context.dialogs.openMediaLibrary(this, kind, std::move(selectedAssetId));
    if (!alive || !asset)
        co_return std::nullopt;
    // The controller's assets are refreshed before the id is returned, so the caller receives it
    // after the list has been brought up to date. The last line reads only a local, so it needs no
    // further token check.
    co_await _controller->refreshMediaAssets();
    co_return asset->assetId;
}

#include "moc_widget_detail_host.cpp"
