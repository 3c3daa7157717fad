/*
 * Builds a dialog that offers a button for a new note and one row for each existing note, and
 * reports the pick as a note id. The dialog's route carries the result: a click closes it with the
 * id as a QVariant, and the awaiting coroutine turns that back into a QString. The button creates
 * its note in the controller before closing, so callers receive an id either way. The last
 * function skips the dialog when the panel on show already holds a note.
 */
#include "features/notes/presentation/lumora_notes_picker_dialog.h"

#include "features/notes/application/lumora_notes_controller.h"
#include "features/notes/presentation/lumora_note_list_row.h"
#include "ui/design_system/controls/lumora_button.h"
#include "ui/design_system/controls/lumora_dialog_shell.h"
#include "ui/design_system/controls/lumora_scroll_area.h"
#include "ui/design_system/controls/lumora_text.h"

#include <QVBoxLayout>

namespace {

constexpr int pickerListMaxHeight = 350;

} // namespace

// Returns as soon as the dialog is shown, without waiting for a choice. The rows come from a
// single read of the controller, so notes added while the dialog is open do not appear in it. With
// no notes, the heading and the scroll area are left out and parts.rows stays empty.
LumoraNotesPickerDialog::Parts LumoraNotesPickerDialog::open(QWidget *context, const HistoryDialogContext &dialog,
                                                             LumoraNotesController &notes)
{
    LumoraThemeScope &theme = dialog.theme;
    Parts parts;
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto *newNote = new LumoraButton(theme, dialog.text("ui.newNote_2b7b05"), LumoraButtonVariant::primary,
                                     LumoraButtonSize::medium);
    newNote->setLeadingIcon(QStringLiteral("assets/svg/add.svg"));
    column->addWidget(newNote);
    parts.newNote = newNote;

    const QList<LumoraNote> existing = notes.notes();
    QList<LumoraNoteListRow *> rows;
    if (!existing.isEmpty()) {
        column->addWidget(new LumoraText(theme, dialog.text("ui.existingNotes_f43aa6"),
                                         [](const LumoraTextTheme &t) { return t.labelMedium; },
                                         LumoraTextColor::muted));
        auto *items = new QWidget;
        auto *list = new QVBoxLayout(items);
        list->setContentsMargins(0, 0, 0, 0);
        list->setSpacing(6);
        for (const LumoraNote &note : existing) {
            auto *row = new LumoraNoteListRow(theme, note, dialog.text("ui.untitledNoteLabel"), dialog.text("ui.emptyNoteLabel"),
                                              dialog.text("ui.noteOpenNamed", {{QStringLiteral("title"),
                                                                                note.displayTitle(dialog.text("ui.untitledNoteLabel"))}}),
                                              true);
            list->addWidget(row);
            rows.append(row);
            parts.rows.append(row);
        }
        list->addStretch(1);
        QWidget *scroll = newLumoraScrollArea(theme, items, true, nullptr);
        scroll->setMaximumHeight(pickerListMaxHeight);
        column->addWidget(scroll, 1);
    }

    LumoraDialogOptions options;
    options.title = dialog.text("ui.addToNotes_2c769e");
    options.subtitle = dialog.text("ui.chooseWhereToSaveThisChatMessage_e6903a");
    options.icon = QStringLiteral("assets/svg/bookmark.svg");
    options.content = content;
    options.maxWidth = 460;
    options.maxHeight = 580;
    options.showCloseButton = true;
    // Shown before the signals are connected, because the route is both the context object of the
    // connections and what the handlers close.
    LumoraDialogRoute *route = LumoraDialogShell::show(context, theme, std::move(options));
    parts.route = route;

    QPointer<LumoraNotesController> controller(&notes);
    const QString chatNotesTitle = dialog.text("ui.chatNotes_cf86bf");
    QObject::connect(newNote, &LumoraButton::clicked, route, [route, controller, chatNotesTitle] {
        // The dialog may outlive the controller, hence the QPointer. Testing isClosed before
        // create keeps a late click from adding a note that nobody receives.
        if (!controller || route->isClosed())
            return;
        const LumoraNote created = controller->create(chatNotesTitle, QString());
        route->close(QVariant(created.id()));
    });
    for (LumoraNoteListRow *row : std::as_const(rows)) {
        // Copied, so the handler does not depend on the row or on the local note list.
        const QString id = row->noteId();
        QObject::connect(row, &LumoraNoteListRow::tapped, route, [route, id] {
            if (!route->isClosed())
                route->close(QVariant(id));
        });
    }
    return parts;
}

QCoro::Task<std::optional<QString>> LumoraNotesPickerDialog::choose(QWidget *context,
                                                                    const HistoryDialogContext &dialog,
                                                                    LumoraNotesController &notes)
{
    // The reference parameters are used only up to here; after the co_await the coroutine touches
    // nothing but the result. An empty result means the dialog closed without a choice.
    QPointer<LumoraDialogRoute> route = open(context, dialog, notes).route;
    if (!route)
        co_return std::nullopt;
    const std::optional<QVariant> result = co_await route->finished();
    if (!result)
        co_return std::nullopt;
    co_return result->toString();
}

QCoro::Task<std::optional<QString>> chooseStreamNoteTarget(QWidget *context, const HistoryDialogContext &dialog,
                                                           LumoraNotesController &notes, bool panelShown)
{
    const std::optional<QString> shown = notes.selectedPanelNoteId();
    // The id alone is not enough: a selected note that byId no longer finds leads to the dialog,
    // as does a hidden panel.
    if (panelShown && shown && notes.byId(*shown))
        co_return shown;
    co_return co_await LumoraNotesPickerDialog::choose(context, dialog, notes);
}
