/*
 * Builds the stream history screen, either as a bare page or inside a dialog. Both ways go through
 * buildPage, which fills a holder widget with the screen and ties the contexts it needs to that
 * holder. The dialog adds its own step to the resume callback, so that it closes before the caller
 * hears of the resumed session. The shell context and the core are used by reference and must
 * outlive the page.
 */
#include "app/presentation/history/history_screen_dialog.h"

#include "app/presentation/history/desktop_history_core.h"
#include "app/presentation/shell_context.h"
#include "app/presentation/stream_markers/stream_markers_dialog.h"
#include "app/runtime/desktop_core_facade.h"
#include "features/history/presentation/history_dialog_context.h"
#include "features/history/presentation/history_dialog_frame.h"
#include "features/history/presentation/history_screen.h"
#include "features/stream/presentation/stream_view_context.h"
#include "ui/design_system/controls/lumora_dialog_shell.h"

#include <QVBoxLayout>

#include <memory>
#include <optional>

namespace {

// What the open page draws and acts with; it lives as long as the page.
struct HistoryScreenHost : QObject {
    HistoryScreenHost(const ShellContext &shell, DesktopCoreFacade &core)
        : texts{shell.theme, shell.translator, shell.toasts}, history(core)
    {
        // Inline pictures and avatars need the shared picture cache.
        if (shell.images)
            view.emplace(StreamViewContext{core, shell.theme, shell.translator, *shell.images, shell.toasts,
                                           shell.clock, shell.supportDirectory, {}, {}});
    }
    HistoryDialogContext texts;
    DesktopHistoryCore history;
    std::optional<StreamViewContext> view;
};

} // namespace

HistoryScreen *HistoryScreenDialog::buildPage(QWidget *holder, const ShellContext &shell, DesktopCoreFacade &core,
                                              std::function<void()> onSessionResumed)
{
    auto *layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    // The screen is handed the host's members, which therefore cannot be locals of this function;
    // the holder becomes the parent and frees the host.
    auto *host = new HistoryScreenHost(shell, core);
    host->setParent(holder);
    // The timestamps action can be triggered long after this call, so it checks that the core
    // still exists and does nothing once it is gone. The shell is a plain pointer without such a
    // check.
    QPointer<DesktopCoreFacade> guardedCore(&core);
    const ShellContext *shellPtr = &shell;
    HistoryScreen::Actions actions;
    actions.onSessionResumed = std::move(onSessionResumed);
    actions.onOpenTimestamps = [holder, guardedCore, shellPtr](const QString &sessionId) {
        if (!guardedCore)
            return;
        // The markers dialog stays open after this lambda returns, so its context is shared rather
        // than local. The handler connected below holds the last reference and drops it when the
        // route is destroyed; without a route the context is freed on return.
        auto dialog = std::make_shared<HistoryDialogContext>(
            HistoryDialogContext{shellPtr->theme, shellPtr->translator, shellPtr->toasts});
        const StreamMarkersDialog::Parts markers = StreamMarkersDialog::open(holder, *dialog, *guardedCore, sessionId);
        // The dialog's texts live as long as the dialog.
        if (markers.route)
            QObject::connect(markers.route, &QObject::destroyed, [dialog] { Q_UNUSED(dialog); });
    };
    auto *screen = new HistoryScreen(host->texts, host->history, host->view ? &*host->view : nullptr,
                                     std::move(actions));
    layout->addWidget(screen);
    return screen;
}

QWidget *HistoryScreenDialog::page(const ShellContext &shell, DesktopCoreFacade &core,
                                   std::function<void()> onSessionResumed)
{
    // Created without a parent, so it belongs to the caller until it is placed in a widget or
    // layout.
    auto *holder = new QWidget;
    buildPage(holder, shell, core, std::move(onSessionResumed));
    return holder;
}

HistoryScreenDialog::Parts HistoryScreenDialog::open(QWidget *context, const ShellContext &shell,
                                                     DesktopCoreFacade &core, std::function<void()> onSessionResumed)
{
    Parts parts;
    auto *holder = new QWidget;
    // The resume callback has to be made before the dialog exists, so it shares this slot, which
    // is filled once show() returns. The QPointer inside turns null if the dialog is destroyed
    // earlier, and the callback then skips closing it.
    auto route = std::make_shared<QPointer<LumoraDialogRoute>>();
    HistoryScreen *screen = buildPage(holder, shell, core, [route, onSessionResumed] {
        if (*route)
            (*route)->close();
        // The caller's callback is optional; the dialog closes on a resume even without one.
        if (onSessionResumed)
            onSessionResumed();
    });

    LumoraDialogOptions options;
    options.title = shell.translator.text(QStringLiteral("ui.streamHistory_e2f126"));
    options.icon = QStringLiteral("assets/svg/history.svg");
    options.content = holder;
    options.maxWidth = 1120;
    options.maxHeight = 900;
    options.expandContent = true;
    options.showCloseButton = true;
    *route = LumoraDialogShell::show(context, shell.theme, std::move(options));
    // The same route the callback closes, so the caller and the resume step act on one dialog.
    parts.route = *route;
    parts.screen = screen;
    return parts;
}
