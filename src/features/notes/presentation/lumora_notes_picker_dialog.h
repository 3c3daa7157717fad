#pragma once

#include "features/history/presentation/history_dialog_context.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>

#include <optional>

class LumoraButton;
class LumoraDialogRoute;
class LumoraNoteListRow;
class LumoraNotesController;
class QWidget;

// Asks where a chat message goes: a new note titled "Chat notes", or one
// of the existing notes (newest change first).
class LumoraNotesPickerDialog {
public:
    struct Parts {
        QPointer<LumoraDialogRoute> route;
        QPointer<LumoraButton> newNote;
        QList<QPointer<LumoraNoteListRow>> rows;
    };

    // Opens it over the window of `context`; the route closes with the
    // chosen note's id (a QString) or none.
    static Parts open(QWidget *context, const HistoryDialogContext &dialog, LumoraNotesController &notes);
    // The chosen or new note's id; none when closed.
    static QCoro::Task<std::optional<QString>> choose(QWidget *context, const HistoryDialogContext &dialog,
                                                      LumoraNotesController &notes);
};

// Where "Add to notes" on a chat message goes: the note the shown notes
// panel holds, else the note the streamer picks (none when closed).
QCoro::Task<std::optional<QString>> chooseStreamNoteTarget(QWidget *context, const HistoryDialogContext &dialog,
                                                           LumoraNotesController &notes, bool panelShown);
