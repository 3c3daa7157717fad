/*
 * Runs the Yandex Music panel against a fake service and checks what the streamer sees and can do:
 * status chips, the device-code card, errors, link resolving and queueing. The panel, the
 * connection controller and the link reader share one YandexMusicClient, so a sign-in made through
 * the panel also serves the links it resolves. Tests set up the connection, call open(), act on
 * the panel and then let it settle before looking up widgets. Two parameterized suites repeat the
 * work for themes and languages and save pictures of the panel.
 */
#include "features/yandex_music/application/yandex_music_connection_controller.h"
#include "features/yandex_music/data/yandex_music_client.h"
#include "features/yandex_music/presentation/yandex_music_connection_status.h"
#include "features/yandex_music/presentation/yandex_music_device_code_card.h"
#include "features/yandex_music/presentation/yandex_music_info_row.h"
#include "features/yandex_music/presentation/yandex_music_panel.h"
#include "features/music_screen/presentation/music_setting_row.h"
#include "features/music_screen/presentation/music_resolved_track_preview.h"

#include "../music_screen/music_ui_fixture.h"

#include "support/fake_credential_store.h"
#include "support/fake_yandex_music_endpoints.h"
#include "support/fake_yandex_music_service.h"
#include "support/qt_printers.h"

#include "core/events/domain/payloads/chat_message_payload.h"
#include "core/events/domain/unified_event.h"

#include "ui/design_system/controls/lumora_button.h"
#include "ui/design_system/controls/lumora_chip.h"
#include "ui/design_system/controls/lumora_input.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/controls/lumora_text_field.h"

#include <QApplication>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// MusicUiFixture is the first base, so its clock and music objects exist before the members here
// are built and outlive them. This class adds the account side: fake service, credentials, client,
// connection and the panel itself.
class YandexMusicPanelTest : public MusicUiFixture, public ::testing::Test {
protected:
    YandexMusicPanelTest()
    {
        const YandexMusicEndpoints endpoints = fakeYandexMusicEndpoints(yandex);
        client = std::make_unique<YandexMusicClient>(endpoints, credentials, clock);
        connection = std::make_unique<YandexMusicConnectionController>(*client, clock);
        build();
        // As in the program: Yandex Music links are read by the account's client.
        linkApi.setYandexClient(client.get());
    }
    ~YandexMusicPanelTest() override
    {
        // The panel goes first and the remaining events are handled while the connection, the
        // client and the fakes still exist.
        panel.reset();
        settle();
    }
    // Builds a fresh panel on the current state of the connection, so whatever should be visible
    // from the start has to be set before this call. phaseChip() and the panel's own methods need
    // it to have run.
    YandexMusicPanel &open()
    {
        panel = std::make_unique<YandexMusicPanel>(context(), *coordinator, *links, *connection);
        panel->resize(1000, 900);
        panel->show();
        settle();
        return *panel;
    }
    QString phaseChip() const { return panel->status()->phaseChip()->label(); }
    // The user confirms; the next poll (after the 5 s pause) brings the token.
    void confirmAndPoll()
    {
        yandex.confirmDeviceCode();
        // Virtual seconds pass one by one, each with its answers handled.
        for (int second = 0; second < 30 && !connection->isConnected(); ++second) {
            clock.advance(1s);
            waitUntil([&] { return connection->isConnected(); }, 100);
        }
        ASSERT_TRUE(connection->isConnected());
        settle();
    }

    // Takes the fixture's clock, the same one the client and the connection run on, so that they
    // all agree on the time.
    FakeYandexMusicService yandex{&clock};
    FakeCredentialStore credentials;
    std::unique_ptr<YandexMusicClient> client;
    std::unique_ptr<YandexMusicConnectionController> connection;
    std::unique_ptr<YandexMusicPanel> panel;
};

TEST(YandexMusicPanelTexts, CodeValidityInWholeMinutes)
{
    // Minutes are rounded up and kept between 1 and 999. So 61 s gives 2, while 30, 0 and -5 all
    // give 1. Ten million seconds would be 166,667 minutes and is cut to 999.
    for (const auto &[seconds, minutes] : {std::pair<qint64, int>{30, 1}, {0, 1}, {-5, 1}, {600, 10}, {61, 2},
                                           {10'000'000, 999}})
        EXPECT_EQ(YandexMusicDeviceCodeCard::validityMinutes(seconds), minutes) << seconds;
}

TEST_F(YandexMusicPanelTest, TheConnectedSubtitleNamesWhatIsWorthSaying)
{
    const MusicViewContext shown = context();
    // The first argument repeats the displayed name, there is no region and the service is
    // available. Nothing is left to tell, so the general text is used.
    EXPECT_EQ(YandexMusicConnectionStatus::connectedSubtitle(
                  shown, YandexMusicAccountStatus(QStringLiteral("fox"), QStringLiteral("fox"), std::nullopt,
                                                  std::nullopt, true, std::nullopt)),
              tr("ui.authorizationIsValidAndReadyForPlayback_53d623"));
    // A missing login leaves no empty part or separator behind; the region stands alone.
    EXPECT_EQ(YandexMusicConnectionStatus::connectedSubtitle(
                  shown, YandexMusicAccountStatus(std::nullopt, QStringLiteral("Fox"), std::nullopt, 225, true,
                                                  std::nullopt)),
              u"region 225");
    // Spaces around the login are trimmed before it is compared and shown. "fox" and "Fox" differ
    // in case, which is enough to show the login. The parts keep a fixed order: login, region,
    // then the notice that the service is unavailable.
    EXPECT_EQ(YandexMusicConnectionStatus::connectedSubtitle(
                  shown, YandexMusicAccountStatus(QStringLiteral(" fox "), QStringLiteral("Fox"), std::nullopt, 1,
                                                  false, std::nullopt)),
              QStringLiteral("fox · region 1 · ") + tr("ui.serviceUnavailable_abeb0d"));
}

TEST_F(YandexMusicPanelTest, SignsInThroughTheDeviceCodeAndShowsWhatTheAccountAllows)
{
    awaitTask(connection->initialize());
    open();
    EXPECT_EQ(phaseChip(), tr("ui.notConnected_8b02f3"));
    EXPECT_EQ(panel->playbackRow()->chip()->label(), tr("ui.previewOnly_2579fc"));
    EXPECT_EQ(panel->authorizationRow()->chip()->label(), tr("ui.notConnected_8b02f3"));

    // Leaves out the plus entry on purpose: the panel has to treat an unknown subscription
    // differently from a missing one, which is tested further down.
    yandex.setAccount(Json{{"account", Json{{"login", "fox"}, {"displayName", "Fox"}}}});
    awaitTask(panel->connectAccount());
    // ASSERT rather than EXPECT, because first() on an empty list is not allowed.
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first(), QUrl(QStringLiteral("https://oauth.yandex.test/device")));
    EXPECT_EQ(phaseChip(), tr("ui.waitingForAuthorization_33fbb8"));
    auto *card = panel->findChild<YandexMusicDeviceCodeCard *>();
    ASSERT_NE(card, nullptr);
    // Clicks the real button, so the check covers the way from the card to the clipboard hook of
    // the fixture.
    click(card->findChild<QWidget *>(QStringLiteral("yandexCopyCode")));
    EXPECT_EQ(copied, QStringList{QStringLiteral("USER-1")});

    confirmAndPoll();
    EXPECT_EQ(phaseChip(), tr("ui.connected_c2f9b7"));
    // Plus unknown: connected, in the success tone.
    EXPECT_EQ(panel->playbackRow()->chip()->label(), tr("ui.connected_c2f9b7"));
    EXPECT_EQ(panel->playbackRow()->chip()->tone(), LumoraChipTone::success);
    EXPECT_EQ(panel->authorizationRow()->chip()->label(), tr("ui.autoRefresh_14fea7"));
    EXPECT_EQ(panel->authorizationRow()->chip()->tone(), LumoraChipTone::success);

    // Now the service states that there is no Plus. The account stays connected, but refresh() has
    // to turn the playback chip from connected to Plus required.
    yandex.setAccount(Json{{"account", Json{{"login", "fox"}}}, {"plus", Json{{"hasPlus", false}}}});
    awaitTask(panel->refresh());
    EXPECT_EQ(panel->playbackRow()->chip()->label(), tr("ui.plusRequired_61b894"));
    EXPECT_NE(panel->findChild<LumoraChip *>(QStringLiteral("yandexPlusChip")), nullptr);

    awaitTask(panel->disconnectAccount());
    EXPECT_EQ(connection->phase(), YandexMusicConnectionPhase::disconnected);
    // Once the awaited disconnect is done the tokens are already gone from the store, so no
    // further waiting is needed.
    EXPECT_TRUE(credentials.values().isEmpty());
}

TEST_F(YandexMusicPanelTest, WithoutTheBuildsClientTheSignInIsNotOffered)
{
    awaitTask(connection->initialize());
    open();
    panel->setSignInConfigured(false);
    settle();
    EXPECT_NE(panel->findChild<LumoraText *>(QStringLiteral("yandexNotConfigured")), nullptr);
    // The button stays in place but is disabled, so the streamer still sees where the sign-in
    // would be. The size is asserted first because first() needs an element.
    ASSERT_EQ(panel->status()->buttons().size(), 1);
    EXPECT_FALSE(panel->status()->buttons().first()->isEnabled());
}

TEST_F(YandexMusicPanelTest, OnlyASecureVerificationAddressIsOpened)
{
    awaitTask(connection->initialize());
    open();
    panel->setExpanded(true);
    // The queued answer replaces the service's own for this one request. It is a valid device code
    // except for the address, so only the check of the address can stop the browser call.
    yandex.server().enqueue("POST", FakeYandexMusicService::oauthPath(QStringLiteral("/device/code")),
                            FakeResponse::json(200, Json{{"device_code", "d"},
                                                         {"user_code", "U"},
                                                         {"verification_url", "javascript:alert(1)"}}));
    awaitTask(panel->connectAccount());
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(panel->errorText(), tr("ui.yandexReturnedAnInvalidAuthorizationURL_44b351"));
    // The refused address does not end the sign-in by itself, so it is cancelled before the next
    // one starts.
    connection->cancelConnection();

    // The next code comes from the fake service again, with a good address, and this time the
    // browser refuses. The fixture still records the attempt, so the list grows to 1 and the error
    // text names the other cause.
    browserAccepts = false;
    awaitTask(panel->connectAccount());
    EXPECT_EQ(opened.size(), 1);
    EXPECT_EQ(panel->errorText(), tr("ui.couldNotOpenYandexAuthorizationInThe_11299b"));
    // The error text can be read as soon as the task ends; the label that shows it is looked up
    // only after the panel has settled.
    settle();
    EXPECT_NE(panel->findChild<LumoraText *>(QStringLiteral("yandexPanelError")), nullptr);
    connection->cancelConnection();
}

TEST_F(YandexMusicPanelTest, ResolvesOnlyYandexLinksAndQueuesThem)
{
    awaitTask(connection->initialize());
    open();
    awaitTask(panel->connectAccount());
    yandex.setAccount(Json{{"account", Json{{"login", "fox.music"}}}, {"plus", Json{{"hasPlus", true}}}});
    confirmAndPoll();
    panel->setExpanded(true);
    // The item is known by track and album together: 1695233 and 3192570 are joined with a colon,
    // and the same form has to come back as providerItemId.
    yandex.setTrack(QStringLiteral("1695233:3192570"),
                    FakeYandexMusicService::track(QStringLiteral("1695233"), QStringLiteral("Yandex Song"),
                                                  QStringLiteral("3192570")));
    // No link was entered before this, so the text the field starts with has to lead to the track
    // set above.
    awaitTask(panel->resolve());
    ASSERT_TRUE(panel->resolvedTrack().has_value());
    EXPECT_EQ(panel->resolvedTrack()->title, u"Yandex Song");
    EXPECT_EQ(panel->resolvedTrack()->providerItemId, QStringLiteral("1695233:3192570"));
    // The music service answered, not the product API's resolver.
    EXPECT_TRUE(linkService.requests().isEmpty());

    // Enter in the field resolves as well, and the field keeps the caret
    // while the panel is rebuilt around it.
    QApplication::setActiveWindow(panel.get());
    QWidget *field = panel->linkField()->input()->editor();
    QTest::mouseClick(field, Qt::LeftButton, {}, field->rect().center());
    ASSERT_EQ(QApplication::focusWidget(), field);
    panel->linkField()->input()->setText(QStringLiteral("https://youtu.be/other"));
    // Sent to the window and not to the field, so the key reaches the field only if it really
    // holds the focus. Enter returns no task to await, which is why the error text is polled next.
    QTest::keyClick(panel->windowHandle(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return panel->errorText().has_value(); }));
    settle();
    EXPECT_EQ(panel->errorText(), tr("ui.thisLinkDoesNotBelongToYandex_d0a8b3"));
    // A link that fails leaves the earlier result on display instead of clearing it.
    EXPECT_EQ(panel->resolvedTrack()->title, u"Yandex Song");
    EXPECT_EQ(QApplication::focusWidget(), field) << "the caret left the link field";

    // Switched off: the track shows but cannot be queued.
    awaitTask(panel->setAllowed(false));
    settle();
    ASSERT_NE(panel->preview(), nullptr);
    EXPECT_FALSE(panel->preview()->queueButton()->isEnabled());
    awaitTask(panel->setAllowed(true));
    settle();
    click(panel->preview()->queueButton());
    // The click only starts the queueing. Waiting for the coordinator makes sure the request is in
    // the list before it is counted.
    awaitTask(coordinator->actionsSettled());
    EXPECT_EQ(links->requests().size(), 1);
}

// The parameter chooses the theme: true is dark, false is light.
class YandexMusicPanelScreenshotTest : public YandexMusicPanelTest, public ::testing::WithParamInterface<bool> {};

// Walks one panel through disconnected, waiting, connected and error, and each step builds on the
// one before, so the order matters. The theme is part of the file name, which keeps the two runs
// from overwriting each other's pictures.
TEST_P(YandexMusicPanelScreenshotTest, WritesEachConnectionState)
{
    const QString theme = GetParam() ? QStringLiteral("dark") : QStringLiteral("light");
    useTheme(GetParam());
    awaitTask(connection->initialize());
    open();
    savePng(panel.get(), QStringLiteral("yandex_disconnected_") + theme);

    awaitTask(panel->connectAccount());
    savePng(panel.get(), QStringLiteral("yandex_waiting_") + theme);

    yandex.setAccount(Json{{"account", Json{{"login", "fox.music"}, {"displayName", "Fox"}, {"region", 225}}},
                           {"plus", Json{{"hasPlus", true}}}});
    confirmAndPoll();
    Json track = FakeYandexMusicService::track(QStringLiteral("1695233"), QStringLiteral("Midnight City"),
                                               QStringLiteral("3192570"));
    track["artists"] = Json::array({Json{{"name", "M83"}}});
    yandex.setTrack(QStringLiteral("1695233:3192570"), track);
    panel->setExpanded(true);
    awaitTask(panel->resolve());
    savePng(panel.get(), QStringLiteral("yandex_connected_") + theme);

    // Connected turns into error only with both changes: the client's token is no longer the
    // current one, and it cannot be refreshed.
    yandex.setCurrentAccessToken(QStringLiteral("revoked"));
    yandex.refuseRefresh(true);
    awaitTask(connection->refreshStatus());
    savePng(panel.get(), QStringLiteral("yandex_error_") + theme);
}

INSTANTIATE_TEST_SUITE_P(Themes, YandexMusicPanelScreenshotTest, ::testing::Bool());

// The parameters are the language code and whether the dark theme is used.
class YandexMusicUnplayablePanelTest : public YandexMusicPanelTest,
                                       public ::testing::WithParamInterface<std::tuple<const char *, bool>> {};

// A build that cannot sign stream links says so and takes no Yandex Music
// request, whatever the stored switch says.
TEST_P(YandexMusicUnplayablePanelTest, SaysStreamsAreNotSetUpAndTakesNoRequests)
{
    const auto [language, dark] = GetParam();
    localization.setLanguage(QString::fromLatin1(language));
    // Without this check a language that failed to load could go unnoticed, since tr() would give
    // the same wrong text on both sides of the comparison below.
    ASSERT_EQ(localization.languageCode(), QString::fromLatin1(language));
    useTheme(dark);
    // These two establish the starting point: the switch is on and the link is accepted. The
    // refusal after setYandexPlayable(false) can then have no other cause.
    ASSERT_TRUE(links->settings().allowYandex());
    ASSERT_TRUE(links->acceptsUrl(YandexMusicPanel::sampleLink()));
    links->setYandexPlayable(false);
    EXPECT_FALSE(links->acceptsUrl(YandexMusicPanel::sampleLink()));
    // The block applies to Yandex Music links alone; a YouTube link is still accepted.
    EXPECT_TRUE(links->acceptsUrl(QStringLiteral("https://www.youtube.com/watch?v=x")));
    EXPECT_TRUE(links->settings().allowYandex()) << "the stored switch is left as the streamer set it";

    open();
    panel->resize(1280, 720);
    settle();
    const auto *note = panel->findChild<LumoraText *>(QStringLiteral("yandexStreamLinksNotConfigured"));
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->text(), tr("ui.yandexMusicStreamLinksNotConfigured"));
    // The switch is locked although its stored value is still on, so the streamer cannot change a
    // setting that has no effect here.
    const auto *toggle = panel->findChild<MusicToggleSettingRow *>();
    ASSERT_NE(toggle, nullptr);
    EXPECT_FALSE(toggle->isEnabled());
    savePng(panel.get(), QStringLiteral("yandex_streams_not_configured_%1_%2")
                             .arg(QString::fromLatin1(language), dark ? QStringLiteral("dark") : QStringLiteral("light")));

    // A chat link is not even resolved.
    bus.publish(UnifiedEvent(QStringLiteral("e1"), 1, UnifiedEventType::chatMessage, StreamPlatform::twitch,
                             std::nullopt, std::nullopt, std::nullopt, clock.now(), clock.now(), 1,
                             PlatformUser(StreamPlatform::twitch, QStringLiteral("ann"), QStringLiteral("ann")),
                             std::make_shared<ChatMessagePayload>(QStringLiteral("!play ") + YandexMusicPanel::sampleLink()),
                             EventPolicyDecision()));
    awaitTask(coordinator->actionsSettled());
    // Looks at both ends: nothing was queued, and the service was never asked for the track.
    EXPECT_TRUE(links->requests().isEmpty());
    EXPECT_TRUE(yandex.requestsTo("POST", FakeYandexMusicService::apiPath(QStringLiteral("/tracks"))).isEmpty());
}

// Three languages times two themes make six runs, each with its own picture.
INSTANTIATE_TEST_SUITE_P(Languages, YandexMusicUnplayablePanelTest,
                         ::testing::Combine(::testing::Values("en", "ru", "ja"), ::testing::Bool()));

} // namespace
