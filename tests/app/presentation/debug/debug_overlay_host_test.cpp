/*
 * Tests the developer tools laid over the program's page: the launcher, the panel with its tabs,
 * the scrim, the hidden tap sequence, the keyboard shortcut and the stored on/off state.
 * DebugOverlayTest builds a host around an empty page and shares one DevToolsVisibility with it
 * through the context, so switching developer mode in a test changes what the host shows. Server
 * switches end in runSwitch(), which records the request and can be told to fail. The account
 * state is restored first, then the overlay is made, developer mode switched on and the panel
 * opened. The picture tests render the overlay or a whole RootGate to PNG files.
 */
#include "app/presentation/debug/debug_overlay_host.h"

#include "ui/design_system/controls/lumora_button.h"
#include "ui/design_system/controls/lumora_icon_button.h"
#include "ui/design_system/controls/lumora_select.h"
#include "app/presentation/debug/dev_tools_accent_sequence.h"
#include "app/presentation/debug/dev_tools_panel.h"
#include "app/presentation/debug/stream_playground_page.h"
#include "app/windowing/desktop_window_controls.h"
#include "features/debug/presentation/stream_playground_screen.h"
#include "app/presentation/debug/widgets/desktop_update_dev_tools.h"
#include "app/presentation/debug/widgets/general_dev_tools.h"
#include "app/presentation/debug/widgets/music_dev_tools.h"
#include "app/presentation/debug/widgets/tts_dev_tools.h"
#include "features/debug/domain/dev_tools_accent_tap_notification.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/controls/lumora_text_block.h"
#include "features/debug/presentation/widgets/debug_info_row.h"
#include "app/presentation/debug/dev_tools_visibility.h"
#include "app/presentation/root_gate.h"
#include "core/common/lumora_exception.h"
#include "support/fake_desktop_core.h"
#include "support/untranslated_texts.h"
#include "../shell_fixture.h"

#include <QAccessible>
#include <QDir>
#include <QLineEdit>
#include <QImage>
#include <QPainter>
#include <QTest>

namespace {

// The overlay around a plain page, with the developer-mode switch of the
// test and a switch action that records what it was asked for.
class DebugOverlayTest : public ShellTest {
protected:
    // The context is shared with the widgets under test, so it has to point at this switch before
    // makeOverlay() builds them.
    DebugOverlayTest() { context.devTools = &devTools; }

    // Tests of the stored switch pass the fake store; the others leave it null and set developer
    // mode by hand. The closing settle() turns the event loop, so a test that needs the moment
    // before the store has answered has to build the host itself.
    void makeOverlay(CredentialStore *credentials = nullptr)
    {
        // Keeps an update controller that the test made earlier, so calling makeUpdates()
        // beforehand is allowed.
        if (!updates)
            makeUpdates();
        page = new QWidget;
        overlay = std::make_unique<DebugOverlayHost>(
            context, credentials, page, auth, *updates, &environment, false,
            [this](AppServerEnvironment target) { return runSwitch(target); }, nullptr);
        overlay->resize(900, 700);
        overlay->show();
        settle();
    }

    // Notes the request before it may fail, so an attempt that ends in an error still counts in
    // requested. The co_return makes this a coroutine, which means the exception travels inside
    // the task to whoever awaits it.
    QCoro::Task<void> runSwitch(AppServerEnvironment target)
    {
        requested.append(target);
        if (failure)
            throw StateError(*failure);
        co_return;
    }

    // Needs developer mode on, since there is no launcher to click otherwise. A failed assertion
    // leaves only this helper and not the calling test.
    void openPanel()
    {
        ASSERT_NE(overlay->launcher(), nullptr);
        click(overlay->launcher());
        settle();
        ASSERT_NE(overlay->panel(), nullptr);
    }

    // Picks an environment in the panel's select the way the user does.
    void choose(AppServerEnvironment target)
    {
        LumoraSelect<AppServerEnvironment> *select = general()->environmentSelect();
        QTest::mouseClick(select, Qt::LeftButton);
        settle();
        ASSERT_TRUE(select->isOpen());
        // The rows are 32 pixels apart, and 10 more lands inside the row: the second entry, row 1,
        // is clicked at y = 42. A target missing from the list gives row -1 and y = -22, outside
        // the list, so nothing would be picked.
        const int row = static_cast<int>(select->items().indexOf(target));
        QTest::mouseClick(select->listWidget(), Qt::LeftButton, {}, QPoint(20, row * 32 + 10));
        settle();
    }

    // Fetched from the overlay on each call instead of being kept, since selecting a tab builds
    // its content anew.
    GeneralDevTools *general() const { return overlay->generalTab(); }

    // The hidden sequence, tapped from inside the page.
    void tapSequence()
    {
        // Sends the complete preset sequence, which flips developer mode once. A second call flips
        // it back.
        for (int index : DevToolsAccentSequence::presetIndices)
            DevToolsAccentTapNotification::dispatch(tapOrigin(), index);
        settle();
    }
    // Creates one child of the page on first use, so the notification starts below the overlay and
    // can climb up to it. If the page is deleted the guarded pointer turns null, and the next call
    // makes a new child.
    QWidget *tapOrigin()
    {
        if (!swatch)
            swatch = new QWidget(page);
        return swatch;
    }

    QPointer<QWidget> swatch;

    DevToolsVisibility devTools;
    // Built on the fake store inherited from ShellTest, which exists by then because base classes
    // are constructed before members.
    AppEnvironmentController environment{store};
    // A guarded pointer, because the page sits inside the overlay and may be deleted along with
    // it.
    QPointer<QWidget> page;
    // Declared after devTools and environment, both of which it uses, so it is destroyed before
    // them.
    std::unique_ptr<DebugOverlayHost> overlay;
    QList<AppServerEnvironment> requested;
    // While this holds a text, runSwitch() throws it as a StateError; empty means that the switch
    // succeeds.
    std::optional<QString> failure;
};

} // namespace

TEST_F(DebugOverlayTest, NothingShowsWhileDeveloperModeIsOff)
{
    restoreSignedOut();
    makeOverlay();
    // Even with the tools off the host is in place around the page, so it must not take any room
    // from it.
    EXPECT_EQ(page->geometry(), overlay->rect()); // the page fills the host
    EXPECT_EQ(overlay->launcher(), nullptr);
    overlay->togglePanel();
    EXPECT_FALSE(overlay->isPanelOpen());
    EXPECT_EQ(overlay->panel(), nullptr);
    EXPECT_EQ(overlay->scrim(), nullptr);
}

TEST_F(DebugOverlayTest, LauncherOpensThePanelAndTheScrimOrTurningOffClosesIt)
{
    restoreSignedOut();
    makeOverlay();
    devTools.setEnabled(true);
    settle();
    LumoraButton *launcher = overlay->launcher();
    ASSERT_NE(launcher, nullptr);
    // Bottom right, 10 from both edges.
    EXPECT_EQ(launcher->geometry().right(), overlay->width() - 10 - 1);
    EXPECT_EQ(launcher->geometry().bottom(), overlay->height() - 10 - 1);

    openPanel();
    ASSERT_NE(overlay->scrim(), nullptr);
    // The panel is 420 wide and keeps 18 from the top, right and bottom: left edge 900 - 18 - 420
    // = 462, height 700 - 36 = 664.
    EXPECT_EQ(overlay->panel()->geometry(), QRect(900 - 18 - 420, 18, 420, 700 - 36));
    ASSERT_NE(general(), nullptr) << "the panel opens on the general tab";
    const QStringList texts = general()->shownTexts();
    for (const QString &expected : {context.text("ui.authStateSignedOut"), QStringLiteral("—"), environment.profile().apiBaseUrl,
                                    context.text("ui.ctrlShiftD_c31ffd")})
        EXPECT_TRUE(texts.contains(expected)) << expected.toStdString() << " in " << texts.join('|').toStdString();

    // The point lies far to the left of the panel, which begins at x = 462, so the click meets the
    // scrim alone.
    click(overlay->scrim(), QPoint(20, 20));
    settle();
    EXPECT_FALSE(overlay->isPanelOpen());
    EXPECT_NE(overlay->launcher(), nullptr);

    openPanel();
    // Switches off with the panel open, the harder case: the panel has to go with the launcher and
    // must not return when the mode comes back on.
    devTools.setEnabled(false);
    settle();
    EXPECT_EQ(overlay->launcher(), nullptr);
    EXPECT_EQ(overlay->panel(), nullptr);
    devTools.setEnabled(true);
    settle();
    EXPECT_NE(overlay->launcher(), nullptr);
    EXPECT_FALSE(overlay->isPanelOpen()); // back on with the panel closed
}

TEST_F(DebugOverlayTest, TabsNeedACoreForSpeechAndMusicAndAreBuiltFreshOnEverySelection)
{
    restoreSignedOut();
    makeOverlay();
    devTools.setEnabled(true);
    openPanel();
    const QString unavailable = context.text("ui.desktopCoreIsNotAvailableInThis_8734a4");
    for (DebugOverlayHost::Tab tab : {DebugOverlayHost::Tab::tts, DebugOverlayHost::Tab::music}) {
        overlay->selectTab(tab);
        // Without a core both tabs show a plain text, so the cast gives a LumoraText here and
        // would give null for the real tab.
        auto *message = qobject_cast<LumoraText *>(overlay->tabContent());
        ASSERT_NE(message, nullptr);
        EXPECT_EQ(message->text(), unavailable);
    }
    overlay->selectTab(DebugOverlayHost::Tab::updates);
    auto *updatesTab = qobject_cast<DesktopUpdateDevTools *>(overlay->tabContent());
    ASSERT_NE(updatesTab, nullptr);
    const QString state = context.text("ui.state_a72502") + QStringLiteral(": ");
    EXPECT_TRUE(updatesTab->rows().contains(state + context.text("ui.updateStateNotChecked")))
        << updatesTab->rows().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(updatesTab->rows().contains(context.text("ui.source_6da13a") + QStringLiteral(": ") +
                                            context.text("ui.directDownload_9f5371")));
    // Each simulate button puts the update state into its outcome.
    const QList<std::pair<int, const char *>> simulations{{1, "ui.updateAvailable_21f186"},
                                                          {2, "ui.updateRequired_f440d8"},
                                                          {3, "ui.unavailable_2c9c1f"},
                                                          {0, "ui.updateStateUpToDate"}};
    for (const auto &[index, key] : simulations) {
        // The buttons are asked for again in every round, because a change of state may have
        // renewed the tab's widgets.
        ASSERT_EQ(updatesTab->simulateButtons().size(), 4);
        QTest::mouseClick(updatesTab->simulateButtons().at(index), Qt::LeftButton);
        settle();
        EXPECT_TRUE(updatesTab->rows().contains(state + context.text(key)))
            << updatesTab->rows().join(QLatin1Char('|')).toStdString();
    }
    // A release answer the program refuses: its reason, without the
    // exception's class name.
    Json refused = FakeReleaseService::manifest(QStringLiteral("2.0.0"), QByteArray(64, 'I'));
    refused.erase("policy");
    releases.setManifest(refused);
    QTest::mouseClick(updatesTab->checkButton(), Qt::LeftButton);
    const QString error =
        context.text("ui.error_7f2f6a") + QStringLiteral(": Invalid desktop release field: policy");
    // The check runs asynchronously, so the row is awaited. The state was up to date before, which
    // makes the change to unavailable checked next a real one.
    EXPECT_TRUE(waitUntil([&] { return updatesTab->rows().contains(error); }))
        << updatesTab->rows().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(updatesTab->rows().contains(state + context.text("ui.unavailable_2c9c1f")));

    FakeDesktopCore core;
    overlay->setCore(&core);
    overlay->selectTab(DebugOverlayHost::Tab::music);
    // A guarded pointer turns null when its widget is deleted, which is how the test can tell that
    // the tab was really replaced and not just hidden.
    QPointer<QWidget> first = overlay->tabContent();
    ASSERT_NE(qobject_cast<MusicDevTools *>(first), nullptr);
    overlay->selectTab(DebugOverlayHost::Tab::general);
    overlay->selectTab(DebugOverlayHost::Tab::music);
    settle();
    EXPECT_TRUE(first.isNull()) << "the old music tab and its state are gone";
    EXPECT_NE(qobject_cast<MusicDevTools *>(overlay->tabContent()), nullptr);
    overlay->selectTab(DebugOverlayHost::Tab::tts);
    EXPECT_NE(qobject_cast<TtsDevTools *>(overlay->tabContent()), nullptr);

    // A new page keeps the panel open above it; losing the core brings the message back.
    auto *next = new QWidget;
    overlay->setPage(next);
    settle();
    EXPECT_TRUE(overlay->isPanelOpen());
    EXPECT_EQ(next->geometry(), overlay->rect());
    // setPage() has put another page in place, so the first is the test's to remove. The guarded
    // pointer makes this harmless if the page is already gone, as deleting null does nothing.
    delete page;
    overlay->setCore(nullptr);
    EXPECT_NE(qobject_cast<LumoraText *>(overlay->tabContent()), nullptr);
}

// A change of language while the panel is open: the launcher, the tab
// buttons and the open tab read the new language at once; the panel stays
// open on its tab.
TEST_F(DebugOverlayTest, ALanguageChangeRetranslatesTheLauncherTabsAndOpenTab)
{
    restoreSignedOut();
    makeOverlay();
    FakeDesktopCore core;
    // With a core the music tab is the real tool, so the test can check that it is still a
    // MusicDevTools after the language changes and not the message about a missing core.
    overlay->setCore(&core);
    devTools.setEnabled(true);
    openPanel();
    overlay->selectTab(DebugOverlayHost::Tab::music);
    for (const char *language : {"ru", "ja"}) {
        ASSERT_TRUE(localization.setLanguage(QString::fromLatin1(language)));
        // Called by hand after the language change, as this fixture has no surrounding shell that
        // would pass the change on.
        overlay->retranslate();
        settle();
        EXPECT_TRUE(overlay->isPanelOpen());
        EXPECT_EQ(overlay->selectedTab(), DebugOverlayHost::Tab::music);
        ASSERT_NE(overlay->panel(), nullptr) << language;
        QStringList labels;
        for (DevToolsTabButton *tab : overlay->panel()->tabButtons()) {
            labels.append(tab->label());
            // A screen reader reads the tabs by their labels, the shown one selected.
            QAccessibleInterface *read = QAccessible::queryAccessibleInterface(tab);
            EXPECT_EQ(read->role(), QAccessible::PageTab);
            EXPECT_EQ(read->text(QAccessible::Name), tab->label());
            EXPECT_EQ(read->state().selected, tab->isSelected()) << tab->label().toStdString();
        }
        // Built from the host's own list of keys, so the comparison covers the number and order of
        // the tabs as well as their wording.
        QStringList expected;
        for (const QString &key : DebugOverlayHost::tabLabelKeys())
            expected.append(localization.text(key));
        EXPECT_EQ(labels, expected) << language;
        EXPECT_EQ(overlay->launcher()->label(), context.text("ui.dev_2fada4")) << language;
        EXPECT_NE(qobject_cast<MusicDevTools *>(overlay->tabContent()), nullptr);
        EXPECT_TRUE(shownTexts(overlay->panel()).contains(context.text("ui.developerTools_4fc1a4"))) << language;
    }
}

// The playground opened from the general tab while the account is live:
// the page covers the frameless window, so it brings the window's buttons,
// says why it cannot start and closes by Escape, in every language
// (shell/playground_refusal_<language>_<light|dark>.png at 1280 x 720).
class PlaygroundFromTheOverlayTest : public DebugOverlayTest,
                                     public ::testing::WithParamInterface<std::tuple<bool, const char *>> {};

TEST_P(PlaygroundFromTheOverlayTest, ARefusedPlaygroundHasTheWindowButtonsAndAWayBack)
{
    const auto [dark, language] = GetParam();
    const QColor accent(0xA7, 0x8B, 0xFA);
    scope.setTheme(dark ? LumoraTheme::dark(accent) : LumoraTheme::light(accent));
    localization.setLanguage(QString::fromLatin1(language));
    restoreSignedOut();
    makeOverlay();
    overlay->resize(1280, 720);
    FakeDesktopCore core;
    // One connected Twitch channel makes the account count as live, which is the condition for the
    // refusal this test wants to see.
    core.platformConnections = {PlatformConnection(StreamPlatform::twitch, PlatformConnectionStatus::connected,
                                                   QStringLiteral("Streamer"), 12, true, QStringLiteral("live-1"))};
    // The page factory has to be set before the playground button is pressed. It asks for the core
    // through a function, which here returns the local fake.
    overlay->setPlaygroundFactory(streamPlaygroundPageFactory(context, window, [&core] { return &core; }));
    devTools.setEnabled(true);
    openPanel();
    click(general()->playgroundButton());
    settle();
    auto *screen = qobject_cast<StreamPlaygroundScreen *>(overlay->pushedPage());
    ASSERT_NE(screen, nullptr);
    // The page opens first and learns of the refusal afterwards, so the error is awaited before
    // its title is read.
    ASSERT_TRUE(waitUntil([&] { return screen->creationError().has_value(); }));
    settle();
    EXPECT_EQ(screen->errorTitle(), context.text("ui.playgroundWaitsWhileYouAreLive_c70bee"));
    auto *controls = screen->findChild<DesktopWindowControls *>();
    ASSERT_NE(controls, nullptr) << "the page covers the window's caption buttons: it brings them along";
    EXPECT_TRUE(controls->isVisibleTo(screen));

    // Twice the pixels with a device pixel ratio of 2: the 1280 x 720 page is drawn in its usual
    // coordinates into 2560 x 1440 pixels, which keeps text sharp.
    QImage image(overlay->size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    // A new QImage holds undefined pixels, so it is cleared before anything is painted on it.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    overlay->render(&painter);
    // Painting has to be finished before the image is saved.
    painter.end();
    const QString directory = qEnvironmentVariable("TEST_ARTIFACTS", QDir::tempPath()) + QStringLiteral("/shell");
    QDir().mkpath(directory);
    const QString file = QStringLiteral("%1/playground_refusal_%2_%3.png")
                             .arg(directory, QString::fromLatin1(language), dark ? "dark" : "light");
    ASSERT_TRUE(image.save(file)) << file.toStdString();

    // Escape is sent to the page itself, so the page gets the focus first, as it would have when
    // the user presses the key.
    screen->setFocus();
    QTest::keyClick(screen, Qt::Key_Escape);
    settle();
    EXPECT_EQ(overlay->pushedPage(), nullptr) << "Escape closes the page";
}

INSTANTIATE_TEST_SUITE_P(ThemesAndLanguages, PlaygroundFromTheOverlayTest,
                         ::testing::Combine(::testing::Bool(), ::testing::Values("en", "ru", "ja")),
                         [](const ::testing::TestParamInfo<std::tuple<bool, const char *>> &row) {
                             // Puts the language first, for example ru_dark, which keeps the six
                             // names unique and within the characters a test name may use.
                             return std::string(std::get<1>(row.param)) + (std::get<0>(row.param) ? "_dark" : "_light");
                         });

// The width of the host window and the width the panel should take in it.
struct DevPanelWidthCase {
    int window;
    int panel;
};

class DebugOverlayWidthTest : public DebugOverlayTest, public ::testing::WithParamInterface<DevPanelWidthCase> {};

TEST_P(DebugOverlayWidthTest, PanelWidthFollowsTheWindow)
{
    restoreSignedOut();
    makeOverlay();
    devTools.setEnabled(true);
    openPanel();
    // Resizes with the panel already open, so the test covers the panel following the window and
    // not only its first placement.
    overlay->resize(GetParam().window, 600);
    settle();
    EXPECT_EQ(overlay->panel()->width(), GetParam().panel);
    EXPECT_EQ(overlay->panel()->geometry().right(), GetParam().window - 18 - 1);
}

// 456 is the narrowest window that holds the full panel with 18 on both sides: 18 + 420 + 18.
// Below that the width is the window's less 32, so 455 gives 423 and 300 gives 268. The right
// margin stays 18 and the left one shrinks to 14, which is why the panel is briefly wider just
// under the limit.
INSTANTIATE_TEST_SUITE_P(Widths, DebugOverlayWidthTest,
                         ::testing::Values(DevPanelWidthCase{456, 420}, DevPanelWidthCase{455, 423},
                                           DevPanelWidthCase{300, 268}));

TEST_F(DebugOverlayTest, ChoosingAServerSwitchesToItAndTheSelectIsOffWhileSwitching)
{
    restoreSignedOut();
    makeOverlay();
    devTools.setEnabled(true);
    openPanel();
    // The active environment is production: choosing it does nothing.
    awaitTask(general()->changeEnvironment(AppServerEnvironment::production));
    // Checked before any real switch, so an entry made by choosing the current server could not
    // hide behind a later one.
    EXPECT_TRUE(requested.isEmpty());

    choose(AppServerEnvironment::local);
    EXPECT_EQ(requested, QList<AppServerEnvironment>{AppServerEnvironment::local});

    // Stands in for the shell, which reports a running switch to the overlay. The select goes off
    // and an explanation appears.
    overlay->setSwitchingEnvironment(true);
    EXPECT_FALSE(general()->environmentSelect()->isEnabled());
    EXPECT_TRUE(general()->shownTexts().contains(context.text("ui.switchingServerAndRestoringItsSavedSession_027ceb")));
    // Calls the method directly, past the disabled select: the tab itself has to refuse a second
    // switch, so the count stays at one.
    awaitTask(general()->changeEnvironment(AppServerEnvironment::local));
    EXPECT_EQ(requested.size(), 1);

    overlay->setSwitchingEnvironment(false);
    EXPECT_TRUE(general()->environmentSelect()->isEnabled());
    EXPECT_FALSE(general()->shownTexts().contains(context.text("ui.switchingServerAndRestoringItsSavedSession_027ceb")));
}

// The tab shows the deployment this run's environment chose, not the build's.
TEST_F(DebugOverlayTest, TheGeneralTabShowsTheServerTheRunChose)
{
    const QString local = QStringLiteral("http://127.0.0.1:4100/api/v1");
    // The stored developer mode and the requested address have to be in place before initialize(),
    // which makes the choice from them. The assertion that follows confirms that the run is on the
    // local service before the tab is built.
    store.setValue(AppEnvironmentController::developerModeKey, QStringLiteral("true"));
    environment.requestLocalService(local);
    awaitTask(environment.initialize());
    ASSERT_EQ(environment.selectedEnvironment(), AppServerEnvironment::local);
    restoreSignedOut();
    makeOverlay();
    devTools.setEnabled(true);
    openPanel();

    EXPECT_TRUE(general()->shownTexts().contains(local)) << general()->shownTexts().join('|').toStdString();
    // The moderator address is the chosen API address with /moderator added, so it has to follow
    // the run's server too.
    EXPECT_TRUE(general()->shownTexts().contains(local + QStringLiteral("/moderator")));
    EXPECT_EQ(general()->environmentSelect()->value(), AppServerEnvironment::local);
    // The counterpart of choosing production above: what does nothing is the server in use, not a
    // fixed one.
    awaitTask(general()->changeEnvironment(AppServerEnvironment::local));
    EXPECT_TRUE(requested.isEmpty()) << "the run is already on the local service";
}

TEST_F(DebugOverlayTest, NoSwitchWhileTheAccountIsRestoringOrSigningIn)
{
    makeOverlay(); // the account is still restoring
    devTools.setEnabled(true);
    openPanel();
    EXPECT_FALSE(general()->environmentSelect()->isEnabled());
    // Finishes the restore with the panel open, so the select has to become usable by itself,
    // without the tab being opened again.
    restoreSignedOut();
    settle();
    EXPECT_TRUE(general()->environmentSelect()->isEnabled());
    choose(AppServerEnvironment::local);
    EXPECT_EQ(requested.size(), 1);
}

TEST_F(DebugOverlayTest, AFailedSwitchShowsItsErrorUntilTheNextAttempt)
{
    restoreSignedOut();
    makeOverlay();
    devTools.setEnabled(true);
    openPanel();
    // The next switch will throw this text, and the tab is expected to put its own sentence in
    // front of it.
    failure = QStringLiteral("local server down");
    choose(AppServerEnvironment::local);
    const QString shown = QStringLiteral("Could not switch server: local server down");
    EXPECT_EQ(general()->environmentError(), shown);
    EXPECT_TRUE(general()->shownTexts().contains(shown));
    // Stops the test on an empty list, because last() below needs an entry.
    ASSERT_FALSE(toasts.entries().isEmpty());
    EXPECT_EQ(toasts.entries().last().message, shown);

    // The second attempt succeeds and clears the message. requested holds two entries because
    // runSwitch() records a request before it throws.
    failure.reset();
    choose(AppServerEnvironment::local);
    EXPECT_EQ(requested.size(), 2);
    EXPECT_FALSE(general()->environmentError().has_value());
}

TEST_F(DebugOverlayTest, ClearingTheLocalSessionClosesThePanel)
{
    restoreSignedIn();
    makeOverlay();
    devTools.setEnabled(true);
    openPanel();
    // Confirms that the panel shows a signed-in account, so the sign-out checked below is a change
    // and not the starting state.
    EXPECT_TRUE(general()->shownTexts().contains(QStringLiteral("Ada")));
    awaitTask(general()->clearLocalAuthSession());
    settle();
    EXPECT_FALSE(overlay->isPanelOpen());
    EXPECT_EQ(auth.status(), AuthStatus::signedOut);
}

// One run of taps with the answer expected after each of them; both lists need the same length, or
// the comparison fails.
struct AccentTapCase {
    const char *name;
    QList<int> taps;
    // Completions reported, tap by tap.
    QList<bool> completes;
};

class DevToolsAccentSequenceTest : public ::testing::TestWithParam<AccentTapCase> {};

TEST_P(DevToolsAccentSequenceTest, CompletesOnlyOnTheFullSequence)
{
    // A new sequence for every case, so no progress carries over from another.
    DevToolsAccentSequence sequence;
    QList<bool> seen;
    for (int tap : GetParam().taps)
        seen.append(sequence.registerTap(tap));
    EXPECT_EQ(seen, GetParam().completes);
}

// The sequence is 5, 6, 5, 6, 0, and a wrong tap throws away all progress. In RepeatedTapBreaksIt
// the second 5 does not count as a new beginning: if it did, the following 6, 5, 6, 0 would
// complete the sequence, yet the last answer is false. After 5, 6, 2 the full five taps are needed
// again, and TwiceInARow shows that a completed sequence starts over from nothing.
INSTANTIATE_TEST_SUITE_P(
    Taps, DevToolsAccentSequenceTest,
    ::testing::Values(
        AccentTapCase{"RightTaps", {5, 6, 5, 6, 0}, {false, false, false, false, true}},
        AccentTapCase{"WrongTapInTheMiddle", {5, 6, 2, 5, 6, 0}, {false, false, false, false, false, false}},
        AccentTapCase{"WrongTapThenTheWholeSequence", {5, 6, 2, 5, 6, 5, 6, 0},
                      {false, false, false, false, false, false, false, true}},
        AccentTapCase{"RepeatedTapBreaksIt", {5, 5, 6, 5, 6, 0}, {false, false, false, false, false, false}},
        AccentTapCase{"TwiceInARow", {5, 6, 5, 6, 0, 5, 6, 5, 6, 0},
                      {false, false, false, false, true, false, false, false, false, true}}),
    [](const ::testing::TestParamInfo<AccentTapCase> &row) { return std::string(row.param.name); });

TEST_F(DebugOverlayTest, TheHiddenSequenceFlipsDeveloperModeAndStoresIt)
{
    restoreSignedOut();
    makeOverlay(&store);
    // The restore at start-up ends by removing an entry from the store. Waiting for that first
    // keeps it from mixing with the taps that follow.
    ASSERT_TRUE(waitUntil([&] { return store.count(FakeCredentialStore::Operation::remove) > 0; }));
    EXPECT_FALSE(devTools.isEnabled());
    tapSequence();
    EXPECT_TRUE(devTools.isEnabled());
    EXPECT_NE(overlay->launcher(), nullptr);
    // The new value is written asynchronously after the switch has changed, so the store is polled
    // while the switch itself was checked at once.
    ASSERT_TRUE(waitUntil([&] { return store.value(QString::fromLatin1(DebugOverlayHost::visibilityKey)) == QStringLiteral("true"); }));

    openPanel();
    tapSequence();
    EXPECT_FALSE(devTools.isEnabled());
    EXPECT_EQ(overlay->panel(), nullptr) << "turning off closes the panel";
    EXPECT_EQ(overlay->launcher(), nullptr);
    ASSERT_TRUE(waitUntil([&] { return store.value(QString::fromLatin1(DebugOverlayHost::visibilityKey)) == QStringLiteral("false"); }));

    // Where no overlay is an ancestor a tap changes nothing.
    QWidget lonely;
    // A widget in a window of its own, so climbing through its parents meets no overlay and
    // dispatch() reports false.
    auto *child = new QWidget(&lonely);
    for (int index : DevToolsAccentSequence::presetIndices)
        EXPECT_FALSE(DevToolsAccentTapNotification::dispatch(child, index));
    EXPECT_FALSE(devTools.isEnabled());
}

TEST_F(DebugOverlayTest, ALateRestoreGivesWayToTheHiddenSequence)
{
    restoreSignedOut();
    store.setValue(QString::fromLatin1(DebugOverlayHost::visibilityKey), QStringLiteral("true"));
    makeUpdates();
    page = new QWidget;
    // No turn of the event loop yet: the store's read is still on its way.
    overlay = std::make_unique<DebugOverlayHost>(context, &store, page, auth, *updates, &environment, false,
                                                 [this](AppServerEnvironment target) { return runSwitch(target); },
                                                 nullptr);
    // The mode has to end as off while the store says true; only then does a restore that arrives
    // late and wins show up in the result. One pass would leave it on, the same as the stored
    // value.
    for (int index : DevToolsAccentSequence::presetIndices) // on, then...
        DevToolsAccentTapNotification::dispatch(tapOrigin(), index);
    for (int index : DevToolsAccentSequence::presetIndices) // ...off again
        DevToolsAccentTapNotification::dispatch(tapOrigin(), index);
    EXPECT_FALSE(devTools.isEnabled());
    // No removal yet means that the restore had not finished during the taps, so the test really
    // covers the late case. The wait that follows lets it finish.
    EXPECT_EQ(store.count(FakeCredentialStore::Operation::remove), 0);
    ASSERT_TRUE(waitUntil([&] { return store.count(FakeCredentialStore::Operation::remove) > 0; }));
    settle();
    EXPECT_FALSE(devTools.isEnabled()) << "the stored true must not override the streamer's change";
}

TEST_F(DebugOverlayTest, CtrlShiftDTogglesThePanelOnlyWhileDeveloperModeIsOn)
{
    restoreSignedOut();
    makeOverlay();
    // A field inside the page holds the focus, so the shortcut has to work while the user is
    // typing and not only when the overlay has the keyboard.
    auto *field = new QLineEdit(page);
    field->show();
    field->setFocus();
    settle();
    QTest::keyClick(field, Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
    settle();
    EXPECT_FALSE(overlay->isPanelOpen());

    devTools.setEnabled(true);
    settle();
    field->setFocus();
    QTest::keyClick(field, Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
    settle();
    EXPECT_TRUE(overlay->isPanelOpen());
    // Sent while the panel is open: had the extra Alt been ignored, this key press would have
    // closed it.
    QTest::keyClick(field, Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    settle();
    EXPECT_TRUE(overlay->isPanelOpen()) << "Alt is not part of the shortcut";
    QTest::keyClick(field, Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
    settle();
    EXPECT_FALSE(overlay->isPanelOpen());
}

// What the store holds under the current key, whether reading it fails, and whether developer mode
// should be on afterwards. An empty stored means that there is no entry at all.
struct DevModeRestoreCase {
    const char *name;
    std::optional<QString> stored;
    bool readFails;
    bool on;
};

class DebugOverlayRestoreTest : public DebugOverlayTest, public ::testing::WithParamInterface<DevModeRestoreCase> {};

TEST_P(DebugOverlayRestoreTest, DeveloperModeComesBackFromTheSecureStore)
{
    const DevModeRestoreCase &row = GetParam();
    restoreSignedOut();
    // Restoring the account may use the same store, so its operations are dropped from the log and
    // the counts below belong to the overlay.
    store.clearLog();
    if (row.stored)
        store.setValue(QString::fromLatin1(DebugOverlayHost::visibilityKey), *row.stored);
    // The old key says true in every case, yet several cases expect off, which shows that the old
    // entry does not switch the mode on.
    store.setValue(QString::fromLatin1(DebugOverlayHost::legacyVisibilityKey), QStringLiteral("true"));
    // Arranged after the account is restored and just before the overlay is made, so the failure
    // hits the overlay's read and not an earlier one.
    if (row.readFails)
        store.failNext(FakeCredentialStore::Operation::read);
    makeOverlay(&store);
    // A good read is followed by a removal, which marks the end of the restore. After a failed
    // read no removal is waited for, and the attempt to read is enough.
    ASSERT_TRUE(waitUntil([&] {
        return store.count(FakeCredentialStore::Operation::read) > 0 && (row.readFails || store.count(FakeCredentialStore::Operation::remove) > 0);
    }));
    settle();
    EXPECT_EQ(devTools.isEnabled(), row.on);
    EXPECT_EQ(overlay->launcher() != nullptr, row.on);
    // The old entry has to be gone after a good read. For a failed one the test makes no demand
    // either way.
    if (!row.readFails) {
        EXPECT_FALSE(store.contains(QString::fromLatin1(DebugOverlayHost::legacyVisibilityKey)));
    }
}

// Only the exact text "true" switches the mode on: "TRUE" and a missing entry leave it off, and so
// does a failed read although "true" is stored.
INSTANTIATE_TEST_SUITE_P(
    Stored, DebugOverlayRestoreTest,
    ::testing::Values(DevModeRestoreCase{"True", QStringLiteral("true"), false, true},
                      DevModeRestoreCase{"False", QStringLiteral("false"), false, false},
                      DevModeRestoreCase{"Capitals", QStringLiteral("TRUE"), false, false},
                      DevModeRestoreCase{"Missing", std::nullopt, false, false},
                      DevModeRestoreCase{"ReadFails", QStringLiteral("true"), true, false}),
    [](const ::testing::TestParamInfo<DevModeRestoreCase> &row) { return std::string(row.param.name); });

// The open panel over the sign-in flow, in both themes.
class DebugOverlayScreenshotTest : public DebugOverlayTest, public ::testing::WithParamInterface<bool> {};

TEST_P(DebugOverlayScreenshotTest, OpenPanel)
{
    const QColor accent(0xA7, 0x8B, 0xFA);
    scope.setTheme(GetParam() ? LumoraTheme::dark(accent) : LumoraTheme::light(accent));
    // Needed here because this test does not use makeOverlay(), and the gate below takes the
    // update controller by reference.
    makeUpdates();
    restoreSignedOut();
    // The gate creates its own overlay host, so this test reaches the launcher and panel through
    // gate.overlayHost() and not through the fixture's overlay. Its switch action is a coroutine
    // that ends at once.
    RootGate gate(context, auth, window, *updates, {}, [] { return QStringLiteral("en"); },
                  RootGateDeveloperTools{&environment, nullptr, [](AppServerEnvironment) -> QCoro::Task<void> { co_return; }, {}});
    gate.resize(1180, 760);
    gate.show();
    devTools.setEnabled(true);
    settle();
    ASSERT_NE(gate.overlayHost()->launcher(), nullptr);
    click(gate.overlayHost()->launcher());
    settle();
    ASSERT_NE(gate.overlayHost()->panel(), nullptr);

    const QString directory = qEnvironmentVariable("TEST_ARTIFACTS", QDir::tempPath()) + QStringLiteral("/shell");
    QDir().mkpath(directory);
    QImage image(gate.size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    gate.render(&painter);
    painter.end();
    const QString file =
        QStringLiteral("%1/developer_panel_%2.png").arg(directory, GetParam() ? QStringLiteral("dark") : QStringLiteral("light"));
    ASSERT_TRUE(image.save(file)) << file.toStdString();
    // The panel is drawn over the dimmed page: its card differs from the scrim beside it.
    const QPoint inPanel = gate.overlayHost()->panel()->geometry().center() * 2;
    const QPoint inScrim(40, 40);
    EXPECT_NE(image.pixel(inPanel), image.pixel(inScrim));

    // Every tab, with a core for the speech and music tabs.
    FakeDesktopCore core;
    gate.overlayHost()->setCore(&core);
    const QString tabs = qEnvironmentVariable("TEST_ARTIFACTS", QDir::tempPath()) + QStringLiteral("/debug");
    QDir().mkpath(tabs);
    // The order must match DebugOverlayHost::Tab, because the loop below turns the index into a
    // tab by a cast. A new tab has to be added here at the same position, or the pictures get the
    // wrong names.
    const QStringList names{QStringLiteral("general"), QStringLiteral("tts"), QStringLiteral("music"),
                            QStringLiteral("updates")};
    // In English, then at 1280 x 720 in Russian and Japanese
    // (developer_tab_<tab>[_<language>]_<light|dark>.png).
    for (const QString &language : {QStringLiteral("en"), QStringLiteral("ru"), QStringLiteral("ja")}) {
        // English keeps the 1180 x 760 set above, and the other two are taken at the smaller
        // height.
        if (language != u"en") {
            ASSERT_TRUE(localization.setLanguage(language));
            gate.resize(1280, 720);
        }
        for (int i = 0; i < names.size(); ++i) {
            gate.overlayHost()->selectTab(static_cast<DebugOverlayHost::Tab>(i));
            settle();
            QImage shot(gate.size() * 2, QImage::Format_ARGB32_Premultiplied);
            shot.setDevicePixelRatio(2);
            shot.fill(Qt::transparent);
            QPainter tabPainter(&shot);
            gate.render(&tabPainter);
            tabPainter.end();
            // English adds no language part: the music tab in the dark theme gives
            // developer_tab_music_dark.png, and in Russian developer_tab_music_ru_dark.png.
            const QString tabFile =
                QStringLiteral("%1/developer_tab_%2%3_%4.png")
                    .arg(tabs, names[i], language == u"en" ? QString() : QLatin1Char('_') + language,
                         GetParam() ? QStringLiteral("dark") : QStringLiteral("light"));
            ASSERT_TRUE(shot.save(tabFile)) << tabFile.toStdString();
        }
    }
    // Every label of the general tab keeps its words whole: a label wraps
    // only between words (Japanese: between phrases) and stays in its column.
    gate.overlayHost()->selectTab(DebugOverlayHost::Tab::general);
    settle();
    for (const DebugInfoRow *row : gate.overlayHost()->findChildren<DebugInfoRow *>()) {
        const auto *label = row->findChild<LumoraText *>();
        ASSERT_NE(label, nullptr);
        // Lays the label's text out again with its own font and the width of its column, because
        // the finished widget does not tell the test where its lines break.
        LumoraTextBlock block(label->text(), label->textFont(), 20);
        block.layout(row->labelWidth());
        // A line of one or two characters in a label of several lines is taken as the torn-off end
        // of a word. The line count is part of the test so that a short label on a single line
        // passes.
        for (const QString &line : block.lines())
            EXPECT_FALSE(line.trimmed().size() <= 2 && block.lineCount() > 1)
                << "a broken word in " << block.lines().join('|').toStdString();
        EXPECT_LE(block.lineCount(), 2) << block.lines().join('|').toStdString();
    }
    // The core is declared after the gate and so is destroyed before it. Taking it out here keeps
    // the gate from holding a pointer to an object that is gone.
    gate.overlayHost()->setCore(nullptr);
}

// One run for each theme, named light and dark like the pictures they write.
INSTANTIATE_TEST_SUITE_P(Themes, DebugOverlayScreenshotTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &theme) {
                             return std::string(theme.param ? "dark" : "light");
                         });
