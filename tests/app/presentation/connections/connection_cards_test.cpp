/*
 * Drives the connection cards of four platforms, the status badge, the grid and the TikTok test
 * dialog against a fake facade and fake platform servers. A test puts the facade, a runtime or a
 * server reply into some state, lets the event loop run, and reads the card twice: as computed
 * content (labels, tones, callbacks) and as the widgets drawn from it. Most fixtures run without a
 * translator, so expected texts are message keys; the fixtures that build a localization compare
 * real sentences. Requests that must be caught midway are held back or wait on a virtual clock,
 * and tests that start such work finish it before their objects go away.
 */
#include "ui/design_system/controls/lumora_dialog_shell.h"
#include "ui/design_system/controls/lumora_input.h"
#include "ui/design_system/controls/lumora_switch.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/controls/lumora_text_field.h"
#include "ui/design_system/controls/lumora_overlay.h"
#include "ui/localization/core_message_text.h"
#include "ui/localization/lumora_localization.h"
#include "ui/design_system/controls/lumora_chip.h"
#include "app/presentation/connections/connection_card.h"
#include "app/presentation/connections/connections_screen.h"
#include "app/presentation/connections/kick_connection_card.h"
#include "app/presentation/connections/tiktok_connection_card.h"
#include "app/presentation/connections/tiktok_test_connection_dialog.h"
#include "app/presentation/connections/twitch_connection_card.h"
#include "app/presentation/connections/youtube_connection_card.h"
#include "connections_fixture.h"

#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Keeps the order of the menu, so comparing the result with an expected list checks the count and
// the order of the entries as well as their labels.
QStringList menuLabels(const ConnectionPanelContent &content)
{
    QStringList labels;
    for (const LumoraActionMenuItem &item : content.menu)
        labels << item.label;
    return labels;
}

// Pills are compared in drawing order too: a live Twitch card puts the viewer count before the
// chat pill, while Kick puts it after its events pill.
QStringList pillLabels(const ConnectionPanelContent &content)
{
    QStringList labels;
    for (const ConnectionPill &pill : content.pills)
        labels << pill.label;
    return labels;
}

// One card in one connection state, and what it must show.
struct CardRow {
    // Becomes the last part of the test's name, so it must be unique in the table and made of
    // letters and digits, as GoogleTest requires of parameter names.
    const char *name;
    StreamPlatform platform;
    bool linked;
    // Read only when `linked` is set, since it is passed on through the call that links the
    // platform.
    bool reauthorizationRequired;
    std::optional<PlatformConnectionStatus> status; // none: no connection at all
    // Goes into the connection as its last error. When the row also expects notices, the last
    // notice must carry exactly this text.
    std::optional<QString> lastError;
    qint64 viewers; // shown when above 0
    QString statusLabel;
    LumoraChipTone tone;
    QString mainLabel;
    LumoraButtonVariant mainLook;
    QStringList pills;
    QStringList menu;
    // The exact number of notice widgets; in this table it is 1 for the rows that carry an error
    // text and 0 for the others.
    int notices;
    bool detailsButton;
};

// Builds the concrete card for a platform, so that one parameterized test body can run against all
// four card classes through their common base.
class ConnectionCardMaker : public ConnectionsUiTest {
protected:
    // Without a translator the cards show message keys, which is what the state table compares
    // with. A fixture that needs real sentences hands its own translator in, and that object has
    // to outlive this base.
    explicit ConnectionCardMaker(const Translator *texts = nullptr) : ConnectionsUiTest(texts) {}

    std::unique_ptr<ConnectionCard> makeCard(StreamPlatform platform)
    {
        // There is no default branch, so a compiler with switch warnings on can point here when a
        // platform is added.
        switch (platform) {
        case StreamPlatform::twitch:
            return std::make_unique<TwitchConnectionCard>(context, facade);
        case StreamPlatform::youtube:
            return std::make_unique<YouTubeConnectionCard>(context, facade);
        case StreamPlatform::tiktok:
            // The TikTok card also takes the developer tools, because its menu gains test entries
            // when they are switched on.
            return std::make_unique<TikTokConnectionCard>(context, facade, devTools);
        case StreamPlatform::kick:
            return std::make_unique<KickConnectionCard>(context, facade);
        }
        // Reached only by a value outside the enumeration; callers use the result without a null
        // check.
        return nullptr;
    }
};

// The fixture base is already a GoogleTest test, so the parameter comes in through
// `WithParamInterface`; deriving from `TestWithParam` would bring in a second test base.
class ConnectionCardStateTest : public ConnectionCardMaker, public ::testing::WithParamInterface<CardRow> {};

TEST_P(ConnectionCardStateTest, ShowsTheStateAndOffersTheRightAction)
{
    const CardRow &row = GetParam();
    std::unique_ptr<ConnectionCard> card = makeCard(row.platform);
    // The card already exists when the account is linked and the connection is set, so the row
    // also proves that the card follows later changes instead of keeping what it read when it was
    // built.
    if (row.linked)
        link(row.platform, row.reauthorizationRequired);
    // Rows without a status leave the facade with no connection for the platform, which is a
    // different case from a connection that is idle. The viewer count also feeds the flag after
    // it: 12 viewers give true, 0 gives false.
    if (row.status)
        facade.setConnection(PlatformConnection(row.platform, *row.status, QStringLiteral("channel"), row.viewers,
                                                row.viewers > 0, std::nullopt, std::nullopt, row.lastError));
    // 214 is the row height the grid gives to cards that ask for no more. The last check of this
    // test reads the same number back, so a card with a notice must not have resized itself.
    card->resize(360, 214);
    card->show();
    settle();

    ConnectionPanel *panel = card->panel();
    const ConnectionPanelContent &content = panel->content();
    EXPECT_EQ(content.statusLabel, row.statusLabel);
    EXPECT_EQ(content.statusTone, row.tone);
    EXPECT_EQ(content.action.label, row.mainLabel);
    EXPECT_EQ(content.action.variant, row.mainLook);
    EXPECT_EQ(pillLabels(content), row.pills);
    EXPECT_EQ(menuLabels(content), row.menu);

    // What the panel draws is what the card computed.
    ASSERT_NE(panel->statusChip(), nullptr);
    EXPECT_EQ(panel->statusChip()->label(), row.statusLabel);
    ASSERT_NE(panel->mainButton(), nullptr);
    EXPECT_EQ(panel->mainButton()->label(), row.mainLabel);
    EXPECT_TRUE(panel->mainButton()->isEnabled());
    EXPECT_EQ(panel->pillChips().size(), row.pills.size());
    EXPECT_EQ(panel->noticeWidgets().size(), row.notices);
    // The error is looked for in the last notice because a card may put others above it, as Kick
    // does with its check summary. The count guard keeps `last()` away from an empty list; a wrong
    // count has already been reported by then.
    if (row.lastError && row.notices > 0) {
        EXPECT_EQ(panel->noticeWidgets().last()->content().message, *row.lastError);
    }
    EXPECT_EQ(panel->detailsButton() != nullptr, row.detailsButton);
    EXPECT_EQ(panel->menuButton() != nullptr, !row.menu.isEmpty());
    EXPECT_EQ(card->height(), 214);
}

// In the table this entry is the whole menu of an unlinked card. Of the linked cards only Kick's
// rows keep it, between the repair and relink entries.
const QString cardRefreshKey = QStringLiteral("ui.refreshStatus_ade15a");
// Serves as an ordinary failure text. It has no wording about the account not being live, so the
// TikTok offline test can also use it as the contrasting case.
const QString cardErrorText = QStringLiteral("The live transport dropped.");

// The rows pin down how platforms differ for similar input. With renewal required, a ready TikTok
// card makes relinking its main action and drops that entry from the menu, while a failed Twitch
// card keeps retry as the main action and relink in the menu. Kick's failed row combines three
// sources of pills: requested events, 30 viewers and the renewal, in that order. A waiting or
// connecting card offers a secondary button that stops the attempt; unlinked, ready and failed
// cards offer a primary one that moves forward.
INSTANTIATE_TEST_SUITE_P(
    Cards, ConnectionCardStateTest,
    ::testing::Values(
        CardRow{"twitchNotLinked", StreamPlatform::twitch, false, false, std::nullopt, std::nullopt, 0,
                QStringLiteral("ui.notLinked_0196fd"), LumoraChipTone::neutral, QStringLiteral("ui.linkTwitch_047580"),
                LumoraButtonVariant::primary, {}, {cardRefreshKey}, 0, false},
        CardRow{"twitchReady", StreamPlatform::twitch, true, false, PlatformConnectionStatus::ready, std::nullopt, 0,
                QStringLiteral("ui.ready_20c7c5"), LumoraChipTone::accent, QStringLiteral("ui.connectTwitch_25f866"),
                LumoraButtonVariant::primary, {QStringLiteral("ui.chatEventSub_2c85e6")},
                {QStringLiteral("ui.relinkTwitch_57feec"), QStringLiteral("ui.unlinkTwitch_57b056")}, 0, true},
        CardRow{"twitchLive", StreamPlatform::twitch, true, false, PlatformConnectionStatus::connected, std::nullopt,
                12, QStringLiteral("ui.live_65c821"), LumoraChipTone::success,
                QStringLiteral("ui.disconnectLiveTransport_4157be"), LumoraButtonVariant::secondary,
                {QStringLiteral("ui.viewerCount"), QStringLiteral("ui.chatEventSub_2c85e6")},
                {QStringLiteral("ui.relinkTwitch_57feec"), QStringLiteral("ui.unlinkTwitch_57b056")}, 0, true},
        CardRow{"twitchErrorNeedsRenewal", StreamPlatform::twitch, true, true, PlatformConnectionStatus::error,
                cardErrorText, 0, QStringLiteral("ui.error_7f2f6a"), LumoraChipTone::warning,
                QStringLiteral("ui.retryTwitch_3d8a65"), LumoraButtonVariant::primary,
                {QStringLiteral("ui.chatEventSub_2c85e6"), QStringLiteral("ui.authorizationNeedsRenewal_545c69")},
                {QStringLiteral("ui.relinkTwitch_57feec"), QStringLiteral("ui.unlinkTwitch_57b056")}, 1, true},
        CardRow{"youtubeNotLinked", StreamPlatform::youtube, false, false, std::nullopt, std::nullopt, 0,
                QStringLiteral("ui.notLinked_0196fd"), LumoraChipTone::neutral, QStringLiteral("ui.linkYouTube_f2d3ca"),
                LumoraButtonVariant::primary, {}, {cardRefreshKey}, 0, false},
        CardRow{"youtubeWaiting", StreamPlatform::youtube, true, false, PlatformConnectionStatus::waitingForStream,
                std::nullopt, 0, QStringLiteral("ui.waiting_33d306"), LumoraChipTone::accent,
                QStringLiteral("ui.disconnectLiveTransport_4157be"), LumoraButtonVariant::secondary,
                {QStringLiteral("ui.liveChatFollows_9f7cda")},
                {QStringLiteral("ui.relinkYouTube_886067"), QStringLiteral("ui.unlinkYouTube_964325")}, 0, true},
        CardRow{"youtubeRetry", StreamPlatform::youtube, true, false, PlatformConnectionStatus::retryAvailable,
                cardErrorText, 0, QStringLiteral("ui.retry_9f5cd8"), LumoraChipTone::warning,
                QStringLiteral("ui.retryYouTube_100e48"), LumoraButtonVariant::primary,
                {QStringLiteral("ui.liveChatFollows_9f7cda")},
                {QStringLiteral("ui.relinkYouTube_886067"), QStringLiteral("ui.unlinkYouTube_964325")}, 1, true},
        CardRow{"tiktokNotLinked", StreamPlatform::tiktok, false, false, std::nullopt, std::nullopt, 0,
                QStringLiteral("ui.notLinked_0196fd"), LumoraChipTone::neutral, QStringLiteral("ui.linkTikTok_428b39"),
                LumoraButtonVariant::primary, {}, {cardRefreshKey}, 0, true},
        CardRow{"tiktokReady", StreamPlatform::tiktok, true, false, PlatformConnectionStatus::ready, std::nullopt, 0,
                QStringLiteral("ui.ready_20c7c5"), LumoraChipTone::accent, QStringLiteral("ui.connectTikTok_e96296"),
                LumoraButtonVariant::primary, {QStringLiteral("ui.autoReconnect3_7519f5")},
                {QStringLiteral("ui.relinkTikTok_e6b7e5"), QStringLiteral("ui.unlinkTikTok_37aa77")}, 0, true},
        CardRow{"tiktokCheckingLive", StreamPlatform::tiktok, true, false, PlatformConnectionStatus::connecting,
                std::nullopt, 0, QStringLiteral("ui.connecting_c1f3b7"), LumoraChipTone::info,
                QStringLiteral("ui.cancelLIVECheck_7e38cb"), LumoraButtonVariant::secondary,
                {QStringLiteral("ui.autoReconnect3_7519f5")},
                {QStringLiteral("ui.relinkTikTok_e6b7e5"), QStringLiteral("ui.unlinkTikTok_37aa77")}, 0, true},
        CardRow{"tiktokRenewalRequired", StreamPlatform::tiktok, true, true, PlatformConnectionStatus::ready,
                std::nullopt, 0, QStringLiteral("ui.ready_20c7c5"), LumoraChipTone::accent,
                QStringLiteral("ui.relinkTikTok_e6b7e5"), LumoraButtonVariant::primary,
                {QStringLiteral("ui.autoReconnect3_7519f5"), QStringLiteral("ui.authorizationNeedsRenewal_545c69")},
                {QStringLiteral("ui.unlinkTikTok_37aa77")}, 0, true},
        CardRow{"kickNotLinked", StreamPlatform::kick, false, false, std::nullopt, std::nullopt, 0,
                QStringLiteral("ui.notLinked_0196fd"), LumoraChipTone::neutral, QStringLiteral("ui.connectKick_e3b0a9"),
                LumoraButtonVariant::primary, {}, {cardRefreshKey}, 0, false},
        CardRow{"kickListening", StreamPlatform::kick, true, false, PlatformConnectionStatus::waitingForStream,
                std::nullopt, 0, QStringLiteral("ui.listeningForEvents_2f6b8d"), LumoraChipTone::accent,
                QStringLiteral("ui.disconnectKick_2b9e07"), LumoraButtonVariant::secondary,
                {QStringLiteral("ui.eventsRequested_3a7d20")},
                {QStringLiteral("ui.checkKickChat_41e8c6"), QStringLiteral("ui.repairKickChat_c07a3d"), cardRefreshKey,
                 QStringLiteral("ui.relinkKick_5d2f90"), QStringLiteral("ui.unlinkKick_b4a61e")},
                0, false},
        CardRow{"kickErrorWithViewers", StreamPlatform::kick, true, true, PlatformConnectionStatus::error, cardErrorText,
                30, QStringLiteral("ui.error_7f2f6a"), LumoraChipTone::warning, QStringLiteral("ui.retryKick_8f1c55"),
                LumoraButtonVariant::primary,
                {QStringLiteral("ui.eventsRequested_3a7d20"), QStringLiteral("ui.viewerCount"),
                 QStringLiteral("ui.permissionsNeedRenewal_71d4a8")},
                {QStringLiteral("ui.checkKickChat_41e8c6"), QStringLiteral("ui.repairKickChat_c07a3d"), cardRefreshKey,
                 QStringLiteral("ui.relinkKick_5d2f90"), QStringLiteral("ui.unlinkKick_b4a61e")},
                1, false}),
    [](const auto &row) { return std::string(row.param.name); });

// Holds a status request open to keep the runtime busy, and checks that neither the button nor the
// menu can start a second action in the meantime.
TEST_F(ConnectionsUiTest, BusyRuntimeDisablesTheButtonAndEveryMenuEntry)
{
    KickConnectionCard card(context, facade);
    link(StreamPlatform::kick);
    facade.setConnection(PlatformConnection(StreamPlatform::kick, PlatformConnectionStatus::ready));
    // The reply is held back until the test releases it, so the refresh stays in progress for as
    // long as the checks need.
    rig.kickApi.server.enqueue("GET", FakeKickApi::path(QStringLiteral("status")),
                               FakeResponse::json(200, FakeKickApi::linkedStatus()).heldBack());

    // A QCoro task starts running when it is called, so the runtime is busy on the next line. The
    // task is kept in a variable because it has to be awaited at the end.
    QCoro::Task<void> refresh = rig.kickRuntime->refresh();
    ASSERT_TRUE(rig.kickRuntime->busy());
    const ConnectionPanelContent &content = card.panel()->content();
    EXPECT_FALSE(card.panel()->mainButton()->isEnabled());
    // A linked Kick card lists check, repair, refresh, relink and unlink. Being busy does not
    // shorten that list.
    EXPECT_EQ(content.menu.size(), 5);
    // A disabled entry is one without a callback: an empty function tests as false.
    for (const LumoraActionMenuItem &item : content.menu)
        EXPECT_FALSE(item.onSelected) << item.label.toStdString();
    EXPECT_FALSE(card.panel()->menuButton()->isEnabled()) << "a busy card cannot open its menu";

    // A press while busy starts nothing.
    ASSERT_TRUE(waitUntil([&] { return rig.kickApi.server.heldCount() == 1; }));
    // Counted only after the refresh's own request has reached the server. Counted earlier, that
    // request could arrive after the click and look as if the press had caused it.
    const qsizetype before = rig.kickApi.server.requests().size();
    QTest::mouseClick(card.panel()->mainButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(rig.kickApi.server.requests().size(), before);

    // The reply is let go and the task awaited so that the refresh ends while the card and the rig
    // still exist. The button and the first entry then have to work again, which shows that the
    // block lasted no longer than the work.
    rig.kickApi.server.releaseHeld();
    awaitTask(std::move(refresh));
    EXPECT_TRUE(card.panel()->mainButton()->isEnabled());
    EXPECT_TRUE(card.panel()->content().menu.first().onSelected);
}

// Walks the unlink entry twice through its dialog, once cancelled and once confirmed, and counts
// the DELETE requests the fake Twitch server has received after each.
TEST_F(ConnectionsUiTest, UnlinkRunsOnlyAfterTheConfirmation)
{
    // The dialogs open as overlays of the card's window, so the test needs a window it can ask for
    // them.
    QWidget window;
    window.resize(900, 700);
    // The window owns the card and deletes it; the test must not.
    auto *card = new TwitchConnectionCard(context, facade, &window);
    card->setGeometry(0, 0, 360, 214);
    link(StreamPlatform::twitch);
    window.show();
    settle();
    // Fetches the last entry anew on each call and returns a copy, so running its callback does
    // not depend on a menu list that the card may have rebuilt since. It needs a menu with at
    // least one entry.
    const auto unlinkEntry = [&] { return card->panel()->content().menu.last(); };
    ASSERT_EQ(unlinkEntry().label, QStringLiteral("ui.unlinkTwitch_57b056"));
    EXPECT_TRUE(unlinkEntry().destructive);
    EXPECT_TRUE(unlinkEntry().dividerBefore);

    unlinkEntry().onSelected();
    // `value(0)` gives a null pointer when no overlay is open, and the cast passes it on, so a
    // missing dialog ends in the assertion below instead of an index out of range.
    auto *first = qobject_cast<LumoraDialogRoute *>(LumoraOverlay::openOverlays(&window).value(0));
    ASSERT_NE(first, nullptr);
    QTest::mouseClick(first->findChild<LumoraButton *>(QStringLiteral("cancel")), Qt::LeftButton);
    settle();
    // The event loop has run since the click, so a request started by the cancel button would have
    // had its chance to show up here.
    EXPECT_EQ(rig.twitchApi.requestCount("DELETE", QStringLiteral("link")), 0);

    unlinkEntry().onSelected();
    // Takes the first open overlay again, which relies on the cancelled dialog having left the
    // list.
    auto *second = qobject_cast<LumoraDialogRoute *>(LumoraOverlay::openOverlays(&window).value(0));
    ASSERT_NE(second, nullptr);
    QTest::mouseClick(second->findChild<LumoraButton *>(QStringLiteral("confirm")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return rig.twitchApi.requestCount("DELETE", QStringLiteral("link")) == 1; }));
    // The request reaching the server is not the end of the action. Waiting for the runtime to be
    // idle keeps the unlink from still running during teardown.
    ASSERT_TRUE(waitUntil([&] { return !rig.twitchRuntime->busy(); }));
}

// Runs Kick's chat check on a card that already shows an error, so that both messages compete for
// the notice area.
TEST_F(ConnectionsUiTest, KickCheckShowsItsSummaryAboveTheErrorAndOffersTheReport)
{
    KickConnectionCard card(context, facade);
    link(StreamPlatform::kick);
    facade.setConnection(PlatformConnection(StreamPlatform::kick, PlatformConnectionStatus::error, std::nullopt, 0,
                                            false, std::nullopt, std::nullopt, cardErrorText));
    // Before a check there is no report to open. The same button has to exist at the end, so its
    // appearance is owed to the check.
    EXPECT_EQ(card.panel()->detailsButton(), nullptr);

    card.panel()->content().menu.first().onSelected(); // Check Kick chat
    // The menu callback hands back nothing to await, so the end is recognised by state: a
    // diagnostic is present and the runtime is no longer busy. Either one alone could be true too
    // early.
    ASSERT_TRUE(waitUntil([&] { return rig.kickRuntime->chatDiagnostic().has_value() && !rig.kickRuntime->busy(); }));

    const QList<ConnectionNotice *> notices = card.panel()->noticeWidgets();
    // The check adds its notice above the error instead of replacing it: index 0 is the summary
    // with the info tone, index 1 the unchanged error.
    ASSERT_EQ(notices.size(), 2);
    EXPECT_EQ(notices[0]->content().tone, LumoraChipTone::info);
    EXPECT_TRUE(notices[0]->content().message.startsWith(QStringLiteral("Kick chat: ")));
    EXPECT_EQ(notices[1]->content().message, cardErrorText);
    ASSERT_NE(card.panel()->detailsButton(), nullptr);
}

// Feeds the Twitch connection a report in which one subscription failed, and follows it into the
// pills and the details blocks of the card.
TEST_F(ConnectionsUiTest, TwitchAttachReportShowsChatStateAndTheSubscriptionCount)
{
    TwitchConnectionCard card(context, facade);
    link(StreamPlatform::twitch);
    // Of these numbers `failed` decides the tone checked below, and the total of 9 marks the
    // report that the wait looks for.
    rig.twitchApi.remainingReport =
        Json{{"criticalAttached", false}, {"attempted", 4}, {"total", 9}, {"attached", 3}, {"alreadyAttached", 2},
             {"failed", 1}};
    awaitTask(rig.twitchRuntime->connect(), 20000);
    // The report may come in after the connect task has ended, so its total is awaited as well. If
    // it does not come, the collected action errors are printed to explain why.
    ASSERT_TRUE(waitUntil([&] { return rig.twitch().lastAttachReport() && rig.twitch().lastAttachReport()->total == 9; }))
        << rig.actionErrors.join(QLatin1Char('\n')).toStdString();
    // Makes the card compute its content again with the report that has just arrived.
    facade.notify();

    const ConnectionPanelContent &content = card.panel()->content();
    ASSERT_FALSE(content.pills.isEmpty());
    EXPECT_EQ(content.pills.first().label, QStringLiteral("ui.chatConnected_1788bb"));
    EXPECT_EQ(content.pills.first().tone, LumoraChipTone::success);
    ASSERT_TRUE(content.details);
    // The function builds the detail widgets on demand and gives them to the caller without an
    // owner, which is why the test deletes them once the chips have been read.
    const QList<QWidget *> blocks = content.details();
    ASSERT_EQ(blocks.size(), 1);
    QList<LumoraChip *> chips = blocks.first()->findChildren<LumoraChip *>();
    ASSERT_EQ(chips.size(), 2);
    // With keys as texts the numbers inside the label are not visible here. What is checked is
    // that the count chip exists in second place and carries a warning.
    EXPECT_EQ(chips[1]->label(), QStringLiteral("ui.eventSubCount"));
    EXPECT_EQ(chips[1]->tone(), LumoraChipTone::warning) << "one subscription failed";
    qDeleteAll(blocks);
    // Ends the connection opened above before the card and the rig are torn down.
    awaitTask(rig.twitchRuntime->disconnect());
}

// The counterpart of the busy Kick card: a runtime that is busy because it waits for the user's
// authorization has to leave the main button usable, or there would be no way to stop it.
TEST_F(ConnectionsUiTest, WhileAuthorizingTheMainButtonCancelsEvenThoughTheLinkIsBusy)
{
    TwitchConnectionCard card(context, facade);
    card.resize(360, 214);
    card.show();
    QCoro::Task<void> linking = rig.twitchRuntime->link();
    // Waits for both the linking state and the opened browser page, so that the press below meets
    // an authorization that is really under way.
    ASSERT_TRUE(waitUntil([&] { return rig.twitch().isLinking() && !rig.browser.opened.isEmpty(); }));
    facade.notify();
    ASSERT_TRUE(rig.twitchRuntime->busy());
    EXPECT_EQ(card.panel()->content().action.label, QStringLiteral("ui.cancelAuthorization_4f59df"));
    ASSERT_TRUE(card.panel()->mainButton()->isEnabled());

    // The press cancels; the link run ends at its next poll instead of
    // polling on until its deadline.
    QTest::mouseClick(card.panel()->mainButton(), Qt::LeftButton);
    // The pause between polls runs on the virtual clock, so real waiting would not end it. One
    // second is enough here to bring the next poll, where the cancelled run stops.
    clock.advance(std::chrono::seconds(1));
    awaitTask(std::move(linking));
    EXPECT_FALSE(rig.twitchRuntime->busy());
    EXPECT_EQ(card.panel()->content().action.label, QStringLiteral("ui.linkTwitch_047580"));
}

namespace {

// Holds a real localization that starts in English. It is a base class and not a member of the
// fixture, because the translator must exist before the fixture base that receives a pointer to it
// is constructed.
struct LinkTexts {
    LinkTexts() { localization.initialize(); }
    // Declared before the localization because members are built in this order and the next one
    // takes the directory's path. It is also destroyed last, so the folder outlives its user.
    QTemporaryDir directory;
    LumoraLocalization localization{directory.path(), QStringLiteral("en")};
};

struct LinkRefusalRow {
    StreamPlatform platform;
    const char *linkKey; // the card's main button
};

// GoogleTest finds this overload by the argument's type and prints the platform's label in failure
// messages; without it the row would appear as raw bytes.
void PrintTo(const LinkRefusalRow &row, std::ostream *out) { *out << displayLabel(row.platform).toStdString(); }

// The order of the bases matters: the texts come first, so they are complete when the card maker
// receives their address and are destroyed after it. Since that base is private, the
// using-declaration in the class is what lets the test bodies reach `localization`.
class LinkRefusalTest : private LinkTexts,
                        public ConnectionCardMaker,
                        public ::testing::WithParamInterface<LinkRefusalRow> {
protected:
    LinkRefusalTest() : ConnectionCardMaker(&localization) {}

    using LinkTexts::localization;

    // The service has no link start for the platform: 404 "Not found".
    void refuseTheLinkStart(StreamPlatform platform)
    {
        // One reply serves all four platforms. The branches below differ only in which fake server
        // gets it and under which path, so a new platform needs its own branch or its press would
        // meet whatever the server answers by default.
        const FakeResponse notFound = FakeResponse::json(404, Json{{"message", "Not found"}});
        switch (platform) {
        case StreamPlatform::twitch:
            rig.twitchApi.server().enqueue("POST", FakeTwitchApi::path(QStringLiteral("oauth/start")), notFound);
            break;
        case StreamPlatform::youtube:
            rig.youtubeApi.server.enqueue("POST", FakeYouTubeApi::path(QStringLiteral("oauth/start")), notFound);
            break;
        case StreamPlatform::tiktok:
            rig.tiktokApi.server().enqueue("POST", QStringLiteral("/api/v1/platforms/tiktok/oauth/start"), notFound);
            break;
        case StreamPlatform::kick:
            rig.kickApi.server.enqueue("POST", FakeKickApi::path(QStringLiteral("oauth/start")), notFound);
            break;
        }
    }
};

} // namespace

// "Link <platform>" pressed while the signed-in service has no link start
// for it: the streamer reads that the service does not offer the link (not
// to check that the platform is linked, which it cannot be yet), in their
// language, also after a live change of it; no browser opens.
TEST_P(LinkRefusalTest, AServiceWithoutTheLinkStartSaysItDoesNotOfferIt)
{
    const LinkRefusalRow &row = GetParam();
    std::unique_ptr<ConnectionCard> card = makeCard(row.platform);
    // The card is placed once, before the language loop, so the second round tests a live change
    // on the same card and not a newly built one.
    placeCard(*card, 360);
    for (const char *language : {"en", "ru"}) {
        SCOPED_TRACE(language);
        // The texts start in English, so the first round skips this block and only the Russian
        // round goes through a language change.
        if (localization.languageCode() != QLatin1String(language)) {
            ASSERT_TRUE(localization.setLanguage(QString::fromLatin1(language)));
            facade.notify();
            settle();
        }
        ASSERT_EQ(card->panel()->mainButton()->label(), localization.text(QString::fromLatin1(row.linkKey)));
        // Queued once per round, to match the single press that each round makes.
        refuseTheLinkStart(row.platform);
        // The wait below looks for growth past this count. Checking for a non-empty list would
        // pass at once in the second round, on the message left by the first.
        const qsizetype refusals = rig.actionMessages.size();
        QTest::mouseClick(card->panel()->mainButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] {
            settle();
            return rig.actionMessages.size() > refusals;
        }));
        // As the home screen shows the status line.
        const QString shown = coreMessageText(localization, rig.actionMessages.last());
        // The expected sentence is built from the same localization, with the platform's label
        // filled in, so it follows the language of the round.
        EXPECT_EQ(shown, localization.text(QStringLiteral("ui.coreLinkNotOffered"),
                                           {{QStringLiteral("platform"), displayLabel(row.platform)}}));
        // Also rules out the general not-found text, which the 404 could otherwise have led to.
        EXPECT_NE(shown, localization.text(QStringLiteral("ui.serviceFailureNotFound")));
        EXPECT_TRUE(rig.browser.opened.isEmpty());
        settle();
        EXPECT_EQ(card->panel()->mainButton()->label(), localization.text(QString::fromLatin1(row.linkKey)))
            << "the card offers the link again";
    }
    // Both sides of the comparison in the loop come from the same texts, so an entry left
    // untranslated would pass there in both rounds. This check, made while Russian is still set,
    // is the one that notices it.
    EXPECT_NE(localization.text(QStringLiteral("ui.coreLinkNotOffered")),
              QStringLiteral("The Lumora service does not offer linking {platform} here. Update Lumora, or try again "
                             "after the service is updated."))
        << "still English after the change";
}

INSTANTIATE_TEST_SUITE_P(Platforms, LinkRefusalTest,
                         ::testing::Values(LinkRefusalRow{StreamPlatform::twitch, "ui.linkTwitch_047580"},
                                           LinkRefusalRow{StreamPlatform::youtube, "ui.linkYouTube_f2d3ca"},
                                           LinkRefusalRow{StreamPlatform::tiktok, "ui.linkTikTok_428b39"},
                                           LinkRefusalRow{StreamPlatform::kick, "ui.connectKick_e3b0a9"}),
                         [](const ::testing::TestParamInfo<LinkRefusalRow> &row) {
                             // The label doubles as the test name, so it has to be unique and made
                             // of letters and digits.
                             return displayLabel(row.param.platform).toStdString();
                         });

// Uses a linked account for which the service reports no channel name and no active subscriptions,
// then opens the chat report from the card.
TEST_F(ConnectionsUiTest, KickDetailsShowTheSelectableReportAndFallBackToKickChannel)
{
    QWidget window;
    window.resize(900, 760);
    auto *card = new KickConnectionCard(context, facade, &window);
    card->setGeometry(0, 0, 360, 214);
    window.show();
    // Only an id is given and no name, so the subtitle has to fall back to the general Kick
    // channel text. The inactive subscriptions turn the events pill into the one asking for
    // activation.
    rig.kickApi.setStatus(Json{{"linked", true}, {"kickUserId", "4242"}, {"subscriptionsActive", false}});
    awaitTask(rig.kick().refreshLinkState());
    facade.notify();
    EXPECT_EQ(card->panel()->content().subtitle, QStringLiteral("ui.kickChannel_5b1f0e"));
    EXPECT_EQ(pillLabels(card->panel()->content()), QStringList{QStringLiteral("ui.eventsNeedActivation_0c6e5b")});

    // The report comes from this check. It must have run before the details button is looked for
    // and before the optional detail text is dereferenced below.
    awaitTask(rig.kickRuntime->checkChat());
    ASSERT_NE(card->panel()->detailsButton(), nullptr);
    QTest::mouseClick(card->panel()->detailsButton(), Qt::LeftButton);
    auto *route = qobject_cast<LumoraDialogRoute *>(LumoraOverlay::openOverlays(&window).value(0));
    ASSERT_NE(route, nullptr);
    auto *report = route->findChild<QLabel *>(QStringLiteral("kickChatReport"));
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->text(), *rig.kickRuntime->chatDiagnosticDetail());
    // The report has to be selectable with the mouse so that a user can copy it out of the dialog.
    EXPECT_TRUE(report->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));
}

// Follows a typed test username from the menu entry through the dialog to the ticket request, and
// then into the details of the card.
TEST_F(ConnectionsUiTest, TikTokTestEntryAsksForAUsernameAndConnectsToIt)
{
    QWidget window;
    window.resize(900, 760);
    auto *card = new TikTokConnectionCard(context, facade, devTools, &window);
    card->setGeometry(0, 0, 360, 214);
    window.show();
    devTools.setEnabled(true);
    // Refusing the ticket ends the attempt early, so no live connection is needed. The checks
    // below show that the username is still kept as the test target.
    rig.tiktokApi.server().enqueue("POST", QStringLiteral("/api/v1/platforms/tiktok/dev/connection-ticket"),
                                   FakeResponse::json(503, Json::object()));

    card->panel()->content().menu.value(1).onSelected(); // the test username entry
    auto *route = qobject_cast<LumoraDialogRoute *>(LumoraOverlay::openOverlays(&window).value(0));
    ASSERT_NE(route, nullptr);
    // The leading space and the at sign are part of the test: the server must receive
    // `live.creator` without either.
    route->findChild<LumoraTextField *>(QStringLiteral("username"))->input()->setText(QStringLiteral(" @live.creator"));
    QTest::mouseClick(route->findChild<LumoraButton *>(QStringLiteral("submit")), Qt::LeftButton);

    ASSERT_TRUE(waitUntil([&] { return rig.tiktokApi.developmentTicketRequests() == 1; }));
    EXPECT_EQ(rig.tiktokApi.lastDevelopmentUsername(), QStringLiteral("live.creator"));
    ASSERT_TRUE(waitUntil([&] { return !rig.tiktokRuntime->busy(); }));
    EXPECT_EQ(rig.tiktokRuntime->testTarget(), std::optional<QString>(QStringLiteral("live.creator")));

    // The details hold the test notice and the automation switch.
    card->panel()->openDetails();
    // Again the first open overlay, so the username dialog must have closed when it was submitted.
    auto *details = qobject_cast<LumoraDialogRoute *>(LumoraOverlay::openOverlays(&window).value(0));
    ASSERT_NE(details, nullptr);
    EXPECT_NE(details->findChild<TikTokAutoConnectSetting *>(), nullptr);
    QStringList notices;
    for (ConnectionNotice *notice : details->findChildren<ConnectionNotice *>())
        notices << notice->content().message;
    EXPECT_TRUE(notices.contains(QStringLiteral("ui.lumoraKeepsUsernameAsTheActiveTest_3f2912")));
}

// Steps one TikTok card through developer mode off, on, on with a test target, and off again with
// the target kept, and compares its menu at each stage.
TEST_F(ConnectionsUiTest, TikTokDeveloperModeAddsTheTestEntriesAndTestModeFollowsItsOwnRules)
{
    TikTokConnectionCard card(context, facade, devTools);
    // Linked with renewal required on purpose. Outside test mode this adds a renewal pill, so its
    // absence further down is a real result.
    link(StreamPlatform::tiktok, true);
    facade.setConnection(PlatformConnection(StreamPlatform::tiktok, PlatformConnectionStatus::ready));
    EXPECT_FALSE(menuLabels(card.panel()->content()).contains(QStringLiteral("ui.testUsername_9f3e73")));

    // Nothing but the developer tools changes here, so the card has to follow them by itself,
    // without a change of the facade.
    devTools.setEnabled(true);
    EXPECT_TRUE(menuLabels(card.panel()->content()).contains(QStringLiteral("ui.testUsername_9f3e73")));

    // A test target: the card acts on the test connection. The test ticket
    // is refused, so the attempt ends at once with the target kept.
    rig.tiktokApi.server().enqueue("POST", QStringLiteral("/api/v1/platforms/tiktok/dev/connection-ticket"),
                                   FakeResponse::json(503, Json::object()));
    awaitTask(rig.tiktokRuntime->connectForTesting(QStringLiteral("@@creator")));
    ASSERT_TRUE(rig.tiktokRuntime->testTarget().has_value());
    EXPECT_EQ(*rig.tiktokRuntime->testTarget(), QStringLiteral("creator"));
    // Sets a known status after the refused attempt, so the content below does not depend on the
    // state in which that attempt left the connection.
    facade.setConnection(PlatformConnection(StreamPlatform::tiktok, PlatformConnectionStatus::ready));
    const ConnectionPanelContent &content = card.panel()->content();
    EXPECT_EQ(content.subtitle, QStringLiteral("ui.testingAccount"));
    EXPECT_EQ(pillLabels(content), QStringList{QStringLiteral("ui.testTarget_7e31ed")})
        << "no renewal pill in test mode";
    // With a target set, the entries for testing come first, followed by those for the real
    // account; relinking has a wording of its own that tells it apart from the test.
    EXPECT_EQ(menuLabels(content),
              (QStringList{QStringLiteral("ui.testAnotherUsername_cbaf8d"), QStringLiteral("ui.resetTestUser_aa81c3"),
                           QStringLiteral("ui.relinkRealTikTok_f6bec9"), QStringLiteral("ui.unlinkTikTok_37aa77")}));
    facade.setConnection(PlatformConnection(StreamPlatform::tiktok, PlatformConnectionStatus::retryAvailable));
    EXPECT_EQ(card.panel()->content().action.label, QStringLiteral("ui.retryTest_014c52"));

    // Switching developer mode off removes the two test entries but not the target: relinking
    // still has its test-mode wording. It is now the first entry, so it must not have a divider
    // above it.
    devTools.setEnabled(false);
    EXPECT_EQ(menuLabels(card.panel()->content()),
              (QStringList{QStringLiteral("ui.relinkRealTikTok_f6bec9"), QStringLiteral("ui.unlinkTikTok_37aa77")}));
    EXPECT_FALSE(card.panel()->content().menu.first().dividerBefore);
}

TEST_F(ConnectionsUiTest, AutomationSwitchShowsAndChangesTheSetting)
{
    TikTokAutoConnectSetting setting(context, facade);
    EXPECT_FALSE(setting.toggle()->value());
    QTest::mouseClick(setting.toggle(), Qt::LeftButton);
    // Comparing the whole list proves that one click made one request, with the value true; a
    // second or opposite request would fail too.
    EXPECT_EQ(facade.automationRequests, QList<bool>{true});
    EXPECT_TRUE(setting.toggle()->value());
}

struct UsernameRow {
    const char *name;
    QString typed;
    // None means that the typed text must be refused.
    std::optional<QString> accepted;
};

class TikTokUsernameTest : public ::testing::TestWithParam<UsernameRow> {};

TEST_P(TikTokUsernameTest, AcceptsOnlyPublicUsernames)
{
    // The rule is a static function, so it can be tested on its own without opening the dialog.
    EXPECT_EQ(TikTokTestConnectionDialog::acceptedUsername(GetParam().typed), GetParam().accepted);
}

// Spaces around the name and all leading at signs are dropped before the rest is judged: "
// @@creator " becomes "creator", while "@a" leaves one character and is refused. The upper limit
// is checked on both sides, with 32 characters accepted and 33 refused. Dots and underscores pass;
// a hyphen or a letter outside ASCII does not.
INSTANTIATE_TEST_SUITE_P(
    Names, TikTokUsernameTest,
    ::testing::Values(UsernameRow{"atSignsAndSpaces", QStringLiteral("  @@creator "), QStringLiteral("creator")},
                      UsernameRow{"dotsAndUnderscores", QStringLiteral("my.name_1"), QStringLiteral("my.name_1")},
                      UsernameRow{"singleCharacter", QStringLiteral("@a"), std::nullopt},
                      UsernameRow{"thirtyTwo", QString(32, QLatin1Char('x')), QString(32, QLatin1Char('x'))},
                      UsernameRow{"thirtyThree", QString(33, QLatin1Char('x')), std::nullopt},
                      UsernameRow{"hyphen", QStringLiteral("my-name"), std::nullopt},
                      UsernameRow{"nonAscii", QStringLiteral("crëator"), std::nullopt}),
    [](const auto &row) { return std::string(row.param.name); });

TEST_F(ConnectionsUiTest, TestDialogKeepsAnInvalidNameAndReturnsAValidOne)
{
    QWidget window;
    window.resize(800, 600);
    window.show();
    // The call runs up to the point where it waits for the user, so the dialog is already open on
    // the next line. The result is collected from the task at the end.
    QCoro::Task<std::optional<QString>> shown = TikTokTestConnectionDialog::show(&window, context);
    auto *route = qobject_cast<LumoraDialogRoute *>(LumoraOverlay::openOverlays(&window).value(0));
    ASSERT_NE(route, nullptr);
    auto *input = route->findChild<LumoraTextField *>(QStringLiteral("username"))->input();
    auto *submit = route->findChild<LumoraButton *>(QStringLiteral("submit"));
    input->setText(QStringLiteral("x"));
    QTest::mouseClick(submit, Qt::LeftButton);
    // A refused name leaves three things in place: the open dialog, an error text, and what was
    // typed, so the user can correct it.
    EXPECT_FALSE(route->isClosed());
    EXPECT_EQ(route->findChild<LumoraText *>(QStringLiteral("error"))->text(),
              QStringLiteral("ui.enterAValidTikTokUsernameForExample_7c04e6"));
    EXPECT_EQ(input->text(), QStringLiteral("x"));

    input->setText(QStringLiteral("@creator"));
    QTest::mouseClick(submit, Qt::LeftButton);
    // The task ends only with the accepted submit, and it returns the cleaned name without the at
    // sign.
    EXPECT_EQ(awaitTask(std::move(shown)), std::optional<QString>(QStringLiteral("creator")));
}

TEST_F(ConnectionsUiTest, HeaderCountsLinkedOfTheListedLiveAndAttention)
{
    // YouTube is left out of the list on purpose. It is linked below nevertheless, and the count
    // of 2 shows that only listed platforms are counted as linked.
    ConnectionsStatusBadge badge(context, facade, {StreamPlatform::twitch, StreamPlatform::tiktok, StreamPlatform::kick});
    link(StreamPlatform::twitch);
    link(StreamPlatform::youtube);
    link(StreamPlatform::kick);
    EXPECT_EQ(badge.linkedCount(), 2) << "YouTube is not listed";
    EXPECT_EQ(badge.listedCount(), 3);
    ASSERT_EQ(badge.chips().size(), 1);
    EXPECT_EQ(badge.chips()[0]->label(), QStringLiteral("ui.linkedOfTotalLinked"));
    EXPECT_EQ(badge.chips()[0]->tone(), LumoraChipTone::neutral);

    facade.setConnection(PlatformConnection(StreamPlatform::kick, PlatformConnectionStatus::connected));
    facade.setConnection(PlatformConnection(StreamPlatform::youtube, PlatformConnectionStatus::retryAvailable));
    // Kick is the live one. The one needing attention is YouTube, so that count, unlike the linked
    // count, also takes in a platform the badge does not list.
    EXPECT_EQ(badge.liveCount(), 1);
    EXPECT_EQ(badge.attentionCount(), 1);
    settle();
    // The second chip exists only while something needs attention; before these changes there was
    // one. The first chip changes its wording and tone as soon as a platform is live.
    ASSERT_EQ(badge.chips().size(), 2);
    EXPECT_EQ(badge.chips()[0]->label(), QStringLiteral("ui.linkedLinkedLiveLive_86bafa"));
    EXPECT_EQ(badge.chips()[0]->tone(), LumoraChipTone::success);
    EXPECT_NE(badge.chips()[0]->leading(), nullptr);
    EXPECT_EQ(badge.chips()[1]->label(), QStringLiteral("ui.needAttentionCount"));
    EXPECT_EQ(badge.chips()[1]->tone(), LumoraChipTone::warning);
}

// Checks the column thresholds one pixel to either side: 1040 gives three columns and 1039 two,
// 720 gives two and 719 one.
TEST(ConnectionsGridMetrics, ColumnsAndCardWidthsFollowTheBodyWidth)
{
    EXPECT_EQ(ConnectionsGridMetrics::columnsFor(1040), 3);
    EXPECT_EQ(ConnectionsGridMetrics::columnsFor(1039), 2);
    EXPECT_EQ(ConnectionsGridMetrics::columnsFor(720), 2);
    EXPECT_EQ(ConnectionsGridMetrics::columnsFor(719), 1);
    // Two gaps of 16 are taken off before the division: (1040 - 32) / 3 = 336.
    EXPECT_EQ(ConnectionsGridMetrics::cardWidthFor(1040, 3), 336);
    QWidget cardWidgets[4];
    const QList<QWidget *> cards{&cardWidgets[0], &cardWidgets[1], &cardWidgets[2], &cardWidgets[3]};
    // Four cards in three columns need two rows and one gap, 444 px. At 600 px there is one
    // column, so four rows and three gaps make 904 px.
    EXPECT_EQ(ConnectionsGridMetrics::heightFor(1040, cards), 214 * 2 + 16);
    EXPECT_EQ(ConnectionsGridMetrics::heightFor(600, cards), 214 * 4 + 16 * 3);
}

// Replaces a shown error with a longer one and checks that the card asks for more height and, once
// it has it, shows the whole message clear of the button.
TEST_F(ConnectionsUiTest, ANoticeGetsEveryLineOfItsMessage)
{
    KickConnectionCard card(context, facade);
    facade.setConnection(PlatformConnection(StreamPlatform::kick, PlatformConnectionStatus::error, std::nullopt, 0,
                                            false, std::nullopt, std::nullopt,
                                            QStringLiteral("The live chat closed. Retry when the stream is live again "
                                                           "and Lumora will pick the chat up where it stopped.")));
    // Twice the message: the card needs more than the grid's 214 px.
    card.resize(420, 214);
    card.show();
    settle();
    facade.setConnection(PlatformConnection(StreamPlatform::kick, PlatformConnectionStatus::error, std::nullopt, 0,
                                            false, std::nullopt, std::nullopt,
                                            QStringLiteral("The live chat closed. Retry when the stream is live again "
                                                           "and Lumora will pick the chat up where it stopped. The "
                                                           "live chat closed. Retry when the stream is live again.")));
    settle();
    // Makes sure that the longer message really exceeds the grid's height; otherwise the checks
    // below would not test growth.
    ASSERT_GT(card.heightForWidth(420), 214) << "the card asks for the height of its content";
    // The card does not enlarge itself. The test gives it the height it asks for, which in the
    // program is the grid's part.
    card.resize(420, card.heightForWidth(420));
    settle();
    ConnectionNotice *notice = card.panel()->noticeWidgets().value(0);
    ASSERT_NE(notice, nullptr);
    auto *message = notice->findChild<LumoraText *>(QStringLiteral("noticeMessage"));
    ASSERT_NE(message, nullptr);
    // Guards the next check: a message of a single line would fit anyway and prove nothing. Two
    // pixels are allowed for rounding and spacing.
    ASSERT_GT(message->heightForWidth(message->width()), message->fontMetrics().height() + 2) << "wraps";
    EXPECT_GE(message->height(), message->heightForWidth(message->width()));
    // Nothing of the notice lies under the action row.
    const QWidget *button = card.panel()->mainButton();
    ASSERT_NE(button, nullptr);
    // Both points are mapped into the card's coordinates, because the two widgets need not share a
    // parent. The bottom edge of the notice may touch the top of the button but not pass it.
    EXPECT_LE(notice->mapTo(&card, QPoint(0, notice->height())).y(), button->mapTo(&card, QPoint(0, 0)).y());
    EXPECT_GE(notice->height(), notice->heightForWidth(notice->width()));
}

TEST_F(ConnectionsUiTest, TheDescriptionWrapsInsteadOfBeingCut)
{
    KickConnectionCard card(context, facade);
    // 336 px is the width of a card in the three-column grid at 1040 px.
    placeCard(card, 336);
    auto *subtitle = card.panel()->findChild<LumoraText *>(QStringLiteral("subtitle"));
    ASSERT_NE(subtitle, nullptr);
    ASSERT_FALSE(subtitle->text().isEmpty());
    EXPECT_TRUE(subtitle->wraps());
    ASSERT_GT(subtitle->heightForWidth(subtitle->width()), subtitle->fontMetrics().height() + 2)
        << "the description is longer than one line at this width";
    EXPECT_GE(subtitle->height(), subtitle->heightForWidth(subtitle->width()));
}

// The same subtitle widget follows two rules: a description wraps, as the test above shows, while
// an account name stays on one line and is shortened, because a name broken in two reads badly.
TEST_F(ConnectionsUiTest, ANarrowCardEndsTheAccountNameOnAnEllipsisInsteadOfBreakingIt)
{
    link(StreamPlatform::kick);
    KickConnectionCard card(context, facade);
    placeCard(card, 336);
    auto *subtitle = card.panel()->findChild<LumoraText *>(QStringLiteral("subtitle"));
    ASSERT_NE(subtitle, nullptr);
    ASSERT_EQ(subtitle->text(), QStringLiteral("StreamerOnKick"));
    // A precondition: if the name fitted at this width, there would be nothing to shorten and the
    // ellipsis check would fail for the wrong reason.
    ASSERT_LT(subtitle->width(), subtitle->sizeHint().width()) << "the name is wider than its room here";
    EXPECT_FALSE(subtitle->wraps()) << "one line";
    EXPECT_TRUE(subtitle->shownText().endsWith(QChar(0x2026))) << subtitle->shownText().toStdString();
    // The full name stays reachable through the tooltip while the line is cut.
    EXPECT_EQ(subtitle->toolTip(), QStringLiteral("StreamerOnKick"));

    // Wide enough, the whole name shows.
    placeCard(card, 700);
    // Reads the widget found before the card was widened, so the card has to keep that widget and
    // compute the shortening again from the full text.
    EXPECT_EQ(subtitle->shownText(), QStringLiteral("StreamerOnKick"));
}

TEST_F(ConnectionsUiTest, AutomationDescriptionGetsAllItsLines)
{
    TikTokAutoConnectSetting setting(context, facade);
    // Gives the setting the height that it asks for at 300 px, so the check below tests whether
    // that request leaves room for all lines of the description.
    setting.resize(300, setting.heightForWidth(300));
    setting.show();
    settle();
    // The description is found by its text. If the text changes, the pointer stays null and the
    // assertion after the loop stops the test.
    LumoraText *description = nullptr;
    for (LumoraText *text : setting.findChildren<LumoraText *>()) {
        if (text->text() == QStringLiteral("ui.connectTikTokAutomaticallyWhenYouTubeOrTwitch_630418"))
            description = text;
    }
    ASSERT_NE(description, nullptr);
    ASSERT_GT(description->heightForWidth(description->width()), description->fontMetrics().height() + 2);
    EXPECT_GE(description->height(), description->heightForWidth(description->width()));
}

TEST(ConnectionsGrid, PlacesTheCardsInOrderAndWraps)
{
    QList<QWidget *> cards;
    for (int index = 0; index < 4; ++index)
        cards << new QWidget;
    ConnectionsGrid grid(cards);
    // The grid does not choose its own height; it is asked what it needs at this width and is then
    // given that.
    grid.resize(1040, grid.heightForWidth(1040));
    grid.show();
    // The cards are placed when the event loop handles the layout, so their geometry is read only
    // after this.
    QCoreApplication::processEvents();
    EXPECT_EQ(grid.columns(), 3);
    EXPECT_EQ(cards[0]->geometry(), QRect(0, 0, 336, 214));
    // The steps come from size plus gap: 336 + 16 = 352 for the second column, 704 for the third,
    // and 214 + 16 = 230 for the second row.
    EXPECT_EQ(cards[1]->geometry(), QRect(352, 0, 336, 214));
    EXPECT_EQ(cards[2]->geometry(), QRect(704, 0, 336, 214));
    EXPECT_EQ(cards[3]->geometry(), QRect(0, 230, 336, 214));

    grid.resize(719, grid.heightForWidth(719));
    QCoreApplication::processEvents();
    EXPECT_EQ(grid.columns(), 1);
    // Just below the two-column threshold a card takes the full 719 px, and the fourth one starts
    // after three steps of 230.
    EXPECT_EQ(cards[3]->geometry(), QRect(0, 3 * 230, 719, 214));
}

// A card that needs `height` px at any width.
class TallCard final : public QWidget {
public:
    explicit TallCard(int height) : _height(height) {}
    // Tells a parent that the height must be asked for through `heightForWidth`; a plain widget
    // without a layout answers false.
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int) const override { return _height; }
    // Public so that the test can let the content grow. Changing it has no effect on the grid
    // until `updateGeometry` is called.
    int _height;
};

TEST(ConnectionsGrid, ARowGrowsToItsTallestCardAndTheNextRowMovesDown)
{
    // Put in the middle column, so that the plain card beside it shows whether the whole row
    // grows.
    auto *tall = new TallCard(300);
    QList<QWidget *> cards{new QWidget, tall, new QWidget, new QWidget};
    ConnectionsGrid grid(cards);
    grid.resize(1040, grid.heightForWidth(1040));
    grid.show();
    QCoreApplication::processEvents();
    // The rows are sized separately: the first takes 300 from the tall card, the second stays at
    // 214, and with the gap that makes 530.
    EXPECT_EQ(grid.heightForWidth(1040), 300 + 16 + 214);
    EXPECT_EQ(cards[0]->geometry(), QRect(0, 0, 336, 300)) << "the whole row takes the tallest card's height";
    EXPECT_EQ(cards[1]->geometry(), QRect(352, 0, 336, 300));
    EXPECT_EQ(cards[3]->geometry(), QRect(0, 316, 336, 214));

    // A card whose content grows asks the grid again.
    tall->_height = 420;
    // Tells the parent that the size wish has changed, as a real card must do when a notice
    // appears. The grid then moves the second row from 316 to 420 + 16 = 436.
    tall->updateGeometry();
    QCoreApplication::processEvents();
    EXPECT_EQ(cards[3]->geometry(), QRect(0, 436, 336, 214));
    EXPECT_EQ(grid.heightForWidth(1040), 420 + 16 + 214);
}

// The offline label depends on the English texts: the connector's not-LIVE
// sentence must contain the "not LIVE right now" text.
struct EnglishTexts {
    EnglishTexts() { localization.initialize(); }
    // Must stay ahead of the localization, which is built from this directory's path.
    QTemporaryDir directory;
    LumoraLocalization localization{directory.path(), QStringLiteral("en")};
};

// The texts are the first base, so they exist before the fixture base that keeps using them
// through the pointer.
class TikTokOfflineLabelTest : private EnglishTexts, public ConnectionsUiTest {
protected:
    TikTokOfflineLabelTest() : ConnectionsUiTest(&localization) {}
};

TEST_F(TikTokOfflineLabelTest, NotLiveRetryReadsOfflineWithWarningTone)
{
    TikTokConnectionCard card(context, facade, devTools);
    link(StreamPlatform::tiktok);
    // Taken from the same texts the card uses, so the sentence and the phrase that the card looks
    // for are in one language.
    const QString notLive = context.text("ui.thisTikTokAccountIsNotLIVERight_162ace");
    facade.setConnection(PlatformConnection(StreamPlatform::tiktok, PlatformConnectionStatus::retryAvailable,
                                            std::nullopt, 0, false, std::nullopt, std::nullopt, notLive));
    EXPECT_EQ(card.panel()->content().statusLabel, context.text("ui.offline_e01fa7"));
    EXPECT_EQ(card.panel()->content().statusTone, LumoraChipTone::warning);
    EXPECT_EQ(card.panel()->content().action.label, context.text("ui.retryTikTok_8adad3"));

    // The status is the same as before and only the error text differs, so the change from the
    // offline label to the retry label is owed to the text alone.
    facade.setConnection(PlatformConnection(StreamPlatform::tiktok, PlatformConnectionStatus::retryAvailable,
                                            std::nullopt, 0, false, std::nullopt, std::nullopt, cardErrorText));
    EXPECT_EQ(card.panel()->content().statusLabel, context.text("ui.retry_9f5cd8"));
}


// Uses real English texts because the test reads the numbers inside the sentence, which a bare
// message key would not show.
class ConnectionsScreenCountTest : private EnglishTexts, public ConnectionsUiTest {
protected:
    ConnectionsScreenCountTest() : ConnectionsUiTest(&localization) {}
};

TEST_F(ConnectionsScreenCountTest, TheHeaderCountsTheCardsTheScreenLists)
{
    ConnectionsScreen screen(context, facade, devTools);
    // Only the grid's direct children are counted, which ties the number to what the grid lays
    // out.
    const int cards = static_cast<int>(screen.grid()->findChildren<ConnectionCard *>(Qt::FindDirectChildrenOnly).size());
    ASSERT_EQ(cards, 4);
    // Lets pending updates run before reading, and returns an empty string when the badge has no
    // chip, so that case fails as a comparison instead of reading from an empty list.
    const auto shownCount = [&screen] {
        settle();
        const QList<LumoraChip *> chips = screen.statusBadge()->chips();
        return chips.isEmpty() ? QString() : chips.first()->label();
    };
    EXPECT_EQ(shownCount(), QStringLiteral("0 of 4 linked"));
    link(StreamPlatform::twitch);
    link(StreamPlatform::kick);
    EXPECT_EQ(shownCount(), QStringLiteral("2 of 4 linked")) << "Kick has a card, so it counts";
    // YouTube and TikTok complete the set, so the linked count reaches the number of cards; a
    // platform missing from the badge's list would stop it short of 4.
    link(StreamPlatform::youtube);
    link(StreamPlatform::tiktok);
    EXPECT_EQ(shownCount(), QStringLiteral("4 of 4 linked"));
}

} // namespace

namespace {

// A linked card's action menu opened with a click stays open, the same
// object, while the facade changes once a frame for two seconds (as the
// viewer counts and chat transports move it while chat flows); Escape
// closes it.
class ConnectionMenuStaysOpenTest : public ConnectionCardMaker,
                                    public ::testing::WithParamInterface<StreamPlatform> {};

TEST_P(ConnectionMenuStaysOpenTest, TheActionMenuStaysOpenWhileTheFacadeChangesEveryFrame)
{
    using namespace std::chrono_literals;
    const StreamPlatform platform = GetParam();
    QWidget window;
    window.resize(900, 700);
    std::unique_ptr<ConnectionCard> card = makeCard(platform);
    // The card now has a Qt parent as well as the unique pointer. It has to be deleted through the
    // pointer while the window still exists, which removes it from the window's children; if the
    // window went first, the card would be deleted twice.
    card->setParent(&window);
    card->setGeometry(0, 0, 360, 214);
    link(platform);
    facade.setConnection(PlatformConnection(platform, PlatformConnectionStatus::ready));
    window.show();
    settle();
    // A `QPointer` turns null when its widget is deleted, which is how the test notices a card
    // that replaced its menu button.
    const QPointer<LumoraActionMenuButton> menu = card->panel()->menuButton();
    ASSERT_TRUE(menu && menu->isVisible() && menu->isEnabled());
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->rect().center());
    settle();
    ASSERT_TRUE(menu->isMenuOpen()) << "a click did not open it";

    // 2000 ms in steps of 16 makes 125 rounds, with the event loop run in each, so deferred
    // rebuilds and deletions also get their turn.
    for (auto passed = 0ms; passed < 2s; passed += 16ms) {
        facade.notify();
        clock.advance(16ms);
        settle();
    }
    // Has to stop the test on failure, since the lines below go through the pointer.
    ASSERT_FALSE(menu.isNull()) << "the card built its menu anew while the facade changed";
    EXPECT_TRUE(menu->isMenuOpen()) << "it closed while the facade changed";
    ASSERT_NE(menu->menuWidget(), nullptr);
    // Sent to the open menu's own widget, so the check does not depend on which window the test
    // platform considers active.
    QTest::keyClick(menu->menuWidget(), Qt::Key_Escape);
    settle();
    EXPECT_FALSE(menu->isMenuOpen()) << "Escape left it open";
    card.reset();
}

INSTANTIATE_TEST_SUITE_P(
    Platforms, ConnectionMenuStaysOpenTest,
    ::testing::Values(StreamPlatform::twitch, StreamPlatform::youtube, StreamPlatform::tiktok, StreamPlatform::kick),
    [](const auto &row) { return displayLabel(row.param).toStdString(); });

} // namespace
