#include "ui/design_system/controls/lumora_icon_button.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/controls/lumora_workspace_action_button.h"
#include "app/presentation/home/home_desktop_menu.h"
#include "app/presentation/home/home_navigation.h"
#include "app/presentation/home/home_screen.h"
#include "app/presentation/home/home_stream_section.h"
#include "app/presentation/home/home_top_bar.h"
#include "app/presentation/root_gate.h"
#include "app/windowing/desktop_window_controls.h"
#include "app/presentation/onboarding/onboarding_action_button.h"
#include "app/presentation/onboarding/onboarding_pages.h"
#include "features/stream/presentation/stream_workspace.h"
#include "features/stream/presentation/workspace_header.h"
#include "shell_fixture.h"
#include "support/fake_desktop_core.h"

#include <QLabel>

namespace {

// Every text a view shows or speaks: labels, the kit's texts, the
// onboarding buttons' labels, accessible names and tooltips.
QStringList languageTestShownTexts(QWidget *root)
{
    QStringList texts;
    for (QWidget *widget : root->findChildren<QWidget *>()) {
        if (auto *label = qobject_cast<QLabel *>(widget))
            texts << label->text();
        if (auto *text = qobject_cast<LumoraText *>(widget))
            texts << text->text();
        if (auto *button = qobject_cast<OnboardingActionButton *>(widget))
            texts << button->label();
        texts << widget->accessibleName() << widget->toolTip();
    }
    return texts;
}

bool languageTestShows(QWidget *root, const QString &text)
{
    for (const QString &shown : languageTestShownTexts(root))
        if (shown.contains(text))
            return true;
    return false;
}

class LanguageChangeTest : public ShellTest {
protected:
    LanguageChangeTest()
        : english(LumoraLocalization::loadAsset(QStringLiteral("en"))),
          russian(LumoraLocalization::loadAsset(QStringLiteral("ru")))
    {
    }

    void makeGate(DesktopCoreFactory factory = {})
    {
        if (!updates)
            makeUpdates();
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
        const QString text = russian.value(QString::fromLatin1(key));
        EXPECT_FALSE(text.isEmpty()) << key << " has no Russian text";
        EXPECT_NE(text, en(key)) << key;
        return text;
    }

    void switchToRussian()
    {
        ASSERT_TRUE(localization.setLanguage(QStringLiteral("ru")));
        settle();
    }

    QHash<QString, QString> english;
    QHash<QString, QString> russian;
    std::unique_ptr<RootGate> gate;
};

// ---- Onboarding ----

struct OnboardingLanguageCase {
    const char *name;
    OnboardingStep step;
    // A text the page shows at that step.
    const char *key;
};

class OnboardingLanguageTest : public LanguageChangeTest, public ::testing::WithParamInterface<OnboardingLanguageCase> {};

TEST_P(OnboardingLanguageTest, TheShownPageTakesTheNewLanguageAndKeepsItsStepAndConsent)
{
    makeGate();
    restoreSignedOut();
    settle();
    const OnboardingStep step = GetParam().step;
    if (step != OnboardingStep::welcome) {
        gate->continueToSignIn();
        gate->signInPage()->setConsent(true);
    }
    if (step == OnboardingStep::browser) {
        click(gate->signInPage()->googleButton());
        ASSERT_TRUE(waitUntil([&] { return auth.status() == AuthStatus::waitingForBrowser; }));
    }
    settle();
    ASSERT_EQ(gate->onboardingStep(), step);
    OnboardingShell *shell = gate->onboarding();
    OnboardingPage *page = shell->transition()->page(step);
    ASSERT_TRUE(languageTestShows(page, en(GetParam().key)));
    const auto *signIn = gate->signInPage();

    switchToRussian();

    EXPECT_EQ(gate->onboarding(), shell) << "the flow is re-translated, not rebuilt";
    EXPECT_EQ(gate->signInPage(), signIn);
    EXPECT_EQ(gate->onboardingStep(), step);
    EXPECT_EQ(shell->transition()->step(), step);
    EXPECT_TRUE(languageTestShows(page, ru(GetParam().key)));
    EXPECT_FALSE(languageTestShows(page, en(GetParam().key)));
    EXPECT_TRUE(languageTestShows(shell->header()->windowControls(), ru("ui.minimize_1c5b76")));
    if (step != OnboardingStep::welcome) {
        EXPECT_TRUE(gate->signInPage()->consent()) << "the consent box is as it was left";
        EXPECT_TRUE(gate->signInPage()->consentBox()->value());
    }
    if (step == OnboardingStep::signIn) {
        EXPECT_TRUE(gate->signInPage()->googleButton()->isEnabled());
        EXPECT_TRUE(shell->header()->showsBack());
        EXPECT_EQ(shell->header()->backButton()->accessibleName(), ru("ui.back_b52b36"));
    }
}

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
    click(home->navigation()->item(HomeSection::music));
    auto *stream = qobject_cast<HomeStreamSection *>(home->content()->workspaceLayer());
    ASSERT_NE(stream, nullptr);
    QWidget *timeline = stream->workspace()->chatArea();
    ASSERT_TRUE(languageTestShows(stream->workspace()->header(), en("ui.connectAll_ff1bb3")));

    switchToRussian();

    EXPECT_EQ(gate->home(), home);
    EXPECT_EQ(home->core(), core.data()) << "the runtime is the one built before the change";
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
    EXPECT_EQ(rail->item(HomeSection::lumora_links)->accessibleName(), QStringLiteral("LumoraLinks"));
    EXPECT_EQ(rail->profileButton()->accessibleName(), ru("ui.openProfile_3146b0"));
    EXPECT_TRUE(rail->item(HomeSection::music)->isSelected());
    EXPECT_EQ(rail->profileButton()->initial(), QStringLiteral("A"));

    // The top bar: the title, the menu titles, the caption buttons.
    HomeTopBar *bar = home->topBar();
    EXPECT_EQ(bar->title(), ru("ui.music_131260"));
    QStringList menuTitles;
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
        co_return std::unique_ptr<DesktopCoreFacade>();
    });
    HomeScreen *home = gate->home();
    ASSERT_TRUE(waitUntil([&] { return home->coreError().has_value(); }));
    settle();

    switchToRussian();

    HomeCoreLoading *loading = home->content()->loading();
    ASSERT_NE(loading, nullptr);
    EXPECT_EQ(loading->error(), QStringLiteral("database is locked")) << "the failure stays shown";
    EXPECT_TRUE(languageTestShows(loading, ru("ui.couldNotInitializeLumoraCore_06d1af")));
    EXPECT_EQ(home->topBar()->title(), ru("ui.liveWorkspace_81a609"));
}

} // namespace
