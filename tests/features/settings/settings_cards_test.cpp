/*
 * Drives the settings cards through their own controls and checks both what they show and what
 * they ask of the objects behind them. A test builds a fake port or a real controller, puts the
 * card in the fixture's window, clicks, and then reads the port's recorded calls and the card's
 * texts. State that changes outside the card is simulated by setting a field of the fake, calling
 * its update() and settling before the card is read again. Since cards can rebuild their controls
 * after a change, tests fetch a control again from the card rather than hold an old pointer. The
 * diagnostics tests also replace the save dialog in the shared context with a coroutine.
 */
#include "features/settings/presentation/cards/appearance_settings_card.h"
#include "features/debug/domain/dev_tools_accent_tap_notification.h"
#include "features/settings/presentation/cards/application_behavior_settings_card.h"
#include "features/settings/presentation/cards/application_update_settings_card.h"
#include "features/settings/presentation/cards/compact_overlay_settings_card.h"
#include "features/settings/presentation/cards/language_settings_card.h"
#include "features/settings/presentation/cards/profile_settings_card.h"
#include "features/settings/presentation/cards/youtube_temporary_diagnostics_card.h"
#include "features/settings/presentation/rows/settings_notice.h"
#include "features/settings/presentation/rows/settings_slider_row.h"
#include "features/settings/presentation/rows/settings_toggle_row.h"
#include "features/youtube/data/youtube_temporary_diagnostics.h"
#include "settings_test_support.h"
#include "support/await_task.h"
#include "ui/design_system/controls/lumora_chip.h"
#include "ui/design_system/controls/lumora_dialog_shell.h"
#include "ui/design_system/controls/lumora_overlay.h"
#include "ui/design_system/controls/lumora_segmented_control.h"
#include "ui/design_system/controls/lumora_slider.h"
#include "ui/design_system/controls/lumora_switch.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/theme/lumora_theme_controller.h"
#include "ui/design_system/theme/lumora_theme_preferences_store.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

// Cards inside a shown window 720 px wide (dialogs open inside it).
class SettingsCardsTest : public SettingsUiFixture, public ::testing::Test {
protected:
    // 720 px is wide enough for the profile card to keep its button beside the account; a test
    // that needs the narrow form resizes the card itself.
    SettingsCardsTest() { window.resize(720, 1400); }

    // Hands the card to the window, which then owns it as its Qt parent, so callers pass a fresh
    // heap object and must not delete it unless they do so before the window goes. The reference
    // returned stays valid for as long as the card does.
    template <typename Card>
    Card &place(Card *card)
    {
        card->setParent(&window);
        card->setGeometry(0, 0, 720, 1400);
        window.show();
        settle();
        return *card;
    }
    static QStringList chipLabels(const QList<LumoraChip *> &chips)
    {
        QStringList labels;
        for (const LumoraChip *chip : chips)
            labels << chip->label();
        return labels;
    }
    // Answers the confirmation dialog open in the window.
    void answerDialog(bool confirm)
    {
        // value(0) yields null when no overlay is open, and qobject_cast passes null through, so a
        // missing dialog and an overlay of another type both end in the assertion below. ASSERT_NE
        // returns from this helper only, not from the calling test.
        auto *route = qobject_cast<LumoraDialogRoute *>(LumoraOverlay::openOverlays(&window).value(0));
        ASSERT_NE(route, nullptr) << "no dialog";
        if (confirm)
            click(route->findChild<LumoraButton *>(QStringLiteral("confirm")));
        else
            route->close();
        settle();
    }

    // Destroyed before the base fixture, so the cards it owns are gone before the context they
    // were built with.
    QWidget window;
};

// Covers the path from a click through the card to the theme controller, and the separate callback
// that reports swatch indexes. The preferences go to a temporary folder, so a run starts from the
// default dark mode and leaves nothing behind.
TEST_F(SettingsCardsTest, AppearanceCardStoresModeAndAccentAndReportsEverySwatchTap)
{
    QTemporaryDir folder;
    LumoraThemeController themes{LumoraThemePreferencesStore(folder.path())};
    themes.initialize();
    QList<int> taps;
    auto &card = place(new AppearanceSettingsCard(context, themes, [&](int index) { taps << index; }));
    LumoraSegmentedControl *mode = card.modeSelector()->control();
    EXPECT_EQ(mode->width(), 336);
    EXPECT_EQ(mode->value().toString(), QStringLiteral("dark"));
    // Segment 1 is the light mode. The click aims at the centre of the segment's own rectangle, so
    // it does not depend on how the 336 px are shared out.
    QTest::mouseClick(mode, Qt::LeftButton, {}, mode->segmentRect(1).center().toPoint());
    settle();
    EXPECT_EQ(themes.themeMode(), LumoraThemeMode::light);
    // The control is read from the card again because the mode change rebuilds it; mode may no
    // longer point at a live widget here.
    EXPECT_EQ(card.modeSelector()->control()->value().toString(), QStringLiteral("light")) << "rebuilt";

    ASSERT_EQ(card.accentPicker()->swatches().size(), 7);
    click(card.accentPicker()->swatches()[2]);
    EXPECT_EQ(themes.accentPreset(), LumoraAccentPreset::blue);
    EXPECT_TRUE(card.accentPicker()->swatches()[2]->isSelected());
    // The second click changes no setting, but it must still reach the callback: taps becomes {2,
    // 2} while the preset stays blue.
    click(card.accentPicker()->swatches()[2]);
    EXPECT_EQ(taps, (QList<int>{2, 2})) << "the selected swatch reports its tap too";
    EXPECT_EQ(themes.accentPreset(), LumoraAccentPreset::blue);
}

// Records the accent tap notifications that travel up to it.
class AccentTapRecorder final : public QWidget {
public:
    QList<int> taps;

protected:
    // Only the notification type is caught; other events keep the normal widget handling. The cast
    // is valid because the type was compared first, and returning true reports the event as
    // handled.
    bool event(QEvent *event) override
    {
        if (event->type() != DevToolsAccentTapNotification::eventType())
            return QWidget::event(event);
        taps << static_cast<DevToolsAccentTapNotification *>(event)->presetIndex();
        event->accept();
        return true;
    }
};

TEST_F(SettingsCardsTest, AccentSwatchTapsTravelUpTheViewTree)
{
    QTemporaryDir folder;
    LumoraThemeController themes{LumoraThemePreferencesStore(folder.path())};
    themes.initialize();
    auto *recorder = new AccentTapRecorder;
    recorder->setParent(&window);
    recorder->setGeometry(0, 0, 720, 1400);
    // The tap callback is left empty, so the recorder can learn of a tap only through the widget
    // tree, where it sits between the card and the window.
    auto *card = new AppearanceSettingsCard(context, themes, {});
    card->setParent(recorder);
    card->setGeometry(0, 0, 720, 1400);
    window.show();
    settle();
    click(card->accentPicker()->swatches()[5]);
    settle();
    click(card->accentPicker()->swatches()[0]);
    EXPECT_EQ(recorder->taps, (QList<int>{5, 0}));
}

// Language names are listed in their own language, so the list reads the same whatever the
// interface language is. Index 1 is Russian, and the choice has to reach the localization object
// as the code "ru" as well as the rebuilt selector.
TEST_F(SettingsCardsTest, LanguageCardSwitchesTheInterfaceLanguage)
{
    auto &card = place(new LanguageSettingsCard(context, localization));
    EXPECT_EQ(card.select()->labels(),
              (QStringList{"English", "Русский", "Українська", "日本語", "한국어"}));
    EXPECT_EQ(card.selectedCode(), QStringLiteral("en"));
    choose(card.select(), 1);
    EXPECT_EQ(localization.languageCode(), QStringLiteral("ru"));
    EXPECT_EQ(card.select()->value(), QStringLiteral("ru")) << "rebuilt in the new language";
}

TEST_F(SettingsCardsTest, BehaviourCardDisablesTheTrayRowsWithoutATray)
{
    FakeSettingsWindow port;
    // Set before the card is built, so the card starts without a tray.
    port.tray = false;
    auto &card = place(new ApplicationBehaviorSettingsCard(context, port));
    ASSERT_EQ(card.rows().size(), 4);
    const QString unavailable = text("ui.systemTrayIsUnavailableOnThisRun_a8ba4f");
    // Rows 1 and 2 depend on the tray. Besides being disabled, they replace their description with
    // the reason.
    for (const int tray : {1, 2}) {
        EXPECT_FALSE(card.rows()[tray]->isRowEnabled());
        EXPECT_EQ(card.rows()[tray]->descriptionText()->text(), unavailable);
    }
    click(card.rows()[0]->toggle());
    click(card.rows()[3]->toggle());
    // Row 0 is always-on-top, which starts on and is therefore switched to 0; row 3 is
    // start-at-login, which starts off and goes to 1. Both must work without a tray.
    EXPECT_EQ(port.calls, (QStringList{"setAlwaysOnTop 0", "setStartAtLogin 1"}));
    EXPECT_FALSE(card.rows()[0]->toggle()->value());
    EXPECT_TRUE(card.rows()[3]->toggle()->value());
}

// Follows one error through three clicks. The failed login change raises the notice, a tray change
// in row 1 leaves it alone, and a successful always-on-top change in row 0 removes it. Clearing
// the notice on just any successful change would break the middle step.
TEST_F(SettingsCardsTest, BehaviourCardShowsAFailureUntilAnOnTopOrLoginChangeSucceeds)
{
    FakeSettingsWindow port;
    port.failStartAtLogin = QStringLiteral("Could not write the autostart entry.");
    auto &card = place(new ApplicationBehaviorSettingsCard(context, port));
    EXPECT_EQ(card.errorNotice(), nullptr);
    click(card.rows()[3]->toggle());
    ASSERT_NE(card.errorNotice(), nullptr);
    EXPECT_EQ(card.errorNotice()->text(), *port.failStartAtLogin);
    EXPECT_EQ(card.errorNotice()->tone(), LumoraChipTone::danger);
    click(card.rows()[1]->toggle());
    EXPECT_NE(card.errorNotice(), nullptr) << "a tray change keeps the error";
    click(card.rows()[0]->toggle());
    EXPECT_EQ(card.errorNotice(), nullptr);
}

// One state of the update port with the text and button it must produce. manifest decides whether
// the port knows a latest and a minimum version, and direct whether it offers an installer
// download. The two keys are looked up in the fixture's language when the test runs.
struct UpdateCase {
    const char *name;
    SettingsUpdatePort::Status status;
    bool manifest;
    bool direct;
    const char *statusKey;
    const char *buttonKey; // none: no update button
};

class UpdateCardTest : public SettingsCardsTest, public ::testing::WithParamInterface<UpdateCase> {};

TEST_P(UpdateCardTest, ShowsTheStatusAndTheMatchingAction)
{
    const UpdateCase &row = GetParam();
    FakeSettingsUpdates port;
    port.state = row.status;
    port.direct = row.direct;
    if (row.manifest) {
        port.latest = QStringLiteral("2.0.0");
        port.minimum = QStringLiteral("1.9.0");
    }
    auto &card = place(new ApplicationUpdateSettingsCard(context, port));
    QString expected = text(row.statusKey);
    // A required update names the minimum version, 1.9.0, while an optional one names the latest,
    // 2.0.0. Texts without the placeholder pass through unchanged.
    expected.replace(QStringLiteral("{version}"), row.status == SettingsUpdatePort::Status::required
                                                      ? QStringLiteral("1.9.0")
                                                      : QStringLiteral("2.0.0"));
    EXPECT_EQ(card.statusText(), expected);
    EXPECT_EQ(card.unavailableNotice() != nullptr, row.status == SettingsUpdatePort::Status::unavailable);
    // Rows without a button key end here, after checking that the card really has no button.
    if (!row.buttonKey) {
        EXPECT_EQ(card.updateButton(), nullptr);
        return;
    }
    ASSERT_NE(card.updateButton(), nullptr);
    EXPECT_EQ(card.updateButton()->label(), text(row.buttonKey));
    // The store and direct variants differ only in the label; a click must lead to the same port
    // call in both.
    click(card.updateButton());
    EXPECT_EQ(port.calls, QStringList{QStringLiteral("openUpdateDestination")});
}

// The two required rows differ in the manifest: with one, the text names a version, and without
// one a separate text avoids an unfilled placeholder. The optional rows share their status text
// and differ in the button, which depends on direct. Idle, up to date and unavailable must offer
// no button.
INSTANTIATE_TEST_SUITE_P(
    Statuses, UpdateCardTest,
    ::testing::Values(
        UpdateCase{"idle", SettingsUpdatePort::Status::idle, false, false, "ui.notCheckedYet_82bd72", nullptr},
        UpdateCase{"upToDate", SettingsUpdatePort::Status::upToDate, true, false, "ui.lumoraIsUpToDate_c1ca46", nullptr},
        UpdateCase{"optionalStore", SettingsUpdatePort::Status::optional, true, false, "ui.updateVersionAvailable",
                   "ui.openLumoraWebsite_2a6aa5"},
        UpdateCase{"requiredStore", SettingsUpdatePort::Status::required, true, false, "ui.updateVersionRequired",
                   "ui.openUpdatePage_50112a"},
        UpdateCase{"requiredNoManifest", SettingsUpdatePort::Status::required, false, false, "ui.updateRequired_f440d8",
                   "ui.openUpdatePage_50112a"},
        UpdateCase{"optionalDirect", SettingsUpdatePort::Status::optional, true, true, "ui.updateVersionAvailable",
                   "ui.directInstallerDownload"},
        UpdateCase{"unavailable", SettingsUpdatePort::Status::unavailable, false, false,
                   "ui.couldNotCheckRightNow_ff189e", nullptr}),
    [](const auto &row) { return std::string(row.param.name); });

// The order of the two recorded calls matters: the beta choice has to be stored before the check
// starts, or the check would still use the old channel.
TEST_F(SettingsCardsTest, UpdateCardLocksItsControlsWhileCheckingAndChecksAfterTheBetaChange)
{
    FakeSettingsUpdates port;
    auto &card = place(new ApplicationUpdateSettingsCard(context, port));
    click(card.betaRow()->toggle());
    EXPECT_EQ(port.calls, (QStringList{"setReceiveBetaUpdates 1", "checkRealBackend"}));
    click(card.checkButton());
    EXPECT_EQ(port.calls.last(), QStringLiteral("checkRealBackend"));

    // The fake only holds the flag; update() is what makes the card read it. While a check runs,
    // the check button changes its label and is locked together with the beta switch.
    port.checking = true;
    port.update();
    settle();
    EXPECT_EQ(card.checkButton()->label(), text("ui.checking_820d60"));
    EXPECT_FALSE(card.checkButton()->isEnabled());
    EXPECT_FALSE(card.betaRow()->toggle()->isEnabled());
}

// Walks the overlay through hidden, starting and connected. The chips are fetched again after each
// step, because their number changes: two while hidden, and a third for the link once the overlay
// is visible.
TEST_F(SettingsCardsTest, OverlayCardShowsItsStateInChips)
{
    FakeSettingsOverlay port;
    auto &card = place(new CompactOverlaySettingsCard(context, port));
    EXPECT_EQ(chipLabels(card.chips()), (QStringList{text("ui.hidden_d4c279"), text("ui.editMode_26926b")}))
        << "no link chip without a window";
    click(card.visibilityButton());
    EXPECT_EQ(chipLabels(card.chips()),
              (QStringList{text("ui.visible_1fe593"), text("ui.editMode_26926b"), text("ui.starting_e5f580")}));
    EXPECT_EQ(card.visibilityButton()->label(), text("ui.hideOverlay_804f27"));
    port.connected = true;
    port.update();
    settle();
    EXPECT_EQ(chipLabels(card.chips()).last(), text("ui.connected_c2f9b7"));
    click(card.resetButton());
    EXPECT_EQ(port.calls, (QStringList{"toggleVisible", "resetWindowPlacement"}));
}

// A click on a hidden overlay must record show before setLocked, so the user sees what is being
// locked or unlocked. Both starting values are tried, and the button always asks for the opposite
// one: locked false gives "setLocked 1".
TEST_F(SettingsCardsTest, OverlayLockButtonShowsTheHiddenOverlayFirst)
{
    for (const bool locked : {false, true}) {
        FakeSettingsOverlay port;
        port.stored.locked = locked;
        auto &card = place(new CompactOverlaySettingsCard(context, port));
        EXPECT_EQ(card.lockButton()->label(),
                  text(locked ? "ui.enterEditMode_0b9ea6" : "ui.lockOverlay_c9fe34"));
        click(card.lockButton());
        EXPECT_EQ(port.calls, (QStringList{"show", QStringLiteral("setLocked %1").arg(!locked)})) << locked;
        EXPECT_EQ(port.stored.locked, !locked);
        // The card was built with this round's port, which dies at the end of the loop body, so
        // the card must go first. Deleting it also removes it from the window's children, so the
        // window will not delete it again.
        delete &card;
    }
}

TEST_F(SettingsCardsTest, OverlaySlidersRoundCountsAndShowPercentages)
{
    FakeSettingsOverlay port;
    port.stored.fontScale = 1.0;
    port.stored.backgroundOpacity = 0.38;
    port.stored.contentOpacity = 0.96;
    auto &card = place(new CompactOverlaySettingsCard(context, port));
    ASSERT_EQ(card.sliders().size(), 5);
    QStringList shown;
    for (SettingsSliderRow *row : card.sliders())
        shown << row->valueText()->text();
    // The sliders are, in order, the message count, a second whole number, the font scale, the
    // content opacity and the background opacity. The last two appear in the opposite order to
    // their assignments above.
    EXPECT_EQ(shown, (QStringList{"10", "1", "100%", "96%", "38%"}));

    // Emitting the signal sends an exact value that a mouse position could not guarantee. 17.6 is
    // rounded before it reaches the port, so the call and the shown text both say 18.
    emit card.sliders()[0]->slider()->changed(17.6);
    settle();
    EXPECT_EQ(port.calls, QStringList{QStringLiteral("setMaxMessages 18")});
    EXPECT_EQ(card.sliders()[0]->valueText()->text(), QStringLiteral("18"));
    // As a double, 0.285 times 100 comes out slightly below 28.5, so rounding that product would
    // show 28%. The row must treat it as the decimal 28.5 and show 29%.
    emit card.sliders()[4]->slider()->changed(0.285);
    settle();
    EXPECT_EQ(card.sliders()[4]->valueText()->text(), QStringLiteral("29%"));
    EXPECT_EQ(card.errorNotice(), nullptr);

    port.error = QStringLiteral("Compact Overlay disconnected unexpectedly.");
    port.update();
    settle();
    ASSERT_NE(card.errorNotice(), nullptr);
    EXPECT_EQ(card.errorNotice()->text(), *port.error);
    EXPECT_EQ(card.errorNotice()->tone(), LumoraChipTone::danger);
    // In Russian the failure and its cause read in Russian.
    ASSERT_TRUE(localization.setLanguage(QStringLiteral("ru")));
    // The port reports its error in English, as a prefix and a cause joined by a colon. The card
    // has to translate both parts, not just look up the whole sentence.
    port.error = QStringLiteral("Could not open Compact Overlay: Multi-window runtime is unavailable in this build.");
    port.update();
    settle();
    ASSERT_NE(card.errorNotice(), nullptr);
    EXPECT_EQ(card.errorNotice()->text(),
              QStringLiteral("Не удалось открыть компактный оверлей: В этой сборке нельзя открывать дополнительные окна."));
}

TEST_F(SettingsCardsTest, OverlayContentRowsChangeTheStoredFlags)
{
    FakeSettingsOverlay port;
    auto &card = place(new CompactOverlaySettingsCard(context, port));
    ASSERT_EQ(card.contentRows().size(), 3);
    // The three flags start on, so each click stores 0. The row is fetched anew in each round,
    // since the previous click may have rebuilt the card.
    for (int i = 0; i < 3; ++i)
        click(card.contentRows()[i]->toggle());
    EXPECT_EQ(port.calls, (QStringList{"setShowChat 0", "setShowCounters 0", "setShowEvents 0"}));
    EXPECT_FALSE(card.contentRows()[2]->toggle()->value());
}

TEST_F(SettingsCardsTest, ProfileCardShowsTheAccountAndSignsOutOnlyAfterConfirming)
{
    FakeSettingsAccount account;
    // An email of nothing but spaces counts as missing, so the card must show an empty one.
    account.signedIn = SettingsAccountPort::User{.bestName = QStringLiteral("Streamer"), .email = QStringLiteral("  ")};
    auto &card = place(new ProfileSettingsCard(context, account));
    EXPECT_EQ(card.shownName(), QStringLiteral("Streamer"));
    EXPECT_EQ(card.shownEmail(), QString());
    EXPECT_EQ(card.shownInitial(), QStringLiteral("S"));
    EXPECT_FALSE(card.isStacked());
    // One step down from 720 to 559 px moves the button under the account. The height is kept, so
    // only the width can cause the change.
    card.resize(559, card.height());
    settle();
    EXPECT_TRUE(card.isStacked()) << "the button goes under the account";

    click(card.signOutButton());
    // Closing the dialog without confirming must not log out. The same button then opens a second
    // dialog, and confirming that one produces the single logout.
    answerDialog(false);
    EXPECT_EQ(account.logouts, 0);
    click(card.signOutButton());
    answerDialog(true);
    EXPECT_EQ(account.logouts, 1);
    EXPECT_EQ(card.signOutButton(), nullptr) << "signed out: only the note remains";
}

// Leading spaces are skipped and blank input gives "?". The script 𝒜 lies outside the basic plane
// and takes two UTF-16 units in a QString, so taking only the first QChar would return half a
// character.
TEST(ProfileInitial, TakesTheFirstCodePointUpperCased)
{
    EXPECT_EQ(profileInitialFor(QStringLiteral("  émile")), QStringLiteral("É"));
    EXPECT_EQ(profileInitialFor(QStringLiteral("𝒜lex")), QStringLiteral("𝒜"));
    EXPECT_EQ(profileInitialFor(QStringLiteral("   ")), QStringLiteral("?"));
}

// Replaces the save dialog with a coroutine that notes the suggested file name and answers with
// picked. An empty picked stands for a cancelled dialog, which is the state a test starts in.
class DiagnosticsCardTest : public SettingsCardsTest {
protected:
    DiagnosticsCardTest()
    {
        context.pickSaveFile = [this](QWidget *, QString name) -> QCoro::Task<std::optional<QString>> {
            suggested << name;
            co_return std::optional<QString>(picked);
        };
    }
    QTemporaryDir folder;
    // Must stay declared after folder: members are built in order, and this one reads the folder's
    // path. The reverse order on destruction removes the folder last.
    YouTubeTemporaryDiagnostics diagnostics{folder.path(), clock};
    QStringList suggested;
    std::optional<QString> picked;
};

// One log goes through its whole life: empty, recording, cancelled export, finished export,
// stopped and cleared. The steps build on each other, so the event recorded in the middle is what
// the later export, the retained log and the final clearing are checked against.
TEST_F(DiagnosticsCardTest, ExportsTheRecordedLogToTheChosenFile)
{
    auto &card = place(new YouTubeTemporaryDiagnosticsCard(context, diagnostics));
    click(card.exportButton());
    EXPECT_EQ(card.status(), QStringLiteral("No recorded client events yet."));
    EXPECT_TRUE(suggested.isEmpty()) << "no dialog for an empty log";

    click(card.recordRow()->toggle());
    EXPECT_TRUE(diagnostics.isEnabled());
    EXPECT_EQ(card.status(), QStringLiteral("Recording client diagnostics on this computer."));
    diagnostics.record(QStringLiteral("request"), Json{{"path", "/youtube/chat"}});

    // picked is still empty, so the dialog is opened, as suggested shows, but then cancelled; the
    // recording status must survive that.
    click(card.exportButton());
    EXPECT_EQ(suggested, QStringList{QStringLiteral("lumora-youtube-client-diagnostics.jsonl")});
    EXPECT_EQ(card.status(), QStringLiteral("Recording client diagnostics on this computer."))
        << "a cancelled dialog keeps the status";

    picked = folder.filePath(QStringLiteral("export.jsonl"));
    click(card.exportButton());
    EXPECT_EQ(card.status(), QStringLiteral("Client diagnostics exported."));
    QFile exported(*picked);
    ASSERT_TRUE(exported.open(QIODevice::ReadOnly));
    // The file is compared with the log's own export text, so the test does not fix the format of
    // a line.
    EXPECT_EQ(QString::fromUtf8(exported.readAll()), diagnostics.exportText());

    // Stopping and clearing are separate actions: after the stop the text is still there, and only
    // the clear button empties it.
    click(card.recordRow()->toggle());
    EXPECT_EQ(card.status(), QStringLiteral("Client diagnostics stopped. Existing log is retained."));
    EXPECT_FALSE(diagnostics.exportText().isEmpty());
    click(card.clearButton());
    EXPECT_EQ(card.status(), QStringLiteral("Local diagnostic logs cleared."));
    EXPECT_TRUE(diagnostics.exportText().isEmpty());
}

TEST_F(DiagnosticsCardTest, ReportsFailuresAndIgnoresActionsWhileBusy)
{
    // Without a storage folder the log cannot be switched on, so the toggle has to end in an error
    // status.
    YouTubeTemporaryDiagnostics noStorage(std::nullopt, clock);
    auto &card = place(new YouTubeTemporaryDiagnosticsCard(context, noStorage));
    click(card.recordRow()->toggle());
    EXPECT_EQ(card.status(), QStringLiteral("Could not change diagnostics settings."));

    auto &recording = place(new YouTubeTemporaryDiagnosticsCard(context, diagnostics));
    // Enabled and filled directly on the log, because export opens no dialog while the log is
    // empty.
    diagnostics.setEnabled(true);
    diagnostics.record(QStringLiteral("request"));
    // The dialog stays open until the clock moves on.
    context.pickSaveFile = [this](QWidget *, QString) -> QCoro::Task<std::optional<QString>> {
        // The lambda's captures live in the lambda object, not in the coroutine frame, so
        // context.pickSaveFile must not be replaced while this sleeps: folder is still read
        // through this afterwards.
        co_await clock.sleep(std::chrono::seconds(1));
        // The parent folders do not exist, so writing the file fails after the dialog has
        // succeeded.
        co_return folder.filePath(QStringLiteral("nested/missing/out.jsonl"));
    };
    // A QCoro task starts at once and runs until it first suspends, here inside the sleeping
    // dialog. The lambda was replaced after the card was built, so the card has to read it from
    // the context at this moment.
    QCoro::Task<void> running = recording.exportLog();
    settle();
    EXPECT_TRUE(recording.isBusy());
    EXPECT_FALSE(recording.exportButton()->isEnabled());
    EXPECT_FALSE(recording.clearButton()->isEnabled());
    EXPECT_FALSE(recording.recordRow()->toggle()->isEnabled());
    // Lets the dialog answer. The rest of the export finishes as events are processed, so the test
    // waits for the busy flag to drop before it reads the status.
    clock.advance(std::chrono::seconds(1));
    EXPECT_TRUE(waitUntil([&] { return !recording.isBusy(); }));
    EXPECT_EQ(recording.status(), QStringLiteral("Could not export diagnostic file."));
}

} // namespace
