/*
 * Builds a message with a cancel and a confirm button and shows them in a dialog shell. open()
 * wires both buttons to close the route with false or true and returns at once; show() is the
 * coroutine over it that waits for the route and reduces its result to a bool.
 */
#include "ui/design_system/controls/lumora_confirmation_dialog.h"

#include "ui/design_system/controls/lumora_dialog_actions.h"
#include "ui/design_system/controls/lumora_dialog_shell.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/theme/lumora_theme_scope.h"

LumoraDialogRoute *LumoraConfirmationDialog::open(QWidget *context, LumoraThemeScope &theme,
                                                  const QString &confirmLabel, const QString &icon,
                                                  const QString &message, const QString &title,
                                                  const Options &options)
{
    auto *text = new LumoraText(
        theme, message, [](const LumoraTextTheme &t) { return t.bodySmall.withHeight(1.4); }, LumoraTextColor::muted);
    text->setWrap(true);
    text->setObjectName(QStringLiteral("message"));

    // The default text applies only when no label was given; an empty string that was set is kept.
    auto *cancel = new LumoraButton(theme, options.cancelLabel.value_or(theme.kitTexts().cancel()),
                                    LumoraButtonVariant::ghost, LumoraButtonSize::medium);
    cancel->setObjectName(QStringLiteral("cancel"));
    auto *confirm = new LumoraButton(theme, confirmLabel, options.confirmVariant, LumoraButtonSize::medium);
    confirm->setObjectName(QStringLiteral("confirm"));

    LumoraDialogOptions dialog;
    dialog.title = title;
    dialog.icon = icon;
    if (options.confirmVariant == LumoraButtonVariant::danger)
        dialog.accentColor = theme.palette().danger;
    dialog.content = text;
    dialog.maxWidth = 440;
    // Order matters: the actions row moves the first of two buttons to the leading side, so cancel
    // stands left and confirm right.
    dialog.actions = new LumoraDialogActions({cancel, confirm});
    LumoraDialogRoute *route = LumoraDialogShell::show(context, theme, std::move(dialog), options.barrierDismissible);
    // The route is also the context object, so the connection ends with it and the captured
    // pointer is not used afterwards.
    QObject::connect(cancel, &LumoraButton::clicked, route, [route] { route->close(false); });
    QObject::connect(confirm, &LumoraButton::clicked, route, [route] { route->close(true); });
    return route;
}

// The strings and options are taken by value so the coroutine holds its own copies. The context
// and theme are used only before the wait.
QCoro::Task<bool> LumoraConfirmationDialog::show(QWidget *context, LumoraThemeScope &theme, QString confirmLabel,
                                                 QString icon, QString message, QString title, Options options)
{
    LumoraDialogRoute *route = open(context, theme, confirmLabel, icon, message, title, options);
    const std::optional<QVariant> result = co_await route->finished();
    // A dismissal without a result counts as false, like cancel.
    co_return result.has_value() && result->toBool();
}
