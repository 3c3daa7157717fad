// The keyboard alone in the composed program, as a hand uses it: real Tab
// and Backtab presses through the window from a page's start, on every page.
// A stop is only what is drawn on top (nothing hidden, covered or drawing
// nothing), it shows the focus, and it lies in the view of every scroll area
// around it. The developer panel and the core playground keep the keys to
// themselves: nothing typed there reaches the note beneath. A shortcut
// recorder reached by Tab starts with Enter or Space and records a key
// combination.
#include "app/presentation/debug/debug_overlay_host.h"
#include "app/presentation/debug/dev_tools_panel.h"
#include "app/presentation/debug/dev_tools_visibility.h"
#include "app/presentation/debug/widgets/general_dev_tools.h"
#include "app/presentation/home/home_stream_section.h"
#include "composed_note_fixture.h"
#include "features/debug/presentation/stream_playground_screen.h"
#include "features/notes/application/lumora_notes_controller.h"
#include "features/notes/presentation/stream_notes_panel.h"
#include "features/settings/presentation/cards/hotkey_recorder_button.h"
#include "features/settings/presentation/cards/hotkeys_settings_card.h"
#include "features/settings/presentation/cards/tts_settings_card.h"
#include "features/settings/presentation/cards/tts_voice_preview_panel.h"
#include "features/stream/presentation/stream_workspace.h"
#include "home_pages.h"
#include "support/focus_in_view.h"
#include "support/widget_artifact.h"
#include "ui/design_system/controls/lumora_button.h"
#include "ui/design_system/controls/lumora_focus_ring.h"
#include "ui/design_system/controls/lumora_input.h"
#include "ui/design_system/controls/lumora_text_field.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>

namespace {

// The composed program (1280 x 720 unless a case asks for more) with the
// notes panel shown on a note.
class KeyboardPagesTest : public ComposedNoteTest {
protected:
    void SetUp() override
    {
        context.devTools = &devTools;
        composeOnNote(windowSize, [this](FakeDesktopCore &made) {
            made.translator = &localization;
            if (live)
                made.platformConnections = {PlatformConnection(StreamPlatform::twitch,
                                                               PlatformConnectionStatus::connected,
                                                               QStringLiteral("Streamer"), 12, true,
                                                               QStringLiteral("live-1"))};
        });
        home = gate->home();
    }

    // A key as the window receives it, wherever the focus is (or with none).
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(gate->windowHandle(), key, modifiers);
        settle();
    }
    void type(const QString &text)
    {
        for (const QChar key : text)
            QTest::keyClick(gate->windowHandle(), key.toLatin1());
        settle();
    }
    // The page's start: no widget has the keys.
    void fromThePagesStart()
    {
        if (QWidget *focused = QApplication::focusWidget())
            focused->clearFocus();
        settle();
        ASSERT_EQ(QApplication::focusWidget(), nullptr);
    }

    static std::string describe(const QWidget *widget)
    {
        if (!widget)
            return "nothing";
        std::string text = widget->metaObject()->className();
        if (!widget->objectName().isEmpty())
            text += " '" + widget->objectName().toStdString() + "'";
        if (!widget->accessibleName().isEmpty())
            text += " \"" + widget->accessibleName().toStdString() + "\"";
        return text;
    }

    // What is wrong with `focused` as a stop a hand reached; empty when
    // nothing is. It is shown and drawn, on top where it is drawn, whole in
    // the view of every scroll area around it, and it shows the focus: the
    // window around it is drawn otherwise once the focus is taken away (and
    // then given back, so the walk goes on from it).
    std::string stopProblem(QWidget *focused)
    {
        if (!focused->isVisible())
            return "hidden";
        QWidget *box = lumoraFocusedBox(focused, gate.get());
        if (const std::string cut = focusCutOffByScrollAreas(*box); !cut.empty())
            return "out of view: " + cut;
        const QRect shown = box->visibleRegion().boundingRect();
        if (shown.isEmpty())
            return "drawn nowhere";
        QWidget *hit = gate->childAt(box->mapTo(gate.get(), shown.center()));
        if (hit != box && !box->isAncestorOf(hit))
            return "covered by " + describe(hit);
        const QRect around = QRect(box->mapTo(gate.get(), QPoint(0, 0)), box->size())
                                 .adjusted(-4, -4, 4, 4)
                                 .intersected(gate->rect());
        const QImage withFocus = gate->grab(around).toImage();
        const QPointer<QWidget> kept(focused);
        focused->clearFocus();
        settle();
        const QImage without = gate->grab(around).toImage();
        if (kept)
            kept->setFocus(Qt::TabFocusReason);
        settle();
        if (withFocus == without)
            return "draws no focus";
        return {};
    }

    // Tab (or Backtab) from the page's start until the focus comes round to
    // the first stop again; each stop with what is wrong with it.
    struct Walk {
        QList<QPointer<QWidget>> stops;
        QStringList problems;
    };
    Walk walk(Qt::Key key, int limit = 80)
    {
        Walk done;
        fromThePagesStart();
        for (int i = 0; i < limit; ++i) {
            press(key);
            QWidget *focused = QApplication::focusWidget();
            if (!focused || (!done.stops.isEmpty() && focused == done.stops.first()))
                break;
            const std::string problem = stopProblem(focused);
            if (!problem.empty())
                done.problems << QString::fromStdString(describe(focused) + ": " + problem);
            done.stops.append(focused);
        }
        return done;
    }

    // The window, for artifacts/keyboard/<name>.png.
    void savePicture(const QString &name)
    {
        const QString directory = qEnvironmentVariable("TEST_ARTIFACTS", QDir::tempPath()) + QStringLiteral("/keyboard");
        QDir().mkpath(directory);
        const QImage image = renderAtTwiceTheSize(*gate, scope.theme().scaffoldBackground());
        const QString file = directory + QLatin1Char('/') + name + QStringLiteral(".png");
        EXPECT_TRUE(image.save(file)) << file.toStdString();
    }

    DevToolsVisibility devTools;
    bool live = false;
    QSize windowSize{1280, 720};
    HomeScreen *home = nullptr;
};

// ---- Tab on every page ----

// A page, the field a hand must be able to reach on it by Tab, and the
// window it is shown in (wide enough for the notes panel beside the chat).
struct TabPage {
    HomePage page;
    QWidget *(*mustReach)(QWidget *page);
    QSize window{1280, 720};
};

void PrintTo(const TabPage &row, std::ostream *out) { *out << row.page.name; }

class PageTabWalkTest : public KeyboardPagesTest, public ::testing::WithParamInterface<TabPage> {
protected:
    void SetUp() override
    {
        windowSize = GetParam().window;
        KeyboardPagesTest::SetUp();
    }
};

TEST_P(PageTabWalkTest, TabAndBacktabStopOnlyOnWhatIsDrawnOnTopAndEachStopShowsTheFocusInView)
{
    const TabPage &row = GetParam();
    QPointer<QWidget> page = openHomePage(*home, row.page);
    ASSERT_TRUE(page) << "the page did not open";
    for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) {
        SCOPED_TRACE(key == Qt::Key_Tab ? "Tab" : "Backtab");
        const Walk done = walk(key);
        EXPECT_TRUE(done.problems.isEmpty()) << done.stops.size() << " stops:\n"
                                             << done.problems.join(QLatin1Char('\n')).toStdString();
        QStringList elsewhere;
        for (const QPointer<QWidget> &stop : done.stops)
            if (stop && !page->isAncestorOf(stop) && !home->isAncestorOf(stop))
                elsewhere << QString::fromStdString(describe(stop));
        EXPECT_TRUE(elsewhere.isEmpty()) << "stops outside the home screen: "
                                         << elsewhere.join(QStringLiteral(", ")).toStdString();
        if (!row.mustReach || key != Qt::Key_Tab)
            continue;
        QWidget *field = row.mustReach(page);
        ASSERT_NE(field, nullptr);
        ASSERT_TRUE(done.stops.contains(field)) << describe(field) << " is not reached by Tab";
        // Reached again by Tab from the page's start, as the hand goes there.
        fromThePagesStart();
        for (int i = 0; i < done.stops.size() && QApplication::focusWidget() != field; ++i)
            press(Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), field);
        EXPECT_EQ(stopProblem(field), "");
        savePicture(QString::fromLatin1(row.page.name) + QStringLiteral("_focused"));
    }
}

QWidget *testMessageEditor(QWidget *page)
{
    auto *card = page->findChild<TtsSettingsCard *>();
    return card && card->previewPanel() && card->previewPanel()->messageField()
               ? card->previewPanel()->messageField()->input()->editor()
               : nullptr;
}

QWidget *notesEditor(QWidget *page)
{
    auto *panel = page->findChild<StreamNotesPanel *>();
    return panel && panel->isEditorMode() ? panel->editor() : nullptr;
}

QWidget *firstRecorder(QWidget *page)
{
    auto *card = page->findChild<HotkeysSettingsCard *>();
    return card && !card->rows().isEmpty() ? card->rows().first()->recorder() : nullptr;
}

const TabPage tabPages[] = {
    {{"stream", HomeSection::stream, std::nullopt}, nullptr},
    {{"stream_with_notes", HomeSection::stream, std::nullopt}, &notesEditor, QSize(1700, 900)},
    {{"connections", HomeSection::connections, std::nullopt}, nullptr},
    {{"music", HomeSection::music, std::nullopt}, nullptr},
    {{"widgets", HomeSection::widgets, std::nullopt}, nullptr},
    {{"lumora_links", HomeSection::lumora_links, std::nullopt}, nullptr},
    {{"moderation", HomeSection::moderation, std::nullopt}, nullptr},
    {{"settings_application", HomeSection::settings, SettingsSection::application}, nullptr},
    {{"settings_hotkeys", HomeSection::settings, SettingsSection::hotkeys}, &firstRecorder},
    {{"settings_stream_workspace", HomeSection::settings, SettingsSection::streamWorkspace}, nullptr},
    {{"settings_voice_tts", HomeSection::settings, SettingsSection::voiceTts}, &testMessageEditor},
    {{"settings_ai_assistant", HomeSection::settings, SettingsSection::aiAssistant}, nullptr},
    {{"settings_overlay", HomeSection::settings, SettingsSection::overlay}, nullptr},
    {{"settings_stream_history", HomeSection::settings, SettingsSection::streamHistory}, nullptr},
    {{"settings_data_diagnostics", HomeSection::settings, SettingsSection::dataDiagnostics}, nullptr},
    {{"settings_profile", HomeSection::settings, SettingsSection::profile}, nullptr},
};

INSTANTIATE_TEST_SUITE_P(Pages, PageTabWalkTest, ::testing::ValuesIn(tabPages),
                         [](const auto &row) { return std::string(row.param.page.name); });

// ---- The developer panel and the core playground over the stream page ----

class PlaygroundKeyboardTest : public KeyboardPagesTest {
protected:
    void SetUp() override
    {
        // The account is live: the playground opens on its refusal, which
        // needs no database, over the stream page and its note (shown from
        // this width on).
        live = true;
        windowSize = QSize(1700, 900);
        KeyboardPagesTest::SetUp();
    }
};

TEST_F(PlaygroundKeyboardTest, TabNeverReachesTheNoteUnderThePanelOrThePlaygroundAndTypingThereKeepsItAsItWas)
{
    devTools.setEnabled(true);
    settle();
    StreamNotesPanel *panel = notesPanel();
    ASSERT_TRUE(panel && panel->isEditorMode());
    QPlainTextEdit *editor = panel->editor();
    QTest::mouseClick(editor->viewport(), Qt::LeftButton, {},
                      QPoint(editor->viewport()->width() - 4, editor->viewport()->height() - 4));
    settle();
    ASSERT_EQ(QApplication::focusWidget(), editor);
    type(QStringLiteral(" a"));
    ASSERT_EQ(noteBody(), QStringLiteral("Intro a"));

    DebugOverlayHost *overlay = gate->overlayHost();
    ASSERT_NE(overlay->launcher(), nullptr);
    QTest::mouseClick(overlay->launcher(), Qt::LeftButton, {}, overlay->launcher()->rect().center());
    settle();
    ASSERT_NE(overlay->panel(), nullptr);
    for (int i = 0; i < 12; ++i) {
        press(Qt::Key_Tab);
        QWidget *focused = QApplication::focusWidget();
        ASSERT_TRUE(focused && (focused == overlay->panel() || overlay->panel()->isAncestorOf(focused)))
            << "Tab " << i + 1 << " with the panel open is on " << describe(focused);
    }
    type(QStringLiteral("q"));
    EXPECT_EQ(noteBody(), QStringLiteral("Intro a")) << "a key typed with the panel open reached the note";
    // The speech tab's fields: Tab goes round them, each drawn in view.
    const QList<DevToolsTabButton *> tabs = overlay->panel()->tabButtons();
    ASSERT_GE(tabs.size(), 2);
    QTest::mouseClick(tabs[1], Qt::LeftButton, {}, tabs[1]->rect().center());
    settle();
    QList<QWidget *> stops;
    for (int i = 0; i < 12; ++i) {
        press(Qt::Key_Tab);
        QWidget *focused = QApplication::focusWidget();
        ASSERT_TRUE(focused && overlay->panel()->isAncestorOf(focused))
            << "Tab " << i + 1 << " on the speech tab is on " << describe(focused);
        if (!stops.contains(focused))
            stops.append(focused);
        EXPECT_EQ(stopProblem(focused), "") << describe(focused);
    }
    EXPECT_GE(stops.size(), 2) << "the speech tab's fields are Tab stops";
    QTest::mouseClick(tabs[0], Qt::LeftButton, {}, tabs[0]->rect().center());
    settle();

    ASSERT_NE(overlay->generalTab(), nullptr);
    LumoraButton *open = overlay->generalTab()->playgroundButton();
    QTest::mouseClick(open, Qt::LeftButton, {}, open->rect().center());
    settle();
    auto *playground = qobject_cast<StreamPlaygroundScreen *>(overlay->pushedPage());
    ASSERT_NE(playground, nullptr);
    ASSERT_TRUE(waitUntil([&] { return playground->creationError().has_value(); }));
    settle();
    savePicture(QStringLiteral("playground_over_the_stream_page"));
    for (int i = 0; i < 12; ++i) {
        for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) {
            press(key);
            QWidget *focused = QApplication::focusWidget();
            EXPECT_FALSE(focused && home->isAncestorOf(focused))
                << (key == Qt::Key_Tab ? "Tab " : "Backtab ") << i + 1 << " reached " << describe(focused)
                << " under the playground";
        }
    }
    type(QStringLiteral("zz"));
    EXPECT_EQ(noteBody(), QStringLiteral("Intro a")) << "keys typed in the playground reached the note";

    // Escape closes the playground: the keys go back to the note.
    press(Qt::Key_Escape);
    ASSERT_EQ(overlay->pushedPage(), nullptr);
    EXPECT_EQ(QApplication::focusWidget(), editor) << "the focus is on " << describe(QApplication::focusWidget());
    type(QStringLiteral("b"));
    EXPECT_EQ(noteBody(), QStringLiteral("Intro ab"));
}

// ---- The shortcut recorder from the keyboard ----

struct RecorderStage {
    const char *name;
    const char *language;
    bool light;
};

void PrintTo(const RecorderStage &stage, std::ostream *out) { *out << stage.name; }

class RecorderKeyboardTest : public KeyboardPagesTest, public ::testing::WithParamInterface<RecorderStage> {
protected:
    void SetUp() override
    {
        if (GetParam().light)
            scope.setTheme(LumoraTheme::light(QColor(0xA7, 0x8B, 0xFA)));
        const QString language = QString::fromLatin1(GetParam().language);
        if (language != localization.languageCode()) {
            ASSERT_TRUE(localization.setLanguage(language));
        }
        KeyboardPagesTest::SetUp();
        devTools.setEnabled(true);
        settle();
    }
    HotkeySettingsRow *firstRow(QWidget *page) const
    {
        auto *card = page->findChild<HotkeysSettingsCard *>();
        return card && !card->rows().isEmpty() ? card->rows().first() : nullptr;
    }
    // A key with its X keycode, as the X11 platform delivers it: a window
    // shortcut that takes it first is all it does.
    void pressWithKeycode(int key, quint32 keycode, Qt::KeyboardModifiers modifiers, const QString &text = {})
    {
        if (qt_sendShortcutOverrideEvent(gate->windowHandle(), 0, key, modifiers, text)) {
            settle();
            return;
        }
        QKeyEvent down(QEvent::KeyPress, key, modifiers, keycode, 0, 0, text);
        QCoreApplication::sendEvent(gate->windowHandle(), &down);
        QKeyEvent up(QEvent::KeyRelease, key, modifiers, keycode, 0, 0, text);
        QCoreApplication::sendEvent(gate->windowHandle(), &up);
        settle();
    }
    QString picture(const char *state) const
    {
        return QStringLiteral("hotkey_recorder_%1_%2").arg(QString::fromLatin1(state), QString::fromLatin1(GetParam().name));
    }
};

TEST_P(RecorderKeyboardTest, ReachedByTabItShowsTheFocusAndEnterOrSpaceRecordsACombination)
{
    QWidget *page = openHomePage(*home, {"settings_hotkeys", HomeSection::settings, SettingsSection::hotkeys});
    ASSERT_NE(page, nullptr);
    HotkeySettingsRow *row = firstRow(page);
    ASSERT_NE(row, nullptr);
    const QString id = row->actionId();
    fromThePagesStart();
    for (int i = 0; i < 10 && QApplication::focusWidget() != row->recorder(); ++i)
        press(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), row->recorder()) << "on " << describe(QApplication::focusWidget());
    EXPECT_TRUE(row->recorder()->button()->isFocusShown()) << "the recorder draws its focus";
    EXPECT_EQ(stopProblem(row->recorder()), "");
    savePicture(picture("focused"));

    press(Qt::Key_Return);
    EXPECT_EQ(core->recordingHotkey, id) << "Enter starts recording";
    row = firstRow(page);
    ASSERT_TRUE(row->recorder()->isRecording());
    EXPECT_EQ(QApplication::focusWidget(), row->recorder()) << "the recording recorder has the keys";
    EXPECT_TRUE(row->recorder()->button()->isFocusShown());
    savePicture(picture("recording"));

    // Ctrl, then Ctrl+Alt+K: one combination, the row shows it, the focus stays.
    pressWithKeycode(Qt::Key_Control, 37, Qt::ControlModifier);
    pressWithKeycode(Qt::Key_K, 45, Qt::ControlModifier | Qt::AltModifier, QStringLiteral("k"));
    EXPECT_TRUE(core->calls.contains(QStringLiteral("setGlobalHotkey ") + id)) << core->calls.join('|').toStdString();
    EXPECT_FALSE(core->recordingHotkey.has_value());
    row = firstRow(page);
    const QString shortcut = row->recorder()->button()->label();
    EXPECT_TRUE(shortcut.contains(QStringLiteral("Ctrl")) && shortcut.contains(QStringLiteral("Alt")) &&
                shortcut.endsWith(QLatin1Char('K')))
        << shortcut.toStdString();
    EXPECT_EQ(QApplication::focusWidget(), row->recorder()) << "on " << describe(QApplication::focusWidget());
    EXPECT_TRUE(row->recorder()->button()->isFocusShown());

    // Space starts it as well, and the window's own shortcut (Ctrl+Shift+D
    // opens the developer panel) is recorded like any other combination.
    press(Qt::Key_Space);
    EXPECT_EQ(core->recordingHotkey, id) << "Space starts recording";
    pressWithKeycode(Qt::Key_D, 40, Qt::ControlModifier | Qt::ShiftModifier, QStringLiteral("d"));
    EXPECT_FALSE(gate->overlayHost()->isPanelOpen()) << "the window's shortcut took the recorded keys";
    row = firstRow(page);
    const QString recorded = row->recorder()->button()->label();
    EXPECT_TRUE(recorded.contains(QStringLiteral("Shift")) && recorded.endsWith(QLatin1Char('D')))
        << recorded.toStdString();

    // Escape ends a recording and keeps the combination it had.
    press(Qt::Key_Return);
    EXPECT_EQ(core->recordingHotkey, id);
    press(Qt::Key_Escape);
    EXPECT_FALSE(core->recordingHotkey.has_value());
    row = firstRow(page);
    EXPECT_EQ(row->recorder()->button()->label(), recorded);
    EXPECT_EQ(QApplication::focusWidget(), row->recorder());
}

const RecorderStage recorderStages[] = {
    {"en_dark", "en", false},
    {"ru_light", "ru", true},
    {"ja_dark", "ja", false},
};

INSTANTIATE_TEST_SUITE_P(Stages, RecorderKeyboardTest, ::testing::ValuesIn(recorderStages),
                         [](const auto &row) { return std::string(row.param.name); });

} // namespace
