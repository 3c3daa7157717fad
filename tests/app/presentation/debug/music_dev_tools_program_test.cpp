#include "../../runtime/desktop_core_fixture.h"

#include "app/presentation/debug/widgets/music_dev_tools.h"
#include "app/presentation/shell_context.h"
#include "core/events/application/unified_event_bus.h"
#include "core/events/domain/payloads/chat_message_payload.h"
#include "core/runtime/lumora_core_runtime.h"
#include "features/music/application/music_request_coordinator.h"
#include "features/music/application/spotify_song_request_controller.h"
#include "support/qt_printers.h"
#include "ui/design_system/controls/lumora_button.h"
#include "ui/design_system/fonts/lumora_fonts.h"
#include "ui/design_system/images/lumora_image_loader.h"
#include "ui/design_system/theme/lumora_theme.h"
#include "ui/design_system/theme/lumora_theme_scope.h"
#include "ui/design_system/toast/lumora_toast_controller.h"
#include "ui/localization/lumora_localization.h"

#include <QTest>

namespace {

// The music tab of the developer panel over the account's real controller
// (its song requests, its debug emitters), in English.
class MusicDevToolsProgramTest : public DesktopCoreTest {
protected:
    MusicDevToolsProgramTest()
    {
        loadLumoraFonts();
        scope.setAnimationsEnabled(false);
        localization.initialize();
        core = create();
        // The start-up's own lines, the last of them when the link status
        // read (asked without waiting) has answered: each case traces what
        // it needs after them.
        const SpotifySongRequestController &spotify = core->spotifyRequests();
        if (!waitUntil([&] { return spotify.status() || spotify.spotifyDeviceError(); }))
            ADD_FAILURE() << "the start-up's link status read never answered";
        settle();
        core->musicRequests().clearDebugTrace();
        QObject::connect(&core->runtime().eventBus(), &UnifiedEventBus::eventPublished, core.get(),
                         [this](const UnifiedEvent &event) {
                             if (const auto *chat = dynamic_cast<const ChatMessagePayload *>(event.payload().get()))
                                 chatTexts << chat->plainText();
                         });
    }
    ~MusicDevToolsProgramTest() override
    {
        tab.reset();
        settle();
        awaitTask(core->shutdown());
    }

    // The tab as the overlay builds it on selection.
    void openTab()
    {
        tab = std::make_unique<MusicDevTools>(context, *core);
        tab->resize(420, 1400);
        tab->show();
        settle();
    }
    MusicRequestCoordinator &music() const { return core->musicRequests(); }
    static void press(QWidget *button) { QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center()); }
    // Until the tab's action has ended.
    void waitUntilIdle()
    {
        ASSERT_TRUE(waitUntil([&] {
            settle();
            return !tab->isBusy();
        }));
    }
    QString row(const char *labelKey) const
    {
        const QString label = context.text(labelKey) + QStringLiteral(": ");
        for (const QString &shown : tab->rows())
            if (shown.startsWith(label))
                return shown.mid(label.size());
        return QStringLiteral("<no row>");
    }

    QTemporaryDir texts;
    LumoraLocalization localization{texts.filePath(QStringLiteral("locale")), QStringLiteral("en")};
    LumoraThemeScope scope{clock, localization, LumoraTheme::dark(QColor(0xA7, 0x8B, 0xFA))};
    LumoraToastController toasts{clock};
    LumoraImageLoader images{clock};
    ShellContext context{scope, localization, toasts, clock, browser, ShellLinks{}, &images};
    std::unique_ptr<DesktopCoreController> core;
    std::unique_ptr<MusicDevTools> tab;
    // The chat messages that took the core's road, in order.
    QStringList chatTexts;
};

TEST_F(MusicDevToolsProgramTest, TheTraceBoxShowsTheNewestFortyLinesAndClearingEmptiesItAtOnce)
{
    openTab();
    const QString noEvents = context.text("ui.noDazuzOrorEventsYet_216c49");
    EXPECT_EQ(tab->traceText(), noEvents);
    EXPECT_FALSE(tab->clearTraceButton()->isEnabled());

    for (int line = 1; line <= 100; ++line)
        music().trace(QStringLiteral("line %1").arg(line));
    openTab();
    const QStringList shown = tab->traceText().split(QLatin1Char('\n'));
    ASSERT_EQ(shown.size(), 40) << tab->traceText().toStdString();
    EXPECT_TRUE(shown.first().endsWith(QStringLiteral(" line 61"))) << shown.first().toStdString();
    EXPECT_TRUE(shown.last().endsWith(QStringLiteral(" line 100"))) << shown.last().toStdString();
    EXPECT_EQ(shown, music().debugTrace().mid(music().debugTrace().size() - 40)) << "in the order recorded";
    ASSERT_TRUE(tab->clearTraceButton()->isEnabled());

    press(tab->clearTraceButton());
    EXPECT_TRUE(music().debugTrace().isEmpty());
    EXPECT_EQ(tab->traceText(), noEvents) << "the coordinator's change empties the box at once";
    EXPECT_FALSE(tab->clearTraceButton()->isEnabled());
}

// Song requests switched off in the music settings: the tab says so twice,
// nothing plays ("—"), and its buttons still send their requests into chat.
TEST_F(MusicDevToolsProgramTest, WithSongRequestsOffTheTabWarnsAndItsButtonsStillSend)
{
    openTab();
    EXPECT_EQ(row("ui.requests_f7194e"), context.text("ui.enabled_df174a"));
    EXPECT_FALSE(tab->disabledWarningShown());
    EXPECT_EQ(row("ui.managedPlayback_d5c00a"), QStringLiteral("—"));

    awaitTask(music().updateSettings(music().settings().copyWith({.enabled = false})));
    settle();
    EXPECT_EQ(row("ui.requests_f7194e"), context.text("ui.disabled_f4f447"));
    EXPECT_TRUE(tab->disabledWarningShown());
    EXPECT_EQ(row("ui.managedPlayback_d5c00a"), QStringLiteral("—"));

    // The third sample: VK Music through TikTok chat.
    ASSERT_EQ(tab->requestButtons().size(), 6);
    LumoraButton *vk = tab->requestButtons().at(2);
    ASSERT_TRUE(vk->isEnabled());
    press(vk);
    waitUntilIdle();
    EXPECT_EQ(tab->lastError(), std::nullopt);
    EXPECT_EQ(tab->statusText(), QStringLiteral("VK Music debug request emitted through TikTok chat."));
    EXPECT_EQ(chatTexts, QStringList{QStringLiteral("!play https://vk.com/audio-2001606540_105606540")});
}

// One action at a time: presses while the mixed queue is still being sent
// (its five requests go one after another) start nothing.
TEST_F(MusicDevToolsProgramTest, PressesWhileTheMixedQueueIsSentStartNothing)
{
    openTab();
    const QList<LumoraButton *> buttons = tab->requestButtons();
    ASSERT_EQ(buttons.size(), 6);
    LumoraButton *mixed = buttons.last();
    press(mixed);
    ASSERT_TRUE(tab->isBusy());
    for (LumoraButton *button : buttons)
        EXPECT_FALSE(button->isEnabled());
    press(buttons.first());
    press(mixed);
    awaitTask(tab->sendSingle(StreamPlatform::twitch, QStringLiteral("Spotify"), QStringLiteral("Daft Punk - Get Lucky")));
    waitUntilIdle();

    EXPECT_EQ(chatTexts.size(), 5) << chatTexts.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(tab->statusText(), context.text("ui.mixedMusicQueue5EmittedThroughThe_99d01f"));
    for (LumoraButton *button : buttons)
        EXPECT_TRUE(button->isEnabled());
}

} // namespace
