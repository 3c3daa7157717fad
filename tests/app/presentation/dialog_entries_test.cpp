/*
 * Opens the home screen's dialogs the way a user does, from menus, chat rows and header buttons,
 * and checks that they are drawn, named, usable and closable while chat keeps arriving. A fixture
 * composes the signed-in home over a fake core, and the clicks' effects are read back from that
 * core, the notes controller or the fake browser. A table of entries says how to open and use each
 * dialog, and a table of stages gives window size, language and theme; the main test runs over
 * their product. Further tests reuse the same entries for growing text fields, sign-out, the pin
 * error and the tray switches.
 */
#include "ui/design_system/controls/lumora_button.h"
#include "ui/design_system/controls/lumora_control.h"
#include "ui/design_system/controls/lumora_checkbox.h"
#include "ui/design_system/controls/lumora_dialog_shell.h"
#include "ui/design_system/controls/lumora_field_box.h"
#include "ui/design_system/controls/lumora_icon_button.h"
#include "ui/design_system/controls/lumora_input.h"
#include "ui/design_system/controls/lumora_select.h"
#include "ui/design_system/controls/lumora_switch.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/controls/lumora_text_field.h"
#include "ui/design_system/controls/lumora_workspace_icon_button.h"
#include "app/presentation/home/home_desktop_menu.h"
#include "app/presentation/home/home_screen.h"
#include "app/presentation/home/home_stream_section.h"
#include "app/presentation/home/tts_queue_dialog.h"
#include "app/presentation/home/home_top_bar.h"
#include "app/presentation/root_gate.h"
#include "app/presentation/stream_markers/stream_marker_editor_dialog.h"
#include "app/presentation/stream_markers/stream_markers_dialog.h"
#include "core/events/domain/payloads/chat_message_payload.h"
#include "features/history/presentation/history_screen.h"
#include "features/history/presentation/history_session_card.h"
#include "features/history/presentation/history_session_list.h"
#include "features/notes/application/lumora_notes_controller.h"
#include "features/notes/presentation/lumora_notes_dialog.h"
#include "features/settings/presentation/cards/application_behavior_settings_card.h"
#include "features/settings/presentation/rows/settings_toggle_row.h"
#include "features/stream/presentation/stream_blacklist_dialog.h"
#include "features/stream/presentation/stream_chat_area.h"
#include "features/stream/presentation/stream_chat_message_item.h"
#include "features/stream/presentation/stream_pin_message_dialog.h"
#include "features/stream/presentation/stream_selectable_text.h"
#include "features/stream/presentation/stream_timeline_panel.h"
#include "features/stream/presentation/stream_tts_control.h"
#include "features/stream/presentation/stream_user_avatar.h"
#include "features/stream/presentation/stream_user_settings_dialog.h"
#include "features/stream/presentation/stream_workspace.h"
#include "features/stream/presentation/workspace_header.h"
#include "composed_home_fixture.h"
#include "support/fake_desktop_core.h"
#include "support/qt_printers.h"
#include "support/widget_artifact.h"
#include "support/widget_hover.h"

#include <QAccessible>
#include <QDir>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTest>

namespace {

using namespace std::chrono_literals;

// The home screen as the program composes it, over the fake core, in a
// window without a tray (1280 x 720 in English unless a case says
// otherwise): its dialogs are opened from their entries with real clicks at
// the centre of what is drawn, while chat flows through the core.
class DialogEntriesTest : public ComposedHomeTest {
public:
    using ShellTest::browser;
    using ShellTest::clock;
    using ShellTest::localization;
    using ShellTest::settle;
    using ShellTest::window;
    using ComposedHomeTest::core;
    using ComposedHomeTest::flowChat;
    using ComposedHomeTest::gate;

    // Reads windowSize and language, so a derived fixture has to set both before it calls this.
    // The notes are loaded before the home is composed because the core is handed a plain pointer
    // to them.
    void SetUp() override
    {
        context.supportDirectory = temp.path();
        if (language != localization.languageCode()) {
            ASSERT_TRUE(localization.setLanguage(language));
        }
        notes = awaitTask(LumoraNotesController::load(
            LumoraNotesStore(QStringLiteral("u1"), temp.filePath(QStringLiteral("notes"))), clock));
        notes->create(QStringLiteral("Plan"), QStringLiteral("Intro"));
        restoreSignedIn();
        makeUpdates();
        awaitTask(window.initialize());
        composeHome(windowSize, [this](FakeDesktopCore &made) {
            made.notes = notes.get();
            made.newSessionAllowed = true;
        });
        // The notes and blacklist cases ask QApplication which widget has the focus, and that
        // needs an active window.
        QApplication::setActiveWindow(gate.get());
        home = awaitHome();
        ASSERT_NE(home, nullptr);
        ASSERT_TRUE(core);
        // The same session is the current one, the active one and the only stored one; the history
        // dialog later expects to list and open "s-live".
        const LumoraSession live(QStringLiteral("s-live"), UtcTime::fromMillis(1'700'000'000'000));
        core->session = live;
        core->active = live;
        core->historyStore = {live};
        // One message is there from the start, so a chat row exists before any chat is made to
        // flow.
        core->liveEvents = {chatMessage(QStringLiteral("m1"), 1, QStringLiteral("Mia"), QStringLiteral("hello chat"))};
        core->notify();
        settle();
    }
    // The gate goes first, taking down the widgets while the notes controller is still alive. The
    // null check covers a SetUp that stopped at a failed assertion before the notes were loaded.
    void TearDown() override
    {
        gate.reset();
        settle();
        if (notes)
            awaitTask(notes->shutdown());
    }

    // Looks the key up in the language in force at the time of the call, so labels searched for
    // after a live switch are the new ones.
    QString tr(const char *key) const { return localization.text(QString::fromLatin1(key)); }

    // Presses the left button at the centre of what `widget` draws.
    static void clickCentre(QWidget *widget)
    {
        // A null widget fails here, so callers pass lookup results straight in. A failed assertion
        // returns from this helper only, and the calling test carries on.
        ASSERT_NE(widget, nullptr);
        ASSERT_TRUE(widget->isVisible());
        ASSERT_GT(widget->width(), 0);
        ASSERT_GT(widget->height(), 0) << widget->metaObject()->className() << " is drawn 0 px high";
        QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
        settle();
    }

    // Opens a menu of the top bar by its title and chooses the entry with
    // that label at the centre of where the menu draws it.
    void chooseMenuEntry(int menuIndex, const char *key)
    {
        HomeDesktopMenu *menu = home->topBar()->menu();
        // value() gives a null button for an index past the end, which clickCentre reports as a
        // failure.
        clickCentre(menu->menuButtons().value(menuIndex));
        QWidget *panel = menu->openMenuWidget();
        ASSERT_NE(panel, nullptr) << "the menu did not open";
        QAccessibleInterface *read = QAccessible::queryAccessibleInterface(panel);
        ASSERT_NE(read, nullptr);
        // The entries are found through the accessible tree of the open panel, by their translated
        // name. The click goes to the panel itself at the place the entry reports.
        for (int i = 0; i < read->childCount(); ++i) {
            QAccessibleInterface *entry = read->child(i);
            if (entry && entry->text(QAccessible::Name) == tr(key)) {
                // Accessible rects are in screen coordinates, while mouseClick wants a point
                // inside the panel.
                const QPoint centre = panel->mapFromGlobal(entry->rect().center());
                QTest::mouseClick(panel, Qt::LeftButton, Qt::NoModifier, centre);
                settle();
                return;
            }
        }
        FAIL() << "no entry " << key;
    }

    // The topmost dialog over the window.
    LumoraDialogRoute *topDialog() const
    {
        // Walks the open overlays from the last to the first and passes over those that are not
        // dialogs, such as lists and menus. Returns null when no dialog is open.
        const QList<LumoraOverlay *> open = LumoraOverlay::openOverlays(gate->window());
        for (auto it = open.crbegin(); it != open.crend(); ++it)
            if (auto *route = qobject_cast<LumoraDialogRoute *>(*it))
                return route;
        return nullptr;
    }
    // Matches the whole translated label and skips hidden buttons. Null means none was found, and
    // clickCentre turns that into a test failure.
    static LumoraButton *buttonLabelled(QWidget *root, const QString &label)
    {
        for (LumoraButton *button : root->findChildren<LumoraButton *>())
            if (button->isVisible() && button->label() == label)
                return button;
        return nullptr;
    }

    // The newest chat row shown; its event is kept as `opened`.
    StreamChatMessageItem *newestChatRow()
    {
        HomeStreamSection *section = home->findChild<HomeStreamSection *>();
        if (!section)
            return nullptr;
        // Newest means the highest sequence number, not the position on screen or the order among
        // the children.
        StreamChatMessageItem *newest = nullptr;
        for (StreamChatMessageItem *row : section->workspace()->findChildren<StreamChatMessageItem *>())
            if (row->isVisible() && (!newest || row->event().sequence() > newest->event().sequence()))
                newest = row;
        // A copy of the event is kept because chat goes on flowing after the click, and the row
        // may by then no longer be the newest. With no visible row, the earlier value stays.
        if (newest)
            opened = newest->event();
        return newest;
    }
    StreamWorkspace *workspace() const
    {
        HomeStreamSection *section = home->findChild<HomeStreamSection *>();
        return section ? section->workspace() : nullptr;
    }
    QString openedText() const { return opened ? opened->payload()->summary() : QString(); }

    QSize windowSize{1280, 720};
    QString language = QStringLiteral("en");
    std::unique_ptr<LumoraNotesController> notes;
    // Not owned here. Signing out leaves the gate without a home, so this pointer must not be used
    // after that.
    HomeScreen *home = nullptr;
    std::optional<UnifiedEvent> opened;
};

// Every control a dialog shows is drawn: a size, inside the dialog's frame.
::testing::AssertionResult everyControlIsDrawn(LumoraDialogRoute *route)
{
    if (!route)
        return ::testing::AssertionFailure() << "no dialog";
    const QRect frame = route->surface()->geometry();
    // Faults are gathered instead of stopping at the first, so one failure names every badly drawn
    // control.
    QStringList faults;
    QList<QWidget *> controls;
    for (LumoraControl *control : route->surface()->findChildren<LumoraControl *>())
        controls.append(control);
    for (LumoraInput *input : route->surface()->findChildren<LumoraInput *>())
        controls.append(input);
    for (QWidget *control : controls) {
        // Visibility is asked relative to the route, which leaves out controls on pages the dialog
        // is not showing.
        if (!control->isVisibleTo(route))
            continue;
        const QRect drawn(control->mapTo(route, QPoint()), control->size());
        const QString what = QString::fromLatin1(control->metaObject()->className()) + QLatin1Char(' ') +
                             control->accessibleName();
        if (drawn.isEmpty())
            faults.append(what + QStringLiteral(" is drawn %1x%2").arg(drawn.width()).arg(drawn.height()));
        else if (!frame.contains(drawn))
            faults.append(what + QStringLiteral(" lies outside the dialog"));
    }
    if (faults.isEmpty())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << faults.join(QLatin1Char('\n')).toStdString();
}

// One way into a dialog and what to do there. Both steps are plain function pointers, so their
// lambdas capture nothing and reach all state through the fixture passed in.
struct DialogEntry {
    // Becomes part of the test name and of the picture's file name, so it must be unique and hold
    // only letters, digits and underscores.
    const char *name;
    // Opens the dialog from its entry with the hand's clicks.
    void (*open)(DialogEntriesTest &test);
    // Uses the dialog as its labels say and checks the effect.
    void (*use)(DialogEntriesTest &test, LumoraDialogRoute *route);
    // The labels of the controls that end the dialog besides its Close and
    // Cancel (each is pressed in a dialog of its own).
    std::vector<const char *> finishing = {};
};

// A window size with the language the program is shown in: the language it
// starts in, and the one it is switched to live while chat flows, if any.
struct DialogStage {
    const char *name;
    QSize window;
    const char *language;
    // Null means the language stays as it started.
    const char *switchTo = nullptr;
    bool light = false;
};

// The controls a dialog shows, kit controls and text fields (a field by
// its editor, which takes the clicks and carries the name).
QList<QPointer<QWidget>> shownControls(LumoraDialogRoute *route)
{
    // Guarded pointers, because pressing one control can destroy others that are still waiting in
    // the list.
    QList<QPointer<QWidget>> controls;
    for (LumoraControl *control : route->surface()->findChildren<LumoraControl *>())
        if (control->isVisibleTo(route) && !qobject_cast<LumoraFieldBox *>(control))
            controls.append(control);
    for (LumoraInput *input : route->surface()->findChildren<LumoraInput *>())
        if (input->isVisibleTo(route))
            controls.append(input->editor());
    return controls;
}

// The name assistive technology would read. A control without an accessible interface gives an
// empty string, which the main test reports as nameless.
QString busName(QWidget *control)
{
    QAccessibleInterface *read = QAccessible::queryAccessibleInterface(control);
    return read ? read->text(QAccessible::Name) : QString();
}

// The part of `widget` that its dialog shows, in the route's coordinates.
QRect shownRect(const QWidget *widget, const QWidget *route);

// Presses the left button at the centre of the part of `control` its
// dialog shows.
void clickShownCentre(QWidget *control, LumoraDialogRoute *route)
{
    // Aims at the visible part because a control may be half scrolled away. If only the top 10 px
    // of a 40 px control show, its own centre at y = 20 is cut off, while the shown centre lies at
    // y = 4.
    const QRect shown = shownRect(control, route);
    ASSERT_FALSE(shown.isEmpty()) << control->metaObject()->className() << " is not drawn";
    QTest::mouseClick(control, Qt::LeftButton, Qt::NoModifier, control->mapFrom(route, shown.center()));
}

// GoogleTest finds these overloads by argument type and prints the short name instead of the raw
// bytes of the struct.
void PrintTo(const DialogEntry &entry, std::ostream *out) { *out << entry.name; }
void PrintTo(const DialogStage &stage, std::ostream *out) { *out << stage.name; }

class DialogEntryTest : public DialogEntriesTest,
                        public ::testing::WithParamInterface<std::tuple<DialogEntry, DialogStage>> {
public:
    void SetUp() override
    {
        // Stage values are set before the base SetUp, which composes the window from them; the
        // theme too is in place before any widget is built.
        windowSize = std::get<1>(GetParam()).window;
        language = QString::fromLatin1(std::get<1>(GetParam()).language);
        if (std::get<1>(GetParam()).light)
            scope.setTheme(LumoraTheme::light(QColor(0xA7, 0x8B, 0xFA)));
        DialogEntriesTest::SetUp();
    }

    // The window with the dialog over it, for artifacts/dialogs/.
    void savePicture(const char *entry)
    {
        // Falls back to the system's temporary directory when TEST_ARTIFACTS is not set. Entry and
        // stage together name the file, as in tools_notes_1920x1080_uk.png, so combinations do not
        // overwrite each other.
        const QString directory = qEnvironmentVariable("TEST_ARTIFACTS", QDir::tempPath()) + QStringLiteral("/dialogs");
        QDir().mkpath(directory);
        const QImage image = renderAtTwiceTheSize(*gate, scope.theme().scaffoldBackground());
        const QString file = directory + QLatin1Char('/') + QString::fromLatin1(entry) + QLatin1Char('_') +
                             QString::fromLatin1(std::get<1>(GetParam()).name) + QStringLiteral(".png");
        EXPECT_TRUE(image.save(file)) << file.toStdString();
    }
};

// Every control of the dialog opened from its entry, while chat flows: drawn,
// named on the accessible tree, and pressed with a real click at its centre.
// A control that does not end the dialog leaves it open (what it opens over
// it, a list or a question, is dismissed with Escape); then the entry uses
// the dialog's main action and checks its effect; last, each control that
// ends the dialog (Close, Cancel, ✕ and the entry's finishing actions) is
// pressed in a dialog opened anew and takes it down.
TEST_P(DialogEntryTest, OpensFromItsEntryDrawnNamedAndEveryControlDoesWhatItsLabelSaysWhileChatFlows)
{
    const DialogEntry &entry = std::get<0>(GetParam());
    // The switch happens before the dialog opens, with chat on both sides of it, so the home
    // screen is retranslated live and the dialog is then opened from it.
    if (const char *next = std::get<1>(GetParam()).switchTo) {
        flowChat(1s);
        ASSERT_TRUE(localization.setLanguage(QString::fromLatin1(next)));
        flowChat(1s);
    }
    entry.open(*this);
    // A guarded pointer turns null if the dialog is deleted, which lets the checks below tell a
    // vanished dialog from an open one.
    QPointer<LumoraDialogRoute> route = topDialog();
    ASSERT_TRUE(route) << "the entry opened no dialog";
    flowChat(3s);
    ASSERT_TRUE(route) << "the dialog went away while chat flowed";
    EXPECT_TRUE(everyControlIsDrawn(route));
    savePicture(entry.name);

    // After a live switch, no control keeps a text only English has.
    QSet<QString> englishOnly;
    if (const char *next = std::get<1>(GetParam()).switchTo) {
        const QHash<QString, QString> english = LumoraLocalization::loadAsset(QStringLiteral("en"));
        const QHash<QString, QString> shown = LumoraLocalization::loadAsset(QString::fromLatin1(next));
        // Collects the English texts whose translation differs. A text that is the same in both
        // languages is left out, since showing it proves nothing. A key the other language lacks
        // yields an empty value, so its English text is counted too.
        for (auto it = english.cbegin(); it != english.cend(); ++it)
            if (shown.value(it.key()) != it.value())
                englishOnly.insert(it.value());
    }
    // Controls that end the dialog are recognised by their accessible name, so an entry's
    // finishing keys must translate to exactly the names its buttons carry.
    QStringList finishing{tr("ui.close_bbfa77"), tr("ui.cancel_77dfd2")};
    for (const char *key : entry.finishing)
        finishing.append(tr(key));
    int closers = 0;
    // The list is taken once, before the first press. Controls that appear because of a press are
    // not visited.
    for (const QPointer<QWidget> &control : shownControls(route)) {
        if (!control || !control->isVisibleTo(route))
            continue; // a press before changed the page
        const QString name = busName(control);
        const QString what = QString::fromLatin1(control->metaObject()->className()) + QLatin1Char(' ') + name;
        SCOPED_TRACE(what.toStdString());
        EXPECT_FALSE(name.trimmed().isEmpty()) << "nameless on the accessible tree";
        EXPECT_FALSE(englishOnly.contains(name)) << "still named in English after the switch";
        // Only counted here: pressing one would take the dialog away from the controls still to
        // come. The count sets the number of rounds in the last loop.
        if (finishing.contains(name)) {
            ++closers;
            continue;
        }
        // The number of overlays before the press is the level to return to. If it was 1 and the
        // press opened a list and then a question over it, the count is 3 and two Escapes bring it
        // back.
        const qsizetype open = LumoraOverlay::openOverlays(gate->window()).size();
        clickShownCentre(control, route);
        flowChat(300ms);
        // Limited to four tries, so an overlay that ignores Escape ends in the assertion below and
        // not in an endless loop.
        for (int i = 0; i < 4 && LumoraOverlay::openOverlays(gate->window()).size() > open; ++i) {
            QTest::keyClick(LumoraOverlay::openOverlays(gate->window()).last(), Qt::Key_Escape);
            settle();
        }
        ASSERT_TRUE(route && route->isVisible()) << "the press ended the dialog";
        ASSERT_EQ(topDialog(), route.data()) << "what the press opened stayed open";
    }
    EXPECT_GT(closers, 0) << "the dialog shows no Close or Cancel";
    flowChat(1s);
    // The main action comes after the single presses, so each entry's use step must cope with
    // whatever state those presses left in the dialog.
    ASSERT_TRUE(route);
    entry.use(*this, route);
    flowChat(2s);

    // Each round opens the dialog afresh and presses the finishing control at that index: with
    // three of them, rounds 0, 1 and 2 press the first, second and third.
    for (int closer = 0; closer < closers; ++closer) {
        SCOPED_TRACE(closer);
        if (route && route->isVisible() && topDialog() == route.data()) {
            QTest::keyClick(route, Qt::Key_Escape);
            settle();
        }
        // An entry may open one dialog on the way to another, as tools_timestamps_add does, so
        // whatever remains is closed from the top down. The loop has no limit of its own: it
        // relies on a closed route having left the open overlays once settle() returns.
        for (LumoraDialogRoute *left = topDialog(); left; left = topDialog()) {
            left->close();
            settle();
        }
        entry.open(*this);
        route = topDialog();
        ASSERT_TRUE(route);
        flowChat(500ms);
        // Gathered again from the new dialog, since the controls seen earlier belonged to one that
        // is gone.
        QList<QWidget *> ends;
        for (const QPointer<QWidget> &control : shownControls(route))
            if (control && finishing.contains(busName(control)))
                ends.append(control);
        ASSERT_GT(ends.size(), closer);
        // The name is read before the click, because the control may be deleted together with its
        // dialog.
        const QString name = busName(ends[closer]);
        clickShownCentre(ends[closer], route);
        flowChat(500ms);
        EXPECT_TRUE(!route || !route->isVisible()) << name.toStdString() << " left the dialog open";
    }
}

// The pin dialog's main action: a typed message pinned.
void pinTypedMessage(DialogEntriesTest &t, LumoraDialogRoute *route)
{
    // Shared by the row's pin button and the chat header's. Select-all makes the typed text
    // replace what the field holds, which matters for the row entry, where the dialog starts with
    // the row's message.
    auto *dialog = route->findChild<StreamPinMessageDialog *>();
    ASSERT_NE(dialog, nullptr);
    QWidget *editor = dialog->input()->editor();
    t.clickCentre(editor);
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, QStringLiteral("hello chat"));
    t.clickCentre(t.buttonLabelled(route, t.tr("ui.pin_9c9184")));
    ASSERT_TRUE(waitUntil([&] { return t.core->pinned.has_value(); }));
    EXPECT_EQ(t.core->pinned->text(), QStringLiteral("hello chat"));
}

// The speech queue dialog's main action: its checkbox switches chat speech.
void switchSpeechInQueue(DialogEntriesTest &t, LumoraDialogRoute *route)
{
    ASSERT_NE(route->findChild<TtsQueueView *>(), nullptr);
    auto *enabled = route->findChild<LumoraCheckbox *>();
    ASSERT_NE(enabled, nullptr);
    // The expected call is the opposite of the present state: a ticked box must lead to
    // "setTtsEnabled 0". The record is cleared first, so an identical call from the earlier
    // presses cannot satisfy the wait.
    const bool was = enabled->value();
    t.core->calls.clear();
    t.clickCentre(enabled);
    const QString call = QStringLiteral("setTtsEnabled %1").arg(was ? 0 : 1);
    ASSERT_TRUE(waitUntil([&] { return t.core->calls.contains(call); })) << t.core->calls.join(QLatin1Char(',')).toStdString();
}

// The order matters: later tests refer to entries 1 (viewer settings), 2 (row pin) and 3
// (timestamp editor) by index, so new entries belong at the end, or those indices must be changed
// with them.
const DialogEntry dialogEntries[] = {
    {"tools_blacklist",
     [](DialogEntriesTest &t) { t.chooseMenuEntry(1, "ui.blacklist_8402e8"); },
     [](DialogEntriesTest &t, LumoraDialogRoute *route) {
         auto *dialog = route->findChild<StreamBlacklistDialog *>();
         ASSERT_NE(dialog, nullptr);
         QWidget *field = dialog->input()->editor();
         t.clickCentre(field);
         // Typed untidily on purpose. The core must end up with "spam word": outer spaces cut, the
         // inner run reduced to one, letters in lower case.
         QTest::keyClicks(field, QStringLiteral("  Spam   Word "));
         t.clickCentre(t.buttonLabelled(route, t.tr("ui.add_61cc55")));
         ASSERT_TRUE(waitUntil([&] { return t.core->blacklist == QStringList{QStringLiteral("spam word")}; }));
         t.settle();
         EXPECT_EQ(dialog->input()->text(), QString()) << "an added word leaves the field";
         // The second rule goes in with Return, where the first used the Add button, so both ways
         // of adding are covered.
         QTest::keyClicks(field, QStringLiteral("raid*"));
         QTest::keyClick(field, Qt::Key_Return);
         ASSERT_TRUE(waitUntil([&] { return t.core->blacklist.contains(QStringLiteral("raid*")); }));
         t.flowChat(3s);
         EXPECT_EQ(dialog->shownRules(), t.core->blacklist);
         EXPECT_TRUE(everyControlIsDrawn(route));
         // A rule's own buttons: edit through its dialog, then delete.
         const auto ruleButton = [dialog](const QString &rule, const char *name) -> QWidget * {
             // Finds the rule by its exact text, then looks for the named button under the same
             // parent, which keeps the click on that rule's own row. No match gives null and fails
             // in clickCentre.
             for (StreamSelectableText *text : dialog->findChildren<StreamSelectableText *>())
                 if (text->isVisible() && text->toPlainText() == rule)
                     return text->parentWidget()->findChild<LumoraIconButton *>(QString::fromLatin1(name));
             return nullptr;
         };
         t.clickCentre(ruleButton(QStringLiteral("spam word"), "edit"));
         LumoraDialogRoute *edit = t.topDialog();
         ASSERT_NE(edit, route) << "the edit dialog did not open";
         QWidget *editField = edit->findChild<LumoraInput *>()->editor();
         ASSERT_EQ(QApplication::focusWidget(), editField) << "the edit field takes the caret";
         // End puts the caret after the existing text, so the typed letter turns "spam word" into
         // "spam words" wherever the caret stood before.
         QTest::keyClick(editField, Qt::Key_End);
         QTest::keyClicks(editField, QStringLiteral("s"));
         t.clickCentre(t.buttonLabelled(edit, t.tr("ui.save_efc007")));
         ASSERT_TRUE(waitUntil([&] { return t.core->blacklist.contains(QStringLiteral("spam words")); }));
         t.flowChat(1s);
         t.clickCentre(ruleButton(QStringLiteral("raid*"), "delete"));
         ASSERT_TRUE(waitUntil([&] { return !t.core->blacklist.contains(QStringLiteral("raid*")); }));
         t.flowChat(1s);
         EXPECT_EQ(dialog->shownRules(), QStringList{QStringLiteral("spam words")});
         EXPECT_EQ(dialog->errorText(), QString());
         t.clickCentre(t.buttonLabelled(route, t.tr("ui.close_bbfa77")));
         EXPECT_EQ(t.topDialog(), nullptr);
     }},
    {"chat_avatar_viewer_settings",
     [](DialogEntriesTest &t) {
         // Looking up the row also stores its event, whose id the use step below expects in the
         // moderation call.
         StreamChatMessageItem *row = t.newestChatRow();
         ASSERT_NE(row, nullptr);
         t.clickCentre(row->avatar());
     },
     [](DialogEntriesTest &t, LumoraDialogRoute *route) {
         ASSERT_NE(route->findChild<StreamUserSettingsDialog *>(), nullptr);
         // The hide button is only looked for here. It is pressed in a dialog of its own, since it
         // is among the finishing labels.
         ASSERT_NE(t.buttonLabelled(route, t.tr("ui.hideMessage_0d641a")), nullptr);
         t.clickCentre(t.buttonLabelled(route, t.tr("ui.markAsSpoiler_e75a84")));
         // The call must name the message whose avatar was clicked, although newer ones have
         // arrived since.
         const QString call = QStringLiteral("markMessageAsSpoiler ") + t.opened->eventId();
         ASSERT_TRUE(waitUntil([&] { return t.core->calls.contains(call); }));
         t.settle();
         EXPECT_EQ(t.topDialog(), nullptr) << "a finished moderation action closes the dialog";
     },
     {"ui.markAsSpoiler_e75a84", "ui.hideMessage_0d641a", "ui.ok_9ce3bd"}},
    {"chat_row_pin",
     [](DialogEntriesTest &t) {
         StreamChatMessageItem *row = t.newestChatRow();
         ASSERT_NE(row, nullptr);
         // The row is hovered before its pin button is clicked, because clickCentre insists on a
         // visible target.
         sendWidgetHover(row);
         t.settle();
         t.clickCentre(row->pinButton());
         ASSERT_TRUE(waitUntil([&] { return t.topDialog() != nullptr; }));
         t.settle();
         auto *dialog = t.topDialog()->findChild<StreamPinMessageDialog *>();
         ASSERT_NE(dialog, nullptr);
         EXPECT_EQ(dialog->input()->text(), t.openedText()) << "the pin dialog starts with the row's message";
     },
     pinTypedMessage,
     {"ui.pin_9c9184"}},
    {"tools_timestamps_add",
     [](DialogEntriesTest &t) {
         t.chooseMenuEntry(1, "ui.timestamps_b80622");
         LumoraDialogRoute *markers = t.topDialog();
         ASSERT_NE(markers, nullptr);
         t.clickCentre(t.buttonLabelled(markers, t.tr("ui.addTimestamp_715f8a")));
         // The timestamps dialog is already on top, so waiting for just any dialog would succeed
         // at once. The wait is for a different one.
         ASSERT_TRUE(waitUntil([&] { return t.topDialog() && t.topDialog() != markers; }));
         t.settle();
     },
     [](DialogEntriesTest &t, LumoraDialogRoute *route) {
         ASSERT_NE(route->findChild<StreamMarkerEditorView *>(), nullptr);
         t.clickCentre(t.buttonLabelled(route, t.tr("ui.saveTimestamp_c91baa")));
         ASSERT_TRUE(waitUntil([&] { return !t.core->markers.isEmpty(); }));
     },
     {"ui.saveTimestamp_c91baa"}},
    {"tools_notes",
     [](DialogEntriesTest &t) { t.chooseMenuEntry(1, "ui.notes_aefe50"); },
     [](DialogEntriesTest &t, LumoraDialogRoute *route) {
         auto *view = route->findChild<LumoraNotesView *>();
         ASSERT_NE(view, nullptr);
         // The earlier round of presses may have left the view in its editor; the step goes back
         // to the list so that New note is pressed from a known place.
         if (view->isEditorView())
             t.clickCentre(view->backButton());
         ASSERT_FALSE(view->isEditorView());
         t.clickCentre(view->newButton());
         ASSERT_TRUE(view->isEditorView());
         QWidget *title = view->titleField()->input()->editor();
         ASSERT_EQ(QApplication::focusWidget(), title) << "New note puts the caret in the title";
         QTest::keyClicks(title, QStringLiteral("Raid list"));
         t.flowChat(1s);
         // Asks the controller and not the view, so it proves that typing alone stored the note,
         // with no save button pressed.
         const auto stored = [&] {
             for (const LumoraNote &note : t.notes->notes())
                 if (note.title() == QStringLiteral("Raid list"))
                     return true;
             return false;
         };
         ASSERT_TRUE(waitUntil(stored)) << "the typed note was not kept";
     }},
    {"tools_tts_queue",
     [](DialogEntriesTest &t) { t.chooseMenuEntry(1, "ui.ttsQueue_acaa26"); },
     switchSpeechInQueue},
    {"tools_stream_history",
     [](DialogEntriesTest &t) {
         t.chooseMenuEntry(1, "ui.streamHistory_e2f126");
         // The sessions arrive after the dialog opens, so the condition is retried and accepts
         // that the dialog, the screen or its list may not exist yet.
         ASSERT_TRUE(waitUntil([&] {
             auto *screen = t.topDialog() ? t.topDialog()->findChild<HistoryScreen *>() : nullptr;
             return screen && screen->list() && !screen->list()->cards().isEmpty();
         })) << "the stored session is not listed";
         t.settle();
     },
     [](DialogEntriesTest &t, LumoraDialogRoute *route) {
         auto *screen = route->findChild<HistoryScreen *>();
         ASSERT_NE(screen, nullptr);
         // An earlier press may already have opened a session's details, and the card's button is
         // then out of reach until the list is back.
         if (screen->selectedSessionId())
             screen->showList();
         t.settle();
         ASSERT_NE(screen->list(), nullptr);
         ASSERT_FALSE(screen->list()->cards().isEmpty());
         t.clickCentre(t.buttonLabelled(screen->list()->cards().first(), t.tr("ui.openDetails_5c866a")));
         ASSERT_TRUE(waitUntil([&] { return screen->selectedSessionId() == QStringLiteral("s-live"); }));
     }},
    {"help_about",
     [](DialogEntriesTest &t) { t.chooseMenuEntry(4, "ui.aboutLumora_48e0c3"); },
     [](DialogEntriesTest &t, LumoraDialogRoute *route) {
         // The website button was already pressed once in the round over all controls. Without
         // clearing, the list would hold the address twice and the comparison would fail.
         t.browser.opened.clear();
         t.clickCentre(t.buttonLabelled(route, t.tr("ui.openWebsite_db5da5")));
         EXPECT_EQ(t.browser.opened, QList<QUrl>{QUrl(QStringLiteral("https://lumora.example/"))});
     }},
    {"chat_header_pin",
     [](DialogEntriesTest &t) {
         auto *chat = qobject_cast<StreamChatArea *>(t.workspace()->chatArea());
         ASSERT_NE(chat, nullptr);
         t.clickCentre(chat->timeline()->pinButton());
         ASSERT_TRUE(waitUntil([&] { return t.topDialog() != nullptr; }));
         t.settle();
     },
     pinTypedMessage,
     {"ui.pin_9c9184"}},
    {"chat_header_tts_queue",
     [](DialogEntriesTest &t) {
         // Hidden counters are passed over. If none is visible the pointer stays null and the
         // click reports it.
         StreamTtsQueueCounter *counter = nullptr;
         for (StreamTtsQueueCounter *shown : t.workspace()->findChildren<StreamTtsQueueCounter *>())
             if (shown->isVisible())
                 counter = shown;
         t.clickCentre(counter);
     },
     switchSpeechInQueue},
    {"header_new_session",
     [](DialogEntriesTest &t) { t.clickCentre(t.workspace()->header()->newSessionButton()); },
     [](DialogEntriesTest &t, LumoraDialogRoute *route) {
         t.core->calls.clear();
         t.clickCentre(t.buttonLabelled(route, t.tr("ui.saveAndStartNew_371716")));
         ASSERT_TRUE(waitUntil([&] { return t.core->calls.contains(QStringLiteral("startNewWorkspaceSession")); }));
         t.settle();
         EXPECT_EQ(t.topDialog(), nullptr);
     },
     {"ui.saveAndStartNew_371716"}},
};

// Every entry runs in every stage, so the 11 entries and 4 stages make 44 tests, and each new
// stage adds one test per entry.
const DialogStage dialogStages[] = {
    {"1280x720_en", QSize(1280, 720), "en"},
    {"1920x1080_uk", QSize(1920, 1080), "uk"},
    {"1280x720_en_to_ru_live", QSize(1280, 720), "en", "ru"},
    {"1280x720_ja_light", QSize(1280, 720), "ja", nullptr, true},
};

INSTANTIATE_TEST_SUITE_P(Entries, DialogEntryTest,
                         ::testing::Combine(::testing::ValuesIn(dialogEntries), ::testing::ValuesIn(dialogStages)),
                         [](const auto &entry) {
                             // Gives names such as help_about_1280x720_en, matching the picture
                             // files.
                             return std::string(std::get<0>(entry.param).name) + "_" + std::get<1>(entry.param).name;
                         });

// The part of `widget` that its dialog shows: its rect, in the route's
// coordinates, cut by every parent up to the route.
QRect shownRect(const QWidget *widget, const QWidget *route)
{
    // Starts from the widget's full rect and intersects it with each ancestor below the route. A
    // field at y = 300 and 100 px high, inside a parent covering y = 0 to 349, keeps 50 px. With
    // nothing left in common the result is empty.
    QRect shown(widget->mapTo(route, QPoint()), widget->size());
    for (const QWidget *up = widget->parentWidget(); up && up != route; up = up->parentWidget())
        shown &= QRect(up->mapTo(route, QPoint()), up->size());
    return shown;
}

// Drawn whole: as high as it asks to be at its width, and not cut.
bool fullyShown(const QWidget *widget, const QWidget *route)
{
    // Widgets whose height depends on their width, such as wrapped text, are asked for the height
    // at their present width; others give their minimum hint. A widget with no hint reports a
    // negative height and passes this part.
    const int asked =
        widget->hasHeightForWidth() ? widget->heightForWidth(widget->width()) : widget->minimumSizeHint().height();
    return widget->isVisible() && !widget->size().isEmpty() && widget->height() >= asked &&
           shownRect(widget, route) == QRect(widget->mapTo(route, QPoint()), widget->size());
}

// Ties a multi-line field to the entry that opens its dialog. The pointer refers into
// dialogEntries, so the dialog is opened by the same clicks as in the main test.
struct MultiLineEntry {
    const char *name;
    const DialogEntry *entry;
    int lines; // the field's height in lines
    LumoraInput *(*field)(LumoraDialogRoute *route);
};

void PrintTo(const MultiLineEntry &entry, std::ostream *out) { *out << entry.name; }

class MultiLineEntryTest : public DialogEntriesTest, public ::testing::WithParamInterface<MultiLineEntry> {};

// Line by line, the dialog grows with its field up to the field's lines and
// shows each typed line whole; past them the field scrolls. The caret's
// line is always in view, and no line is hidden under the dialog's edge.
TEST_P(MultiLineEntryTest, ATypedLineGrowsTheDialogUpToTheFieldsLinesAndTheCaretStaysInView)
{
    const MultiLineEntry &row = GetParam();
    row.entry->open(*this);
    LumoraDialogRoute *route = topDialog();
    ASSERT_NE(route, nullptr);
    LumoraInput *input = row.field(route);
    ASSERT_NE(input, nullptr);
    // The cast gives access to the caret rect, the viewport and the scroll bar, which the checks
    // below measure directly.
    auto *editor = qobject_cast<QPlainTextEdit *>(input->editor());
    ASSERT_NE(editor, nullptr);
    clickCentre(editor);
    // Clears any text the dialog started with, since the line count below begins at zero breaks.
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(editor, Qt::Key_Backspace);
    settle();
    ASSERT_EQ(input->text(), QString());
    // A fractional line spacing is rounded up, so 18.4 px counts as 19 and the required field
    // height is never underestimated.
    const int lineHeight = static_cast<int>(std::ceil(QFontMetricsF(editor->font()).lineSpacing()));
    int height = route->surface()->height();
    for (int line = 1; line <= row.lines + 2; ++line) {
        SCOPED_TRACE(line);
        // The break is typed with Shift+Return, and the count of line breaks below confirms that
        // it reached the text.
        if (line > 1)
            QTest::keyClick(editor, Qt::Key_Return, Qt::ShiftModifier);
        QTest::keyClicks(editor, QStringLiteral("line %1").arg(line));
        flowChat(300ms);
        ASSERT_EQ(input->text().count(QLatin1Char('\n')), line - 1);
        // The caret rect is relative to the editor's viewport, so its corner is mapped to the
        // route before it is compared with the shown area there.
        const QRect caret(editor->viewport()->mapTo(route, editor->cursorRect().topLeft()), editor->cursorRect().size());
        EXPECT_TRUE(shownRect(editor->viewport(), route).contains(caret)) << "the caret's line is out of view";
        EXPECT_TRUE(fullyShown(input, route)) << "the field is cut by the dialog";
        const int grown = route->surface()->height();
        if (line <= row.lines) {
            EXPECT_EQ(editor->verticalScrollBar()->value(), 0) << "every line fits without scrolling";
            EXPECT_GE(editor->viewport()->height(), line * lineHeight) << "the field shows every typed line";
            // The first line is exempt, because the empty field already had room for it.
            if (line > 1) {
                EXPECT_GT(grown, height) << "the dialog grows with its field";
            }
        } else {
            EXPECT_EQ(grown, height) << "past its lines the field scrolls and the dialog keeps its height";
        }
        // Each line is compared with the one before it, not with the empty dialog.
        height = grown;
    }
}

// The line limits belong to the fields themselves: changing how tall a field may grow means
// changing the number here.
const MultiLineEntry multiLineEntries[] = {
    {"pin_message", &dialogEntries[2], 4,
     [](LumoraDialogRoute *route) -> LumoraInput * {
         auto *dialog = route->findChild<StreamPinMessageDialog *>();
         return dialog ? dialog->input() : nullptr;
     }},
    {"marker_description", &dialogEntries[3], 3,
     [](LumoraDialogRoute *route) -> LumoraInput * {
         auto *view = route->findChild<StreamMarkerEditorView *>();
         return view ? view->descriptionField()->input() : nullptr;
     }},
};

INSTANTIATE_TEST_SUITE_P(Entries, MultiLineEntryTest, ::testing::ValuesIn(multiLineEntries),
                         [](const auto &entry) { return std::string(entry.param.name); });

// A dialog lives no longer than the screen whose contexts and account it
// holds: signing out while the viewer dialog is open (a refused token
// refresh does it as well) takes the dialog down with the home screen.
TEST_F(DialogEntriesTest, ADialogGoesWithTheHomeScreenThatOpenedIt)
{
    dialogEntries[1].open(*this);
    // Held by a guarded pointer, so the check after sign-out can see that the dialog was really
    // deleted and not merely hidden.
    QPointer<StreamUserSettingsDialog> dialog = gate->findChild<StreamUserSettingsDialog *>();
    ASSERT_TRUE(dialog);
    // The reply has to be queued before logout() is awaited, because the sign-out posts to this
    // address.
    server.enqueue("POST", QStringLiteral("/api/v1/auth/logout"), FakeResponse::empty(204));
    awaitTask(auth.logout());
    settle();
    ASSERT_EQ(gate->home(), nullptr);
    EXPECT_FALSE(dialog) << "the dialog outlived the screen it was opened from";
    EXPECT_TRUE(LumoraOverlay::openOverlays(gate.get()).isEmpty());
}

// Pinning an empty message shows its error under the whole form: the
// field, the duration and the error each drawn whole, none over another.
TEST_F(DialogEntriesTest, ThePinErrorTakesItsOwnPlaceUnderTheForm)
{
    dialogEntries[2].open(*this);
    LumoraDialogRoute *route = topDialog();
    ASSERT_NE(route, nullptr);
    auto *dialog = route->findChild<StreamPinMessageDialog *>();
    ASSERT_NE(dialog, nullptr);
    QWidget *editor = dialog->input()->editor();
    clickCentre(editor);
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(editor, Qt::Key_Backspace);
    clickCentre(buttonLabelled(route, tr("ui.pin_9c9184")));
    flowChat(500ms);
    // The press must be refused before anything reaches the core; only then is the message looked
    // for.
    EXPECT_FALSE(core->pinned.has_value());
    LumoraText *error = nullptr;
    // The error is recognised by its translated text among the visible texts, so a different
    // message does not count.
    for (LumoraText *text : dialog->findChildren<LumoraText *>())
        if (text->isVisible() && text->text() == tr("ui.enterAMessageUpTo1000Characters_639d8c"))
            error = text;
    ASSERT_NE(error, nullptr) << "no error shown";
    QWidget *duration = dialog->findChild<LumoraSelectField *>();
    ASSERT_NE(duration, nullptr);
    QList<QWidget *> form{dialog->input(), duration, error};
    for (LumoraText *text : dialog->findChildren<LumoraText *>())
        if (text->isVisible() && text->text() == tr("ui.duration_137000"))
            form.append(text);
    // The input, the duration select, the error and the duration's label. Any other number means
    // the label is missing or appears twice.
    ASSERT_EQ(form.size(), 4);
    for (int i = 0; i < form.size(); ++i) {
        EXPECT_TRUE(fullyShown(form[i], route)) << form[i]->metaObject()->className() << " is cut";
        // Starting at i + 1 compares each pair once, which makes six comparisons for four widgets.
        for (int j = i + 1; j < form.size(); ++j)
            EXPECT_FALSE(shownRect(form[i], route).intersects(shownRect(form[j], route)))
                << form[i]->metaObject()->className() << " and " << form[j]->metaObject()->className() << " overlap";
    }
}


// On a desktop without a tray (the test session's window has none) the tray
// switches are disabled and show what applies, off; the notice that says
// why stays while another setting changes.
TEST_F(DialogEntriesTest, WithoutATrayTheTraySwitchesShowOffAndTheirNoticeStays)
{
    // Both conditions are needed for the test to mean anything: with the stored preference on, a
    // switch showing off can only come from the missing tray.
    ASSERT_FALSE(window.trayReady());
    ASSERT_TRUE(window.preferences().closeToTray) << "the stored preference is on";
    chooseMenuEntry(2, "ui.general_c202d7");
    QPointer<ApplicationBehaviorSettingsCard> card = home->findChild<ApplicationBehaviorSettingsCard *>();
    ASSERT_TRUE(card);
    // Rows 1 and 2 are the tray switches, and row 0 is the always-on-top switch pressed below. The
    // check runs before and after that press, and the notice must read the same both times.
    const auto check = [&] {
        ASSERT_EQ(card->rows().size(), 4);
        for (const int tray : {1, 2}) {
            EXPECT_FALSE(card->rows()[tray]->toggle()->isEnabled());
            EXPECT_FALSE(card->rows()[tray]->toggle()->value()) << "a switch that cannot apply shows off";
        }
        ASSERT_NE(card->errorNotice(), nullptr);
        EXPECT_TRUE(card->errorNotice()->isVisible());
        EXPECT_EQ(card->errorNotice()->text(), tr("ui.windowFailureTrayUnavailable"));
    };
    check();
    const bool onTop = window.preferences().alwaysOnTop;
    clickCentre(card->rows()[0]->toggle());
    // Compared with the value from before the click, so the test does not depend on the default.
    ASSERT_TRUE(waitUntil([&] { return window.preferences().alwaysOnTop != onTop; }));
    settle();
    // The same card must still be there; one rebuilt by the change would leave this pointer null.
    ASSERT_TRUE(card);
    check();
}

} // namespace
