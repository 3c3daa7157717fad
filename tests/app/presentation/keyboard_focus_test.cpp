/*
 * Checks where the keyboard goes when dialogs and an open select close over the composed home
 * screen. The fixture starts the program on a note and supplies the two places the tests click,
 * the chat's pin button and the notes editor. A table of open and close callbacks feeds one
 * parameterized test, while two separate tests cover a new note's title and Escape over a select.
 * Besides looking at the focus widget or the top dialog, the tests type text and check where it
 * landed. Each step relies on the focus left by the step before, so their order matters.
 */
#include "ui/design_system/controls/lumora_button.h"
#include "ui/design_system/controls/lumora_dialog_shell.h"
#include "ui/design_system/controls/lumora_input.h"
#include "ui/design_system/controls/lumora_select.h"
#include "ui/design_system/controls/lumora_text_field.h"
#include "app/presentation/home/home_desktop_menu.h"
#include "app/presentation/home/home_screen.h"
#include "app/presentation/home/home_stream_section.h"
#include "app/presentation/home/home_top_bar.h"
#include "app/presentation/root_gate.h"
#include "features/notes/application/lumora_notes_controller.h"
#include "features/notes/presentation/lumora_notes_dialog.h"
#include "features/notes/presentation/stream_notes_panel.h"
#include "features/stream/presentation/stream_chat_area.h"
#include "features/stream/presentation/stream_pin_message_dialog.h"
#include "features/stream/presentation/stream_timeline_panel.h"
#include "features/stream/presentation/stream_workspace.h"
#include "composed_note_fixture.h"
#include "support/fake_desktop_core.h"

#include <QAccessible>
#include <QApplication>
#include <QPlainTextEdit>
#include <QTest>

namespace {

// The keyboard in the composed program, as a hand uses it: the home screen
// over the account's fake core with the notes panel shown on a note, every
// dialog opened from where the program opens it with real clicks, keys
// typed into the window.
class KeyboardFocusTest : public ComposedNoteTest {
protected:
    void SetUp() override { composeOnNote(QSize(1700, 900)); }

    StreamWorkspace *workspace() const
    {
        // The cast gives null when the layer is not a HomeStreamSection, so callers check the
        // result before using it.
        auto *stream = qobject_cast<HomeStreamSection *>(gate->home()->content()->workspaceLayer());
        return stream ? stream->workspace() : nullptr;
    }
    QWidget *pinButton() const
    {
        auto *chat = workspace() ? qobject_cast<StreamChatArea *>(workspace()->chatArea()) : nullptr;
        return chat ? chat->timeline()->pinButton() : nullptr;
    }
    // Clicks into the notes panel's editor; the caret goes to its end.
    QPlainTextEdit *clickIntoNotesEditor()
    {
        StreamNotesPanel *panel = notesPanel();
        // An ASSERT macro needs a function returning void, so this helper records the failure,
        // returns null for a missing panel and leaves stopping to the caller.
        EXPECT_TRUE(panel && panel->isEditorMode());
        if (!panel)
            return nullptr;
        // The click goes to the viewport, which receives a text edit's mouse events, 4 pixels
        // inside its bottom right corner: a 300 x 200 viewport is clicked at (296, 196). That is
        // past a short text, hence the caret at its end.
        QWidget *viewport = panel->editor()->viewport();
        QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(viewport->width() - 4, viewport->height() - 4));
        settle();
        EXPECT_EQ(QApplication::focusWidget(), panel->editor());
        return panel->editor();
    }
};

// ---- The focus comes back where it was when a dialog closes ----

class DialogFocusReturnTest;

// An entry that opens a dialog, and a way to close it.
struct DialogEntryCase {
    const char *name;
    // Plain function pointers accept only lambdas without captures, so a row reaches everything
    // through the test passed in.
    void (*open)(DialogFocusReturnTest &test);
    void (*close)(DialogFocusReturnTest &test, LumoraDialogRoute &dialog);
};

// The table's lambdas are not members of the fixture, so the helpers they call are made public
// here.
class DialogFocusReturnTest : public KeyboardFocusTest, public ::testing::WithParamInterface<DialogEntryCase> {
public:
    using KeyboardFocusTest::chooseFromMenu;
    using KeyboardFocusTest::clickCentre;
    using KeyboardFocusTest::pinButton;
    using ShellTest::settle;
};

TEST_P(DialogFocusReturnTest, TheNextTypedLetterLandsInTheFieldTheDialogCameFrom)
{
    QPlainTextEdit *editor = clickIntoNotesEditor();
    ASSERT_NE(editor, nullptr);
    type(QStringLiteral(" a"));
    ASSERT_EQ(notes->byId(noteId)->body(), QStringLiteral("Intro a"));

    GetParam().open(*this);
    LumoraDialogRoute *dialog = topDialog();
    ASSERT_NE(dialog, nullptr) << "the entry opens its dialog";
    // A widget is not its own ancestor in Qt, so hasFocus() covers the case where the dialog
    // itself holds the focus.
    EXPECT_TRUE(dialog->isAncestorOf(QApplication::focusWidget()) || dialog->hasFocus()) << "the dialog has the keys";
    GetParam().close(*this, *dialog);
    ASSERT_EQ(topDialog(), nullptr);

    EXPECT_EQ(QApplication::focusWidget(), editor) << "the focus is on " << QApplication::focusWidget();
    // Nothing is clicked after the close, so "Intro ab" proves that both focus and caret came
    // back; a caret reset to the start would give "bIntro a".
    type(QStringLiteral("b"));
    EXPECT_EQ(notes->byId(noteId)->body(), QStringLiteral("Intro ab"));
}

const DialogEntryCase focusReturnEntries[] = {
    {"pin_from_the_chat_header_closed_with_escape",
     [](DialogFocusReturnTest &t) { t.clickCentre(t.pinButton()); },
     [](DialogFocusReturnTest &t, LumoraDialogRoute &dialog) {
         // Escape goes to the widget holding the focus, as a real key would, and to the dialog
         // only when nothing has it.
         QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &dialog, Qt::Key_Escape);
         t.settle();
     }},
    {"notes_from_the_tools_menu_closed_with_its_close_button",
     [](DialogFocusReturnTest &t) { t.chooseFromMenu("ui.tools_4fa8cc", "ui.notes_aefe50"); },
     [](DialogFocusReturnTest &t, LumoraDialogRoute &dialog) { t.clickCentre(dialog.surface()->closeButton()); }},
};

// The row name becomes part of the test name, so it must be unique and use only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Entries, DialogFocusReturnTest, ::testing::ValuesIn(focusReturnEntries),
                         [](const auto &row) { return std::string(row.param.name); });

// ---- New note, and Escape over an open select ----

TEST_F(KeyboardFocusTest, NewNoteInTheNotesDialogPutsTheCaretInTheTitle)
{
    chooseFromMenu("ui.tools_4fa8cc", "ui.notes_aefe50");
    LumoraDialogRoute *dialog = topDialog();
    ASSERT_NE(dialog, nullptr);
    auto *view = dialog->findChild<LumoraNotesView *>();
    ASSERT_NE(view, nullptr);
    clickCentre(view->newButton());
    ASSERT_TRUE(view->isDrafting());
    QWidget *title = view->titleField()->input()->editor();
    EXPECT_EQ(QApplication::focusWidget(), title) << "the focus is on " << QApplication::focusWidget();

    type(QStringLiteral("Idea"));
    EXPECT_EQ(view->titleField()->input()->text(), QStringLiteral("Idea"));
    // Stops here while still drafting, because the next check dereferences the selected note's id.
    ASSERT_FALSE(view->isDrafting()) << "the typed title made the note";
    EXPECT_EQ(notes->byId(*view->selectedNoteId())->title(), QStringLiteral("Idea"));
    dialog->close();
    settle();
}

TEST_F(KeyboardFocusTest, EscapeWithASelectOpenInADialogClosesOnlyTheSelect)
{
    clickCentre(pinButton());
    LumoraDialogRoute *dialog = topDialog();
    ASSERT_NE(dialog, nullptr);
    // The search is by type alone, so a second select added to the dialog could change which one
    // is found.
    auto *duration = dialog->findChild<LumoraSelectField *>();
    ASSERT_NE(duration, nullptr) << "the pin dialog's duration";
    auto *pin = dialog->findChild<StreamPinMessageDialog *>();
    ASSERT_NE(pin, nullptr);
    clickCentre(pin->input()->editor());
    type(QStringLiteral("gg"));
    clickCentre(duration);
    ASSERT_TRUE(duration->isOpen());

    // The open select must consume this key; if it also reached the dialog, the check for the same
    // dialog below would fail.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    settle();
    EXPECT_FALSE(duration->isOpen()) << "the select closes";
    ASSERT_EQ(topDialog(), dialog) << "the dialog stays open";
    EXPECT_EQ(pin->input()->text(), QStringLiteral("gg"));
    type(QStringLiteral("!"));
    EXPECT_EQ(pin->input()->text(), QStringLiteral("gg!")) << "the keys still go to the dialog's field";

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    settle();
    EXPECT_EQ(topDialog(), nullptr) << "the next Escape closes the dialog";
}

} // namespace
