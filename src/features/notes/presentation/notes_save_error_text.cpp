/*
 * Chooses the message for the last failed save from the kind of failure and the number of notes
 * still unsaved, and returns an empty string when there is no error.
 */
#include "features/notes/presentation/notes_save_error_text.h"

#include "features/notes/application/lumora_notes_controller.h"
#include "ui/localization/core_message_text.h"
#include "ui/localization/translator.h"

QString notesSaveErrorText(const LumoraNotesController &notes, const Translator &texts, const QString &errorKey)
{
    const std::optional<QString> &error = notes.lastSaveError();
    if (!error)
        return {};
    const QStringList unsaved = notes.unsavedNoteIds();
    if (notes.lastSaveNoRoom() && unsaved.size() == 1) {
        // A note that byId does not find falls through to the general text at the end, as does a
        // full disk with no unsaved note.
        if (const std::optional<LumoraNote> note = notes.byId(unsaved.first()))
            return texts.text(QStringLiteral("ui.noteNotSavedNoRoom"),
                              {{QStringLiteral("title"), note->displayTitle(texts.text(QStringLiteral("ui.untitledNoteLabel")))}});
    }
    if (notes.lastSaveNoRoom() && unsaved.size() > 1)
        return texts.text(QStringLiteral("ui.notesNotSavedNoRoom"),
                          {{QStringLiteral("count"), QString::number(unsaved.size())}});
    return texts.text(errorKey, {{QStringLiteral("error"), coreMessageText(texts, *error)}});
}
