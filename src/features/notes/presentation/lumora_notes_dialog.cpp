#include "features/notes/presentation/lumora_notes_dialog.h"

#include "ui/design_system/controls/lumora_button.h"
#include "ui/design_system/controls/lumora_confirmation_dialog.h"
#include "ui/design_system/controls/lumora_dialog_actions.h"
#include "ui/design_system/controls/lumora_dialog_shell.h"
#include "ui/design_system/controls/lumora_input.h"
#include "ui/design_system/controls/lumora_scroll_area.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/controls/lumora_text_field.h"
#include "ui/design_system/theme/lumora_theme_scope.h"
#include "features/history/presentation/history_dialog_frame.h"
#include "features/notes/application/lumora_notes_controller.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

constexpr int notesListWidth = 220;
constexpr int notesBodyLines = 12;

} // namespace

LumoraNotesView::LumoraNotesView(const HistoryDialogContext &context, LumoraNotesController &notes,
                                 std::optional<QString> initialNoteId, QWidget *parent)
    : QWidget(parent), _context(context), _notes(&notes)
{
    LumoraThemeScope &theme = context.theme;
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);

    auto *listColumn = new QWidget;
    listColumn->setFixedWidth(notesListWidth);
    auto *listLayout = new QVBoxLayout(listColumn);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(8);
    _new = new LumoraButton(theme, context.text("ui.newNote_2b7b05"), LumoraButtonVariant::secondary,
                            LumoraButtonSize::small);
    _new->setLeadingIcon(QStringLiteral("assets/svg/add.svg"));
    listLayout->addWidget(_new);
    auto *items = new QWidget;
    _list = new QVBoxLayout(items);
    _list->setContentsMargins(0, 0, 0, 0);
    _list->setSpacing(4);
    _empty = new LumoraText(theme, context.text("ui.noNotesYetCreateYourFirstNote_311c15"),
                            [](const LumoraTextTheme &t) { return t.bodySmall; }, LumoraTextColor::muted);
    _empty->setWrap(true);
    _list->addWidget(_empty);
    _list->addStretch(1);
    listLayout->addWidget(newLumoraScrollArea(theme, items, true, nullptr), 1);
    row->addWidget(listColumn);

    _editor = new QWidget;
    auto *editorLayout = new QVBoxLayout(_editor);
    editorLayout->setContentsMargins(0, 0, 0, 0);
    editorLayout->setSpacing(12);
    _title = new LumoraTextField(theme, context.text("ui.title_768e0c"));
    _title->input()->setPlaceholder(context.text("ui.whatIsThisNoteAbout_d32a90"));
    _body = new LumoraTextField(theme, context.text("ui.note_2c924e"), notesBodyLines);
    _delete = new LumoraButton(theme, context.text("ui.deleteNote_38d68f"), LumoraButtonVariant::danger,
                               LumoraButtonSize::small);
    _delete->setLeadingIcon(QStringLiteral("assets/svg/trash.svg"));
    editorLayout->addWidget(_title);
    editorLayout->addWidget(_body);
    auto *deleteRow = new QHBoxLayout;
    deleteRow->addStretch(1);
    deleteRow->addWidget(_delete);
    editorLayout->addLayout(deleteRow);
    editorLayout->addStretch(1);
    row->addWidget(_editor, 1);

    connect(_new, &LumoraButton::clicked, this, [this] { createNote(); });
    connect(_delete, &LumoraButton::clicked, this, [this] { QCoro::Task<void> detached = deleteSelected(); });
    connect(_title->input(), &LumoraInput::edited, this, [this](const QString &text) {
        if (_notes && _selected)
            _notes->update(*_selected, text, std::nullopt);
    });
    connect(_body->input(), &LumoraInput::edited, this, [this](const QString &text) {
        if (_notes && _selected)
            _notes->update(*_selected, std::nullopt, text);
    });
    connect(&notes, &LumoraNotesController::changed, this, [this] {
        // A removed note (here or in the notes panel) passes the selection
        // on to the newest remaining one.
        if (_selected && _notes && !_notes->byId(*_selected)) {
            const QList<LumoraNote> rest = _notes->notes();
            _selected = rest.isEmpty() ? std::nullopt : std::optional<QString>(rest.first().id());
            fillEditors();
        }
        rebuildList();
    });

    if (initialNoteId && notes.byId(*initialNoteId))
        _selected = initialNoteId;
    else if (!notes.notes().isEmpty())
        _selected = notes.notes().first().id();
    rebuildList();
    fillEditors();
}

void LumoraNotesView::select(const std::optional<QString> &noteId)
{
    if (noteId && (!_notes || !_notes->byId(*noteId)))
        return;
    if (_selected == noteId)
        return;
    _selected = noteId;
    rebuildList();
    fillEditors();
}

void LumoraNotesView::createNote()
{
    if (!_notes)
        return;
    const LumoraNote note = _notes->create(QString());
    select(note.id());
    _title->input()->setFocus(Qt::OtherFocusReason);
}

QCoro::Task<void> LumoraNotesView::deleteSelected()
{
    if (!_notes || !_selected)
        co_return;
    const std::optional<LumoraNote> note = _notes->byId(*_selected);
    if (!note)
        co_return;
    QPointer<LumoraNotesView> self(this);
    const QString noteId = note->id();
    LumoraConfirmationDialog::Options options;
    options.confirmVariant = LumoraButtonVariant::danger;
    options.cancelLabel = _context.text("ui.cancel_77dfd2");
    // Built before the await: g++ 12 mishandles temporaries inside it.
    QHash<QString, QString> arguments;
    arguments.insert(QStringLiteral("title"), note->displayTitle());
    const QString confirmLabel = _context.text("ui.delete_f6fdbe");
    const QString icon = QStringLiteral("assets/svg/trash.svg");
    const QString message = _context.text("ui.noteWillBeDeleted", arguments);
    const QString title = _context.text("ui.deleteNote_a8ed43");
    const bool confirmed =
        co_await LumoraConfirmationDialog::show(this, _context.theme, confirmLabel, icon, message, title, options);
    if (!confirmed || !self || !self->_notes)
        co_return;
    self->_notes->remove(noteId);
}

void LumoraNotesView::rebuildList()
{
    for (LumoraButton *button : std::as_const(_noteButtons))
        button->deleteLater();
    _noteButtons.clear();
    const QList<LumoraNote> notes = _notes ? _notes->notes() : QList<LumoraNote>();
    _empty->setVisible(notes.isEmpty());
    int position = 0;
    for (const LumoraNote &note : notes) {
        const bool selected = _selected == note.id();
        auto *button = new LumoraButton(_context.theme, note.displayTitle(),
                                        selected ? LumoraButtonVariant::secondary : LumoraButtonVariant::ghost,
                                        LumoraButtonSize::small);
        button->setAccessibleName(note.displayTitle());
        const QString id = note.id();
        connect(button, &LumoraButton::clicked, this, [this, id] { select(id); });
        // After the empty text, before the stretch.
        _list->insertWidget(1 + position++, button);
        _noteButtons.append(button);
    }
}

void LumoraNotesView::fillEditors()
{
    const std::optional<LumoraNote> note = (_notes && _selected) ? _notes->byId(*_selected) : std::nullopt;
    _editor->setEnabled(note.has_value());
    _title->input()->setText(note ? note->title() : QString());
    _body->input()->setText(note ? note->body() : QString());
}

LumoraNotesDialog::Parts LumoraNotesDialog::open(QWidget *context, const HistoryDialogContext &dialog,
                                                 LumoraNotesController &notes, std::optional<QString> initialNoteId)
{
    Parts parts;
    auto *view = new LumoraNotesView(dialog, notes, std::move(initialNoteId));
    LumoraDialogOptions options;
    options.title = dialog.text("ui.notes_aefe50");
    options.subtitle = dialog.text("ui.savedAutomaticallyOnThisComputer_5c847e");
    options.icon = QStringLiteral("assets/svg/text.svg");
    options.content = view;
    options.maxWidth = 760;
    options.maxHeight = 640;
    options.expandContent = true;
    const HistoryDialogFrame frame = openHistoryDialog(context, dialog, std::move(options));
    parts.route = frame.route;
    parts.view = view;
    parts.close = frame.close;
    return parts;
}

QCoro::Task<void> LumoraNotesDialog::show(QWidget *context, const HistoryDialogContext &dialog,
                                          LumoraNotesController &notes, std::optional<QString> initialNoteId)
{
    QCoro::Task<void> closing = historyDialogClosed(open(context, dialog, notes, std::move(initialNoteId)).route);
    co_await std::move(closing);
}

#include "moc_lumora_notes_dialog.cpp"
