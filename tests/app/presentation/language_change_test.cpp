/*
 * Checks that a language change reaches views already on screen without rebuilding the state
 * beneath them. The tests build a root gate over a fake core, bring it to an onboarding step, a
 * home section, a failed start or an open overlay, then set another language and read back what
 * the widgets show or speak. Expected words come from language maps loaded straight from the
 * assets, while the views draw on the fixture's shared localization object. Pointers taken before
 * the change are compared afterwards to tell re-translation from rebuilding. The last fixture
 * compares a live change with a fresh start in the same language.
 */
#include "ui/design_system/controls/lumora_icon_button.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/controls/lumora_workspace_action_button.h"
#include "app/presentation/home/home_desktop_menu.h"
#include "app/presentation/home/home_navigation.h"
#include "app/presentation/home/home_screen.h"
#include "app/presentation/home/home_stream_section.h"
#include "app/presentation/home/home_top_bar.h"
#include "app/presentation/root_gate.h"
#include "app/runtime/demo_workspace_data.h"
#include "app/windowing/compact_overlay_client.h"
#include "app/windowing/compact_overlay_controller.h"
#include "app/windowing/compact_overlay_lists.h"
#include "app/windowing/compact_overlay_sections.h"
#include "app/windowing/compact_overlay_surface.h"
#include "app/windowing/compact_overlay_window_app.h"
#include "app/windowing/desktop_window_controls.h"
#include "app/windowing/in_process_window_service.h"
#include "app/presentation/onboarding/onboarding_action_button.h"
#include "app/presentation/onboarding/onboarding_pages.h"
#include "features/notes/application/lumora_notes_controller.h"
#include "features/notes/presentation/stream_notes_panel.h"
#include "features/stream/presentation/stream_panel_drag_handle.h"
#include "features/stream/presentation/stream_side_panel_frame.h"
#include "features/stream/presentation/stream_workspace.h"
#include "features/stream/presentation/workspace_header.h"
#include "compact_overlay_steps.h"
#include "shell_fixture.h"
#include "support/fake_desktop_core.h"
#include "support/qt_printers.h"

#include <QAccessible>
#include <QLabel>
#include <QRegularExpression>

namespace {

// Every text a view shows or speaks: labels, the kit's texts, the
// onboarding buttons' labels, the names a screen reader reads and tooltips.
QStringList languageTestShownTexts(QWidget *root)
{
    // The list may hold empty strings and repeats, since one widget can give its text, its
    // accessible name and its tooltip. Widgets are taken whether visible or not, and `root` itself
    // is left out because findChildren returns descendants.
    QStringList texts;
    for (QWidget *widget : root->findChildren<QWidget *>()) {
        if (auto *label = qobject_cast<QLabel *>(widget))
            texts << label->text();
        if (auto *text = qobject_cast<LumoraText *>(widget))
            texts << text->text();
        if (auto *button = qobject_cast<OnboardingActionButton *>(widget))
            texts << button->label();
        // The accessible interface comes first because it yields the name a screen reader gets,
        // which can be derived from the widget's content. The plain accessibleName property is the
        // fallback when Qt has no interface for the widget.
        const QAccessibleInterface *read = QAccessible::queryAccessibleInterface(widget);
        texts << (read ? read->text(QAccessible::Name) : widget->accessibleName()) << widget->toolTip();
    }
    return texts;
}

// Matches by substring, so a key's text is found inside a longer label or tooltip. An empty `text`
// is contained in any string and would match as soon as `root` has a child widget, which is why
// ru() reports empty translations.
bool languageTestShows(QWidget *root, const QString &text)
{
    for (const QString &shown : languageTestShownTexts(root))
        if (shown.contains(text))
            return true;
    return false;
}

// Holds the two language maps and the gate shared by the tests below. A derived fixture or test
// signs in, calls makeGate(), checks the starting state, and then changes the language through
// `localization`.
class LanguageChangeTest : public ShellTest {
protected:
    LanguageChangeTest()
        : english(LumoraLocalization::loadAsset(QStringLiteral("en"))),
          russian(LumoraLocalization::loadAsset(QStringLiteral("ru")))
    {
    }

    void makeGate(DesktopCoreFactory factory = {})
    {
        // The gate takes the updates object by reference, so one has to exist first; one made
        // earlier by a test is kept.
        if (!updates)
            makeUpdates();
        // The language is handed over as a callable, not a string, so the gate reads the code
        // current at the time it asks. A copied code would go stale at the first change.
        gate = std::make_unique<RootGate>(context, auth, window, *updates, std::move(factory),
                                          [this] { return localization.languageCode(); });
        gate->resize(1100, 760);
        gate->show();
        settle();
    }

    // The key's text in both languages; they differ, so a check can tell them apart.
    QString en(const char *key) const { return english.value(QString::fromLatin1(key)); }
    QString ru(const char *key) const
    {
        // A missing key gives an empty string from QHash::value, which the first check reports.
        // The second rejects a translation equal to the English, with which a view that kept its
        // old text would still pass. Both are EXPECTs because ASSERT cannot be used in a function
        // that returns a value.
        const QString text = russian.value(QString::fromLatin1(key));
        EXPECT_FALSE(text.isEmpty()) << key << " has no Russian text";
        EXPECT_NE(text, en(key)) << key;
        return text;
    }

    void switchToRussian()
    {
        // A failed ASSERT leaves this helper but not the calling test, which would then go on in
        // the old language and report further failures.
        ASSERT_TRUE(localization.setLanguage(QStringLiteral("ru")));
        settle();
    }

    QHash<QString, QString> english;
    QHash<QString, QString> russian;
    // Declared in the derived fixture, so it is destroyed before the inherited objects it was
    // built from.
    std::unique_ptr<RootGate> gate;
};

// ---- Onboarding ----

struct OnboardingLanguageCase {
    // Becomes the suffix of the generated test name, so it must be letters and digits, and unique
    // among the cases.
    const char *name;
    OnboardingStep step;
    // A text the page shows at that step.
    const char *key;
};

// Adds the parameter through WithParamInterface because LanguageChangeTest already brings in the
// googletest base class; TestWithParam would bring in a second one.
class OnboardingLanguageTest : public LanguageChangeTest, public ::testing::WithParamInterface<OnboardingLanguageCase> {};

// Walks the flow to the step under test, records the shell and page pointers, switches to Russian
// and reads the same objects again.
TEST_P(OnboardingLanguageTest, TheShownPageTakesTheNewLanguageAndKeepsItsStepAndConsent)
{
    makeGate();
    restoreSignedOut();
    settle();
    const OnboardingStep step = GetParam().step;
    // The steps build on each other: welcome needs no action, signIn needs continueToSignIn(), and
    // browser goes through signIn as well. Consent is set on the way so that there is a user's
    // choice the language change could lose.
    if (step != OnboardingStep::welcome) {
        gate->continueToSignIn();
        gate->signInPage()->setConsent(true);
    }
    if (step == OnboardingStep::browser) {
        click(gate->signInPage()->googleButton());
        // The click starts a sign-in that reaches the browser state later, so the test waits for
        // that status before it checks the step.
        ASSERT_TRUE(waitUntil([&] { return auth.status() == AuthStatus::waitingForBrowser; }));
    }
    settle();
    ASSERT_EQ(gate->onboardingStep(), step);
    OnboardingShell *shell = gate->onboarding();
    OnboardingPage *page = shell->transition()->page(step);
    // Proves that the English text is there to begin with; without this, the later check that it
    // is gone could pass on a page that never showed it.
    ASSERT_TRUE(languageTestShows(page, en(GetParam().key)));
    const auto *signIn = gate->signInPage();

    switchToRussian();

    EXPECT_EQ(gate->onboarding(), shell) << "the flow is re-translated, not rebuilt";
    EXPECT_EQ(gate->signInPage(), signIn);
    EXPECT_EQ(gate->onboardingStep(), step);
    EXPECT_EQ(shell->transition()->step(), step);
    EXPECT_TRUE(languageTestShows(page, ru(GetParam().key)));
    // Finding the Russian text is not enough, as another widget on the page, or a tooltip or
    // accessible name, could still hold the old wording.
    EXPECT_FALSE(languageTestShows(page, en(GetParam().key)));
    EXPECT_TRUE(languageTestShows(shell->header()->windowControls(), ru("ui.minimize_1c5b76")));
    if (step != OnboardingStep::welcome) {
        // Both the page's consent state and the value its box shows are checked, since a
        // re-translated box could be reset while the page still remembers the consent.
        EXPECT_TRUE(gate->signInPage()->consent()) << "the consent box is as it was left";
        EXPECT_TRUE(gate->signInPage()->consentBox()->value());
    }
    if (step == OnboardingStep::signIn) {
        EXPECT_TRUE(gate->signInPage()->googleButton()->isEnabled());
        EXPECT_TRUE(shell->header()->showsBack());
        EXPECT_EQ(QAccessible::queryAccessibleInterface(shell->header()->backButton())->text(QAccessible::Name),
                  ru("ui.back_b52b36"));
    }
}

// The last argument names each case after its `name` field, so a failure reads
// Pages/OnboardingLanguageTest…/browser, not /2.
INSTANTIATE_TEST_SUITE_P(
    Pages, OnboardingLanguageTest,
    ::testing::Values(OnboardingLanguageCase{"welcome", OnboardingStep::welcome, "ui.oneFocusedWorkspaceForYourStream_56640b"},
                      OnboardingLanguageCase{"signIn", OnboardingStep::signIn, "ui.continueWithGoogle_ccc5b0"},
                      OnboardingLanguageCase{"browser", OnboardingStep::browser, "ui.finishInYourBrowser_d7bdea"}),
    [](const ::testing::TestParamInfo<OnboardingLanguageCase> &page) { return std::string(page.param.name); });

// ---- Home ----

TEST_F(LanguageChangeTest, TheHomeScreenRedrawsItsChromeAndPagesOverTheSameRuntime)
{
    restoreSignedIn();
    int created = 0;
    // The factory gives ownership of the core away, so the test keeps a QPointer, which turns null
    // if the core is destroyed.
    QPointer<FakeDesktopCore> core;
    makeGate([&created, &core](AuthController &, QString) -> QCoro::Task<std::unique_ptr<DesktopCoreFacade>> {
        ++created;
        auto made = std::make_unique<FakeDesktopCore>();
        core = made.get();
        co_return std::unique_ptr<DesktopCoreFacade>(std::move(made));
    });
    HomeScreen *home = gate->home();
    ASSERT_TRUE(waitUntil([&] { return home->core() != nullptr; }));
    settle();
    // Puts a section page in front, so the test covers both a page being shown and the live
    // workspace kept behind it.
    click(home->navigation()->item(HomeSection::music));
    auto *stream = qobject_cast<HomeStreamSection *>(home->content()->workspaceLayer());
    ASSERT_NE(stream, nullptr);
    QWidget *timeline = stream->workspace()->chatArea();
    ASSERT_TRUE(languageTestShows(stream->workspace()->header(), en("ui.connectAll_ff1bb3")));
    // The side panels' grips, tipped and named by the panel they carry.
    const QList<StreamPanelDragHandle *> grips = stream->workspace()->findChildren<StreamPanelDragHandle *>();
    ASSERT_FALSE(grips.isEmpty());
    // Looks up both the template and the panel's name at each call, so the same lambda yields the
    // English tip before the switch and the Russian one after it.
    const auto gripText = [&](const StreamPanelDragHandle &grip) {
        return localization.text(QStringLiteral("ui.dragRearrange"),
                                 {{QStringLiteral("panel"), localization.text(streamWorkspacePanelLabelKey(grip.panel()))}});
    };
    for (StreamPanelDragHandle *grip : grips)
        ASSERT_EQ(grip->toolTip(), gripText(*grip));

    switchToRussian();

    EXPECT_EQ(gate->home(), home);
    EXPECT_EQ(home->core(), core.data()) << "the runtime is the one built before the change";
    // The pointer check above would also hold after a rebuild, because the factory stores the
    // newest core in `core`. The count of one is what rules a second core out.
    EXPECT_EQ(created, 1);
    EXPECT_EQ(core->shutdowns, 0);
    EXPECT_EQ(core->disposals, 0);
    EXPECT_EQ(home->section(), HomeSection::music);

    // The rail: every item's name and tooltip, the profile button, the selection.
    HomeNavigation *rail = home->navigation();
    const std::pair<HomeSection, const char *> railLabels[] = {
        {HomeSection::stream, "ui.stream_df0638"},       {HomeSection::music, "ui.music_131260"},
        {HomeSection::widgets, "ui.widgets_bf8a66"},     {HomeSection::moderation, "ui.moderators_6a847e"},
        {HomeSection::connections, "ui.connections_8f3509"}, {HomeSection::settings, "ui.settings_c7f73b"}};
    for (const auto &[section, key] : railLabels) {
        EXPECT_EQ(rail->item(section)->accessibleName(), ru(key)) << key;
        EXPECT_EQ(rail->item(section)->toolTip(), ru(key)) << key;
    }
    // Compared with a literal because this name stays the same in Russian; ru() would report a
    // text that equals the English.
    EXPECT_EQ(rail->item(HomeSection::lumora_links)->accessibleName(), QStringLiteral("LumoraLinks"));
    EXPECT_EQ(rail->profileButton()->accessibleName(), ru("ui.openProfile_3146b0"));
    EXPECT_TRUE(rail->item(HomeSection::music)->isSelected());
    EXPECT_EQ(rail->profileButton()->initial(), QStringLiteral("A"));

    // The top bar: the title, the menu titles, the caption buttons.
    HomeTopBar *bar = home->topBar();
    EXPECT_EQ(bar->title(), ru("ui.music_131260"));
    QStringList menuTitles;
    // The titles are collected in button order and compared as a whole list, so a menu that is
    // missing, extra or out of place fails as well as one left in English.
    for (QWidget *button : bar->menu()->menuButtons())
        menuTitles << button->accessibleName();
    EXPECT_EQ(menuTitles, (QStringList{ru("ui.view_69bd4e"), ru("ui.tools_4fa8cc"), ru("ui.settings_c7f73b"),
                                       ru("ui.window_41dfc0"), ru("ui.help_c47ae1")}));
    EXPECT_TRUE(languageTestShows(bar, ru("ui.close_bbfa77")));
    EXPECT_FALSE(languageTestShows(bar, en("ui.close_bbfa77")));

    // The section page in front, and the live workspace kept with its timeline.
    EXPECT_EQ(home->content()->visiblePageTitle(), ru("ui.music_131260"));
    EXPECT_TRUE(languageTestShows(home->content()->sectionLayer(), ru("ui.music_131260")));
    EXPECT_FALSE(languageTestShows(home->content()->sectionLayer(), en("ui.music_131260")));
    EXPECT_EQ(home->content()->workspaceLayer(), stream) << "the live workspace is kept";
    EXPECT_EQ(stream->workspace()->chatArea(), timeline) << "the timeline is kept";
    EXPECT_EQ(stream->accessibleName(), ru("ui.liveWorkspace_81a609"));
    EXPECT_TRUE(languageTestShows(stream->workspace()->header(), ru("ui.connectAll_ff1bb3")));
    // The grips are searched for again instead of reusing `grips`: the change may replace them,
    // and the old list would then hold dangling pointers.
    for (StreamPanelDragHandle *grip : stream->workspace()->findChildren<StreamPanelDragHandle *>()) {
        const QString tip = gripText(*grip);
        // `localization` now answers in Russian, so the English tip is put together by hand: the
        // English template with {panel} replaced by the panel's English name.
        const QString englishTip = QString(english.value(QStringLiteral("ui.dragRearrange")))
                                       .replace(QStringLiteral("{panel}"),
                                                english.value(streamWorkspacePanelLabelKey(grip->panel())));
        // Guards the next check: if the Russian tip equalled the English one, a grip that was
        // never updated would still match it.
        EXPECT_NE(tip, englishTip) << "no Russian text";
        EXPECT_EQ(grip->toolTip(), tip) << "the grip keeps the old language";
        EXPECT_EQ(QAccessible::queryAccessibleInterface(grip)->text(QAccessible::Name), tip);
    }

    // The new chrome works.
    click(rail->item(HomeSection::connections));
    EXPECT_EQ(home->section(), HomeSection::connections);
    EXPECT_EQ(home->topBar()->title(), ru("ui.connections_8f3509"));
}

TEST_F(LanguageChangeTest, TheLoadingViewOfAFailedRuntimeTakesTheNewLanguage)
{
    restoreSignedIn();
    makeGate([](AuthController &, QString) -> QCoro::Task<std::unique_ptr<DesktopCoreFacade>> {
        throw StateError(QStringLiteral("database is locked"));
        // Not reached, but needed: a co_return makes the lambda a coroutine, so the exception is
        // carried by the task to whoever awaits it. Without it the lambda would be a plain
        // function and throw straight out of the call.
        co_return std::unique_ptr<DesktopCoreFacade>();
    });
    HomeScreen *home = gate->home();
    ASSERT_TRUE(waitUntil([&] { return home->coreError().has_value(); }));
    settle();

    switchToRussian();

    HomeCoreLoading *loading = home->content()->loading();
    ASSERT_NE(loading, nullptr);
    // The error itself is a raw message and has no translation, so it must come through unchanged
    // while the heading around it is re-worded.
    EXPECT_EQ(loading->error(), QStringLiteral("database is locked")) << "the failure stays shown";
    EXPECT_TRUE(languageTestShows(loading, ru("ui.couldNotInitializeLumoraCore_06d1af")));
    EXPECT_EQ(home->topBar()->title(), ru("ui.liveWorkspace_81a609"));
}

// ---- Compact overlay ----

// The compact overlay is a window of its own, opened from the home screen;
// a language change in the main window reaches it over its link at once,
// while it is open and after it was hidden and shown again.
class CompactOverlayLanguageTest : public LanguageChangeTest {
protected:
    void SetUp() override
    {
        // Set before makeGate(), which passes the context on to the gate.
        context.supportDirectory = temp.filePath(QStringLiteral("support"));
        restoreSignedIn();
        makeGate([this](AuthController &, QString) -> QCoro::Task<std::unique_ptr<DesktopCoreFacade>> {
            auto core = std::make_unique<FakeDesktopCore>();
            // A fixed instant keeps the demo events the same on every run.
            const DemoWorkspaceData demo = DemoWorkspaceData::build(UtcTime::fromMillis(1'760'000'000'000));
            core->liveEvents = demo.events;
            core->platformConnections = demo.connections;
            // Event titles in the interface language, as the real core words them.
            core->translator = &localization;
            co_return std::unique_ptr<DesktopCoreFacade>(std::move(core));
        });
        // controller() dereferences the overlay pointer without a check, so SetUp waits until it
        // exists along with the core.
        ASSERT_TRUE(waitUntil([&] { return gate->home()->core() && gate->home()->overlay(); }));
        settle();
    }

    CompactOverlayController &controller() { return *gate->home()->overlay(); }
    // An unchecked downcast: it relies on the fixture's window handing out the in-process service,
    // whose overlay window lives in this process and can be inspected.
    InProcessWindowService &windows() { return static_cast<InProcessWindowService &>(*window.secondaryWindows()); }
    CompactOverlayApp *app() { return compactOverlayAppIn(windows()); }

    // Shows the overlay through the home screen's controller and waits for
    // its window to draw the newest state.
    void showOverlay()
    {
        ASSERT_NE(showCompactOverlay(controller(), clock, windows()), nullptr);
        waitForNewestSnapshot();
    }

    void hideOverlay()
    {
        awaitTask(controller().hide());
        // The controller's task is one end and the overlay's client the other, so the client's own
        // flag is polled as well before the test treats the window as hidden.
        ASSERT_TRUE(waitUntil([&] { return !app()->client().isWindowShown(); }, 30'000));
        settle();
    }

    void waitForNewestSnapshot() { awaitNewestCompactOverlaySnapshot(controller(), clock, windows(), &settle); }

    // Waits until the overlay's window title is `title` (the link carries the change).
    void waitForTitle(const QString &title)
    {
        // The title serves as the signal that the new language has arrived. The wait for the
        // newest snapshot follows, so that the event titles are read from a state at least as new.
        ASSERT_TRUE(waitUntil([&] { return app()->surface()->window()->windowTitle() == title; }, 30'000))
            << "the overlay's title stays " << app()->surface()->window()->windowTitle().toStdString();
        waitForNewestSnapshot();
    }

    // The overlay's own texts (key: what they are) and the event titles it shows.
    struct OverlayTexts {
        QString windowTitle, title, mode, resetTip, lockTip, hideTip, eventsTitle;
        QStringList eventTitles;
    };
    OverlayTexts overlayTexts()
    {
        // Fields that cannot be read stay empty, so a missing toolbar is reported here and again
        // as text mismatches in expectOverlayIn(), without a null dereference.
        OverlayTexts texts;
        CompactOverlaySurface *surface = app()->surface();
        texts.windowTitle = surface->window()->windowTitle();
        CompactOverlayEditToolbar *toolbar = surface->toolbar();
        EXPECT_NE(toolbar, nullptr) << "the overlay is in edit mode";
        if (toolbar) {
            const QList<CompactOverlayTitleLine *> lines = toolbar->titleLines();
            EXPECT_EQ(lines.size(), 2);
            // The toolbar's lines are told apart by position, title first and mode second, so they
            // are read only when there are exactly two.
            if (lines.size() == 2) {
                texts.title = lines[0]->text();
                texts.mode = lines[1]->text();
            }
            texts.resetTip = toolbar->resetButton()->toolTipText();
            texts.lockTip = toolbar->lockButton()->toolTipText();
            texts.hideTip = toolbar->hideButton()->toolTipText();
        }
        texts.eventsTitle = surface->sections()->events()->card()->title();
        for (const CompactOverlayEventRow *row : surface->sections()->events()->rows())
            texts.eventTitles.append(row->entry().title);
        return texts;
    }

    // `language` supplies the expected wording of the overlay's own texts. `name` labels failures
    // and also picks the rule for event titles: the exact value "ru" demands Russian, anything
    // else forbids it.
    void expectOverlayIn(const QHash<QString, QString> &language, const char *name)
    {
        SCOPED_TRACE(name);
        const auto in = [&language](const char *key) { return language.value(QString::fromLatin1(key)); };
        const OverlayTexts shown = overlayTexts();
        EXPECT_EQ(shown.windowTitle, in("ui.lumoraCompactOverlay_85337c"));
        EXPECT_EQ(shown.title, in("ui.lumoraOverlay_0186d3"));
        EXPECT_EQ(shown.mode, in("ui.editMode_26926b"));
        EXPECT_EQ(shown.resetTip, in("ui.resetPositionAndSize_ed60d0"));
        EXPECT_EQ(shown.lockTip, in("ui.lockAndMakeClickThrough_532093"));
        EXPECT_EQ(shown.hideTip, in("ui.hideOverlay_804f27"));
        EXPECT_EQ(shown.eventsTitle, in("ui.recentEVENTS_7c70e9"));
        // The events the main window words: in the same language, no Russian left behind.
        ASSERT_FALSE(shown.eventTitles.isEmpty());
        static const QRegularExpression cyrillic(QStringLiteral("[\\x{0400}-\\x{04FF}]"));
        const bool shownInRussian = QLatin1String(name) == QLatin1String("ru");
        // Event titles have no single key to compare with, so their script is checked. Of three
        // titles with one in Cyrillic, "ru" passes because 1 > 0, while "ja" or "en" fails on that
        // one title. Russian does not require all of them, as a title may hold nothing but Latin
        // words.
        int inRussian = 0;
        for (const QString &title : shown.eventTitles) {
            inRussian += title.contains(cyrillic) ? 1 : 0;
            if (!shownInRussian) {
                EXPECT_FALSE(title.contains(cyrillic)) << title.toStdString();
            }
        }
        if (shownInRussian) {
            EXPECT_GT(inRussian, 0) << shown.eventTitles.join(QStringLiteral(" | ")).toStdString();
        }
    }
};

TEST_F(CompactOverlayLanguageTest, TheOpenOverlayFollowsEveryLanguageChangeAtOnceAndAfterHidingAndShowing)
{
    const QHash<QString, QString> japanese = LumoraLocalization::loadAsset(QStringLiteral("ja"));
    switchToRussian();
    showOverlay();
    // Turns null if the overlay app is destroyed, so the comparisons below fail when the window
    // was replaced instead of re-worded.
    QPointer<CompactOverlayApp> opened = app();
    expectOverlayIn(russian, "ru");

    ASSERT_TRUE(localization.setLanguage(QStringLiteral("ja")));
    settle();
    // settle() is not relied on here: the overlay learns of the change over its link, so the test
    // waits for the title itself.
    waitForTitle(japanese.value(QStringLiteral("ui.lumoraCompactOverlay_85337c")));
    EXPECT_EQ(app(), opened.data()) << "the same overlay window, re-worded in place";
    expectOverlayIn(japanese, "ja");

    hideOverlay();
    showOverlay();
    EXPECT_EQ(app(), opened.data());
    expectOverlayIn(japanese, "ja");

    // A change while it is hidden shows when it comes back.
    hideOverlay();
    ASSERT_TRUE(localization.setLanguage(QStringLiteral("en")));
    settle();
    showOverlay();
    // The window comes back with the language changed behind it, so the test waits for the English
    // title before reading the rest.
    waitForTitle(english.value(QStringLiteral("ui.lumoraCompactOverlay_85337c")));
    expectOverlayIn(english, "en");
}

// An overlay opened after a change starts in the main window's language.
TEST_F(CompactOverlayLanguageTest, AnOverlayOpenedAfterAChangeStartsInTheNewLanguage)
{
    switchToRussian();
    showOverlay();
    waitForTitle(russian.value(QStringLiteral("ui.lumoraCompactOverlay_85337c")));
    expectOverlayIn(russian, "ru");
}

// A start that could not write its data folder is told in the streamer's
// language with the folder and what to do, not in SQLite's English.
TEST_F(LanguageChangeTest, AStartWithoutRoomIsToldInTheStreamersLanguageWithTheFolder)
{
    restoreSignedIn();
    makeGate([](AuthController &, QString) -> QCoro::Task<std::unique_ptr<DesktopCoreFacade>> {
        // The core's message names the folder inside an English sentence. The checks below expect
        // the folder to be picked out and put into a translated text, unlike "database is locked"
        // above, which is shown as it is.
        throw StateError(QStringLiteral("The data folder /home/ann/.local/share/Lumora has no room left."));
        co_return std::unique_ptr<DesktopCoreFacade>();
    });
    HomeScreen *home = gate->home();
    ASSERT_TRUE(waitUntil([&] { return home->coreError().has_value(); }));
    settle();
    const QString folder = QStringLiteral("/home/ann/.local/share/Lumora");
    // Takes the text by value because QString::replace changes it in place; {path} becomes the
    // folder in either language.
    const auto filled = [&folder](QString text) { return text.replace(QStringLiteral("{path}"), folder); };
    EXPECT_TRUE(languageTestShows(home->content()->loading(), filled(en("ui.coreDataFolderFull"))));
    // Holds in English too: the raw sentence must give way to the localized one even before any
    // switch.
    EXPECT_FALSE(languageTestShows(home->content()->loading(), QStringLiteral("has no room left")));

    switchToRussian();

    EXPECT_TRUE(languageTestShows(home->content()->loading(), filled(ru("ui.coreDataFolderFull"))));
}

// ---- The live workspace, switched live and started in a language ----

// The stream workspace with every side panel and the notes panel, its
// columns at their least width (so each is as wide as its words need):
// what it draws after a change of language must be what a program started
// in that language draws, to the pixel, whatever the language before.
class LiveWorkspaceLanguageTest : public LanguageChangeTest {
protected:
    void SetUp() override
    {
        // The notes controller belongs to the fixture, not to a core, so every gate that startIn()
        // builds shows the same note and the drawings stay comparable.
        notes = awaitTask(LumoraNotesController::load(
            LumoraNotesStore(QStringLiteral("u1"), temp.filePath(QStringLiteral("support"))), clock));
        notes->create(QStringLiteral("Plan"), QStringLiteral("Intro"));
        restoreSignedIn();
    }
    void TearDown() override
    {
        // The gate has to go first: its core holds a raw pointer to `notes`. Left to the
        // destructors the order would be reversed, as this class's members are destroyed before
        // the inherited gate.
        gate.reset();
        settle();
        awaitTask(notes->shutdown());
    }

    // A program that starts in `language`.
    void startIn(const QString &language)
    {
        // The old gate is torn down before the language is set, so no living view sees the change
        // and the next gate is built in `language` from the start.
        gate.reset();
        settle();
        if (localization.languageCode() != language) {
            ASSERT_TRUE(localization.setLanguage(language));
        }
        makeGate([this](AuthController &, QString) -> QCoro::Task<std::unique_ptr<DesktopCoreFacade>> {
            auto core = std::make_unique<FakeDesktopCore>();
            core->rankingsWidth = 100;
            core->liveColumnWidth = 100;
            core->notes = notes.get();
            core->notesPanel = true;
            co_return std::unique_ptr<DesktopCoreFacade>(std::move(core));
        });
        ASSERT_TRUE(waitUntil([&] { return gate->home()->core() != nullptr; }));
        // makeGate() opens at 1100 by 760; the wider window gives the four side panels and the
        // notes panel room to be shown together. Every start uses the same size, or the drawn
        // widths could not be compared.
        gate->resize(1700, 900);
        settle();
    }

    // Unlike startIn(), keeps the gate, so the existing widgets have to re-translate and lay
    // themselves out again.
    void switchTo(const QString &language)
    {
        ASSERT_TRUE(localization.setLanguage(language));
        settle();
    }

    // Each panel title as drawn (its text, its box, its lines, its panel's
    // width), left to right and top to bottom, and every text the home
    // screen shows or speaks.
    struct Drawn {
        QStringList titles;
        QStringList texts;
    };
    Drawn drawn() const
    {
        Drawn shown;
        auto *stream = qobject_cast<HomeStreamSection *>(gate->home()->content()->workspaceLayer());
        EXPECT_NE(stream, nullptr);
        if (!stream)
            return shown;
        StreamWorkspace *workspace = stream->workspace();
        QList<std::pair<QPoint, QString>> titles;
        for (const StreamSidePanelFrame *frame : workspace->findChildren<StreamSidePanelFrame *>()) {
            if (!frame->isVisible())
                continue;
            const LumoraText *title = frame->titleText();
            // The position is kept for sorting and is not part of the text. A title "Side panel"
            // of 60 by 40 broken over two lines in a frame 100 wide would read "Side panel 60x40
            // [Side|panel] in 100", so a stale line break or width shows up even when the words
            // are right.
            titles.append({frame->mapTo(workspace, QPoint()),
                           QStringLiteral("%1 %2x%3 [%4] in %5")
                               .arg(title->text())
                               .arg(title->width())
                               .arg(title->height())
                               .arg(title->wrappedLines().join(QLatin1Char('|')))
                               .arg(frame->width())});
        }
        // findChildren follows the object tree, not the layout. Sorting by x and then y puts a
        // panel at (0, 300) before one at (400, 0), whatever order the panels were created in.
        std::sort(titles.begin(), titles.end(), [](const auto &a, const auto &b) {
            return std::pair(a.first.x(), a.first.y()) < std::pair(b.first.x(), b.first.y());
        });
        for (const auto &[at, title] : titles)
            shown.titles << title;
        auto *panel = qobject_cast<StreamNotesPanel *>(workspace->notesPanel());
        EXPECT_TRUE(panel && panel->isVisible()) << "the notes panel is shown";
        // Added after the sort, so the notes panel is the last entry wherever it stands.
        if (panel)
            shown.titles << QStringLiteral("%1 %2x%3").arg(panel->titleText()->text())
                                .arg(panel->titleText()->width())
                                .arg(panel->titleText()->height());
        shown.texts = languageTestShownTexts(gate->home());
        // Sorting and dropping empties and repeats reduces the texts to a set: a difference in
        // widget order or in the number of copies does not count, a stray word from the old
        // language does.
        shown.texts.removeAll(QString());
        shown.texts.sort();
        shown.texts.removeDuplicates();
        return shown;
    }

    std::unique_ptr<LumoraNotesController> notes;
};

TEST_F(LiveWorkspaceLanguageTest, EveryTitleAndTextAfterALiveChangeIsWhatAStartInThatLanguageDraws)
{
    const QStringList languages{QStringLiteral("ru"), QStringLiteral("ja")};
    QHash<QString, Drawn> started;
    for (const QString &language : languages) {
        // The reference drawings are made first, each from a new gate, before the one gate that is
        // then switched live.
        startIn(language);
        started.insert(language, drawn());
    }

    startIn(QStringLiteral("en"));
    const Drawn inEnglish = drawn();
    // Stops the test if a panel is missing, since two equally incomplete drawings would otherwise
    // compare as equal.
    ASSERT_EQ(inEnglish.titles.size(), 5) << "four side panels and the notes panel";
    // The languages follow each other on the same gate, from English to Russian and then from
    // Russian to Japanese, so the second round also catches leftovers of a language other than
    // English.
    for (const QString &language : languages) {
        SCOPED_TRACE(language.toStdString());
        switchTo(language);
        const Drawn live = drawn();
        // Joined into one string with line breaks, so that googletest prints a line-by-line
        // difference when two drawings disagree.
        const auto lines = [](const QStringList &shown) { return shown.join(QLatin1Char('\n')).toStdString(); };
        EXPECT_EQ(lines(live.titles), lines(started[language].titles));
        EXPECT_EQ(lines(live.texts), lines(started[language].texts));
        // Without this, a program that stayed English both at the start and after the switch would
        // pass the two comparisons above.
        EXPECT_NE(lines(live.titles), lines(inEnglish.titles));
    }
}

} // namespace

