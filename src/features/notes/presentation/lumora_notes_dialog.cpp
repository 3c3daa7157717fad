/*
 * Shows the notes dialog as two stacked pages, a list and an editor, both fed by one
 * LumoraNotesController. The state is _selected and _drafting: the methods that open or leave a
 * note set these first, then call rebuild, which picks the page and announces it with viewChanged.
 * Typing flows the other way, from the fields through fieldEdited to the controller, whose changed
 * signal leads back to rebuild. LumoraNotesDialog wraps the view in a modal shell with its
 * buttons.
 */
#include "features/notes/presentation/lumora_notes_dialog.h"

#include "features/notes/application/lumora_notes_controller.h"
#include "features/notes/presentation/lumora_note_list_row.h"
#include "features/notes/presentation/notes_save_error_text.h"
#include "ui/design_system/controls/lumora_button.h"
#include "ui/design_system/controls/lumora_confirmation_dialog.h"
#include "ui/design_system/controls/lumora_dialog_actions.h"
#include "ui/design_system/controls/lumora_dialog_shell.h"
#include "ui/design_system/controls/lumora_icon_button.h"
#include "ui/design_system/controls/lumora_input.h"
#include "ui/design_system/controls/lumora_scroll_area.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/controls/lumora_text_field.h"
#include "ui/design_system/theme/lumora_theme_scope.h"

#include <QHBoxLayout>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

constexpr int notesBodyLines = 17;

QColor notesDangerColor(const LumoraTheme &theme) { return theme.palette().danger; }

} // namespace

LumoraNotesView::LumoraNotesView(const HistoryDialogContext &context, LumoraNotesController &notes,
                                 std::optional<QString> initialNoteId, QWidget *parent)
    : QWidget(parent), _context(context), _notes(&notes)
{
    // The view keeps a reference to the context, not a copy, so the context must outlive the view.
    // The controller is held by a QPointer and may go first, which is why the methods test _notes.
    LumoraThemeScope &theme = context.theme;
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    _pages = new QStackedWidget;
    outer->addWidget(_pages);

    // The list.
    auto *listPage = new QWidget;
    auto *listColumn = new QVBoxLayout(listPage);
    listColumn->setContentsMargins(0, 0, 0, 0);
    listColumn->setSpacing(12);
    auto *subtitle = new LumoraText(theme, context.text("ui.keepIdeasRemindersAndChatMessagesAt_807d14"),
                                    [](const LumoraTextTheme &t) { return t.bodySmall; }, LumoraTextColor::muted);
    subtitle->setWrap(true);
    listColumn->addWidget(subtitle);
    auto *countRow = new QHBoxLayout;
    _count = new LumoraText(theme, QString(), [](const LumoraTextTheme &t) { return t.labelLarge.withWeight(600); },
                            LumoraTextColor::muted);
    _new = new LumoraButton(theme, context.text("ui.newNote_2b7b05"), LumoraButtonVariant::primary,
                            LumoraButtonSize::small);
    _new->setLeadingIcon(QStringLiteral("assets/svg/add.svg"));
    countRow->addWidget(_count, 1);
    countRow->addWidget(_new);
    listColumn->addLayout(countRow);
    _empty = new LumoraText(theme, context.text("ui.noNotesYetCreateYourFirstNote_311c15"),
                            [](const LumoraTextTheme &t) { return t.bodyMedium; }, LumoraTextColor::muted);
    _empty->setWrap(true);
    listColumn->addWidget(_empty);
    auto *items = new QWidget;
    _list = new QVBoxLayout(items);
    _list->setContentsMargins(0, 0, 4, 0);
    _list->setSpacing(8);
    // The stretch stays the last item; rebuildList inserts rows in front of it, so a few rows stay
    // together at the top.
    _list->addStretch(1);
    listColumn->addWidget(newLumoraScrollArea(theme, items, true, nullptr), 1);
    _pages->addWidget(listPage);

    // The editor.
    auto *editorPage = new QWidget;
    auto *editorColumn = new QVBoxLayout(editorPage);
    editorColumn->setContentsMargins(0, 0, 0, 0);
    editorColumn->setSpacing(12);
    auto *heading = new QHBoxLayout;
    heading->setSpacing(8);
    _back = new LumoraIconButton(theme, QStringLiteral("assets/svg/arrow.svg"), context.text("ui.backToNotes_3c66c3"),
                                 LumoraButtonVariant::ghost, LumoraButtonSize::small);
    // The same arrow icon, turned half round to point back.
    _back->setIconRotation(180);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    _editorTitle = new LumoraText(theme, QString(), [](const LumoraTextTheme &t) { return t.titleMedium.withWeight(700); },
                                  LumoraTextColor::primary);
    titles->addWidget(_editorTitle);
    titles->addWidget(new LumoraText(theme, context.text("ui.savedAutomaticallyOnThisComputer_5c847e"),
                                     [](const LumoraTextTheme &t) { return t.bodySmall; }, LumoraTextColor::muted));
    heading->addWidget(_back, 0, Qt::AlignTop);
    heading->addLayout(titles, 1);
    editorColumn->addLayout(heading);
    _title = new LumoraTextField(theme, context.text("ui.title_768e0c"));
    _title->input()->setPlaceholder(context.text("ui.whatIsThisNoteAbout_d32a90"));
    _body = new LumoraTextField(theme, context.text("ui.note_2c924e"), notesBodyLines);
    _body->input()->setPlaceholder(context.text("ui.writeFreelyOrSaveMessagesFromYour_7b9221"));
    editorColumn->addWidget(_title);
    // The body box grows with its text (up to its line limit); the room
    // below stays empty rather than spreading the fields apart.
    editorColumn->addWidget(_body);
    _saveError = new LumoraText(theme, QString(), [](const LumoraTextTheme &t) { return t.bodySmall; },
                                notesDangerColor);
    _saveError->setWrap(true);
    editorColumn->addWidget(_saveError);
    editorColumn->addStretch(1);
    _pages->addWidget(editorPage);

    connect(_new, &LumoraButton::clicked, this, [this] { startNewNote(); });
    connect(_back, &LumoraIconButton::clicked, this, [this] { backToList(); });
    connect(_title->input(), &LumoraInput::edited, this, [this] { fieldEdited(true); });
    connect(_body->input(), &LumoraInput::edited, this, [this] { fieldEdited(false); });
    connect(&notes, &LumoraNotesController::changed, this, [this] {
        // A note removed here or elsewhere closes its editor.
        if (_selected && (!_notes || !_notes->byId(*_selected)))
            _selected.reset();
        // The fields are not refilled here: a change caused by typing would otherwise set the text
        // under the user's cursor.
        rebuild();
    });

    // An id that the controller does not know is dropped, and the dialog opens on the list.
    if (initialNoteId && notes.byId(*initialNoteId))
        _selected = initialNoteId;
    fillFields();
    rebuild();
}

LumoraNotesView::~LumoraNotesView() { flushIgnoringFailure(); }

// A selected id alone is not enough: once its note is gone, the view counts as showing the list.
bool LumoraNotesView::isEditorView() const { return _drafting || (_selected && _notes && _notes->byId(*_selected)); }

void LumoraNotesView::flushIgnoringFailure()
{
    if (!_notes)
        return;
    // The failure stays in the controller, which keeps the notes to save.
    [](QPointer<LumoraNotesController> notes) -> QCoro::Task<void> {
        // The lambda captures nothing. Its parameter is copied into the coroutine, so a save begun
        // in the destructor can finish after the view is gone; a capture would die with the
        // temporary lambda. The task is not awaited, so an exception has to be swallowed here.
        try {
            if (notes)
                co_await notes->flush();
        } catch (...) {
        }
    }(_notes);
}

void LumoraNotesView::select(const QString &noteId)
{
    if (!_notes || !_notes->byId(noteId))
        return;
    // Selection first, since fillFields and rebuild both read it; clearing _drafting ends a draft
    // that was open.
    _selected = noteId;
    _drafting = false;
    fillFields();
    rebuild();
}

void LumoraNotesView::startNewNote()
{
    // With nothing selected, fillFields empties both fields and rebuild shows the heading for a
    // new note.
    _selected.reset();
    _drafting = true;
    fillFields();
    rebuild();
    // Focus is set last, when rebuild has brought the editor page to the front.
    _title->input()->setFocus(Qt::OtherFocusReason);
}

void LumoraNotesView::backToList()
{
    // The save is started but not awaited, so the list appears without waiting for it.
    flushIgnoringFailure();
    _drafting = false;
    _selected.reset();
    rebuild();
}

void LumoraNotesView::fieldEdited(bool title)
{
    // While fillFields loads a note, the change of text is not the user's and must not be written
    // back.
    if (_filling || !_notes)
        return;
    if (_drafting) {
        // Both fields are handed over, whichever was edited. The body comes first here but the
        // title comes first in update below; both are texts, so a swap would still compile.
        const std::optional<LumoraNote> created =
            _notes->createIfNotEmpty(_body->input()->text(), _title->input()->text());
        if (!created)
            return; // blanks only: still a draft
        // From here the draft is an ordinary note. Typing a space keeps the draft, typing "M"
        // creates the note, and the next key goes to update with the id stored here.
        _drafting = false;
        _selected = created->id();
        rebuild();
        return;
    }
    if (!_selected)
        return;
    // Just the edited field is sent; the other goes as nullopt, meaning no new text.
    if (title)
        _notes->update(*_selected, _title->input()->text(), std::nullopt);
    else
        _notes->update(*_selected, std::nullopt, _body->input()->text());
}

QCoro::Task<void> LumoraNotesView::deleteNote(QString noteId)
{
    if (!_notes)
        co_return;
    // The note is looked up before the question so that the message can name it; an id of no note
    // ends here without asking.
    const std::optional<LumoraNote> note = _notes->byId(noteId);
    if (!note)
        co_return;
    // The view can be destroyed while the question is open. After the await, members are reached
    // through self, and only once it has been found not null.
    QPointer<LumoraNotesView> self(this);
    LumoraConfirmationDialog::Options options;
    options.confirmVariant = LumoraButtonVariant::danger;
    options.cancelLabel = _context.text("ui.cancel_77dfd2");
    // Built before the await: g++ 12 mishandles temporaries inside it.
    QHash<QString, QString> arguments;
    arguments.insert(QStringLiteral("title"), note->displayTitle(_context.text("ui.untitledNoteLabel")));
    const QString confirmLabel = _context.text("ui.delete_f6fdbe");
    const QString icon = QStringLiteral("assets/svg/trash.svg");
    const QString message = _context.text("ui.noteDeleteNamed", arguments);
    const QString title = _context.text("ui.deleteNote_38d68f");
    const bool confirmed =
        co_await LumoraConfirmationDialog::show(this, _context.theme, confirmLabel, icon, message, title, options);
    // The order matters: self has to be tested before its _notes is read.
    if (!confirmed || !self || !self->_notes)
        co_return;
    // Compared after the answer, since the selection can change while the question is open.
    // Clearing it before the removal closes the editor of that note; the rebuild is left to the
    // handler of the controller's changed signal.
    if (self->_selected == noteId)
        self->_selected.reset();
    self->_notes->remove(noteId);
}

void LumoraNotesView::fillFields()
{
    const std::optional<LumoraNote> note = (_notes && _selected) ? _notes->byId(*_selected) : std::nullopt;
    // Raised around both setText calls, so that fieldEdited ignores them. A return added between
    // the two assignments would leave the view deaf to typing.
    _filling = true;
    _title->input()->setText(note ? note->title() : QString());
    _body->input()->setText(note ? note->body() : QString());
    _filling = false;
}

void LumoraNotesView::rebuild()
{
    const bool editor = isEditorView();
    if (editor) {
        // A draft has no selected note, so the heading falls back to the text for a new note.
        const std::optional<LumoraNote> note = (_notes && _selected) ? _notes->byId(*_selected) : std::nullopt;
        _editorTitle->setText(note ? note->displayTitle(_context.text("ui.untitledNoteLabel")) : _context.text("ui.newNote_2b7b05"));
        // Checked at every rebuild of the editor, so the message goes away once the controller no
        // longer reports an error.
        const bool failed = _notes && _notes->lastSaveError();
        _saveError->setVisible(failed);
        if (failed)
            _saveError->setText(notesSaveErrorText(*_notes, _context.texts, QStringLiteral("ui.notesCouldNotSave")));
        // The page numbers follow the order of the addWidget calls in the constructor: 0 is the
        // list, 1 the editor.
        _pages->setCurrentIndex(1);
    } else {
        // Rows are rebuilt only when the list is to be shown, so keystrokes in the editor do not
        // recreate them. Until then rows() still holds those of the last list.
        rebuildList();
        _pages->setCurrentIndex(0);
    }
    // Sent after every rebuild, even if the page stayed the same, so receivers must bear repeats.
    Q_EMIT viewChanged(editor);
}

void LumoraNotesView::rebuildList()
{
    // Deletion is deferred because this can run inside a signal from one of these rows or its
    // button. Each delete button belongs to its row and goes with it, so its list is merely
    // cleared.
    for (LumoraNoteListRow *row : std::as_const(_rows))
        row->deleteLater();
    _rows.clear();
    _deleteButtons.clear();
    const QList<LumoraNote> notes = _notes ? _notes->notes() : QList<LumoraNote>();
    _empty->setVisible(notes.isEmpty());
    // Only a count of 1 takes the singular text; 0 takes the plural one.
    _count->setText(_context.text(notes.size() == 1 ? "ui.countNote_d3377a" : "ui.countNotes_9fe38d",
                                  {{QStringLiteral("count"), QString::number(notes.size())}}));
    // Counting from 0 puts the new rows ahead of the stretch and of old rows still waiting for
    // deletion: three notes take places 0, 1 and 2.
    int position = 0;
    for (const LumoraNote &note : notes) {
        auto *remove = new LumoraIconButton(_context.theme, QStringLiteral("assets/svg/trash.svg"),
                                            _context.text("ui.deleteNote_a8ed43"), LumoraButtonVariant::danger,
                                            LumoraButtonSize::small);
        auto *row = new LumoraNoteListRow(
            _context.theme, note, _context.text("ui.untitledNoteLabel"), _context.text("ui.emptyNoteLabel"),
            _context.text("ui.noteOpenNamed", {{QStringLiteral("title"), note.displayTitle(_context.text("ui.untitledNoteLabel"))}}), false, remove);
        // The lambdas need their own copy of the id, since note refers into a list that ends with
        // this function.
        const QString id = note.id();
        connect(row, &LumoraNoteListRow::tapped, this, [this, id] { select(id); });
        // A QCoro task starts at once and runs on when its Task object is destroyed, so the
        // question outlives this handler.
        connect(remove, &LumoraIconButton::clicked, this, [this, id] { QCoro::Task<void> detached = deleteNote(id); });
        _list->insertWidget(position++, row);
        // Appended in step with the buttons, so the same index in both lists means the same note.
        _rows.append(row);
        _deleteButtons.append(remove);
    }
}

LumoraNotesDialog::Parts LumoraNotesDialog::open(QWidget *context, const HistoryDialogContext &dialog,
                                                 LumoraNotesController &notes, std::optional<QString> initialNoteId)
{
    Parts parts;
    auto *view = new LumoraNotesView(dialog, notes, std::move(initialNoteId));
    auto *allNotes = new LumoraButton(dialog.theme, dialog.text("ui.allNotes_a24d47"), LumoraButtonVariant::ghost,
                                      LumoraButtonSize::small);
    auto *close = new LumoraButton(dialog.theme, dialog.text("ui.close_bbfa77"), LumoraButtonVariant::secondary,
                                   LumoraButtonSize::small);
    // The view sent its first viewChanged from its constructor, before anything was connected, so
    // the starting state is set by hand.
    allNotes->setVisible(view->isEditorView());
    QObject::connect(view, &LumoraNotesView::viewChanged, allNotes, [allNotes](bool editor) { allNotes->setVisible(editor); });
    QObject::connect(allNotes, &LumoraButton::clicked, view, [view] { view->backToList(); });
    LumoraDialogOptions options;
    options.title = dialog.text("ui.notes_704400");
    options.icon = QStringLiteral("assets/svg/bookmark.svg");
    options.content = view;
    options.actions = new LumoraDialogActions({allNotes, close});
    options.maxWidth = 760;
    options.maxHeight = 720;
    options.expandContent = true;
    options.showCloseButton = true;
    LumoraDialogRoute *route = LumoraDialogShell::show(context, dialog.theme, std::move(options));
    // Connected only now because the route exists only once the shell is shown; as the receiver,
    // it also ends the connection when it is destroyed.
    QObject::connect(close, &LumoraButton::clicked, route, [route] { route->close(); });
    parts.route = route;
    parts.view = view;
    parts.close = close;
    parts.allNotes = allNotes;
    return parts;
}

QCoro::Task<void> LumoraNotesDialog::show(QWidget *context, const HistoryDialogContext &dialog,
                                          LumoraNotesController &notes, std::optional<QString> initialNoteId)
{
    // Only the route is kept from the parts. The QPointer reads as null if the route is already
    // gone, and then there is nothing to wait for.
    QPointer<LumoraDialogRoute> route = open(context, dialog, notes, std::move(initialNoteId)).route;
    if (route)
        co_await route->finished();
}

#include "moc_lumora_notes_dialog.cpp"
