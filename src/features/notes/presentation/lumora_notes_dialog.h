#pragma once

#include "features/history/presentation/history_dialog_context.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <optional>

class LumoraButton;
class LumoraDialogRoute;
class LumoraIconButton;
class LumoraNoteListRow;
class LumoraNotesController;
class LumoraText;
class LumoraTextField;
class QStackedWidget;
class QVBoxLayout;

// The body of the notes dialog: the list of the account's notes (newest
// change first, each deletable after a question), or the editor of one
// note. A new note is a draft until its title or body holds more than
// blanks; from then on every keystroke goes to the controller, which
// saves shortly after. Leaving the editor flushes the controller.
class LumoraNotesView final : public QWidget {
    Q_OBJECT

public:
    LumoraNotesView(const HistoryDialogContext &context, LumoraNotesController &notes,
                    std::optional<QString> initialNoteId, QWidget *parent = nullptr);
    ~LumoraNotesView() override;

    const std::optional<QString> &selectedNoteId() const { return _selected; }
    bool isDrafting() const { return _drafting; }
    bool isEditorView() const;
    // Opens the note in the editor; an id of no note does nothing.
    void select(const QString &noteId);
    // An empty draft in the editor; nothing is stored yet.
    void startNewNote();
    void backToList();
    // Asks first; removes the note when confirmed.
    QCoro::Task<void> deleteNote(QString noteId);

    QList<LumoraNoteListRow *> rows() const { return _rows; }
    QList<LumoraIconButton *> deleteButtons() const { return _deleteButtons; }
    LumoraTextField *titleField() const { return _title; }
    LumoraTextField *bodyField() const { return _body; }
    LumoraButton *newButton() const { return _new; }
    LumoraIconButton *backButton() const { return _back; }
    LumoraText *countText() const { return _count; }
    LumoraText *emptyText() const { return _empty; }
    LumoraText *editorTitle() const { return _editorTitle; }
    LumoraText *saveErrorText() const { return _saveError; }

Q_SIGNALS:
    void viewChanged(bool editor);

private:
    void rebuild();
    void rebuildList();
    void fillFields();
    void fieldEdited(bool title);
    void flushIgnoringFailure();

    const HistoryDialogContext &_context;
    QPointer<LumoraNotesController> _notes;
    std::optional<QString> _selected;
    bool _drafting = false;
    bool _filling = false;
    QStackedWidget *_pages = nullptr;
    QVBoxLayout *_list = nullptr;
    QList<LumoraNoteListRow *> _rows;
    QList<LumoraIconButton *> _deleteButtons;
    LumoraText *_count = nullptr;
    LumoraText *_empty = nullptr;
    LumoraButton *_new = nullptr;
    LumoraIconButton *_back = nullptr;
    LumoraText *_editorTitle = nullptr;
    LumoraTextField *_title = nullptr;
    LumoraTextField *_body = nullptr;
    LumoraText *_saveError = nullptr;
};

// The modal notes dialog: the Tools menu opens it on the list, the stream
// notes panel on one note.
class LumoraNotesDialog {
public:
    struct Parts {
        QPointer<LumoraDialogRoute> route;
        QPointer<LumoraNotesView> view;
        QPointer<LumoraButton> close;
        QPointer<LumoraButton> allNotes;
    };

    // Opens the dialog over the window of `context` without waiting.
    static Parts open(QWidget *context, const HistoryDialogContext &dialog, LumoraNotesController &notes,
                      std::optional<QString> initialNoteId = std::nullopt);
    // Opens it and completes when it closes.
    static QCoro::Task<void> show(QWidget *context, const HistoryDialogContext &dialog, LumoraNotesController &notes,
                                  std::optional<QString> initialNoteId = std::nullopt);
};
