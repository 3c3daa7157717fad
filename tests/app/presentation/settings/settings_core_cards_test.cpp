/*
 * Places one settings card at a time in a window over a fake controller, sends it clicks and key
 * presses, and checks both sides: what the fake stored or recorded as calls, and what the card
 * then shows. Events are pumped by hand through settle(), since no event loop runs between the
 * steps. Cards may rebuild their rows in answer to a change, so tests fetch rows and buttons again
 * after a click instead of keeping old pointers.
 */
#include "app/presentation/settings/settings_core_adapter.h"
#include "features/settings/presentation/cards/chat_behavior_settings_card.h"
#include "features/settings/presentation/cards/demo_data_settings_card.h"
#include "features/settings/presentation/cards/hotkey_recorder_button.h"
#include "features/settings/presentation/cards/hotkeys_settings_card.h"
#include "features/settings/presentation/rows/settings_notice.h"
#include "features/settings/presentation/rows/settings_panel.h"
#include "features/settings/presentation/rows/settings_toggle_row.h"
#include "features/settings/presentation/settings_view_context.h"
#include "support/await_task.h"
#include "support/fake_desktop_core.h"
#include "support/virtual_clock.h"
#include "ui/design_system/controls/lumora_button.h"
#include "ui/design_system/controls/lumora_dialog_shell.h"
#include "ui/design_system/controls/lumora_overlay.h"
#include "ui/design_system/controls/lumora_switch.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/fonts/lumora_fonts.h"
#include "ui/design_system/theme/lumora_theme.h"
#include "ui/design_system/theme/lumora_theme_scope.h"
#include "ui/design_system/toast/lumora_toast_controller.h"
#include "ui/localization/lumora_localization.h"

#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The cards that act on the account's controller, over the controller's
// fake through the application's adapter.
class SettingsCoreCardsTest : public ::testing::Test {
protected:
    SettingsCoreCardsTest()
    {
        loadLumoraFonts();
        localization.initialize();
        scope.setAnimationsEnabled(false);
        window.resize(900, 1600);
    }
    ~SettingsCoreCardsTest() override
    {
        // Runs before the members are destroyed, so the card and its pending events are gone while
        // the context, adapter and fake it uses still exist. If the card has already been deleted,
        // the QPointer is null and delete does nothing.
        delete shown;
        settle();
    }
    static void settle()
    {
        // Handling one event can post another or schedule a deletion, hence several rounds.
        // Deferred deletions are sent explicitly because processEvents() does not deliver them
        // outside a running event loop.
        for (int i = 0; i < 4; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    static void click(QWidget *widget)
    {
        // A failed ASSERT leaves only this helper; the calling test is marked failed but carries
        // on.
        ASSERT_NE(widget, nullptr);
        QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(widget->width() / 2, widget->height() / 2));
        settle();
    }
    template <typename Card>
    Card &place(Card *card)
    {
        shown = card;
        // Hands the card to window, which owns it from here on; shown only watches it.
        card->setParent(&window);
        card->setGeometry(0, 0, 900, 1600);
        window.show();
        settle();
        return *card;
    }
    void confirmDialog()
    {
        // Takes the first overlay open over the window. Without one, value(0) is null, the cast
        // gives null and the ASSERT reports it.
        auto *route = qobject_cast<LumoraDialogRoute *>(LumoraOverlay::openOverlays(&window).value(0));
        ASSERT_NE(route, nullptr);
        click(route->findChild<LumoraButton *>(QStringLiteral("confirm")));
    }
    // Looks the key up in the same localization the cards use, so expectations do not repeat the
    // wording.
    QString text(const char *key) const { return localization.text(QString::fromLatin1(key)); }

    // Declared ahead of localization, which is given the folder's path; scope, context and adapter
    // likewise follow the members they are built from.
    QTemporaryDir textsFolder;
    LumoraLocalization localization{textsFolder.path(), QStringLiteral("en")};
    VirtualClock clock;
    LumoraThemeScope scope{clock, localization, LumoraTheme::dark(QColor(0xA7, 0x8B, 0xFA))};
    LumoraToastController toasts{clock};
    SettingsViewContext context{scope, localization, &toasts, nullptr, {}};
    FakeDesktopCore core;
    SettingsCoreAdapter adapter{core};
    QWidget window;
    QPointer<QWidget> shown;
};

TEST_F(SettingsCoreCardsTest, WorkspaceCardStoresEachFlag)
{
    auto &card = place(new ChatBehaviorSettingsCard(context, adapter));
    ASSERT_EQ(card.rows().size(), 8);
    // The starting value is read, not assumed, so the test does not depend on the fake's defaults.
    const bool events = core.chatBehaviorSettings().showEventsPanel();
    click(card.rows()[0]->toggle());
    EXPECT_EQ(core.chatBehaviorSettings().showEventsPanel(), !events);
    EXPECT_EQ(card.rows()[0]->toggle()->value(), !events) << "the card follows the stored value";
    click(card.rows()[0]->toggle());
    EXPECT_EQ(core.chatBehaviorSettings().showEventsPanel(), events);

    // Music, shared chat, badges, moderation events: each row stores the
    // other value and shows it.
    const auto stored = [this] {
        const ChatBehaviorSettings &chat = core.chatBehaviorSettings();
        return QList<bool>{core.showMusicWorkspacePanel(), chat.showTwitchSharedChatMessages(),
                           chat.showPlatformBadgesInChat(), chat.showModerationEventsInChat()};
    };
    const QList<bool> before = stored();
    // Position i here matches position i in stored(): i = 2 is the platform badges flag and row 6.
    // Rows 3 to 5 are left out because they are disabled without TikTok or demo data.
    const QList<int> rows{1, 2, 6, 7};
    for (const int row : rows)
        click(card.rows()[row]->toggle());
    // Read only after every row has been clicked. Two rows wired to the same flag would flip it
    // twice, leaving it equal to before, and the check below would fail.
    const QList<bool> after = stored();
    for (qsizetype i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(after[i], !before[i]) << rows[i];
        EXPECT_EQ(card.rows()[rows[i]]->toggle()->value(), after[i]) << rows[i];
    }
}

TEST_F(SettingsCoreCardsTest, TikTokRowsNeedTikTokOrDemoData)
{
    auto &card = place(new ChatBehaviorSettingsCard(context, adapter));
    SettingsPanel *tiktok = card.panels().value(2);
    ASSERT_NE(tiktok, nullptr);
    for (const int row : {3, 4, 5}) {
        EXPECT_FALSE(card.rows()[row]->isRowEnabled());
        EXPECT_FALSE(card.rows()[row]->toggle()->value()) << "a disabled TikTok row shows off";
    }

    awaitTask(core.loadDemoData());
    settle();
    for (const int row : {3, 4, 5})
        EXPECT_TRUE(card.rows()[row]->isRowEnabled()) << row;
    // Marks the end of the call log, so mid(before) holds only what the click caused. Comparing
    // the whole list also proves that the click made a single call.
    const int before = static_cast<int>(core.calls.size());
    click(card.rows()[5]->toggle());
    EXPECT_EQ(core.calls.mid(before), QStringList{QStringLiteral("setShowLiveViewersPanel %1")
                                                      .arg(!core.showLiveViewersPanel() ? 0 : 1)});
}

TEST_F(SettingsCoreCardsTest, RecordingAShortcutStoresThePressedCombination)
{
    auto &card = place(new HotkeysSettingsCard(context, adapter));
    ASSERT_FALSE(card.rows().isEmpty());
    const QString id = card.rows()[0]->actionId();
    click(card.rows()[0]->recorder()->button());
    EXPECT_EQ(core.recordingHotkey, id);
    // Fetched after the click, because starting to record rebuilds the rows and the recorder that
    // was clicked is no longer the one shown.
    HotkeyRecorderButton *recorder = card.rows()[0]->recorder();
    ASSERT_TRUE(recorder->isRecording()) << "rebuilt as recording";
    EXPECT_EQ(recorder->button()->label(), text("ui.pressShortcut_8fcd1e"));

    // A modifier pressed alone must not end the recording. If Ctrl did, the stored shortcut would
    // lack Alt and K, and the checks below would fail.
    QKeyEvent ctrl(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier, 37, 0, 0);
    QKeyEvent k(QEvent::KeyPress, Qt::Key_K, Qt::ControlModifier | Qt::AltModifier, 45, 0, 0);
    QCoreApplication::sendEvent(recorder, &ctrl);
    QCoreApplication::sendEvent(recorder, &k);
    settle();
    EXPECT_TRUE(core.calls.contains(QStringLiteral("setGlobalHotkey ") + id)) << core.calls.join('|').toStdString();
    const QString shortcut = card.rows()[0]->recorder()->button()->label();
    EXPECT_EQ(shortcut, core.globalHotkeys().value(0).shortcut);
    // Checks the parts and not the whole string, so the separator and the order of the modifiers
    // stay free.
    EXPECT_TRUE(shortcut.contains(QStringLiteral("Ctrl")) && shortcut.contains(QStringLiteral("Alt")) &&
                shortcut.endsWith(QLatin1Char('K')))
        << shortcut.toStdString();
}

TEST_F(SettingsCoreCardsTest, RefusedShortcutKeepsTheOldOneAndShowsTheWarning)
{
    auto &card = place(new HotkeysSettingsCard(context, adapter));
    const QString id = card.rows()[0]->actionId();
    const QString before = card.rows()[0]->recorder()->button()->label();
    // Registered before the key press, so that the fake refuses this action's shortcut when it
    // arrives.
    core.hotkeyRefusals.insert(id, QStringLiteral("Shift+K alone would block typing."));
    click(card.rows()[0]->recorder()->button());
    QKeyEvent k(QEvent::KeyPress, Qt::Key_K, Qt::ShiftModifier, 45, 0, 0);
    QCoreApplication::sendEvent(card.rows()[0]->recorder(), &k);
    settle();
    // Puts the fake by hand into the state after a refusal, with recording over and a failure text
    // set; the refresh then makes the card read it.
    core.recordingHotkey.reset();
    core.hotkeyFailure = QStringLiteral("Shift+K alone would block typing.");
    awaitTask(core.refreshGlobalHotkeys());
    settle();
    ASSERT_NE(card.errorNotice(), nullptr);
    EXPECT_EQ(card.errorNotice()->text(), *core.hotkeyFailure);
    EXPECT_EQ(card.errorNotice()->tone(), LumoraChipTone::warning);
    // The label from before the attempt must return, neither the refused Shift+K nor the prompt
    // shown while recording.
    EXPECT_EQ(card.rows()[0]->recorder()->button()->label(), before);
    click(card.resetButton());
    EXPECT_EQ(core.calls.last(), QStringLiteral("resetGlobalHotkeys"));
}

TEST_F(SettingsCoreCardsTest, DemoDataLoadsAfterTheConfirmationAndOpensTheStream)
{
    int opened = 0;
    auto &card = place(new DemoDataSettingsCard(context, adapter, [&] { ++opened; }));
    EXPECT_EQ(card.loadButton()->label(), text("ui.loadDemoData_e41a5e"));
    EXPECT_EQ(card.liveButton(), nullptr);
    click(card.loadButton());
    EXPECT_FALSE(core.calls.contains(QStringLiteral("loadDemoData"))) << "asks first";
    confirmDialog();
    // Loading finishes asynchronously. The callback count must be exactly 1 here, so opening the
    // stream twice would be noticed if it had happened by then.
    EXPECT_TRUE(waitUntil([&] { return opened == 1; }));
    EXPECT_NE(core.demoData(), nullptr);
    EXPECT_EQ(card.loadButton()->label(), text("ui.reloadDemoData_7d31dc"));
    ASSERT_NE(card.liveButton(), nullptr);
    click(card.liveButton());
    EXPECT_EQ(core.demoData(), nullptr) << "back to live data without asking";
    EXPECT_EQ(card.liveButton(), nullptr);
}

} // namespace
