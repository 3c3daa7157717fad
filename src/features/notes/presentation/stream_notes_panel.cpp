/*
 * Shows either the list of notes or one shared editor, and keeps that editor and the controller in
 * step in both directions. Typing goes through editorEdited to the controller; the controller's
 * changed signal comes back through handleNotesChanged, which corrects the editor where it differs
 * and then calls rebuild. _drafting marks a new note that does not exist yet, _syncedId the note
 * whose text the editor holds, and _applying a text set by code. A page change follows a fixed
 * order: leavePage while the old page is still intact, then the new state, then rebuild, which
 * switches the page and starts the move.
 */
#include "features/notes/presentation/stream_notes_panel.h"

#include "features/notes/presentation/notes_page_transition.h"

#include "features/notes/application/lumora_notes_controller.h"
#include "features/notes/presentation/lumora_note_list_row.h"
#include "features/notes/presentation/notes_save_error_text.h"
#include "ui/design_system/controls/lumora_icon_button.h"
#include "ui/design_system/controls/lumora_scroll_area.h"
#include "ui/design_system/controls/lumora_scroll_bar_style.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/theme/lumora_theme_scope.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTextBlock>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int notesPanelHeaderHeight = 54;

QColor notesPanelErrorColor(const LumoraTheme &theme) { return theme.colorScheme().error; }

} // namespace

// Keeps a reference to context, which must outlive the panel. The widgets are made without a
// parent and get one when they are added to a layout, the stack or the scroll area.
StreamNotesPanel::StreamNotesPanel(const HistoryDialogContext &context, LumoraNotesController *notes,
                                   std::function<void(const QString &)> openNotesDialog, QWidget *parent)
    : QWidget(parent), _context(context), _notes(notes), _openNotesDialog(std::move(openNotesDialog))
{
    LumoraThemeScope &theme = context.theme;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QWidget;
    header->setFixedHeight(notesPanelHeaderHeight);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(10, 0, 10, 0);
    headerRow->setSpacing(6);
    _back = new LumoraIconButton(theme, QStringLiteral("assets/svg/arrow.svg"), context.text("ui.backToNotes_3c66c3"),
                                 LumoraButtonVariant::ghost, LumoraButtonSize::small);
    _back->setIconRotation(180);
    _title = new LumoraText(theme, QString(), [](const LumoraTextTheme &t) { return t.titleSmall.withWeight(700); },
                            LumoraTextColor::primary);
    _edit = new LumoraIconButton(theme, QStringLiteral("assets/svg/edit.svg"), context.text("ui.editNoteLabel"),
                                 LumoraButtonVariant::ghost, LumoraButtonSize::small);
    _add = new LumoraIconButton(theme, QStringLiteral("assets/svg/add.svg"), context.text("ui.newNote_2b7b05"),
                                LumoraButtonVariant::ghost, LumoraButtonSize::small);
    headerRow->addWidget(_back);
    headerRow->addWidget(_title, 1);
    headerRow->addWidget(_edit);
    headerRow->addWidget(_add);
    column->addWidget(header);

    _pages = new QStackedWidget;
    _listPage = new QWidget;
    auto *listColumn = new QVBoxLayout(_listPage);
    listColumn->setContentsMargins(10, 0, 10, 10);
    listColumn->setSpacing(0);
    _empty = new LumoraText(theme, context.text("ui.yourNotesWillAppearHere_1dcb15"),
                            [](const LumoraTextTheme &t) { return t.bodySmall; }, LumoraTextColor::muted);
    _empty->setWrap(true);
    _empty->setAlignment(Qt::AlignCenter);
    auto *items = new QWidget;
    _list = new QVBoxLayout(items);
    _list->setContentsMargins(0, 0, 0, 0);
    _list->setSpacing(6);
    // The stretch stays last, since rebuildList inserts its rows ahead of it, and keeps a short
    // list at the top.
    _list->addStretch(1);
    listColumn->addWidget(_empty, 1);
    _listScroll = newLumoraScrollArea(theme, items, true, nullptr);
    listColumn->addWidget(_listScroll, 1);
    _pages->addWidget(_listPage);

    _editorPage = new QWidget;
    auto *editorColumn = new QVBoxLayout(_editorPage);
    editorColumn->setContentsMargins(14, 0, 8, 10);
    editorColumn->setSpacing(6);
    _editor = new QPlainTextEdit;
    _editor->setFrameShape(QFrame::NoFrame);
    // Tab moves on, as from every other field; tabs in a pasted text stay.
    _editor->setTabChangesFocus(true);
    // The panel shows through: no fill of its own, and the colours come
    // from the palette (a style sheet would replace the palette's text
    // colour with the platform's).
    _editor->setBackgroundVisible(false);
    _editor->viewport()->setAutoFillBackground(false);
    useLumoraScrollBars(*_editor, theme);
    _error = new LumoraText(theme, QString(), [](const LumoraTextTheme &t) { return t.bodySmall; },
                            notesPanelErrorColor);
    _error->setWrap(true);
    editorColumn->addWidget(_editor, 1);
    editorColumn->addWidget(_error);
    _pages->addWidget(_editorPage);
    column->addWidget(_pages, 1);
    _transition = new NotesPageTransition(theme.clock(), *_pages, this);

    // Run once by hand and then at each theme change, because the editor is a plain Qt widget
    // whose font and colours are set here.
    const auto restyle = [this, &theme] {
        const LumoraTheme &current = theme.theme();
        const LumoraTextStyle style = current.textTheme().bodyMedium;
        _editor->setFont(current.font(style));
        QPalette colors = _editor->palette();
        colors.setColor(QPalette::Base, Qt::transparent);
        colors.setColor(QPalette::Window, Qt::transparent);
        colors.setColor(QPalette::Text, theme.palette().textPrimary);
        colors.setColor(QPalette::PlaceholderText, theme.palette().textMuted);
        colors.setColor(QPalette::Highlight, theme.accent());
        _editor->setPalette(colors);
        update();
    };
    restyle();
    connect(&theme, &LumoraThemeScope::changed, this, restyle);

    connect(_back, &LumoraIconButton::clicked, this, [this] { backToList(); });
    connect(_add, &LumoraIconButton::clicked, this, [this] { startNewNote(); });
    connect(_edit, &LumoraIconButton::clicked, this, [this] {
        if (!_notes || !_notes->selectedPanelNoteId() || !_openNotesDialog)
            return;
        takeFocus();
        _openNotesDialog(*_notes->selectedPanelNoteId());
    });
    connect(_editor, &QPlainTextEdit::textChanged, this, [this] { editorEdited(); });

    // The texts need the widgets above. The editor is filled before rebuild, so a note already
    // selected in the controller is shown at once, without a move, as no picture was taken.
    readTexts();
    listen();
    bringEditorInLine(false);
    rebuild();
}

void StreamNotesPanel::retranslate()
{
    // The mode and the generation stay the same, so this rebuild starts no page move.
    readTexts();
    // The title and the rows' texts.
    rebuild();
}

void StreamNotesPanel::readTexts()
{
    _back->setTooltip(_context.text("ui.backToNotes_3c66c3"));
    _edit->setTooltip(_context.text("ui.editNoteLabel"));
    _add->setTooltip(_context.text("ui.newNote_2b7b05"));
    _empty->setText(_context.text("ui.yourNotesWillAppearHere_1dcb15"));
    _editor->setPlaceholderText(_context.text("ui.writeYourNote_5f35b2"));
    // The editor takes the focus: a screen reader names it as it shows it.
    _editor->setAccessibleName(_editor->placeholderText());
}

StreamNotesPanel::~StreamNotesPanel()
{
    // Disconnected first, so that a change reported during the flush does not call into a panel
    // being destroyed.
    QObject::disconnect(_notesConnection);
    flushIgnoringFailure();
}

void StreamNotesPanel::listen()
{
    QObject::disconnect(_notesConnection);
    if (_notes)
        _notesConnection = connect(_notes, &LumoraNotesController::changed, this, [this] { handleNotesChanged(); });
}

// Drops an empty draft and forgets the synced note, so that a selected note is loaded afresh even
// if its id equals the old one. When the new controller already has a panel note selected, the
// panel comes up in the editor rather than on the list.
void StreamNotesPanel::setNotesController(LumoraNotesController *notes)
{
    if (_notes == notes)
        return;
    leavePage();
    _notes = notes;
    listen();
    takeFocus();
    _drafting = false;
    _syncedId.reset();
    ++_focusGeneration;
    bringEditorInLine(false);
    rebuild();
}

// A draft counts as editor mode even though no note is selected, and even without a controller.
bool StreamNotesPanel::isEditorMode() const
{
    return _drafting || (_notes && _notes->selectedPanelNoteId());
}

// Starts the flush and does not wait for it, so the callers, one of them the destructor, go on at
// once.
void StreamNotesPanel::flushIgnoringFailure()
{
    if (!_notes)
        return;
    // The failure stays recorded in the controller and the notes stay dirty.
    [](QPointer<LumoraNotesController> notes) -> QCoro::Task<void> {
        try {
            if (notes)
                co_await notes->flush();
        } catch (...) {
        }
    }(_notes);
}

// Must run before the editor's text or the current page changes, or the picture would show the new
// content. Without animations, or with the panel hidden, no picture is taken and the page switches
// at once.
void StreamNotesPanel::leavePage()
{
    if (_context.theme.animationsEnabled() && isVisible())
        _transition->takeLeaving(_pages->currentWidget());
}

// Takes the focus away from the editor; the panel does not claim it for itself.
void StreamNotesPanel::takeFocus()
{
    if (_editor->hasFocus())
        _editor->clearFocus();
}

// Waits for the next turn of the event loop, when the page switch is done. The generation drops
// outdated requests: if a note is opened at generation 4 and the user goes back to the list before
// the timer fires, the timer finds 5 and does nothing.
void StreamNotesPanel::requestFocus()
{
    const int generation = _focusGeneration;
    QPointer<StreamNotesPanel> self(this);
    QTimer::singleShot(0, this, [self, generation] {
        if (!self || self->_focusGeneration != generation || !self->isEditorMode())
            return;
        self->_editor->setFocus(Qt::OtherFocusReason);
        self->_editor->moveCursor(QTextCursor::End);
    });
}

// An unknown id leaves the panel as it is.
void StreamNotesPanel::openNote(const QString &noteId)
{
    if (!_notes)
        return;
    const std::optional<LumoraNote> note = _notes->byId(noteId);
    if (!note)
        return;
    leavePage();
    takeFocus();
    _drafting = false;
    ++_focusGeneration;
    // setPlainText emits textChanged; without the flag editorEdited would write the loaded text to
    // the controller as if it had been typed, and into the note selected before.
    _applying = true;
    _editor->setPlainText(note->body());
    _editor->moveCursor(QTextCursor::End);
    _applying = false;
    // Set before the selection, so a change reported by selectPanelNote finds the ids equal and is
    // not handled as a switch to another note.
    _syncedId = noteId;
    _notes->selectPanelNote(noteId);
    rebuild();
    requestFocus();
}

// Only opens an empty editor; the note itself is created by editorEdited at the first text that is
// not blank.
void StreamNotesPanel::startNewNote()
{
    leavePage();
    takeFocus();
    ++_focusGeneration;
    _syncedId.reset();
    // Set before the selection is cleared: handleNotesChanged ignores changes during a draft, but
    // would otherwise see no selected note and go back to the list.
    _drafting = true;
    if (_notes)
        _notes->selectPanelNote(std::nullopt);
    _applying = true;
    _editor->clear();
    _applying = false;
    rebuild();
    requestFocus();
}

void StreamNotesPanel::backToList()
{
    leavePage();
    takeFocus();
    ++_focusGeneration;
    _drafting = false;
    _syncedId.reset();
    if (_notes)
        _notes->selectPanelNote(std::nullopt);
    // Saves now instead of leaving the last edits to the controller's own delay.
    flushIgnoringFailure();
    rebuild();
}

// Handles typed text only. With a selected note each edit updates it; in a draft the first text
// that is not blank creates the note. Typing "a" creates it, and the "b" after it is already an
// update with "ab".
void StreamNotesPanel::editorEdited()
{
    if (_applying || !_notes)
        return;
    const QString text = _editor->toPlainText();
    if (!_drafting) {
        if (const std::optional<QString> &selected = _notes->selectedPanelNoteId())
            _notes->update(*selected, std::nullopt, text);
        return;
    }
    if (text.trimmed().isEmpty())
        return;
    const std::optional<LumoraNote> created = _notes->createIfNotEmpty(text);
    if (!created)
        return;
    // While the note is created _drafting is still set, so changes reported then are ignored. With
    // the id synced before the selection, the new note does not count as a switch, and the text
    // and caret stay untouched under the typing user.
    _syncedId = created->id();
    _drafting = false;
    _notes->selectPanelNote(created->id());
}

// Tells three cases apart: another note was selected from outside, there is no longer a note to
// show, or the same note is still shown and only its text may differ. A draft is left alone.
void StreamNotesPanel::handleNotesChanged()
{
    if (_drafting || !_notes)
        return;
    const std::optional<QString> selected = _notes->selectedPanelNoteId();
    const bool exists = selected && _notes->byId(*selected);
    // Only the first two cases leave the page on show, and the picture has to be taken before
    // bringEditorInLine replaces the text.
    if ((exists && selected != _syncedId) || (!exists && _shownEditorMode))
        leavePage();
    bool switched = false;
    if (exists && selected != _syncedId) {
        // Both notes use the same editor page, so the new generation is what tells rebuild to play
        // the move; it also cancels a pending focus request.
        ++_focusGeneration;
        switched = true;
    } else if (!exists) {
        if (_syncedId)
            takeFocus();
        _syncedId.reset();
    }
    bringEditorInLine(switched);
    rebuild();
    if (switched)
        requestFocus();
}

// Loads the selected note's body into the editor, but only if it differs. When the change is
// merely the echo of the user's typing, the texts are equal and the early return spares the caret
// and the undo history, which setPlainText would reset.
void StreamNotesPanel::bringEditorInLine(bool switched)
{
    if (_drafting)
        return;
    const std::optional<QString> selected = _notes ? _notes->selectedPanelNoteId() : std::nullopt;
    const std::optional<LumoraNote> note = selected ? _notes->byId(*selected) : std::nullopt;
    if (!note) {
        _syncedId.reset();
        return;
    }
    const QString current = _editor->toPlainText();
    const QString &body = note->body();
    const bool same = _syncedId == note->id();
    if (same && current == body)
        return;
    // Text added at the end of the same note: with "hi" in the editor and "hi!!" in the note, an
    // editor without focus puts the caret at 4 and scrolls down, while a focused one keeps the
    // caret where the user had it.
    const bool append = same && body.size() > current.size() && body.startsWith(current);
    const bool focused = _editor->hasFocus();
    QTextCursor cursor = _editor->textCursor();
    const int held = cursor.position();
    const bool caretToEnd = (append && !focused) || !same || switched || held < 0;
    _applying = true;
    _editor->setPlainText(body);
    QTextCursor placed = _editor->textCursor();
    // The old position is capped to the new length: a caret at 10 in a body cut to 6 characters
    // goes to 6.
    placed.setPosition(caretToEnd ? static_cast<int>(body.size()) : std::min(held, static_cast<int>(body.size())));
    _editor->setTextCursor(placed);
    _applying = false;
    _syncedId = note->id();
    if (append && !focused) {
        // The saved chat message comes into view once laid out.
        QPointer<QPlainTextEdit> editor(_editor);
        QTimer::singleShot(0, this, [editor] {
            if (editor)
                editor->verticalScrollBar()->setValue(editor->verticalScrollBar()->maximum());
        });
    }
}

// Brings the header, the error line and the page in line with the current state. It can be
// repeated freely, since a page move starts only when the mode or, in the editor, the generation
// differs from what was last shown.
void StreamNotesPanel::rebuild()
{
    const bool editorMode = isEditorMode();
    _back->setVisible(editorMode);
    _edit->setVisible(editorMode);
    // During a draft the button is visible but disabled, as there is no note id to open the dialog
    // with.
    _edit->setEnabled(_notes && _notes->selectedPanelNoteId().has_value());
    _add->setVisible(!editorMode);
    if (editorMode) {
        const std::optional<LumoraNote> note =
            (_notes && _notes->selectedPanelNoteId()) ? _notes->byId(*_notes->selectedPanelNoteId()) : std::nullopt;
        _title->setText(note ? note->displayTitle(_context.text("ui.untitledNoteLabel")) : _context.text("ui.untitledNoteLabel"));
        const bool failed = _notes && _notes->lastSaveError();
        _error->setVisible(failed);
        if (failed)
            _error->setText(notesSaveErrorText(*_notes, _context.texts, QStringLiteral("ui.couldNotSaveWithError")));
        _pages->setCurrentWidget(_editorPage);
    } else {
        _title->setText(_context.text("ui.notes_704400"));
        // The rows are renewed only when the list is shown; in editor mode they may be out of date
        // until the way back passes through here.
        rebuildList();
        _pages->setCurrentWidget(_listPage);
    }
    // Another page, or the editor opened anew (another note, a new note):
    // the list comes from the left, an editor from the right.
    if (editorMode != _shownEditorMode || (editorMode && _focusGeneration != _shownGeneration))
        _transition->start(_pages->currentWidget(),
                           editorMode ? NotesPageTransition::Side::right : NotesPageTransition::Side::left);
    // Recorded after the comparison above, so that the next rebuild of the same page does not
    // start the move again.
    _shownEditorMode = editorMode;
    _shownGeneration = _focusGeneration;
}

void StreamNotesPanel::rebuildList()
{
    // deleteLater keeps a row alive until control is back in the event loop, so a rebuild reached
    // from a row's own signal does not destroy its sender. Until then the old rows sit below the
    // new ones, which are inserted from position 0.
    for (LumoraNoteListRow *row : std::as_const(_rows))
        row->deleteLater();
    _rows.clear();
    const QList<LumoraNote> notes = _notes ? _notes->notes() : QList<LumoraNote>();
    _empty->setVisible(notes.isEmpty());
    _listScroll->setVisible(!notes.isEmpty());
    int position = 0;
    for (const LumoraNote &note : notes) {
        auto *row = new LumoraNoteListRow(
            _context.theme, note, _context.text("ui.untitledNoteLabel"), _context.text("ui.emptyNoteLabel"),
            _context.text("ui.noteOpenNamed", {{QStringLiteral("title"), note.displayTitle(_context.text("ui.untitledNoteLabel"))}}), true);
        const QString id = note.id();
        connect(row, &LumoraNoteListRow::tapped, this, [this, id] { openNote(id); });
        _list->insertWidget(position++, row);
        _rows.append(row);
    }
}

void StreamNotesPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(QPen(_context.theme.palette().border, 1));
    painter.drawLine(QPointF(0, notesPanelHeaderHeight - 0.5), QPointF(width(), notesPanelHeaderHeight - 0.5));
}

void StreamNotesPanel::mousePressEvent(QMouseEvent *event)
{
    // A tap outside the editor takes the focus away from it.
    takeFocus();
    QWidget::mousePressEvent(event);
}

#include "moc_stream_notes_panel.cpp"
