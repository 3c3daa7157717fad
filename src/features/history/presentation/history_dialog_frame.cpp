/*
 * Opens a dialog whose single action is a Close button, and lets a coroutine wait until it has
 * closed. Both parts hold the route through a QPointer, so a route that is already destroyed is
 * skipped.
 */
#include "features/history/presentation/history_dialog_frame.h"

#include "ui/design_system/controls/lumora_button.h"
#include "ui/design_system/controls/lumora_dialog_actions.h"
#include "ui/design_system/controls/lumora_dialog_shell.h"
#include "features/history/presentation/history_dialog_context.h"

HistoryDialogFrame openHistoryDialog(QWidget *context, const HistoryDialogContext &dialog,
                                     LumoraDialogOptions options)
{
    auto *close = new LumoraButton(dialog.theme, dialog.text("ui.close_bbfa77"), LumoraButtonVariant::ghost,
                                   LumoraButtonSize::small);
    // Replaces any actions the caller had put into the options.
    options.actions = new LumoraDialogActions({close});
    HistoryDialogFrame frame;
    frame.route = LumoraDialogShell::show(context, dialog.theme, std::move(options));
    frame.close = close;
    QPointer<LumoraDialogRoute> route = frame.route;
    // The button is the context object, so the connection ends with it.
    QObject::connect(close, &LumoraButton::clicked, close, [route] {
        if (route)
            route->close();
    });
    return frame;
}

QCoro::Task<void> historyDialogClosed(QPointer<LumoraDialogRoute> route)
{
    if (route)
        co_await route->finished();
}
