// Every page of the home screen as a hand meets it while chat flows: a select
// and an action menu opened with a real click stay open, the same objects,
// through two seconds of chat at ten messages a second.
#include "composed_home_fixture.h"
#include "home_pages.h"
#include "ui/design_system/controls/lumora_action_menu.h"
#include "ui/design_system/controls/lumora_select.h"

#include <QApplication>
#include <QPointer>
#include <QTest>

using namespace std::chrono_literals;

namespace {

bool shownOpen(const LumoraSelectField *select) { return select->isOpen(); }
bool shownOpen(const LumoraActionMenuButton *menu) { return menu->isMenuOpen(); }

class PagePopupsTest : public ComposedHomeTest, public ::testing::WithParamInterface<HomePage> {
protected:
    void SetUp() override
    {
        composeHome(QSize(1280, 800), [this](FakeDesktopCore &made) {
            made.translator = &localization;
            made.summaryOn = true;
            made.summaryVoiceOn = true;
            made.summaryVoices = {{QStringLiteral("en-ava"), QStringLiteral("Ava")},
                                  {QStringLiteral("en-bo"), QStringLiteral("Bo")}};
            made.summaryVoice = QStringLiteral("en-ava");
            made.liveEvents = {chatMessage(QStringLiteral("m1"), 1, QStringLiteral("Mia"), QStringLiteral("hello"))};
        });
        QApplication::setActiveWindow(gate.get());
        home = awaitHome();
        ASSERT_NE(home, nullptr);
    }
    void TearDown() override
    {
        gate.reset();
        settle();
    }

    // Brings `widget` into its scroll area's view and clicks its centre.
    static void clickDrawn(QWidget *widget)
    {
        ASSERT_NE(widget, nullptr);
        clickDrawnHomeControl(widget);
        ASSERT_TRUE(widget->isVisible());
        ASSERT_FALSE(widget->size().isEmpty()) << widget->metaObject()->className() << " is not drawn";
    }

    template<typename Popup>
    static Popup *firstShown(QWidget *page)
    {
        for (Popup *popup : page->findChildren<Popup *>())
            if (popup->isVisible() && popup->isEnabled() && !popup->size().isEmpty())
                return popup;
        return nullptr;
    }

    // Opens `popup` with a click, lets chat flow and checks it stays open.
    template<typename Popup>
    void expectStaysOpen(Popup *found, const char *what)
    {
        SCOPED_TRACE(what);
        const QPointer<Popup> popup(found);
        const qsizetype open = LumoraOverlay::openOverlays(gate->window()).size();
        clickDrawn(popup);
        ASSERT_TRUE(popup && shownOpen(popup.data())) << "a click did not open it";
        flowChat(2s);
        ASSERT_FALSE(popup.isNull()) << "the page built it anew while chat flowed";
        EXPECT_TRUE(shownOpen(popup.data())) << "it closed while chat flowed";
        for (int i = 0; i < 3 && LumoraOverlay::openOverlays(gate->window()).size() > open; ++i) {
            QTest::keyClick(LumoraOverlay::openOverlays(gate->window()).last(), Qt::Key_Escape);
            settle();
        }
        EXPECT_FALSE(popup && shownOpen(popup.data())) << "Escape left it open";
    }

    HomeScreen *home = nullptr;
};

TEST_P(PagePopupsTest, ASelectAndAnActionMenuStayOpenWhileChatFlows)
{
    const HomePage &page = GetParam();
    QPointer<QWidget> shown = openHomePage(*home, page);
    ASSERT_TRUE(shown) << "the page did not open";
    flowChat(500ms);
    ASSERT_TRUE(shown);
    ASSERT_TRUE(firstShown<LumoraSelectField>(shown) || firstShown<LumoraActionMenuButton>(shown))
        << "the page shows nothing to open";
    // Each select the page shows, and its first action menu.
    QList<QPointer<LumoraSelectField>> selects;
    for (LumoraSelectField *select : shown->findChildren<LumoraSelectField *>())
        if (select->isVisible() && select->isEnabled())
            selects.append(select);
    for (int i = 0; i < selects.size(); ++i) {
        ASSERT_TRUE(selects[i]) << "select " << i << " was built anew by an earlier one's chat";
        expectStaysOpen(selects[i].data(), (std::string("select ") + std::to_string(i)).c_str());
    }
    if (LumoraActionMenuButton *menu = firstShown<LumoraActionMenuButton>(shown))
        expectStaysOpen(menu, "action menu");
}

// The pages of the composed program over the fake core that show a select
// or an action menu (the others show neither there: the stream page keeps
// its selects in dialogs, walked by the dialog entries test).
const HomePage homePages[] = {
    {"settings_voice_tts", HomeSection::settings, SettingsSection::voiceTts},
    {"settings_ai_assistant", HomeSection::settings, SettingsSection::aiAssistant},
};

INSTANTIATE_TEST_SUITE_P(Pages, PagePopupsTest, ::testing::ValuesIn(homePages),
                         [](const auto &page) { return std::string(page.param.name); });

} // namespace
