/*
 * Shows the blacklist rules in a dialog where they can be added, edited and deleted. Each change
 * goes through `run`, which locks the controls, awaits the facade and shows a failure above the
 * list. The operations never touch the rows themselves: the facade's `changed` signal leads to
 * `refresh`, which rebuilds them when the rules differ. The coroutines hold a guarded pointer
 * wherever they use the dialog again after a wait, as it may have been destroyed meanwhile.
 */
#include "features/stream/presentation/stream_blacklist_dialog.h"

#include "ui/design_system/controls/lumora_button.h"
#include "ui/design_system/controls/lumora_dialog_actions.h"
#include "ui/design_system/controls/lumora_dialog_shell.h"
#include "ui/design_system/controls/lumora_icon_button.h"
#include "ui/design_system/controls/lumora_input.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/controls/lumora_text_field.h"
#include "ui/design_system/controls/lumora_workspace_divider.h"
#include "ui/design_system/theme/lumora_theme_scope.h"
#include "ui/localization/translator.h"
#include "features/stream/application/stream_workspace_facade.h"
#include "core/common/lumora_exception.h"
#include "features/stream/presentation/stream_async_action.h"
#include "features/stream/presentation/stream_selectable_text.h"
#include "features/stream/presentation/stream_view_context.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

// Completes when the dialog has finished, whereas `open` returns its route at once.
QCoro::Task<void> StreamBlacklistDialog::show(QWidget *anchor, const StreamViewContext &context)
{
    co_await open(anchor, context)->finished();
}

LumoraDialogRoute *StreamBlacklistDialog::open(QWidget *anchor, const StreamViewContext &context)
{
    auto *dialog = new StreamBlacklistDialog(context);
    LumoraDialogOptions options;
    options.title = context.tr(QStringLiteral("ui.blacklist_7b2dd0"));
    options.subtitle = context.tr(QStringLiteral("ui.messagesMatchingTheseRulesAreExcludedFrom_b8f9e8"));
    options.icon = QStringLiteral("assets/svg/blocked.svg");
    options.maxWidth = 440;
    options.maxHeight = 720;
    options.content = dialog;
    options.showCloseButton = true;
    auto *close = new LumoraButton(context.theme, context.tr(QStringLiteral("ui.close_bbfa77")),
                                   LumoraButtonVariant::secondary);
    options.actions = new LumoraDialogActions({close});
    LumoraDialogRoute *route = LumoraDialogShell::show(anchor, context.theme, std::move(options));
    // The route exists only after the shell has shown the content, so the content gets it here and
    // not in its constructor.
    dialog->setRoute(route, close);
    QObject::connect(close, &LumoraButton::clicked, route, [route] { route->close(); });
    return route;
}

StreamBlacklistDialog::StreamBlacklistDialog(const StreamViewContext &context, QWidget *parent)
    : QWidget(parent), _context(context)
{
    LumoraThemeScope &theme = context.theme;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto *help = new LumoraText(theme, context.tr(QStringLiteral("ui.exactWordSpamWordPrefixSpamPhrases_ce9a92")),
                                [](const LumoraTextTheme &t) { return t.bodySmall; }, LumoraTextColor::muted, this);
    help->setWrap(true);
    column->addWidget(help);
    auto *addRow = new QHBoxLayout;
    addRow->setSpacing(8);
    auto *field = new LumoraTextField(theme, context.tr(QStringLiteral("ui.wordPhraseOrPrefix_7bfbed")), 1, this);
    _input = field->input();
    _input->setMaxLength(100);
    // The dialog's one field has the caret from the start; the layer gives
    // it back after each change, while which the field is off.
    _input->setAutofocus(true);
    connect(_input, &LumoraInput::submitted, this, [this] {
        if (!_busy)
            add();
    });
    addRow->addWidget(field, 1);
    _addButton = new LumoraButton(theme, context.tr(QStringLiteral("ui.add_61cc55")), LumoraButtonVariant::primary);
    connect(_addButton, &LumoraButton::clicked, this, [this] { add(); });
    addRow->addWidget(_addButton, 0, Qt::AlignBottom);
    column->addLayout(addRow);
    _errorLabel = new LumoraText(theme, QString(), [](const LumoraTextTheme &t) { return t.bodySmall; },
                                 LumoraTextColor::danger, this);
    _errorLabel->setWrap(true);
    _errorLabel->hide();
    column->addWidget(_errorLabel);
    _rules = new QWidget(this);
    _rulesLayout = new QVBoxLayout(_rules);
    _rulesLayout->setContentsMargins(0, 0, 0, 0);
    _rulesLayout->setSpacing(0);
    column->addWidget(_rules);
    // Later changes arrive through the signal; the direct call below fills the list for the first
    // time.
    connect(&context.facade, &StreamWorkspaceFacade::changed, this, &StreamBlacklistDialog::refresh);
    refresh();
}

// The constructor has already applied the busy state, but without the two close buttons. Applying
// it again brings them into line.
void StreamBlacklistDialog::setRoute(LumoraDialogRoute *route, LumoraButton *closeButton)
{
    _route = route;
    _closeButton = closeButton;
    setBusy(_busy);
}

void StreamBlacklistDialog::refresh()
{
    const QStringList rules = _context.facade.blacklistWords();
    // The count check matters on the first call: an empty blacklist equals the initially empty
    // `_shownRules`, yet the placeholder has not been built. After any build the layout holds at
    // least one item.
    if (rules == _shownRules && _rulesLayout->count() > 0) {
        setBusy(_busy);
        return;
    }
    _shownRules = rules;
    while (QLayoutItem *item = _rulesLayout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            // Hidden at once because `deleteLater` waits for the event loop, and the old row would
            // otherwise stay visible beside the new ones. Deferred deletion also matters when the
            // rebuild happens inside a click of one of the row's own buttons.
            widget->hide();
            widget->deleteLater();
        }
        // `takeAt` hands the layout item over to the caller; deleting it does not delete the
        // widget.
        delete item;
    }
    LumoraThemeScope &theme = _context.theme;
    if (rules.isEmpty()) {
        auto *empty = new LumoraText(theme, _context.tr(QStringLiteral("ui.theBlacklistIsEmpty_f25724")),
                                     [](const LumoraTextTheme &t) { return t.bodyMedium; }, LumoraTextColor::muted,
                                     _rules);
        empty->setAlignment(Qt::AlignCenter);
        empty->setContentsMargins(0, 32, 0, 32);
        // Adds the top and bottom margins of 32 each to the hint: a hint of 20 gives a minimum of
        // 84.
        empty->setMinimumHeight(empty->sizeHint().height() + 64);
        _rulesLayout->addWidget(empty);
    }
    for (qsizetype i = 0; i < rules.size(); ++i) {
        // Dividers go only between rows, so three rules give two dividers and five layout items.
        if (i > 0)
            _rulesLayout->addWidget(new LumoraWorkspaceDivider(theme, false, 0, _rules));
        // Each row's buttons keep their own copy of the rule and name it by its text, not by its
        // position, which could shift when the list changes.
        const QString rule = rules[i];
        auto *row = new QWidget(_rules);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 4, 0, 4);
        line->setSpacing(4);
        auto *text = new StreamSelectableText(row);
        text->setFont(theme.font(theme.textTheme().bodyMedium));
        text->setPlainText(rule);
        // As high as its lines, level with the buttons.
        line->addWidget(text, 1, Qt::AlignVCenter);
        auto *editButton = new LumoraIconButton(theme, QStringLiteral("assets/svg/edit.svg"),
                                                _context.tr(QStringLiteral("ui.edit_530164")),
                                                LumoraButtonVariant::ghost);
        editButton->setObjectName(QStringLiteral("edit"));
        connect(editButton, &LumoraIconButton::clicked, this, [this, rule] { editWithDialog(rule); });
        line->addWidget(editButton);
        auto *deleteButton = new LumoraIconButton(theme, QStringLiteral("assets/svg/trash.svg"),
                                                  _context.tr(QStringLiteral("ui.delete_f6fdbe")),
                                                  LumoraButtonVariant::danger);
        deleteButton->setObjectName(QStringLiteral("delete"));
        connect(deleteButton, &LumoraIconButton::clicked, this, [this, rule] { remove(rule); });
        line->addWidget(deleteButton);
        _rulesLayout->addWidget(row);
    }
    // New buttons start enabled, so rows rebuilt while an operation is running have to be locked
    // here.
    setBusy(_busy);
}

// Applies the busy flag and the error text to all controls in one go. Callers therefore set
// `_error` before calling it.
void StreamBlacklistDialog::setBusy(bool busy)
{
    _busy = busy;
    _input->setEnabled(!busy);
    _addButton->setEnabled(!busy);
    // Searches below `_rules` only, which reaches the edit and delete buttons of the rows and no
    // others.
    for (LumoraIconButton *button : _rules->findChildren<LumoraIconButton *>())
        button->setEnabled(!busy);
    // Either close button may still be absent, since `refresh` calls this from the constructor
    // before `setRoute` has run.
    if (_closeButton)
        _closeButton->setEnabled(!busy);
    if (_route && _route->surface()->closeButton())
        _route->surface()->closeButton()->setVisible(!busy);
    _errorLabel->setText(_error);
    _errorLabel->setVisible(!_error.isEmpty());
}

// Gives true only if the operation succeeded and the dialog still exists. `operation` is a
// reference, so the caller has to keep it alive until this coroutine ends; the callers do so with
// a local in their own frame.
QCoro::Task<bool> StreamBlacklistDialog::run(const std::function<QCoro::Task<void>()> &operation)
{
    QPointer<StreamBlacklistDialog> self(this);
    // Cleared before the lock is applied, so the message of an earlier attempt disappears as the
    // new one starts.
    _error.clear();
    setBusy(true);
    std::optional<QString> failure;
    try {
        co_await operation();
    } catch (...) {
        failure = streamFailureText(std::current_exception());
    }
    // The dialog may have gone during the wait, and from here on its members are used again.
    if (!self)
        co_return false;
    if (failure)
        _error = *failure;
    setBusy(false);
    co_return !failure.has_value();
}

QCoro::Task<void> StreamBlacklistDialog::add()
{
    // A call made while another operation is running ends without effect, so operations started
    // here do not overlap it.
    if (_busy)
        co_return;
    QPointer<StreamBlacklistDialog> self(this);
    StreamWorkspaceFacade *facade = &_context.facade;
    const QString text = _input->text();
    // Each operation is a named local, never a closure made inside the
    // co_await operand: GCC 12 destroys such a closure twice, which drops
    // the captured text while the field still shares it.
    const std::function<QCoro::Task<void>()> operation = [facade, text] { return facade->addBlacklistWord(text); };
    const bool added = co_await run(operation);
    // A refused word stays in the field for correction.
    if (self && added)
        _input->setText(QString());
}

// Both texts are copied into the operation, which then does not depend on the caller's strings. A
// failure is not returned; `run` shows it in the list dialog.
QCoro::Task<void> StreamBlacklistDialog::edit(const QString &rule, const QString &result)
{
    StreamWorkspaceFacade *facade = &_context.facade;
    const QString from = rule;
    const QString to = result;
    const std::function<QCoro::Task<void>()> operation = [facade, from, to] {
        return facade->updateBlacklistWord(from, to);
    };
    co_await run(operation);
}

QCoro::Task<void> StreamBlacklistDialog::remove(const QString &rule)
{
    if (_busy)
        co_return;
    StreamWorkspaceFacade *facade = &_context.facade;
    // `rule` refers to the copy inside the delete button's handler, which goes away when the rows
    // are rebuilt. The text is therefore copied before the first wait.
    const QString word = rule;
    const std::function<QCoro::Task<void>()> operation = [facade, word] { return facade->removeBlacklistWord(word); };
    co_await run(operation);
}

// Takes the rule by value because the row whose button started this can be rebuilt while the edit
// dialog is open; the coroutine's frame keeps the text.
QCoro::Task<void> StreamBlacklistDialog::editWithDialog(QString rule)
{
    if (_busy)
        co_return;
    QPointer<StreamBlacklistDialog> self(this);
    LumoraThemeScope &theme = _context.theme;
    auto *field = new LumoraTextField(theme, _context.tr(QStringLiteral("ui.wordPhraseOrPrefix_7bfbed")), 1);
    LumoraInput *input = field->input();
    // The same limit as for a new rule, so editing allows no longer text than adding.
    input->setMaxLength(100);
    input->setText(rule);
    input->setAutofocus(true);
    LumoraDialogOptions options;
    options.title = _context.tr(QStringLiteral("ui.editBlacklistEntry_277a36"));
    options.icon = QStringLiteral("assets/svg/edit.svg");
    options.maxWidth = 560;
    options.maxHeight = 720;
    options.content = field;
    options.showCloseButton = true;
    auto *cancel = new LumoraButton(theme, _context.tr(QStringLiteral("ui.cancel_77dfd2")),
                                    LumoraButtonVariant::secondary);
    auto *save = new LumoraButton(theme, _context.tr(QStringLiteral("ui.save_efc007")), LumoraButtonVariant::primary);
    options.actions = new LumoraDialogActions({cancel, save});
    LumoraDialogRoute *route = LumoraDialogShell::show(this, theme, std::move(options));
    // The route is the context of these connections, so they end with it. Cancel closes without a
    // value, while saving and submitting pass the text on as the result.
    QObject::connect(cancel, &LumoraButton::clicked, route, [route] { route->close(); });
    QObject::connect(save, &LumoraButton::clicked, route, [route, input] { route->close(QVariant(input->text())); });
    QObject::connect(input, &LumoraInput::submitted, route, [route](const QString &text) { route->close(QVariant(text)); });
    const std::optional<QVariant> result = co_await route->finished();
    // Without a result the rule stays as it is. Otherwise the text goes to the facade as entered,
    // even if it was not changed.
    if (!self || !result)
        co_return;
    co_await edit(rule, result->toString());
}

#include "moc_stream_blacklist_dialog.cpp"
