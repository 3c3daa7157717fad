#pragma once

#include "features/history/presentation/history_dialog_context.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <optional>

class LumoraButton;
class LumoraDialogRoute;
class LumoraNotesController;
class LumoraText;
class LumoraTextField;
class QVBoxLayout;

// The body of the notes dialog: the account's notes (newest change first)
// on the left, the selected note's title and body on the right. Every edit
// goes straight to the controller, which saves it shortly after; the
// editors are only refilled when the selection changes, so a save never
// moves the caret.
class LumoraNotesView final : public QWidget {
    Q_OBJECT

public:
    LumoraNotesView(const HistoryDialogContext &context, LumoraNotesController &notes,
                    std::optional<QString> initialNoteId, QWidget *parent = nullptr);

    const std::optional<QString> &selectedNoteId() const { return _selected; }
    void select(const std::optional<QString> &noteId);
    // A new empty note, selected.
    void createNote();
    // Asks first; removes the selected note when confirmed.
    QCoro::Task<void> deleteSelected();

    // The note buttons in list order.
    QList<LumoraButton *> noteButtons() const { return _noteButtons; }
    LumoraTextField *titleField() const { return _title; }
    LumoraTextField *bodyField() const { return _body; }
    LumoraButton *newButton() const { return _new; }
    LumoraButton *deleteButton() const { return _delete; }
    LumoraText *emptyText() const { return _empty; }

private:
    void rebuildList();
    void fillEditors();

    const HistoryDialogContext &_context;
    QPointer<LumoraNotesController> _notes;
    std::optional<QString> _selected;
    QVBoxLayout *_list = nullptr;
    QList<LumoraButton *> _noteButtons;
    LumoraText *_empty = nullptr;
    LumoraButton *_new = nullptr;
    LumoraButton *_delete = nullptr;
    LumoraTextField *_title = nullptr;
    LumoraTextField *_body = nullptr;
    QWidget *_editor = nullptr;
};

// The modal notes dialog of the Tools menu.
class LumoraNotesDialog {
public:
    struct Parts {
        QPointer<LumoraDialogRoute> route;
        QPointer<LumoraNotesView> view;
        QPointer<LumoraButton> close;
    };

    // Opens the dialog over the window of `context` without waiting.
    static Parts open(QWidget *context, const HistoryDialogContext &dialog, LumoraNotesController &notes,
                      std::optional<QString> initialNoteId = std::nullopt);
    // Opens it and completes when it closes.
    static QCoro::Task<void> show(QWidget *context, const HistoryDialogContext &dialog, LumoraNotesController &notes,
                                  std::optional<QString> initialNoteId = std::nullopt);
};
