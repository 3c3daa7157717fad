/*
 * Edits the name, enabled state and permissions of a moderator in a dialog and returns the result
 * to the caller that awaits ask. The dialog object holds the selection: permission rows only
 * request a change, setScope or applyPreset updates the selected scopes, and redraw writes the
 * state back to the rows and the switch. Choosing a scope can pull in or drop others, which is why
 * a row does not decide its own tick. On submit the name is checked, the result stored, the
 * submitted signal sent and the route closed, in that order. Nothing is saved here; the caller
 * gets the values and acts on them.
 */
#include "features/moderation/presentation/moderator_editor_dialog.h"

#include "features/moderation/presentation/moderation_view_parts.h"
#include "features/moderation/presentation/moderator_scope_texts.h"
#include "ui/design_system/controls/lumora_button.h"
#include "ui/design_system/controls/lumora_checkbox.h"
#include "ui/design_system/controls/lumora_chip.h"
#include "ui/design_system/controls/lumora_dialog_actions.h"
#include "ui/design_system/controls/lumora_dialog_shell.h"
#include "ui/design_system/controls/lumora_input.h"
#include "ui/design_system/controls/lumora_scroll_area.h"
#include "ui/design_system/controls/lumora_switch.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/controls/lumora_text_field.h"
#include "ui/design_system/theme/lumora_theme_scope.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// One titled group of permission rows. title and description are translation keys, not display
// text, and are translated when the dialog is built.
struct ModeratorPermissionSection {
    const char *title;
    const char *description;
    QList<ModeratorScope> scopes;
};

// The order here is the order on screen, for the sections and for the rows in them. Rows are made
// from this list alone, so a scope left out of it gets no row, even though a stored moderator or
// the full preset may still select it. A new scope therefore has to be added here to be editable
// by itself.
QList<ModeratorPermissionSection> moderatorPermissionSections()
{
    using Scope = ModeratorScope;
    return {
        {"ui.access_2f81a2", "ui.whatThisModeratorIsAllowedToSee_385b1b", {Scope::viewMessages}},
        {"ui.messageModeration_5318b8", "ui.actionsAppliedToIndividualMessages_6769e0",
         {Scope::hideRestoreMessages, Scope::markSpoilers, Scope::manageImportant}},
        {"ui.viewerControls_35b140", "ui.persistentPerViewerIdentityAndPolicyOverrides_3dc3f0",
         {Scope::renameUsers, Scope::manageUserPolicies, Scope::manageUserVoice}},
        {"ui.liveControls_7ed468", "ui.streamWideControlsThatCanWorkWithout_ca1704",
         {Scope::manageTts, Scope::skipTts, Scope::managePin}},
    };
}

} // namespace

// The row is a view of one scope. A change of the checkbox is passed on as toggleRequested with
// the scope attached, and the owner answers through setTicked.
ModeratorPermissionRow::ModeratorPermissionRow(const ModerationViewContext &context, ModeratorScope scope,
                                               QWidget *parent)
    : QWidget(parent), _scope(scope), _checkbox(new LumoraCheckbox(context.theme, this))
{
    LumoraThemeScope &theme = context.theme;
    setCursor(Qt::PointingHandCursor);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(12);
    row->addWidget(_checkbox, 0, Qt::AlignTop);
    connect(_checkbox, &LumoraCheckbox::changed, this,
            [this](bool requested) { Q_EMIT toggleRequested(_scope, requested); });

    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto *titleLine = new QHBoxLayout;
    titleLine->setSpacing(8);
    // The label is kept in a member because accessibleFacts reports it later as the name of the
    // row.
    _label = moderatorScopeLabel(scope, context.translator);
    QWidget *title = moderationWrappedText(theme, _label,
                                           [](const LumoraTextTheme &t) { return t.bodyMedium.withWeight(600); },
                                           LumoraTextColor::primary, this);
    _checkbox->setLabelledBy(title);
    titleLine->addWidget(title, 0);
    // The tag uses the same test as setScope, so it appears on just those rows whose selection
    // also selects viewMessages.
    if (moderatorScopeRequiresMessages(scope)) {
        auto *tag = new LumoraChip(theme, context.tr(QStringLiteral("ui.needsChatAccess_834c44")),
                                   LumoraChipTone::info, this);
        tag->setObjectName(QStringLiteral("needsChatAccess"));
        titleLine->addWidget(tag, 0, Qt::AlignVCenter);
    }
    titleLine->addStretch(1);
    texts->addLayout(titleLine);
    texts->addWidget(moderationWrappedText(theme, moderatorScopeDescription(scope, context.translator),
                                           [](const LumoraTextTheme &t) { return t.bodySmall; },
                                           LumoraTextColor::muted, this));
    row->addLayout(texts, 1);
}

// The comparison is made before setValue, while the old value can still be read. redraw calls this
// for every row, so without the test each click would announce a state change for rows that kept
// their tick.
void ModeratorPermissionRow::setTicked(bool ticked)
{
    const bool turned = ticked != _checkbox->value();
    _checkbox->setValue(ticked);
    if (turned) {
        QAccessible::State changed;
        changed.checked = true;
        announceLumoraStateChange(this, changed);
    }
}

// The row describes itself as a single checkbox made of label and box. The checked state is read
// from the inner checkbox at the time of the call, so there is no second copy to keep in step.
LumoraAccessibleFacts ModeratorPermissionRow::accessibleFacts() const
{
    LumoraAccessibleFacts facts;
    facts.role = QAccessible::CheckBox;
    facts.name = _label;
    facts.checkable = true;
    facts.checked = _checkbox->value();
    facts.leaf = true;
    return facts;
}

void ModeratorPermissionRow::accessiblePress(int item)
{
    // A negative item means the row itself; any other value is ignored, as the row has no items of
    // its own. Like a click, the press only asks for the opposite of the current value.
    if (item < 0)
        Q_EMIT toggleRequested(_scope, !_checkbox->value());
}

// Makes the whole row clickable, not just the box. The position is tested on release, so moving
// the pointer off the row before letting go cancels the click. The tick is not changed here; the
// request goes to the owner.
void ModeratorPermissionRow::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT toggleRequested(_scope, !_checkbox->value());
    QWidget::mouseReleaseEvent(event);
}

// Without a moderator the dialog adds one, otherwise it edits the given one. The call completes
// when the route closes, and gives an empty optional if submit did not succeed before that, as
// after cancel.
QCoro::Task<std::optional<ModeratorEditorResult>>
ModeratorEditorDialog::ask(QWidget *anchor, const ModerationViewContext &context,
                            std::optional<ModeratorUser> moderator)
{
    const bool adding = !moderator;
    auto *dialog = new ModeratorEditorDialog(context, moderator);
    // The answer lives in shared storage held by both this coroutine and the handler below, so it
    // can be read after the route has finished even if the dialog widget is gone by then.
    auto result = std::make_shared<std::optional<ModeratorEditorResult>>();
    // The handler runs directly inside the submitted signal, which submit sends before it closes
    // the route. The copy is thus in place when the await below resumes.
    QObject::connect(dialog, &ModeratorEditorDialog::submitted, dialog,
                     [dialog, result] { *result = dialog->result(); });

    LumoraDialogOptions options;
    options.title = context.tr(adding ? QStringLiteral("ui.addModerator_b69021") : QStringLiteral("ui.editModerator_e1e267"));
    options.subtitle = context.tr(QStringLiteral("ui.startWithASimplePresetThenGrant_c3e7bb"));
    options.icon = adding ? QStringLiteral("assets/svg/user-add.svg") : QStringLiteral("assets/svg/settings.svg");
    options.maxWidth = 720;
    options.maxHeight = 820;
    options.expandContent = true;
    options.content = dialog;
    auto *cancel = new LumoraButton(context.theme, context.tr(QStringLiteral("ui.cancel_77dfd2")),
                                    LumoraButtonVariant::ghost);
    auto *save = new LumoraButton(
        context.theme,
        context.tr(adding ? QStringLiteral("ui.addModerator_b69021") : QStringLiteral("ui.saveChanges_179359")),
        LumoraButtonVariant::primary);
    save->setObjectName(QStringLiteral("moderatorEditorSubmit"));
    save->setLeadingIcon(adding ? QStringLiteral("assets/svg/user-add.svg") : QStringLiteral("assets/svg/save.svg"));
    options.actions = new LumoraDialogActions({cancel, save});
    LumoraDialogRoute *route = LumoraDialogShell::show(anchor, context.theme, std::move(options));
    // The route must be known to the dialog before save can be clicked, because submit closes the
    // dialog through it. Cancel closes the route directly and leaves the result empty.
    dialog->setRoute(route);
    QObject::connect(cancel, &LumoraButton::clicked, route, [route] { route->close(); });
    QObject::connect(save, &LumoraButton::clicked, dialog, &ModeratorEditorDialog::submit);
    co_await route->finished();
    co_return *result;
}

// A new moderator starts enabled and with the full set of scopes, so permissions are taken away
// rather than added. An existing one starts from its stored values, with the scopes normalized
// first.
ModeratorEditorDialog::ModeratorEditorDialog(const ModerationViewContext &context,
                                             const std::optional<ModeratorUser> &moderator, QWidget *parent)
    : QWidget(parent), _context(context),
      _selectedScopes(normalizeModeratorScopes(moderator ? moderator->scopes : allModeratorScopes())),
      _enabled(moderator ? moderator->active : true)
{
    LumoraThemeScope &theme = context.theme;
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 4, 0);
    column->setSpacing(16);

    // The name.
    auto *nameBlock = new QVBoxLayout;
    nameBlock->setSpacing(6);
    auto *field = new LumoraTextField(theme, context.tr(QStringLiteral("ui.moderatorName_36bd2f")), 1, content);
    _nameInput = field->input();
    _nameInput->setPlaceholder(QStringLiteral("night_owl_mod"));
    _nameInput->setText(moderator ? moderator->name : QString());
    // Only the empty field of a new moderator asks for the focus; when editing, the name is
    // already filled in.
    _nameInput->setAutofocus(!moderator);
    // The first edit after a failed submit removes the message. The name is not checked again
    // until the next submit.
    connect(_nameInput, &LumoraInput::edited, this, [this] { setNameError(std::nullopt); });
    nameBlock->addWidget(field);
    _nameErrorText = moderationWrappedText(theme, QString(), [](const LumoraTextTheme &t) { return t.bodySmall; },
                                           LumoraTextColor::danger, content);
    // The error line is built hidden, and a hidden widget takes no room in the layout, so the
    // field has no gap below it until setNameError shows a text.
    _nameErrorText->hide();
    nameBlock->addWidget(_nameErrorText);
    column->addLayout(nameBlock);

    // Enabled, when editing.
    if (moderator) {
        auto *enabledRow = new QHBoxLayout;
        enabledRow->setSpacing(12);
        auto *enabledTexts = new QVBoxLayout;
        enabledTexts->setSpacing(2);
        QWidget *enabledLabel =
            moderationWrappedText(theme, context.tr(QStringLiteral("ui.moderatorEnabled_3b011a")),
                                  [](const LumoraTextTheme &t) { return t.bodyMedium.withWeight(600); },
                                  LumoraTextColor::primary, content);
        enabledTexts->addWidget(enabledLabel);
        // Built empty; redraw picks the text that matches the switch.
        _enabledHint = moderationWrappedText(theme, QString(), [](const LumoraTextTheme &t) { return t.bodySmall; },
                                             LumoraTextColor::muted, content);
        enabledTexts->addWidget(_enabledHint);
        enabledRow->addLayout(enabledTexts, 1);
        _enabledSwitch = new LumoraSwitch(theme, content);
        _enabledSwitch->setLabelledBy(enabledLabel);
        // The new value goes into _enabled first, since redraw writes that member back to the
        // switch and chooses the hint by it. When adding, this block is skipped and _enabled keeps
        // its initial true.
        connect(_enabledSwitch, &LumoraSwitch::changed, this, [this](bool requested) {
            _enabled = requested;
            redraw();
        });
        enabledRow->addWidget(_enabledSwitch, 0, Qt::AlignVCenter);
        column->addLayout(enabledRow);
    }

    // The presets.
    auto *permissionsHead = new QHBoxLayout;
    permissionsHead->setSpacing(8);
    permissionsHead->addWidget(moderationWrappedText(theme, context.tr(QStringLiteral("ui.permissions_d06d55")),
                                                     [](const LumoraTextTheme &t) { return t.titleSmall; },
                                                     LumoraTextColor::primary, content),
                               1);
    _viewOnly = new LumoraButton(theme, context.tr(QStringLiteral("ui.viewOnly_5559dd")),
                                 LumoraButtonVariant::secondary, LumoraButtonSize::small, content);
    _fullAccess = new LumoraButton(theme, context.tr(QStringLiteral("ui.fullAccess_5e4017")),
                                   LumoraButtonVariant::secondary, LumoraButtonSize::small, content);
    // Both presets replace the whole selection, so scopes ticked by hand before are lost; the name
    // and the enabled state are left as they are.
    connect(_viewOnly, &LumoraButton::clicked, this, [this] { applyPreset({ModeratorScope::viewMessages}); });
    connect(_fullAccess, &LumoraButton::clicked, this, [this] { applyPreset(allModeratorScopes()); });
    permissionsHead->addWidget(_viewOnly);
    permissionsHead->addWidget(_fullAccess);
    auto *permissions = new QVBoxLayout;
    permissions->setSpacing(4);
    permissions->addLayout(permissionsHead);
    const QString messagesNote =
        context.tr(QStringLiteral("ui.messageAndViewerActionsAutomaticallyIncludeView_d8d84d"));
    permissions->addWidget(moderationWrappedText(theme, messagesNote,
                                                 [](const LumoraTextTheme &t) { return t.bodySmall; },
                                                 LumoraTextColor::muted, content));
    column->addLayout(permissions);

    // The four sections.
    for (const ModeratorPermissionSection &section : moderatorPermissionSections()) {
        auto *block = new QVBoxLayout;
        block->setSpacing(4);
        block->addWidget(moderationWrappedText(theme, context.tr(QString::fromLatin1(section.title)),
                                               [](const LumoraTextTheme &t) { return t.labelLarge.withWeight(600); },
                                               LumoraTextColor::primary, content));
        block->addWidget(moderationWrappedText(theme, context.tr(QString::fromLatin1(section.description)),
                                               [](const LumoraTextTheme &t) { return t.bodySmall; },
                                               LumoraTextColor::muted, content));
        block->addSpacing(4);
        // Dividers go between rows only: a section of three scopes gets two, a section of one gets
        // none.
        auto *box = new ModerationBorderedBox(theme, content);
        for (qsizetype i = 0; i < section.scopes.size(); ++i) {
            if (i > 0)
                box->column()->addWidget(new LumoraDividerLine(theme, Qt::Horizontal, box));
            auto *row = new ModeratorPermissionRow(context, section.scopes[i], box);
            // Each row reports to the same slot, which gets the scope from the signal and so needs
            // no link back to the sender.
            connect(row, &ModeratorPermissionRow::toggleRequested, this, &ModeratorEditorDialog::setScope);
            box->column()->addWidget(row);
            // Kept in one flat list across the sections, which is what redraw and rowFor walk
            // through.
            _rows.append(row);
        }
        block->addWidget(box);
        column->addLayout(block);
    }
    column->addStretch(1);
    outer->addWidget(newLumoraScrollArea(theme, content, true, this));
    // Ticks, switch and hint get their first values here, so this must follow the creation of the
    // rows.
    redraw();
}

void ModeratorEditorDialog::setRoute(LumoraDialogRoute *route) { _route = route; }

// Gives null for a scope that has no row in the sections, so callers have to test the result.
ModeratorPermissionRow *ModeratorEditorDialog::rowFor(ModeratorScope scope) const
{
    for (ModeratorPermissionRow *row : _rows) {
        if (row->scope() == scope)
            return row;
    }
    return nullptr;
}

// Copies the state of the dialog to its widgets, and not the other way round. Code that changes
// _selectedScopes or _enabled has to call this, or the screen keeps showing the old values.
void ModeratorEditorDialog::redraw()
{
    for (ModeratorPermissionRow *row : std::as_const(_rows))
        row->setTicked(_selectedScopes.contains(row->scope()));
    // The switch and its hint are built together and only when editing, so one test covers both.
    if (_enabledSwitch) {
        _enabledSwitch->setValue(_enabled);
        _enabledHint->setText(_context.tr(_enabled ? QStringLiteral("ui.thisModeratorAndActiveDeviceGrantsCan_bb0239")
                                                   : QStringLiteral("ui.deviceGrantsRemainStoredButRemoteAccess_49c120")));
    }
}

// Keeps the rule that a scope which needs messages is not held without viewMessages. Selecting
// such a scope adds viewMessages too; clearing viewMessages removes the scopes that need it. With
// viewMessages, A and B held, where only A needs messages, clearing viewMessages leaves just B.
// Clearing A alone leaves viewMessages selected.
void ModeratorEditorDialog::setScope(ModeratorScope scope, bool selected)
{
    if (selected) {
        insertModeratorScope(_selectedScopes, scope);
        if (moderatorScopeRequiresMessages(scope))
            insertModeratorScope(_selectedScopes, ModeratorScope::viewMessages);
    } else {
        _selectedScopes.removeAll(scope);
        if (scope == ModeratorScope::viewMessages)
            _selectedScopes.removeIf([](ModeratorScope held) { return moderatorScopeRequiresMessages(held); });
    }
    // One request can change several scopes, so the rows are all refreshed and not just the one
    // that was clicked.
    redraw();
}

void ModeratorEditorDialog::applyPreset(const ModeratorScopeSet &scopes)
{
    // Normalized like the initial selection, so a preset and a stored moderator bring the set into
    // the same form.
    _selectedScopes = normalizeModeratorScopes(scopes);
    redraw();
}

// Sets the stored error and the visible line together. An empty optional clears the text and hides
// the line, which gives its space back.
void ModeratorEditorDialog::setNameError(const std::optional<QString> &error)
{
    _nameError = error;
    _nameErrorText->setText(error.value_or(QString()));
    _nameErrorText->setVisible(error.has_value());
}

// Surrounding spaces do not count as a name: "  " is refused, and " owl " is stored as "owl". A
// refused name leaves the dialog open with the text as typed, and no signal is sent.
void ModeratorEditorDialog::submit()
{
    const QString name = _nameInput->text().trimmed();
    if (name.isEmpty()) {
        setNameError(_context.tr(QStringLiteral("ui.moderatorNameIsRequired_877d20")));
        return;
    }
    // The result must be stored before the signal, because the handler set up in ask reads it at
    // once. Closing comes last, as it lets ask continue and return that copy.
    _result = ModeratorEditorResult{_enabled, name, normalizeModeratorScopes(_selectedScopes)};
    Q_EMIT submitted();
    // Without a route the result is still stored and signalled; there is just nothing to close.
    if (_route)
        _route->close(QVariant(true));
}
#include "moc_moderator_editor_dialog.cpp"
