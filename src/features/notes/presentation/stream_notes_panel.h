#pragma once

#include "features/history/presentation/history_dialog_context.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class LumoraIconButton;
class LumoraNoteListRow;
class LumoraNotesController;
class LumoraText;
class NotesPageTransition;
class QPlainTextEdit;
class QStackedWidget;
class QVBoxLayout;

// The live workspace's notes panel: a compact list of the notes, or a plain
// editor for one of them. The note it shows is the controller's
// selectedPanelNoteId, which is also where "Add to notes" on a chat message
// appends while the panel is shown; every keystroke goes to the controller,
// which saves shortly after.
class StreamNotesPanel final : public QWidget {
    Q_OBJECT

public:
    // `openNotesDialog` opens the notes dialog on a note (the edit button).
    StreamNotesPanel(const HistoryDialogContext &context, LumoraNotesController *notes,
                     std::function<void(const QString &noteId)> openNotesDialog, QWidget *parent = nullptr);
    ~StreamNotesPanel() override;

    // Another account's notes (or none): the panel starts over on its list.
    void setNotesController(LumoraNotesController *notes);

    void openNote(const QString &noteId);
    void startNewNote();
    void backToList();

    bool isEditorMode() const;
    bool isDrafting() const { return _drafting; }
    const std::optional<QString> &syncedNoteId() const { return _syncedId; }
    int focusGeneration() const { return _focusGeneration; }

    QPlainTextEdit *editor() const { return _editor; }
    LumoraText *titleText() const { return _title; }
    LumoraText *emptyText() const { return _empty; }
    LumoraText *errorText() const { return _error; }
    LumoraIconButton *backButton() const { return _back; }
    LumoraIconButton *editButton() const { return _edit; }
    LumoraIconButton *addButton() const { return _add; }
    QList<LumoraNoteListRow *> rows() const { return _rows; }
    // The slide and fade between the list and an editor.
    const NotesPageTransition &pageTransition() const { return *_transition; }

public Q_SLOTS:
    // After a change of language: the texts in place; the page, the note,
    // the draft, the caret and the scroll position stay.
    void retranslate();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    // The panel's own texts (not those of the title and rows).
    void readTexts();
    void listen();
    void handleNotesChanged();
    void bringEditorInLine(bool switched);
    void editorEdited();
    void takeFocus();
    void requestFocus();
    void rebuild();
    void rebuildList();
    void flushIgnoringFailure();
    // Keeps the picture of the page on show before a move to another page.
    void leavePage();

    const HistoryDialogContext &_context;
    QPointer<LumoraNotesController> _notes;
    std::function<void(const QString &)> _openNotesDialog;
    QMetaObject::Connection _notesConnection;
    std::optional<QString> _syncedId;
    bool _drafting = false;
    bool _applying = false;
    int _focusGeneration = 0;
    // The page on show: an editor (with the generation it was opened in) or the list.
    bool _shownEditorMode = false;
    int _shownGeneration = 0;
    NotesPageTransition *_transition = nullptr;

    QStackedWidget *_pages = nullptr;
    QWidget *_listPage = nullptr;
    QVBoxLayout *_list = nullptr;
    QWidget *_listScroll = nullptr;
    QList<LumoraNoteListRow *> _rows;
    QWidget *_editorPage = nullptr;
    QPlainTextEdit *_editor = nullptr;
    LumoraText *_title = nullptr;
    LumoraText *_empty = nullptr;
    LumoraText *_error = nullptr;
    LumoraIconButton *_back = nullptr;
    LumoraIconButton *_edit = nullptr;
    LumoraIconButton *_add = nullptr;
};
