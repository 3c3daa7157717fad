/*
 * Drives the settings screen through clicks, resizes and section changes, then checks which
 * section is shown, which navigation offers it and what is reported back. A test calls open(),
 * which builds a new screen from services(), shows it and settles the event loop. It then acts on
 * the screen and reads the outcome from the screen's accessors, from `reported` or from the calls
 * a fake port recorded. The services point into the fixture's own members, so the screen has to be
 * destroyed before they are.
 */
#include "features/settings/presentation/cards/hotkeys_settings_card.h"
#include "features/settings/presentation/settings_compact_navigation.h"
#include "features/settings/presentation/settings_navigation_item.h"
#include "features/settings/presentation/settings_navigation_panel.h"
#include "features/settings/presentation/settings_screen.h"
#include "features/settings/presentation/settings_section_content.h"
#include "features/youtube/data/youtube_temporary_diagnostics.h"
#include "settings_test_support.h"
#include "ui/design_system/controls/lumora_page_shell.h"
#include "ui/design_system/theme/lumora_theme_controller.h"
#include "ui/design_system/theme/lumora_theme_preferences_store.h"

#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace {

// The screen over fakes of every port, the real theme controller and the
// real diagnostics log in a temporary folder.
class SettingsScreenTest : public SettingsUiFixture, public ::testing::Test {
protected:
    // The base fixture has already loaded fonts and texts when this body runs. It only puts the
    // ports into a populated state: a signed-in user, an optional update from the fake's 1.4.0 to
    // 1.5.0, and an overlay that is open and connected.
    SettingsScreenTest()
    {
        themes.initialize();
        account.signedIn = SettingsAccountPort::User{.bestName = QStringLiteral("Night Owl"),
                                                     .email = QStringLiteral("owl@example.com")};
        updates.state = SettingsUpdatePort::Status::optional;
        updates.latest = QStringLiteral("1.5.0");
        overlay.window = true;
        overlay.visible = true;
        overlay.connected = true;
    }
    // The screen goes first, and settle() then delivers the deletions it posted while the ports,
    // themes and diagnostics those widgets may still reach are alive.
    ~SettingsScreenTest() override
    {
        screen.reset();
        settle();
    }

    // Hands out raw pointers to fixture members and callbacks that capture `this`, so the result
    // must not outlive the fixture. The history builder returns a widget without a parent and
    // leaves it to the caller to adopt it.
    SettingsScreenServices services()
    {
        SettingsScreenServices made;
        made.themes = &themes;
        made.localization = &localization;
        made.core = &core;
        made.window = &window;
        made.updates = &updates;
        made.overlay = &overlay;
        made.account = &account;
        made.diagnostics = &diagnostics;
        made.onOpenStream = [this] { ++streamOpened; };
        made.buildHistoryPage = [this] {
            auto *page = new QWidget;
            page->setObjectName(QStringLiteral("history"));
            ++historyBuilt;
            return page;
        };
        return made;
    }
    // Can be called more than once in a test: the new screen is constructed before the assignment
    // destroys the previous one. `reported` is not cleared in between, so it gathers the changes
    // of all screens opened in that test.
    SettingsScreen &open(SettingsSection section, int width = 1100, int height = 800, bool developer = false)
    {
        screen = std::make_unique<SettingsScreen>(
            context, services(), section, [this](SettingsSection changed) { reported << changed; }, developer);
        screen->resize(width, height);
        screen->show();
        settle();
        return *screen;
    }
    // Scrolls the page down as far as it goes.
    void scrollDown()
    {
        QScrollArea *scroll = screen->scrollArea();
        // An ASSERT leaves only this helper, not the test that called it, so callers check the
        // scroll position themselves.
        ASSERT_NE(scroll, nullptr);
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    }

    // Declaration order matters here: the theme store and the diagnostics log take the folder's
    // path while they are being constructed, so the folder has to exist before them and is removed
    // after them.
    QTemporaryDir folder;
    LumoraThemeController themes{LumoraThemePreferencesStore(folder.path())};
    FakeSettingsCore core;
    FakeSettingsWindow window;
    FakeSettingsUpdates updates;
    FakeSettingsOverlay overlay;
    FakeSettingsAccount account;
    YouTubeTemporaryDiagnostics diagnostics{folder.path(), clock};
    QList<SettingsSection> reported;
    int streamOpened = 0;
    int historyBuilt = 0;
    std::unique_ptr<SettingsScreen> screen;
};

TEST_F(SettingsScreenTest, ShowsTheSelectAboveThePageBelow780Pixels)
{
    // The two widths sit on either side of the limit: 779 must give the select and no panel, 780
    // the panel and no select.
    for (const auto &[width, wide] : {std::pair{779, false}, std::pair{780, true}}) {
        open(SettingsSection::hotkeys, width);
        EXPECT_EQ(screen->isWide(), wide) << width;
        EXPECT_EQ(screen->navigationPanel() != nullptr, wide) << width;
        EXPECT_EQ(screen->compactNavigation() != nullptr, !wide) << width;
        if (!wide) {
            LumoraSelect<SettingsSection> *select = screen->compactNavigation()->select();
            EXPECT_EQ(select->value(), SettingsSection::hotkeys);
            // The select has no group headings, so the label itself carries the group's name in
            // front of the section's.
            EXPECT_EQ(select->labels().value(1), text("ui.settingsGroupApplication") + QStringLiteral(" · ") +
                                                     text("ui.hotkeys_fcc6c3"));
            choose(select, 2);
            EXPECT_EQ(screen->shownSection(), SettingsSection::streamWorkspace);
        } else {
            EXPECT_EQ(screen->navigationPanel()->width(), 24 + SettingsNavigationPanel::boxWidth + 8);
            EXPECT_TRUE(screen->navigationPanel()->item(SettingsSection::hotkeys)->isSelected());
        }
    }
    // Only the choice made in the narrow pass is listed: opening a screen on a section, as both
    // passes do, reports nothing.
    EXPECT_EQ(reported, QList<SettingsSection>{SettingsSection::streamWorkspace});
}

TEST_F(SettingsScreenTest, HidesTheDevelopersSectionWhileDeveloperToolsAreHidden)
{
    open(SettingsSection::dataDiagnostics, 1100);
    // The requested section is remembered while a visible one stands in for it. That is why it can
    // come back below without another request.
    EXPECT_EQ(screen->currentSection(), SettingsSection::dataDiagnostics);
    EXPECT_EQ(screen->shownSection(), SettingsSection::application);
    EXPECT_EQ(screen->navigationPanel()->item(SettingsSection::dataDiagnostics), nullptr);
    EXPECT_FALSE(screen->navigationPanel()->groupLabels().contains(text("ui.settingsGroupSystem")));
    EXPECT_TRUE(screen->navigationPanel()->item(SettingsSection::application)->isSelected());
    // Asks for the section that is already current though not shown, which must not count as a
    // change.
    screen->select(SettingsSection::dataDiagnostics);
    EXPECT_TRUE(reported.isEmpty());

    screen->setDeveloperToolsVisible(true);
    settle();
    EXPECT_EQ(screen->shownSection(), SettingsSection::dataDiagnostics);
    EXPECT_TRUE(screen->navigationPanel()->item(SettingsSection::dataDiagnostics)->isSelected());
    EXPECT_TRUE(reported.isEmpty()) << "returning to the section reports nothing";
    EXPECT_EQ(screen->sectionContent()->cards().size(), 2);

    // 700 is below the 780 limit, so the same screen has to swap its panel for the select, and the
    // select must know about the revealed section too.
    screen->resize(700, 800);
    settle();
    EXPECT_TRUE(screen->compactNavigation()->select()->items().contains(SettingsSection::dataDiagnostics));
}

TEST_F(SettingsScreenTest, SelectingAnotherSectionScrollsToTheTopAndReportsOnce)
{
    // A height of 500 makes the page longer than its viewport. The assertion after scrolling down
    // proves it, since the later checks would mean nothing on a page that cannot scroll.
    open(SettingsSection::streamWorkspace, 1100, 500);
    scrollDown();
    ASSERT_GT(screen->scrollArea()->verticalScrollBar()->value(), 0);
    // An unchanged count shows that clicking the current section did not rebuild the page, which
    // the scroll position alone would not prove.
    const int builds = screen->buildCount();
    click(screen->navigationPanel()->item(SettingsSection::streamWorkspace));
    EXPECT_EQ(screen->buildCount(), builds);
    EXPECT_GT(screen->scrollArea()->verticalScrollBar()->value(), 0) << "the current section stays where it is";
    EXPECT_TRUE(reported.isEmpty());

    click(screen->navigationPanel()->item(SettingsSection::overlay));
    EXPECT_EQ(reported, QList<SettingsSection>{SettingsSection::overlay});
    EXPECT_EQ(screen->scrollArea()->verticalScrollBar()->value(), 0);
}

TEST_F(SettingsScreenTest, FollowsTheSectionHandedInOnlyWhenItChanges)
{
    open(SettingsSection::application);
    screen->select(SettingsSection::hotkeys);
    // The value handed in is compared with the last one handed in, not with the section shown.
    // Here application follows application, so the user's own choice of hotkeys survives; profile
    // differs and therefore wins.
    screen->setSection(SettingsSection::application);
    EXPECT_EQ(screen->shownSection(), SettingsSection::hotkeys) << "the same section handed in again";
    screen->setSection(SettingsSection::profile);
    EXPECT_EQ(screen->shownSection(), SettingsSection::profile);
    EXPECT_EQ(reported, QList<SettingsSection>{SettingsSection::hotkeys}) << "handed in: no report";
}

TEST_F(SettingsScreenTest, HistoryPageFillsTheHeightWithoutAScrollingFrame)
{
    open(SettingsSection::streamHistory, 1100, 800);
    ASSERT_NE(screen->historyPage(), nullptr);
    EXPECT_EQ(screen->scrollArea(), nullptr);
    EXPECT_EQ(screen->historyPage()->objectName(), QStringLiteral("history"));
    // A lower bound rather than an exact count, because the screen may build the page more than
    // once.
    EXPECT_GE(historyBuilt, 1);
    EXPECT_GT(screen->historyPage()->height(), 400);
}

TEST_F(SettingsScreenTest, LeavingTheHotkeysPageCancelsARunningRecording)
{
    open(SettingsSection::hotkeys);
    // value(0) gives null for an empty list and the cast gives null for another card type, so the
    // assertion below covers both.
    auto *card = qobject_cast<HotkeysSettingsCard *>(screen->sectionContent()->cards().value(0));
    ASSERT_NE(card, nullptr);
    click(card->rows()[0]->recorder()->button());
    EXPECT_EQ(core.recording, QStringLiteral("toggleTts"));
    screen->select(SettingsSection::profile);
    settle();
    // The exact list also proves that the recording is cancelled once and not again when the old
    // page is deleted.
    EXPECT_EQ(core.calls, (QStringList{"begin toggleTts", "cancel"}));
}

} // namespace
