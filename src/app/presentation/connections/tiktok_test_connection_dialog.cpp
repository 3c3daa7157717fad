/*
 * Asks for a TikTok username in a modal-style dialog and hands it back through a coroutine. open()
 * builds the dialog and wires its buttons; show() awaits its result and turns it into an optional
 * name. Submitting passes through acceptedUsername(), so the dialog closes with a name only when
 * that check succeeds, and otherwise stays open with an error text.
 */
#include "app/presentation/connections/tiktok_test_connection_dialog.h"

#include "ui/design_system/controls/lumora_button.h"
#include "ui/design_system/controls/lumora_dialog_actions.h"
#include "ui/design_system/controls/lumora_dialog_shell.h"
#include "ui/design_system/controls/lumora_dialog_surface.h"
#include "ui/design_system/controls/lumora_input.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/controls/lumora_text_field.h"
#include "ui/design_system/theme/lumora_theme_scope.h"
#include "app/presentation/shell_context.h"

#include <QPointer>
#include <QRegularExpression>
#include <QVBoxLayout>

std::optional<QString> TikTokTestConnectionDialog::acceptedUsername(const QString &typed)
{
    // Both patterns are static, so they are compiled once, on the first call.
    static const QRegularExpression leadingAtSigns(QStringLiteral("^@+"));
    // Anchored to the whole text; without that, "bad name!" would pass because "bad" alone
    // matches.
    static const QRegularExpression allowed(QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9._]{2,32}")));
    // Trimming comes first so that the "@"s stand at the start, where the pattern looks for them:
    // " @@creator " becomes "creator". It runs only once, so "@ creator" keeps its inner space and
    // is refused, as is "@a", which is one character too short.
    QString name = typed.trimmed();
    name.remove(leadingAtSigns);
    if (!allowed.match(name).hasMatch())
        return std::nullopt;
    return name;
}

LumoraDialogRoute *TikTokTestConnectionDialog::open(QWidget *context, const ShellContext &shell)
{
    LumoraThemeScope &theme = shell.theme;
    auto *body = new QWidget;
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto *field = new LumoraTextField(theme, shell.text("ui.tiktokUsername_00ad83"), 1, body);
    field->setObjectName(QStringLiteral("username"));
    field->input()->setPlaceholder(QStringLiteral("creator"));
    // The "@" is shown as a fixed prefix. One that is typed or pasted as well does no harm, since
    // acceptedUsername() removes it.
    field->input()->setPrefixText(QStringLiteral("@"));
    field->input()->setAutofocus(true);
    layout->addWidget(field);
    auto *error = new LumoraText(
        theme, QString(), [](const LumoraTextTheme &t) { return t.bodySmall; },
        [](const LumoraTheme &t) { return t.palette().warning; }, body);
    error->setObjectName(QStringLiteral("error"));
    error->setWrap(true);
    // Hidden until the first refused submit, so the empty field does not open with a warning.
    error->hide();
    layout->addWidget(error);

    auto *cancel = new LumoraButton(theme, shell.text("ui.cancel_77dfd2"), LumoraButtonVariant::ghost,
                                    LumoraButtonSize::medium);
    cancel->setObjectName(QStringLiteral("cancel"));
    auto *submit = new LumoraButton(theme, shell.text("ui.connectForTest_e92e0c"), LumoraButtonVariant::primary,
                                    LumoraButtonSize::medium);
    submit->setObjectName(QStringLiteral("submit"));
    submit->setLeadingIcon(QStringLiteral("assets/svg/play.svg"));

    LumoraDialogOptions options;
    options.title = shell.text("ui.testTikTokLIVEConnection_cab0fd");
    options.subtitle = shell.text("ui.developmentOnlyEnterAnyPublicTiktokUsername_2e2afe");
    options.icon = QStringLiteral("assets/svg/developer.svg");
    options.maxWidth = 440;
    options.content = body;
    options.actions = new LumoraDialogActions({cancel, submit});
    options.showCloseButton = false;
    LumoraDialogRoute *route = LumoraDialogShell::show(context, theme, std::move(options), true);

    // The handlers check this before touching the dialog. Field and error are plain pointers to
    // widgets inside its body, so they may be used only while the route exists.
    QPointer<LumoraDialogRoute> guard(route);
    // Looked up now and copied into the handler, which then does not depend on the shell context.
    const QString invalidText = shell.text("ui.enterAValidTikTokUsernameForExample_7c04e6");
    const auto trySubmit = [guard, field, error, invalidText] {
        if (!guard)
            return;
        if (const std::optional<QString> name = acceptedUsername(field->input()->text())) {
            // The cleaned name is the result, not the typed text. It travels as a QVariant, which
            // show() converts back.
            guard->close(QVariant(*name));
            return;
        }
        error->setText(invalidText);
        error->show();
    };
    // Closes without a username, which show() reports as none.
    QObject::connect(cancel, &LumoraButton::clicked, route, [guard] {
        if (guard)
            guard->close();
    });
    QObject::connect(submit, &LumoraButton::clicked, route, trySubmit);
    // Submitting from the field takes the same path as the button, so both apply the same check.
    // With the route as context object, the connections end with it.
    QObject::connect(field->input(), &LumoraInput::submitted, route, trySubmit);
    return route;
}

QCoro::Task<std::optional<QString>> TikTokTestConnectionDialog::show(QWidget *context, const ShellContext &shell)
{
    QPointer<LumoraDialogRoute> route = open(context, shell);
    // Taken before the wait; the route itself is not touched again once the dialog has finished.
    auto finished = route->finished();
    const std::optional<QVariant> result = co_await finished;
    // No result and a result that is not text are treated alike, so callers have a single "no
    // name" case to handle.
    if (!result || !result->canConvert<QString>())
        co_return std::nullopt;
    co_return result->toString();
}
