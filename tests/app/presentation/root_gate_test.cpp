/*
 * Builds a RootGate in a shown window and checks what it presents as the account session, the
 * update state and the account runtime change. The inherited fixture supplies the session, window,
 * clock, toasts and scripted servers; a test puts these in the wanted state, calls makeGate, and
 * then clicks widgets or runs menu actions. The runtime comes from a coroutine factory, so it can
 * arrive after the home screen is up, and tests wait for it before touching it. FakeCore stands in
 * for that runtime and records what the shell asks of it. Time-driven steps move when a test
 * advances the fake clock.
 */
#include "app/presentation/home/tts_queue_dialog.h"
#include "app/windowing/compact_overlay_controller.h"
#include "support/fake_desktop_core.h"
#include "app/presentation/root_gate.h"
#include "app/windowing/compact_overlay_preferences.h"
#include "app/presentation/debug/dev_tools_visibility.h"

#include "app/distribution/presentation/desktop_update_host.h"
#include "app/presentation/home/home_desktop_menu.h"
#include "app/presentation/home/home_navigation.h"
#include "app/presentation/home/home_screen.h"
#include "ui/design_system/controls/lumora_icon_button.h"
#include "ui/design_system/controls/lumora_text.h"
#include "app/presentation/home/home_top_bar.h"
#include "features/settings/presentation/cards/summary_settings_card.h"
#include "ui/design_system/controls/lumora_input.h"
#include "ui/design_system/controls/lumora_text_field.h"
#include "features/links/application/lumora_links_editor_state.h"
#include "features/links/data/lumora_links_draft_store.h"
#include "features/links/presentation/lumora_links_screen.h"
#include "app/presentation/onboarding/onboarding_action_button.h"
#include "app/presentation/onboarding/onboarding_pages.h"
#include "features/notes/application/lumora_notes_controller.h"
#include "features/notes/presentation/lumora_notes_dialog.h"
#include "features/stream/presentation/stream_blacklist_dialog.h"
#include "app/presentation/stream_markers/stream_marker_editor_dialog.h"
#include "app/presentation/stream_markers/stream_markers_dialog.h"
#include "ui/design_system/controls/lumora_text.h"
#include "features/history/presentation/history_screen.h"
#include "shell_fixture.h"

#include <QBuffer>
#include <QLabel>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTest>

namespace {

// The account runtime as the home screen sees it, scripted by the test.
class FakeCore final : public FakeDesktopCore {
public:
    // The count goes up before the base call, so code that reacts to the base already sees the new
    // number. Tests read it to learn that a status message was taken and dismissed.
    void clearStatusMessage() override
    {
        ++clears;
        FakeDesktopCore::clearStatusMessage();
    }
    // Sets the text first and signals after, because a directly connected listener reads the
    // status during the emit. The signal goes out even when the text equals the last one, which
    // lets a test repeat a message.
    void say(const QString &text)
    {
        status = text;
        Q_EMIT changed();
    }

    int clears = 0;
};

class RootGateTest : public ShellTest {
protected:
    // A test that needs its own update controller calls makeUpdates first; one is created here if
    // none exists yet. The session state at this call decides the first screen, so tests restore
    // the account before or after it on purpose. An empty factory serves tests that never look at
    // the runtime.
    void makeGate(DesktopCoreFactory factory = {})
    {
        if (!updates)
            makeUpdates();
        gate = std::make_unique<RootGate>(context, auth, window, *updates, std::move(factory),
                                          [] { return QStringLiteral("en"); });
        gate->resize(1100, 760);
        gate->show();
        settle();
    }

    // As a member of the derived fixture it is destroyed before the inherited context, session,
    // window and update controller that it was built from. Keep it here rather than in a
    // longer-lived place.
    std::unique_ptr<RootGate> gate;
};

// The caller's QPointer must still exist when the gate runs the factory, since its address is
// captured. It is null both before the core is made and after the core is destroyed, so a test
// waits for non-null before using it and can later watch for the deletion.
DesktopCoreFactory fakeCoreFactory(QPointer<FakeCore> *made)
{
    return [made](AuthController &, QString) -> QCoro::Task<std::unique_ptr<DesktopCoreFacade>> {
        auto core = std::make_unique<FakeCore>();
        *made = core.get();
        // The caller's pointer is filled in before this move, because core is empty afterwards.
        // Ownership passes to whoever awaits the task; the test keeps just the observing pointer.
        co_return std::unique_ptr<DesktopCoreFacade>(std::move(core));
    };
}

} // namespace

TEST_F(RootGateTest, EachAccountStatusChoosesItsScreen)
{
    // The gate is made before the session is restored, so the first check catches the restoring
    // state. Most other tests restore first and skip this screen.
    makeGate();
    EXPECT_EQ(gate->screen(), RootGate::Screen::startup); // restoring
    ASSERT_NE(gate->startupScreen(), nullptr);

    restoreSignedOut();
    settle();
    EXPECT_EQ(gate->screen(), RootGate::Screen::onboarding);
    EXPECT_EQ(gate->onboardingStep(), OnboardingStep::welcome);
    EXPECT_FALSE(gate->onboarding()->header()->showsBack());
}

TEST_F(RootGateTest, OnboardingGoesThroughSignInToTheBrowserWaitAndBackKeepingTheConsent)
{
    makeGate();
    restoreSignedOut();
    settle();
    click(gate->welcomePage()->continueButton());
    EXPECT_EQ(gate->onboardingStep(), OnboardingStep::signIn);
    EXPECT_TRUE(gate->onboarding()->header()->showsBack());

    // This pointer is used again once the browser page is showing, so the test also relies on the
    // sign-in page staying alive while another step is in front.
    SignInScreen *signIn = gate->signInPage();
    EXPECT_FALSE(signIn->steamButton()->isEnabled());
    // Google before the terms are accepted: no sign-in, the box is outlined
    // and a line says why, until the box is ticked.
    ASSERT_TRUE(signIn->googleButton()->isEnabled());
    EXPECT_EQ(signIn->consentHint(), nullptr);
    click(signIn->googleButton());
    settle();
    EXPECT_EQ(auth.status(), AuthStatus::signedOut);
    EXPECT_TRUE(browser.opened.isEmpty());
    ASSERT_NE(signIn->consentHint(), nullptr);
    EXPECT_EQ(signIn->consentHint()->text(), localization.text(QStringLiteral("ui.tickTheBoxToAcceptTheTerms")));
    EXPECT_NE(signIn->findChild<QWidget *>(QStringLiteral("consentHint")), nullptr);
    click(signIn->consentBox());
    settle();
    ASSERT_TRUE(signIn->consent());
    EXPECT_EQ(signIn->consentHint(), nullptr);
    ASSERT_TRUE(signIn->googleButton()->isEnabled());

    // With the consent given, the same button now starts the sign-in, which runs asynchronously;
    // hence the wait for the status. The single opened address checked below belongs to this
    // click, as the earlier one opened none.
    click(signIn->googleButton());
    ASSERT_TRUE(waitUntil([&] { return auth.status() == AuthStatus::waitingForBrowser; }));
    settle();
    EXPECT_EQ(gate->onboardingStep(), OnboardingStep::browser);
    EXPECT_FALSE(gate->onboarding()->header()->showsBack()) << "the browser page has no back arrow";
    EXPECT_EQ(browser.opened.size(), 1);
    EXPECT_EQ(gate->browserPage()->headingTitle(), localization.text(QStringLiteral("ui.finishInYourBrowser_d7bdea")));
    EXPECT_FALSE(signIn->googleButton()->isEnabled()) << "no second sign-in while one waits";

    click(gate->browserPage()->cancelButton());
    settle();
    EXPECT_EQ(auth.status(), AuthStatus::signedOut);
    EXPECT_EQ(gate->onboardingStep(), OnboardingStep::signIn) << "a cancelled wait returns to sign-in";
    EXPECT_TRUE(gate->signInPage()->consent()) << "the consent box is as it was left";

    click(gate->onboarding()->header()->backButton());
    EXPECT_EQ(gate->onboardingStep(), OnboardingStep::welcome);
}

TEST_F(RootGateTest, ABrowserThatDoesNotOpenShowsTheSignInPageWithTheError)
{
    makeGate();
    restoreSignedOut();
    settle();
    gate->continueToSignIn();
    gate->signInPage()->setConsent(true);
    // The fake browser now refuses to open, which should end the sign-in in the error status
    // instead of the browser wait.
    browser.opens = false;
    // What the gate shows at every notification of the session, and what the
    // page says while the pending sign-in is stored, before the browser is asked.
    QList<OnboardingStep> shown;
    // Checking the step after everything settles would miss a browser page that appeared for a
    // moment and went away. Sampling at each session change and at each credential store operation
    // puts such a flash into the list.
    QObject::connect(&auth, &AuthController::changed, gate.get(), [&] { shown.append(gate->onboardingStep()); });
    store.setOnOperation([&](FakeCredentialStore::Operation, const QString &) { shown.append(gate->onboardingStep()); });
    click(gate->signInPage()->googleButton());
    // Read straight after the click, with no settling in between, so the button has to be disabled
    // within the click itself and not by a later event.
    EXPECT_FALSE(gate->signInPage()->googleButton()->isEnabled()) << "busy while the sign-in starts";
    ASSERT_TRUE(waitUntil([&] { return auth.status() == AuthStatus::error; }));
    settle();
    // The fake records the attempt even though it refuses, so 1 means that the browser was asked
    // once. The retry below brings it to 2.
    EXPECT_EQ(browser.opened.size(), 1);
    EXPECT_FALSE(shown.contains(OnboardingStep::browser))
        << "no page said that a browser window opened, since none did";
    EXPECT_EQ(gate->onboardingStep(), OnboardingStep::signIn);
    EXPECT_FALSE(gate->signInPage()->errorText().isEmpty());
    EXPECT_EQ(gate->signInPage()->errorText(), *auth.errorMessage());
    EXPECT_EQ(*auth.errorMessage(), QStringLiteral("Could not open your browser for Google sign in."));

    // A browser that opens shows the browser page once it has.
    browser.opens = true;
    // Drops the samples of the failed attempt, so that first() below is the first one taken during
    // the retry.
    shown.clear();
    click(gate->signInPage()->googleButton());
    ASSERT_TRUE(waitUntil([&] { return gate->onboardingStep() == OnboardingStep::browser; }));
    EXPECT_EQ(browser.opened.size(), 2);
    EXPECT_EQ(shown.first(), OnboardingStep::signIn) << "not before the browser was asked";
}

TEST_F(RootGateTest, AnErrorOnFirstStartOpensOnTheSignInPageNotTheWelcome)
{
    // The failure is produced before a gate exists, so the gate has no earlier step to return to
    // and must pick the sign-in page from the session status alone.
    browser.opens = false;
    restoreSignedOut();
    awaitTask(auth.startGoogleSignIn());
    ASSERT_EQ(auth.status(), AuthStatus::error);
    makeGate();
    EXPECT_EQ(gate->onboardingStep(), OnboardingStep::signIn);
}

TEST_F(RootGateTest, ASignedInAccountGetsTheHomeScreenAndARequiredUpdateReplacesIt)
{
    restoreSignedIn();
    makeUpdates();
    QPointer<FakeCore> core;
    makeGate(fakeCoreFactory(&core));
    // The home screen is up as soon as the account is signed in, without waiting for the runtime;
    // the core is awaited separately on the next line.
    ASSERT_EQ(gate->screen(), RootGate::Screen::home);
    ASSERT_TRUE(waitUntil([&] { return gate->currentCore() != nullptr; }));
    EXPECT_EQ(gate->currentCore(), core.data());
    EXPECT_EQ(gate->home()->navigation()->profileButton()->initial(), QStringLiteral("A"));

    // The manifest changes what the next check finds, so the gate reacts once the check below has
    // run.
    releases.setManifest(requiredManifest(QByteArray(64, 'I')));
    awaitTask(updates->checkForUpdates());
    settle();
    EXPECT_EQ(gate->screen(), RootGate::Screen::startup);
    EXPECT_NE(gate->updateHost()->prompt(), nullptr) << "the update host shows its prompt";
    // Accepts a core that is already deleted or one that has been disposed once and not yet
    // deleted. The null test comes first, so a deleted core is not dereferenced.
    ASSERT_TRUE(waitUntil([&] { return core.isNull() || core->disposals == 1; }));
}

TEST_F(RootGateTest, HomeNavigationSelectsSectionsAndTheTopBarFollows)
{
    restoreSignedIn();
    QPointer<FakeCore> core;
    makeGate(fakeCoreFactory(&core));
    HomeScreen *home = gate->home();
    ASSERT_NE(home, nullptr);
    ASSERT_TRUE(waitUntil([&] { return home->core() != nullptr; }));
    settle();
    EXPECT_EQ(home->topBar()->title(), localization.text(QStringLiteral("ui.liveWorkspace_81a609")));

    click(home->navigation()->item(HomeSection::music));
    EXPECT_EQ(home->section(), HomeSection::music);
    EXPECT_EQ(home->topBar()->title(), localization.text(QStringLiteral("ui.music_131260")));
    EXPECT_TRUE(home->navigation()->item(HomeSection::music)->isSelected());
    EXPECT_FALSE(home->navigation()->item(HomeSection::stream)->isSelected());
    // Kept to compare identity at the end: the same pointer after visits to other sections shows
    // that the live workspace was not rebuilt.
    QWidget *workspace = home->content()->workspaceLayer();
    EXPECT_EQ(home->content()->visiblePageTitle(), localization.text(QStringLiteral("ui.music_131260")));

    click(home->navigation()->item(HomeSection::lumora_links));
    EXPECT_EQ(home->topBar()->title(), QStringLiteral("LumoraLinks"));

    // Leaves the settings on another section first. Without this the check after the rail click
    // would pass even if the rail just reopened the last section used.
    home->openSettings(SettingsSection::hotkeys);
    click(home->navigation()->item(HomeSection::settings));
    EXPECT_EQ(home->settingsSection(), SettingsSection::application) << "the rail always opens the general settings";
    click(home->navigation()->profileButton());
    EXPECT_EQ(home->settingsSection(), SettingsSection::profile);

    click(home->navigation()->item(HomeSection::stream));
    settle();
    EXPECT_EQ(home->content()->workspaceLayer(), workspace) << "the live workspace is kept while away";
}

// The settings page keeps an unsaved assistant name while it is built anew
// in another language; a visit to the live workspace is leaving the section
// without saving, so the page built on the way back shows the stored name.
TEST_F(RootGateTest, AnUnsavedAssistantNameOutlivesALanguageChangeButNotAVisitToTheStream)
{
    restoreSignedIn();
    QPointer<FakeCore> core;
    makeGate(fakeCoreFactory(&core));
    HomeScreen *home = gate->home();
    ASSERT_NE(home, nullptr);
    ASSERT_TRUE(waitUntil([&] { return home->core() != nullptr; }));
    // Set before the settings open, because the field takes its starting text from the core when
    // the page is built.
    core->summaryAssistant = QStringLiteral("Nova");
    home->openSettings(SettingsSection::aiAssistant);
    settle();
    // Looks the card up at each use instead of keeping a pointer, since a language change or a
    // return to the section replaces the page and would leave a stored pointer dangling.
    const auto card = [&]() -> SummarySettingsCard * {
        QWidget *page = home->content()->sectionLayer();
        return page ? page->findChild<SummarySettingsCard *>() : nullptr;
    };
    const auto nameField = [&]() -> LumoraTextField * { return card() ? card()->assistantNameField() : nullptr; };
    ASSERT_NE(nameField(), nullptr);
    ASSERT_EQ(nameField()->input()->text(), QStringLiteral("Nova"));
    // The keys go to the inner editor at the end of the existing text: "Nova" plus " Two" gives
    // "Nova Two". Nothing is saved at this point.
    nameField()->input()->editor()->setFocus();
    QTest::keyClicks(nameField()->input()->editor(), QStringLiteral(" Two"));
    settle();
    // Watches the old card. When it turns null after the language change, the page really was
    // replaced, so the text found afterwards was carried over and is not just the same widget
    // still holding it.
    const QPointer<SummarySettingsCard> typedIn(card());

    ASSERT_TRUE(localization.setLanguage(QStringLiteral("ru")));
    settle();
    ASSERT_TRUE(typedIn.isNull()) << "the page is built anew";
    ASSERT_NE(nameField(), nullptr);
    EXPECT_EQ(nameField()->input()->text(), QStringLiteral("Nova Two")) << "kept through the rebuild";

    click(home->navigation()->item(HomeSection::stream));
    settle();
    home->openSettings(SettingsSection::aiAssistant);
    settle();
    ASSERT_NE(nameField(), nullptr);
    EXPECT_EQ(nameField()->input()->text(), QStringLiteral("Nova"));
    EXPECT_EQ(core->summaryAssistantName(), QStringLiteral("Nova")) << "nothing is stored";
}

// The overlay's preferences are read after the account's start-up message:
// a damaged file is told on a toast of its own and kept under its own name.
TEST_F(RootGateTest, ADamagedOverlayPreferencesFileIsToldOnAToastAndKept)
{
    restoreSignedIn();
    // The directory has to be in the context before the gate is made. It is also created here by
    // hand, because QFile does not create missing parent directories when it opens a file for
    // writing.
    context.supportDirectory = temp.filePath(QStringLiteral("support"));
    ASSERT_TRUE(QDir().mkpath(context.supportDirectory));
    QFile damaged(QDir(context.supportDirectory).filePath(CompactOverlayPreferencesStore::fileName()));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    // Cut off in the middle of a number and without the closing brace, so it cannot be parsed as
    // JSON.
    damaged.write("{\"opacity\": 0.");
    damaged.close();
    QPointer<FakeCore> core;
    makeGate(fakeCoreFactory(&core));
    ASSERT_TRUE(waitUntil([&] { return !core.isNull() && gate->home()->overlay(); }));
    settle();
    // The suffix after ".unreadable-" is not fixed, so the file is found with a wildcard. One
    // match is required, and its actual name is then expected inside the toast message.
    const QStringList kept = QDir(context.supportDirectory)
                                 .entryList({CompactOverlayPreferencesStore::fileName() + QStringLiteral(".unreadable-*")});
    ASSERT_EQ(kept.size(), 1);
    ASSERT_EQ(toasts.entries().size(), 1);
    EXPECT_EQ(toasts.entries().front().tone, LumoraToastTone::warning);
    EXPECT_EQ(toasts.entries().front().message,
              localization.text(QStringLiteral("ui.settingsFilesSetAside"), {{QStringLiteral("files"), kept.first()}}));
}

TEST_F(RootGateTest, StatusMessagesBecomeOneWarningToastEachAndAreCleared)
{
    restoreSignedIn();
    QPointer<FakeCore> core;
    makeGate(fakeCoreFactory(&core));
    ASSERT_TRUE(waitUntil([&] { return !core.isNull(); }));
    core->say(QStringLiteral("Twitch disconnected"));
    settle();
    ASSERT_EQ(toasts.entries().size(), 1);
    EXPECT_EQ(toasts.entries().front().tone, LumoraToastTone::warning);
    EXPECT_EQ(core->clears, 1);
    core->say(QStringLiteral("Twitch disconnected"));
    settle();
    // The clear count is what proves that the second message was handled: the first toast has the
    // same text, so the check on the last entry would hold without a second one.
    EXPECT_EQ(core->clears, 2) << "the same text again after a clear is shown and cleared again";
    EXPECT_EQ(toasts.entries().back().message, QStringLiteral("Twitch disconnected"));
    // Three spaces still raise the signal, but the count stays at 2, so a blank status is neither
    // shown nor cleared.
    core->say(QStringLiteral("   "));
    settle();
    EXPECT_EQ(core->clears, 2) << "blanks show nothing";
}

TEST_F(RootGateTest, TheRuntimeStartsItsServicesAfterTheFirstFramesAndShutsDownOnExit)
{
    restoreSignedIn();
    QPointer<FakeCore> core;
    makeGate(fakeCoreFactory(&core));
    ASSERT_TRUE(waitUntil([&] { return !core.isNull(); }));
    awaitTask(window.initialize());
    // Settling has already run the event loop, yet nothing starts while the fake clock stands
    // still. Moving it by 100 ms starts the services once, and a further second shows that the
    // start is not repeated.
    EXPECT_EQ(core->backgroundStarts, 0);
    clock.advance(std::chrono::milliseconds(100));
    settle();
    EXPECT_EQ(core->backgroundStarts, 1);
    clock.advance(std::chrono::seconds(1));
    EXPECT_EQ(core->backgroundStarts, 1);

    ASSERT_TRUE(window.hasShutdownHook());
    // The task is held in a variable while the wait below runs the event loop. The recorded quit
    // code marks the end of the exit, so the shutdown count is read after it.
    auto exiting = window.exitApplication();
    ASSERT_TRUE(waitUntil([&] { return !quitCodes.isEmpty(); }));
    EXPECT_EQ(core->shutdowns, 1);
    EXPECT_EQ(quitCodes, QList<int>{0});
}

// The links section shows the account's links page editor; an edit made
// just before the program closes is written by the exit.
TEST_F(RootGateTest, TheLinksSectionEditsTheDraftAndTheExitWritesThePendingEdit)
{
    context.supportDirectory = temp.filePath(QStringLiteral("support"));
    restoreSignedIn();
    QPointer<FakeCore> core;
    makeGate(fakeCoreFactory(&core));
    ASSERT_TRUE(waitUntil([&] { return !core.isNull(); }));
    HomeScreen *home = gate->home();
    home->selectSection(HomeSection::lumora_links);
    settle();
    auto *links = qobject_cast<LumoraLinksScreen *>(home->content()->sectionLayer());
    ASSERT_NE(links, nullptr);
    // The object name carries the account id "u1", the same id that is used below to find the
    // draft file.
    EXPECT_EQ(links->objectName(), QStringLiteral("lumora_links-u1"));
    // The edit has to wait until the stored draft is loaded, since it changes the state that
    // loading fills.
    ASSERT_TRUE(waitUntil([&] { return !links->state().isLoading(); }));

    links->state().change([](LumoraLinksDraft &draft) { draft.slug = QStringLiteral("last-second"); });
    // Confirms that the edit is still unwritten when the exit begins, so the exit has to flush it
    // for the file below to hold the new slug.
    ASSERT_TRUE(links->state().hasPendingSave());
    auto exiting = window.exitApplication();
    ASSERT_TRUE(waitUntil([&] { return !quitCodes.isEmpty(); }));
    // This second store serves to work out the path: the same account id and directory name the
    // same draft file. The file is then read directly, so the check covers what is on disk and not
    // a state in memory.
    const LumoraLinksDraftStore written(QStringLiteral("u1"), context.supportDirectory, clock);
    QFile file(written.draftFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(LumoraLinksDraft::fromJson(parseJson(file.readAll())).slug, QStringLiteral("last-second"));
}

TEST_F(RootGateTest, AFailedRuntimeShowsItsErrorOnTheHomeScreen)
{
    restoreSignedIn();
    makeGate([](AuthController &, QString) -> QCoro::Task<std::unique_ptr<DesktopCoreFacade>> {
        throw StateError(QStringLiteral("database is locked"));
        // Never reached, but it must stay: a co_return makes the lambda a coroutine, so the
        // exception is kept in the task and surfaces where the task is awaited. Without it the
        // lambda would throw directly at the call.
        co_return std::unique_ptr<DesktopCoreFacade>();
    });
    HomeScreen *home = gate->home();
    ASSERT_TRUE(waitUntil([&] { return home->coreError().has_value(); }));
    settle();
    ASSERT_NE(home->content()->loading(), nullptr);
    EXPECT_EQ(home->content()->loading()->error(), QStringLiteral("database is locked"));
    click(home->navigation()->item(HomeSection::music));
    EXPECT_EQ(home->topBar()->title(), localization.text(QStringLiteral("ui.music_131260")))
        << "the chrome works while the runtime is missing";
}

TEST_F(RootGateTest, TheDesktopMenuWorksWhileTheRuntimeLoads)
{
    restoreSignedIn();
    makeGate([](AuthController &, QString) -> QCoro::Task<std::unique_ptr<DesktopCoreFacade>> {
        throw StateError(QStringLiteral("not yet"));
        co_return std::unique_ptr<DesktopCoreFacade>();
    });
    awaitTask(window.initialize());
    HomeScreen *home = gate->home();
    HomeDesktopMenu *menu = home->topBar()->menu();
    // Each call of menus() describes the state at that moment, so this list is a snapshot. Later
    // checks call it again to see a changed check mark. The size is asserted first because the
    // rest goes by index.
    const QList<HomeMenu> menus = menu->menus();
    ASSERT_EQ(menus.size(), 5);
    // An entry that is unavailable has an empty action, so testing the action as a bool tells
    // whether it can be used.
    EXPECT_FALSE(menus[0].entries[0].action) << "no compact overlay without the runtime";
    EXPECT_EQ(menus[0].entries[1].checked, std::optional<bool>(true));
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(menus[1].entries[i].action) << "the workspace tools need the runtime";
    for (const HomeMenuEntry &entry : menus[3].entries) {
        EXPECT_FALSE(entry.action);
        EXPECT_EQ(entry.checked, std::optional<bool>(false));
    }

    menus[0].entries[1].action(); // always on top, off
    settle();
    EXPECT_FALSE(window.preferences().alwaysOnTop);
    EXPECT_EQ(menu->menus()[0].entries[1].checked, std::optional<bool>(false));

    // Entry 5 follows the five that need the runtime. It only moves to another section, so it has
    // an action and works although the runtime failed to load.
    menus[1].entries[5].action();
    EXPECT_EQ(home->section(), HomeSection::connections);
    menus[2].entries[3].action();
    EXPECT_EQ(home->section(), HomeSection::settings);
    EXPECT_EQ(home->settingsSection(), SettingsSection::hotkeys);

    click(menu->menuButtons().at(4));
    ASSERT_TRUE(menu->isMenuOpen());
    menu->closeMenu();
}

// Help -> About reads this build's version and number, and the update check
// sends the same two: both come from the build's settings.
TEST_F(RootGateTest, AboutShowsThisBuildsVersionAndTheUpdateCheckSendsIt)
{
    const AppBuildInfo build = AppBuildInfo::resolve();
    EXPECT_EQ(build.version, QStringLiteral("1.7.0"));
    EXPECT_EQ(build.build, 9);
    // Has to come before makeGate, which would otherwise create an update controller without this
    // build's values.
    makeUpdates(build);
    restoreSignedIn();
    makeGate([](AuthController &, QString) -> QCoro::Task<std::unique_ptr<DesktopCoreFacade>> {
        throw StateError(QStringLiteral("not yet"));
        co_return std::unique_ptr<DesktopCoreFacade>();
    });
    awaitTask(window.initialize());
    HomeDesktopMenu *menu = gate->home()->topBar()->menu();
    click(menu->menuButtons().at(4));
    ASSERT_TRUE(menu->isMenuOpen());
    // The Help menu: "Check for updates", a rule, "About".
    click(menu->openMenuWidget(), QPoint(110, 4 + 36 + 9 + 18));
    // The click above lands at y = 4 + 36 + 9 + 18 = 67. Following the order of the menu, that is
    // the top edge, the first entry, the rule and half of the next entry, so a change of those
    // heights must be carried into the sum.
    settle();
    // The dialog is found through the open overlays of the gate's window, and its values by object
    // name. Their order matters: the version comes first and the build number second.
    QStringList values;
    for (LumoraOverlay *overlay : LumoraOverlay::openOverlays(gate->window()))
        for (const QLabel *value : overlay->findChildren<QLabel *>(QStringLiteral("aboutValue")))
            values << value->text();
    ASSERT_GE(values.size(), 2) << "the About dialog did not open";
    EXPECT_EQ(values[0], QStringLiteral("1.7.0"));
    EXPECT_EQ(values[1], QStringLiteral("9"));

    // Remembers how many requests the server has seen, since it may have served some already. With
    // 3 before, mid(3) starts at the fourth, so the list below holds just what this check sent.
    const int before = releases.server().requests().size();
    awaitTask(updates->checkForUpdates());
    const QList<RecordedRequest> sent = releases.server().requests().mid(before);
    ASSERT_FALSE(sent.isEmpty());
    EXPECT_EQ(sent.last().query.queryItemValue(QStringLiteral("version")), QStringLiteral("1.7.0"));
    EXPECT_EQ(sent.last().query.queryItemValue(QStringLiteral("build")), QStringLiteral("9"));
}

// The settings' data and diagnostics section is for developers: so is its
// entry at the end of the Settings menu, present while developer mode is on.
TEST_F(RootGateTest, TheSettingsMenuOffersDataDiagnosticsOnlyInDeveloperMode)
{
    DevToolsVisibility devTools;
    // Has to be in the context before the gate is made, because the views take the switch from
    // there.
    context.devTools = &devTools;
    restoreSignedIn();
    makeGate([](AuthController &, QString) -> QCoro::Task<std::unique_ptr<DesktopCoreFacade>> {
        throw StateError(QStringLiteral("not yet"));
        co_return std::unique_ptr<DesktopCoreFacade>();
    });
    awaitTask(window.initialize());
    HomeScreen *home = gate->home();
    HomeDesktopMenu *menu = home->topBar()->menu();
    const QString label = localization.text(QStringLiteral("ui.dataDiagnostics_465e26"));
    const auto labels = [&] {
        QStringList found;
        // The list is held in a local so that the loop walks a living object; iterating over the
        // entries of a temporary would leave the loop with a dangling reference.
        const QList<HomeMenu> menus = menu->menus();
        for (const HomeMenuEntry &entry : menus[2].entries)
            found.append(entry.label);
        return found;
    };
    EXPECT_FALSE(labels().contains(label));

    devTools.setEnabled(true);
    // Read right after the switch is turned on, without settling: the menu description follows the
    // current state. The entries are copied out, so they outlive the temporary menu list.
    const QList<HomeMenuEntry> entries = menu->menus()[2].entries;
    ASSERT_EQ(entries.size(), 5);
    EXPECT_EQ(entries.last().label, label);
    EXPECT_TRUE(entries.last().ruleBefore);
    ASSERT_TRUE(entries.last().action);
    entries.last().action();
    EXPECT_EQ(home->section(), HomeSection::settings);
    EXPECT_EQ(home->settingsSection(), SettingsSection::dataDiagnostics);
    // The gate's views hold the switch: they go first.
    gate.reset();
    settle();
    // The switch is a local of this test while the context belongs to the fixture, so the pointer
    // must not stay behind in it.
    context.devTools = nullptr;
}

TEST_F(RootGateTest, TheDesktopMenuDrivesTheRunningAccountAndItsCompactOverlay)
{
    restoreSignedIn();
    context.supportDirectory = temp.path();
    QPointer<FakeCore> core;
    makeGate(fakeCoreFactory(&core));
    HomeScreen *home = gate->home();
    // The overlay is awaited as well as the core, because it becomes available later than the core
    // does.
    ASSERT_TRUE(waitUntil([&] { return !core.isNull() && home->overlay(); }));
    HomeDesktopMenu *menu = home->topBar()->menu();

    // View: the overlay entry toggles the overlay, and so does the hotkey hook.
    EXPECT_EQ(menu->menus()[0].entries[0].checked, std::optional<bool>(false));
    menu->menus()[0].entries[0].action();
    ASSERT_TRUE(waitUntil([&] { return home->overlay()->isVisible(); }));
    EXPECT_EQ(menu->menus()[0].entries[0].checked, std::optional<bool>(true));
    // The hook is a function placed on the core from outside, so it is checked for being set
    // before it is called. The overlay is visible at this point, so the toggle hides it.
    ASSERT_TRUE(core->overlayHook);
    awaitTask(core->overlayHook());
    EXPECT_FALSE(home->overlay()->isVisible());

    // Tools: the speech queue opens over the core.
    ASSERT_TRUE(menu->menus()[1].entries[3].action);
    menu->menus()[1].entries[3].action();
    settle();
    EXPECT_NE(menu->window()->findChild<TtsQueueView *>(), nullptr);
    // Tools: the stream history opens over the core.
    ASSERT_TRUE(menu->menus()[1].entries[4].action);
    menu->menus()[1].entries[4].action();
    settle();
    EXPECT_NE(menu->window()->findChild<HistoryScreen *>(), nullptr);

    // Window: each check entry flips its flag; the TikTok ones only when offered.
    const QList<HomeMenuEntry> panels = menu->menus()[3].entries;
    panels[0].action();
    panels[1].action();
    panels[2].action();
    settle();
    EXPECT_FALSE(core->musicPanelShown);
    EXPECT_FALSE(core->eventsPanel);
    EXPECT_TRUE(core->notesPanel);
    for (int i = 3; i < 6; ++i)
        EXPECT_FALSE(panels[i].action) << "TikTok panels need TikTok";
    // No signal is raised for this change. The older panels list keeps its empty TikTok actions,
    // which is why the menu is read again into a new list.
    core->tiktokConfigurable = true;
    const QList<HomeMenuEntry> offered = menu->menus()[3].entries;
    ASSERT_TRUE(offered[3].action);
    EXPECT_EQ(offered[3].checked, std::optional<bool>(true));
    offered[3].action();
    EXPECT_FALSE(core->topLikersPanel);

    // Exit takes the overlay down (it gives the overlay window a moment to
    // save its place), then the core.
    awaitTask(window.initialize());
    // The exit waits on the fake clock, so each poll moves it by 20 ms; with a still clock the
    // wait would not end. The limit is passed explicitly to give these many small steps room.
    auto exiting = window.exitApplication();
    ASSERT_TRUE(waitUntil(
        [&] {
            clock.advance(std::chrono::milliseconds(20));
            return !quitCodes.isEmpty();
        },
        30'000));
    EXPECT_EQ(core->shutdowns, 1);
}

TEST_F(RootGateTest, ASecondUpdateCheckWhileOneRunsSaysSoAndTheFirstEndsWithItsOutcome)
{
    restoreSignedIn();
    makeGate();
    releases.setManifest(FakeReleaseService::manifest(QStringLiteral("2.0.0"), QByteArray(64, 'I')));
    HomeDesktopMenu *menu = gate->home()->topBar()->menu();
    // Started but not awaited. The task runs up to its first suspension in this call, so the
    // controller already counts as checking on the next line, and the second check meets a running
    // one.
    auto first = menu->checkForUpdates();
    ASSERT_TRUE(updates->isChecking());
    awaitTask(menu->checkForUpdates());
    awaitTask(std::move(first));
    QStringList messages;
    for (const LumoraToastEntry &entry : toasts.entries())
        messages << entry.message;
    // Compares the whole list, so the test fixes the number of toasts and their order along with
    // the texts.
    EXPECT_EQ(messages, (QStringList{localization.text(QStringLiteral("ui.lumoraVersionAvailable"),
                                                       {{QStringLiteral("version"), QStringLiteral("2.0.0")}}),
                                     localization.text(QStringLiteral("ui.anUpdateCheckIsAlreadyInProgress_70f3f3"))}));
}

TEST_F(RootGateTest, TheProfileButtonLoadsTheAvatarOverTheInitial)
{
    QByteArray png;
    {
        // A real PNG is encoded in memory so that the avatar can actually be decoded and reach the
        // loaded state. The block ends the buffer's life before the bytes are handed to the
        // server.
        QImage image(8, 8, QImage::Format_ARGB32);
        image.fill(Qt::red);
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
    }
    server.route("GET", QStringLiteral("/avatar.png"), FakeResponse::text(200, png, "image/png"));
    // Signs in by hand instead of using restoreSignedIn, because the refresh answer must carry the
    // avatar address. The stored token and the queued answer both have to be in place before
    // initialize runs.
    Json signedIn = tokens();
    signedIn["user"]["avatarUrl"] = server.url(QStringLiteral("/avatar.png")).toString();
    store.setValue(refreshKey(), QStringLiteral("refresh-0"));
    server.enqueue("POST", QStringLiteral("/api/v1/auth/refresh"), FakeResponse::json(200, signedIn));
    awaitTask(auth.initialize());
    makeGate();
    HomeNavigationProfileButton *profile = gate->home()->navigation()->profileButton();
    ASSERT_NE(profile->avatar(), nullptr);
    EXPECT_EQ(profile->initial(), QStringLiteral("A"));
    EXPECT_TRUE(waitUntil([&] { return profile->avatar()->state() == LumoraNetworkImage::State::loaded; }));
}

TEST_F(RootGateTest, TheToolsMenuOpensTheBlacklistNotesAndMarkersOfTheRunningAccount)
{
    restoreSignedIn();
    QPointer<FakeCore> core;
    makeGate(fakeCoreFactory(&core));
    HomeScreen *home = gate->home();
    ASSERT_TRUE(waitUntil([&] { return !core.isNull() && home->core(); }));
    HomeDesktopMenu *menu = home->topBar()->menu();
    QWidget *shown = menu->window();

    ASSERT_TRUE(menu->menus()[1].entries[0].action);
    menu->menus()[1].entries[0].action();
    settle();
    ASSERT_NE(shown->findChild<StreamBlacklistDialog *>(), nullptr);
    // Closes the dialog just checked, so that the last open overlay in the later steps is the one
    // opened by that step.
    LumoraOverlay::openOverlays(shown).last()->close();
    settle();

    EXPECT_FALSE(menu->menus()[1].entries[1].action) << "no notes entry without the account's notes";
    std::unique_ptr<LumoraNotesController> notes = awaitTask(LumoraNotesController::load(
        LumoraNotesStore(QStringLiteral("u1"), temp.filePath(QStringLiteral("support"))), clock));
    notes->create(QStringLiteral("Raid plan"));
    // The core gets a plain pointer and the test stays the owner, so the controller must live
    // until the dialog is closed. Its shutdown is awaited at the end, before it is destroyed.
    core->notes = notes.get();
    ASSERT_TRUE(menu->menus()[1].entries[1].action);
    menu->menus()[1].entries[1].action();
    settle();
    auto *notesView = shown->findChild<LumoraNotesView *>();
    ASSERT_NE(notesView, nullptr);
    EXPECT_EQ(notesView->rows().size(), 1);
    LumoraOverlay::openOverlays(shown).last()->close();
    settle();

    // Timestamps: nothing without a workspace session, its markers with one.
    ASSERT_TRUE(menu->menus()[1].entries[2].action);
    menu->menus()[1].entries[2].action();
    settle();
    EXPECT_EQ(shown->findChild<StreamMarkersView *>(), nullptr);
    EXPECT_TRUE(LumoraOverlay::openOverlays(shown).isEmpty());
    // One marker belongs to this session and one to "s-old", so a view that shows a single marker,
    // "m-1", proves the filter by session id. "m-1" lies 100,000 ms, or 100 seconds, after the
    // session's time.
    core->session = LumoraSession(QStringLiteral("s-live"), UtcTime::fromMillis(1'700'000'000'000));
    core->markers = {StreamMarker(QStringLiteral("m-1"), QStringLiteral("s-live"), UtcTime::fromMillis(1'700'000'100'000),
                                  UtcTime::fromMillis(1'700'000'100'000), QStringLiteral("Clutch"),
                                  UtcTime::fromMillis(1'700'000'100'000), UtcTime::fromMillis(1'700'000'100'000),
                                  StreamMarkerAuthor::streamer(), {}),
                     StreamMarker(QStringLiteral("m-2"), QStringLiteral("s-old"), UtcTime::fromMillis(1'600'000'000'000),
                                  UtcTime::fromMillis(1'600'000'000'000), QStringLiteral("Old"),
                                  UtcTime::fromMillis(1'600'000'000'000), UtcTime::fromMillis(1'600'000'000'000),
                                  StreamMarkerAuthor::streamer(), {})};
    menu->menus()[1].entries[2].action();
    settle();
    auto *markers = shown->findChild<StreamMarkersView *>();
    ASSERT_NE(markers, nullptr);
    ASSERT_EQ(markers->markers().size(), 1);
    EXPECT_EQ(markers->markers()[0].markerId(), QStringLiteral("m-1"));
    LumoraOverlay::openOverlays(shown).last()->close();
    settle();
    awaitTask(notes->shutdown());
}

TEST_F(RootGateTest, EachQuickMarkerRequestOpensTheEditorOnce)
{
    restoreSignedIn();
    awaitTask(window.initialize());
    QPointer<FakeCore> core;
    makeGate(fakeCoreFactory(&core));
    HomeScreen *home = gate->home();
    ASSERT_TRUE(waitUntil([&] { return !core.isNull() && home->core(); }));
    const auto editors = [&] { return gate->findChildren<StreamMarkerEditorView *>().size(); };
    EXPECT_EQ(editors(), 0);

    const UtcTime first = UtcTime::fromMillis(1'700'000'000'000);
    core->requestQuickMarker(QStringLiteral("s-live"), first);
    ASSERT_TRUE(waitUntil([&] { return editors() == 1; }));
    core->notify(); // the same request again
    settle();
    EXPECT_EQ(editors(), 1);

    // Two more presses while the editor is open: the newest opens next.
    core->requestQuickMarker(QStringLiteral("s-live"), first + std::chrono::seconds(10));
    const UtcTime third = first + std::chrono::seconds(20);
    // Replaces the request made for 10 seconds after the first. While an editor is open just the
    // newest waiting request is kept, so the one at 20 seconds is expected next.
    core->requestQuickMarker(QStringLiteral("s-live"), third);
    settle();
    EXPECT_EQ(editors(), 1);
    // The editor saves once it has read the session.
    core->historyStore.append(LumoraSession(QStringLiteral("s-live"), first - std::chrono::minutes(5)));
    LumoraOverlay::openOverlays(gate.get()).last()->close();
    // Waits for the capture time and not for a count of one, because the editor that is closing
    // may still be in the tree and would satisfy a count too early.
    ASSERT_TRUE(waitUntil([&] {
        auto *view = gate->findChild<StreamMarkerEditorView *>();
        return view && view->capturedAt() == third;
    }));
    settle();
    EXPECT_EQ(editors(), 1);

    // Saving stores the marker for the request's session.
    auto *view = gate->findChild<StreamMarkerEditorView *>();
    const std::optional<StreamMarker> saved = awaitTask(view->save());
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->sessionId(), QStringLiteral("s-live"));
    EXPECT_EQ(saved->capturedAt(), third);
    LumoraOverlay::openOverlays(gate.get()).last()->close();
    settle();
    // Signals once more with no editor open. The last request is still the one on the core, so a
    // gate that did not remember having handled it would open the editor again here.
    core->notify();
    settle();
    EXPECT_EQ(editors(), 0) << "no request is opened twice";
}
