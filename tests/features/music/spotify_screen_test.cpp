/*
 * Drives a SpotifyScreen with its controllers against fake HTTP services, a scripted browser and a
 * virtual clock, then checks what the cards show and which requests reached the fakes. The fixture
 * builds the controllers, and a test calls open() before it uses the screen, link() to read the
 * account status and setDeveloper() to reveal the rules and diagnostics. Tests script the fake
 * service's state or next reply first, then act, and settle() or advance() lets replies and timers
 * take effect before the checks. The last suite renders the card states to PNG files in both
 * themes.
 */
#include "features/music/application/music_request_coordinator.h"
#include "features/music/application/spotify_song_request_controller.h"
#include "features/music/data/spotify_prototype_api.h"
#include "features/music/presentation/spotify_account_card.h"
#include "features/music/presentation/spotify_diagnostics_card.h"
#include "features/music/presentation/spotify_screen.h"
#include "features/music/presentation/spotify_settings_card.h"
#include "features/music_links/application/music_link_request_controller.h"
#include "features/music_links/data/music_link_api.h"

#include "core/auth/domain/system_browser.h"
#include "core/events/application/unified_event_bus.h"
#include "core/events/domain/platform_user.h"

#include "support/await_task.h"
#include "support/fake_music_link_service.h"
#include "support/fake_spotify_desktop_control.h"
#include "support/fake_spotify_service.h"
#include "support/qt_printers.h"
#include "support/virtual_clock.h"

#include "ui/design_system/controls/lumora_button.h"
#include "ui/design_system/controls/lumora_chip.h"
#include "ui/design_system/controls/lumora_input.h"
#include "ui/design_system/controls/lumora_switch.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/fonts/lumora_fonts.h"
#include "ui/design_system/images/lumora_image_loader.h"
#include "ui/design_system/theme/lumora_theme.h"
#include "ui/design_system/theme/lumora_theme_scope.h"
#include "ui/localization/lumora_localization.h"
#include "support/widget_artifact.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace std::chrono_literals;

namespace {

// The argument is ignored, so both API clients get the same token whatever they ask for.
QCoro::Task<QString> screenTestToken(bool) { co_return QStringLiteral("token"); }

// The default handler: refuses addresses of the schemes it is told to.
class ScriptedBrowser final : public SystemBrowser {
public:
    // The address is recorded before the scheme is checked, so a refused address also appears in
    // opened. The fallback test counts on this when it expects two entries after one refusal, and
    // an empty list proves that open() was not called at all.
    bool open(const QUrl &url) override
    {
        opened.append(url);
        return !refusedSchemes.contains(url.scheme());
    }
    QList<QUrl> opened;
    QStringList refusedSchemes;
};

// A base class so that the texts are initialized before the fixture's own members: scope receives
// localization in its member initializer, and C++ constructs bases before members. The folder is
// declared before localization because its path is passed to that constructor.
struct SpotifyScreenTexts {
    SpotifyScreenTexts() { localization.initialize(); }
    QTemporaryDir textsFolder;
    LumoraLocalization localization{textsFolder.path(), QStringLiteral("en")};
};

class SpotifyScreenTest : protected SpotifyScreenTexts, public testing::Test {
protected:
    // The controllers are created in the body, after the clock, fakes and API clients they refer
    // to. The coordinator comes last because it is given both *links and *spotify, which must
    // already point to objects. Animations are off so that checks and pictures do not depend on a
    // transition's progress.
    SpotifyScreenTest()
    {
        loadLumoraFonts();
        scope.setAnimationsEnabled(false);
        spotify = std::make_unique<SpotifySongRequestController>(api, desktop, SpotifyRequestStoredState{},
                                                                 SpotifyRequestStore(folder.path()), clock);
        links = std::make_unique<MusicLinkRequestController>(linkApi, MusicLinkStoredState{},
                                                             MusicLinkRequestStore(folder.path()), clock);
        coordinator = std::make_unique<MusicRequestCoordinator>(
            [](const PlatformUser &) { return true; }, bus, MusicRequestSettings(), *links,
            MusicRequestSettingsStore(folder.path()), *spotify, clock);
    }
    // The screen goes first because it was given references to the controllers. The coordinator is
    // disposed before the two controllers it was given, and settle() then lets calls still in
    // flight end while the API clients and fake services exist, since members are destroyed after
    // this body.
    ~SpotifyScreenTest() override
    {
        screen.reset();
        coordinator->dispose();
        spotify->dispose();
        links->dispose();
        settle();
    }

    // The developer flag is handed over as a callback that reads the fixture's field, so
    // setDeveloper() can switch the mode on a screen that is already open. The window is really
    // shown because isVisible() on a child card is true only when its ancestors are visible too.
    SpotifyScreen &open()
    {
        screen = std::make_unique<SpotifyScreen>(SpotifyScreenContext{scope, localization, images, browser, clock},
                                                 *spotify, *coordinator, [this] { return developer; });
        screen->resize(900, 760);
        screen->show();
        settle();
        return *screen;
    }
    // Needs open() first, as it dereferences screen. The flag is changed before the notification,
    // so that a screen asking the callback during developerModeChanged() gets the new value.
    void setDeveloper(bool on)
    {
        developer = on;
        screen->developerModeChanged();
        settle();
    }
    // Runs no authorization: it reads the status from the fake service, so service.status decides
    // what account and devices appear. A test that wants other devices must set it before this
    // call.
    void link()
    {
        awaitTask(spotify->refreshStatus());
        settle();
    }
    // A finished reply can resume a coroutine that sends another request, so the count is checked
    // again after the event turns and the round repeats if it is not zero. Deferred deletions are
    // sent explicitly because processEvents() called in a local loop without a running event loop
    // leaves them pending. Only calls of the Spotify API client are waited for, not those of
    // linkApi.
    void settle()
    {
        for (int round = 0; round < 100; ++round) {
            waitUntil([&] { return api.callsInFlight() == 0; }, 10000);
            for (int turn = 0; turn < 4; ++turn) {
                QCoreApplication::processEvents();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            }
            if (api.callsInFlight() == 0)
                return;
        }
    }
    // Time moves in 100 ms steps with a settle after each, so that a reply caused by one timer is
    // handled before a later timer is due. The total is rounded up to whole steps: 2 s makes 20
    // steps, while 250 ms would move the clock by 300 ms.
    void advance(Clock::Duration by)
    {
        for (Clock::Duration passed{0}; passed < by; passed += Clock::Duration(100ms)) {
            clock.advance(100ms);
            settle();
        }
    }
    // A failed ASSERT leaves this helper but not the calling test, which goes on without the click
    // having happened.
    void click(QWidget *widget)
    {
        ASSERT_NE(widget, nullptr);
        ASSERT_TRUE(widget->isEnabled());
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
        settle();
    }
    QString tr(const char *key) const { return localization.text(QString::fromLatin1(key)); }
    SpotifyAccountCard *account() const { return screen->accountCard(); }

    void savePng(const QString &name)
    {
        settle();
        QImage image = renderAtTwiceTheSize(*screen, scope.theme().scaffoldBackground());
        const QString output = qEnvironmentVariable("TEST_ARTIFACTS", QDir::tempPath()) + QStringLiteral("/music");
        QDir().mkpath(output);
        const QString file = QStringLiteral("%1/%2.png").arg(output, name);
        ASSERT_TRUE(image.save(file)) << file.toStdString();
        // Samples a grid of every 13th pixel in both directions and counts distinct colours. At
        // least nine are needed, so an empty or plainly filled image fails even though it was
        // saved.
        QSet<QRgb> colours;
        for (int y = 0; y < image.height(); y += 13)
            for (int x = 0; x < image.width(); x += 13)
                colours.insert(image.pixel(x, y));
        EXPECT_GT(colours.size(), 8) << "the picture shows something: " << file.toStdString();
    }

    // Declaration order matters here: clock precedes what is built on it, and each fake service
    // precedes the API client that reads its baseUrl() in the initializer. Destruction runs in
    // reverse, so the clients go before their services.
    QTemporaryDir folder;
    VirtualClock clock;
    LumoraThemeScope scope{clock, localization, LumoraTheme::dark(QColor(0xA7, 0x8B, 0xFA))};
    LumoraImageLoader images{clock};
    ScriptedBrowser browser;
    UnifiedEventBus bus;
    FakeSpotifyService service;
    SpotifyPrototypeApi api{screenTestToken, service.baseUrl(), clock};
    FakeSpotifyDesktopControl desktop;
    FakeMusicLinkService linkService{&clock};
    MusicLinkApi linkApi{screenTestToken, linkService.baseUrl(), clock};
    std::unique_ptr<SpotifySongRequestController> spotify;
    std::unique_ptr<MusicLinkRequestController> links;
    std::unique_ptr<MusicRequestCoordinator> coordinator;
    std::unique_ptr<SpotifyScreen> screen;
    bool developer = false;
};

TEST_F(SpotifyScreenTest, WithoutDeveloperModeTheAccountCannotBeLinkedAndTheRulesAreHidden)
{
    open();
    EXPECT_EQ(account()->detailText()->text(), tr("ui.spotifyIsComingSoonAccountLinkingIs_9330b0"));
    ASSERT_NE(account()->connectButton(), nullptr);
    EXPECT_FALSE(account()->connectButton()->isEnabled());
    EXPECT_FALSE(screen->settingsCard()->isVisible());
    EXPECT_FALSE(screen->diagnosticsCard()->isVisible());

    setDeveloper(true);
    EXPECT_EQ(account()->detailText()->text(), tr("ui.connectTheSpotifyPremiumAccountThatShould_c9c4f9"));
    EXPECT_TRUE(account()->connectButton()->isEnabled());
    EXPECT_TRUE(screen->settingsCard()->isVisible());
    EXPECT_TRUE(screen->diagnosticsCard()->isVisible());
}

struct DeviceLineCase {
    const char *name;
    Json devices;
    const char *line; // "!" + a key for a translated text
};

// GoogleTest finds this through the argument's namespace and prints the case name in failure
// messages instead of the raw bytes of the struct.
void PrintTo(const DeviceLineCase &line, std::ostream *out) { *out << line.name; }

class SpotifyDeviceLine : public SpotifyScreenTest, public testing::WithParamInterface<DeviceLineCase> {};

TEST_P(SpotifyDeviceLine, NamesTheActiveDevice)
{
    service.status = FakeSpotifyService::linkedStatus(GetParam().devices);
    open();
    link();
    ASSERT_NE(account()->detailText(), nullptr);
    // The pointer is moved past the "!" so that the rest is the bare key. Other lines are compared
    // as they stand and decoded as UTF-8 because they hold a middle dot.
    const QString expected =
        GetParam().line[0] == '!' ? tr(GetParam().line + 1) : QString::fromUtf8(GetParam().line);
    EXPECT_EQ(account()->detailText()->text(), expected);
    EXPECT_EQ(account()->nameText()->text(), QStringLiteral("Streamer"));
    EXPECT_NE(account()->premiumChip(), nullptr);
}

// The second case has a device, but an inactive one, and expects the same kind of hint as for a
// missing player. The third leaves out "type", which makes the line end in "Spotify Connect".
INSTANTIATE_TEST_SUITE_P(
    Cases, SpotifyDeviceLine,
    testing::Values(
        DeviceLineCase{"active_device", Json::array({FakeSpotifyService::activeDevice()}), "Device: Desk · active · Computer"},
        DeviceLineCase{"all_inactive",
                       Json::array({FakeSpotifyService::activeDevice(QStringLiteral("a"), false)}),
                       "!ui.noActiveSpotifyDeviceOpenSpotifyDesktop_d32fa2"},
        DeviceLineCase{"without_type", Json::array({Json{{"id", "x"}, {"name", "Phone"}, {"active", true}}}),
                       "Device: Phone · active · Spotify Connect"}));

TEST_F(SpotifyScreenTest, OneActionAtATimeAndItsFailureShowsOnTheCard)
{
    open();
    link();
    const int reads = service.count("GET", "status");
    // Holding the reply back keeps the first refresh unfinished while the second is started, which
    // makes the overlap certain rather than a matter of timing. It must be released before the
    // tasks are awaited, as the first cannot end without it.
    service.enqueue("GET", "status", FakeResponse::json(200, FakeSpotifyService::linkedStatus()).heldBack());
    QCoro::Task<void> first = screen->refresh();
    QCoro::Task<void> second = screen->refresh();
    ASSERT_TRUE(waitUntil([&] { return service.server().heldCount() == 1; }));
    EXPECT_TRUE(screen->busy());
    EXPECT_FALSE(account()->refreshButton()->isEnabled());
    service.server().releaseHeld();
    awaitTask(std::move(first));
    awaitTask(std::move(second));
    settle();
    // One more read than before for two refresh() calls: the second ended without sending a
    // request of its own.
    EXPECT_EQ(service.count("GET", "status"), reads + 1);
    EXPECT_FALSE(screen->busy());

    service.enqueue("DELETE", "link", FakeResponse::json(500, Json{{"message", "Unlink refused"}}));
    click(account()->disconnectButton());
    ASSERT_NE(account()->messageText(), nullptr);
    EXPECT_EQ(account()->messageText()->text(), QStringLiteral("Unlink refused"));
    EXPECT_TRUE(spotify->isLinked());
    // The next action starts without it.
    click(account()->refreshButton());
    EXPECT_EQ(account()->messageText(), nullptr);
}

TEST_F(SpotifyScreenTest, TheControllersOwnErrorShowsWhenTheScreenHasNone)
{
    service.status = FakeSpotifyService::linkedStatus(Json::array());
    // No screen action has failed here, so the message on the card can only come from the status
    // that the controller read.
    service.status["deviceError"] = "Open Spotify on a device first.";
    open();
    link();
    ASSERT_NE(account()->messageText(), nullptr);
    EXPECT_EQ(account()->messageText()->text(), QStringLiteral("Open Spotify on a device first."));
}

TEST_F(SpotifyScreenTest, ConnectOpensTheSecureAddressAndStopsOnceLinked)
{
    open();
    setDeveloper(true);
    // The task runs up to its first wait as soon as it is created, and is kept instead of awaited
    // because it ends only after a status read that needs the clock to move.
    QCoro::Task<void> connecting = screen->connectAccount();
    settle();
    EXPECT_TRUE(screen->connecting());
    EXPECT_EQ(account()->connectButton()->label(), tr("ui.waitingForSpotify_2712a8"));
    EXPECT_FALSE(account()->connectButton()->isEnabled());
    ASSERT_EQ(browser.opened.size(), 1);
    EXPECT_EQ(browser.opened.first().scheme(), QStringLiteral("https"));
    const int reads = service.count("GET", "status");
    // Two virtual seconds bring exactly one status read, which finds the account linked and ends
    // the wait. The further 6 s below would show extra reads if the polling went on.
    advance(2s);
    EXPECT_EQ(service.count("GET", "status"), reads + 1);
    awaitTask(std::move(connecting));
    EXPECT_FALSE(screen->connecting());
    EXPECT_TRUE(spotify->isLinked());
    advance(6s);
    EXPECT_EQ(service.count("GET", "status"), reads + 1);
}

TEST_F(SpotifyScreenTest, AnAuthorizationAddressThatIsNotHttpsIsNeverOpened)
{
    open();
    setDeveloper(true);
    service.enqueue("POST", "oauth/start",
                    FakeResponse::json(200, Json{{"authorizationUrl", "http://accounts.example.test/authorize"}}));
    awaitTask(screen->connectAccount());
    // ScriptedBrowser records even what it refuses, so an empty list means the scheme was checked
    // before the browser was asked.
    EXPECT_TRUE(browser.opened.isEmpty());
    EXPECT_EQ(screen->errorText(), tr("ui.couldNotOpenSpotifyAuthorizationInThe_4ef9ed"));
    service.enqueue("POST", "oauth/start", FakeResponse::json(200, Json{{"authorizationUrl", "file:///etc/passwd"}}));
    awaitTask(screen->connectAccount());
    EXPECT_TRUE(browser.opened.isEmpty());
}

TEST_F(SpotifyScreenTest, OpenSpotifyFallsBackOnTheWebPlayer)
{
    open();
    link();
    browser.refusedSchemes = {QStringLiteral("spotify")};
    awaitTask(screen->openSpotify());
    ASSERT_EQ(browser.opened.size(), 2);
    EXPECT_EQ(browser.opened[0], QUrl(QStringLiteral("spotify:")));
    EXPECT_EQ(browser.opened[1].scheme(), QStringLiteral("https"));
    EXPECT_FALSE(screen->errorText().has_value());

    // With both schemes refused neither attempt succeeds, and only then does the screen show an
    // error. In the first half the web player opened, so the refused "spotify:" address left no
    // error behind.
    browser.refusedSchemes << QStringLiteral("https");
    awaitTask(screen->openSpotify());
    EXPECT_EQ(screen->errorText(), tr("ui.couldNotOpenSpotify_44da5e"));
}

TEST_F(SpotifyScreenTest, TheRulesChangeTheSharedAndTheSpotifySettings)
{
    open();
    setDeveloper(true);
    EXPECT_TRUE(screen->settingsCard()->acceptSpotifySwitch()->value());
    EXPECT_FALSE(screen->settingsCard()->allowExplicitSwitch()->value());
    click(screen->settingsCard()->acceptSpotifySwitch());
    // The first switch changes the coordinator's shared settings, whose actions must finish before
    // the value is read. The explicit switch below belongs to the Spotify controller's own
    // settings.
    awaitTask(coordinator->actionsSettled());
    settle();
    EXPECT_FALSE(coordinator->settings().allowSpotify());
    EXPECT_FALSE(screen->settingsCard()->acceptSpotifySwitch()->value());
    click(screen->settingsCard()->allowExplicitSwitch());
    EXPECT_TRUE(spotify->settings().allowExplicit());
    EXPECT_TRUE(screen->settingsCard()->allowExplicitSwitch()->value());
}

TEST_F(SpotifyScreenTest, TestPlayTrimsTheQueryAndShowsWhatStarted)
{
    open();
    setDeveloper(true);
    screen->toggleDiagnostics();
    settle();
    SpotifyDiagnosticsCard *card = screen->diagnosticsCard();
    EXPECT_TRUE(card->testArea()->isVisible());
    // Not linked: nothing can be played.
    EXPECT_FALSE(card->playButton()->isEnabled());
    link();
    ASSERT_TRUE(card->playButton()->isEnabled());

    // A query of blanks is empty once trimmed, so nothing is posted. It is played through the
    // screen directly, which tests that check and not just the state of the button.
    card->setQuery(QStringLiteral("   "));
    awaitTask(screen->playTest());
    EXPECT_EQ(service.count("POST", "test/play"), 0);

    card->setQuery(QStringLiteral("  around the world "));
    click(card->playButton());
    ASSERT_EQ(service.count("POST", "test/play"), 1);
    EXPECT_EQ(service.requestsTo("POST", "test/play").first().json(), (Json{{"query", "around the world"}}));
    ASSERT_NE(card->resultTitle(), nullptr);
    EXPECT_EQ(card->resultTitle()->text(), QStringLiteral("Song 4uLU"));
    EXPECT_EQ(card->resultLine()->text(), QStringLiteral("Artist · Spotify playback started on Desk"));
    // The typed query stays while the card changes.
    EXPECT_EQ(card->query(), QStringLiteral("  around the world "));
}

// Enter in the search field plays the query; the field is off while the
// play runs and has the caret again after it, so the next query is typed
// straight away.
TEST_F(SpotifyScreenTest, EnterInTheTestSearchKeepsTheCaretThroughThePlay)
{
    open();
    // QApplication::focusWidget() reports a widget only while the application has an active
    // window, so the focus checks below need this.
    QApplication::setActiveWindow(screen.get());
    setDeveloper(true);
    link();
    screen->toggleDiagnostics();
    settle();
    SpotifyDiagnosticsCard *card = screen->diagnosticsCard();
    QWidget *field = card->queryInput()->editor();
    click(field);
    ASSERT_EQ(QApplication::focusWidget(), field);
    service.enqueue("POST", "test/play",
                    FakeResponse::json(200, Json{{"track", service.searchTrack}, {"device", service.device}}).heldBack());
    // The key goes to the window and not to the field, so it reaches whichever widget has the
    // focus. The same holds for the X below, which therefore proves that typing works without
    // another click.
    QTest::keyClick(screen->windowHandle(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return service.server().heldCount() == 1; }));
    EXPECT_FALSE(card->queryInput()->isEnabled()) << "the field is off while the play runs";
    service.server().releaseHeld();
    settle();
    ASSERT_EQ(service.count("POST", "test/play"), 1);
    EXPECT_TRUE(card->queryInput()->isEnabled());
    EXPECT_EQ(QApplication::focusWidget(), field) << "the caret did not come back to the field";
    QTest::keyClick(screen->windowHandle(), Qt::Key_X);
    EXPECT_TRUE(card->query().endsWith(QLatin1Char('x')));
}

struct StartedLineCase {
    const char *name;
    Json artists;
    const char *line;
};

void PrintTo(const StartedLineCase &row, std::ostream *out) { *out << row.name; }

class SpotifyStartedLine : public SpotifyScreenTest, public testing::WithParamInterface<StartedLineCase> {};

// The line under the started track names its artists and the device.
TEST_P(SpotifyStartedLine, NamesTheArtistsAndTheDevice)
{
    service.searchTrack["artists"] = GetParam().artists;
    service.device["name"] = "Studio PC";
    open();
    setDeveloper(true);
    link();
    screen->toggleDiagnostics();
    settle();
    SpotifyDiagnosticsCard *card = screen->diagnosticsCard();
    // No query is set in this test, so it relies on the card starting with one that is not blank.
    click(card->playButton());
    ASSERT_NE(card->resultLine(), nullptr);
    EXPECT_EQ(card->resultLine()->text(), QString::fromUtf8(GetParam().line));
}

INSTANTIATE_TEST_SUITE_P(
    Artists, SpotifyStartedLine,
    testing::Values(StartedLineCase{"two", Json::array({"Daft Punk", "Pharrell Williams"}),
                                    "Daft Punk, Pharrell Williams · Spotify playback started on Studio PC"},
                    StartedLineCase{"none", Json::array(), "Unknown artist · Spotify playback started on Studio PC"}),
    [](const testing::TestParamInfo<StartedLineCase> &row) { return std::string(row.param.name); });

// Every card state, light and dark, in build/artifacts/music/.
class SpotifyScreenPictures : public SpotifyScreenTest, public testing::WithParamInterface<bool> {};

TEST_P(SpotifyScreenPictures, EachCardStateLightAndDark)
{
    const bool dark = GetParam();
    const QString theme = dark ? QStringLiteral("dark") : QStringLiteral("light");
    const QColor accent(0xA7, 0x8B, 0xFA);
    scope.setTheme(dark ? LumoraTheme::dark(accent) : LumoraTheme::light(accent));
    open();
    savePng(QStringLiteral("spotify_screen_unlinked_") + theme);

    setDeveloper(true);
    service.enqueue("POST", "oauth/start", FakeResponse::json(200, Json{{"authorizationUrl", "https://a.test/x"}}));
    // Keeps the account unlinked so that connecting is still in progress when its picture is
    // taken. The status is switched afterwards, and the 2 s that follow let the next status read
    // find it.
    service.status = Json{{"linked", false}};
    QCoro::Task<void> connecting = screen->connectAccount();
    settle();
    savePng(QStringLiteral("spotify_screen_connecting_") + theme);
    service.status = FakeSpotifyService::linkedStatus();
    advance(2s);
    awaitTask(std::move(connecting));

    screen->toggleDiagnostics();
    settle();
    awaitTask(screen->playTest());
    settle();
    savePng(QStringLiteral("spotify_screen_linked_") + theme);
    // Beside the account the actions keep their whole labels.
    for (LumoraButton *button : {account()->openButton(), account()->refreshButton(), account()->disconnectButton()})
        EXPECT_GE(button->width(), button->sizeHint().width()) << button->label().toStdString();

    service.status = FakeSpotifyService::linkedStatus(Json::array());
    // The reply waits in the queue until disconnect() sends its request, while link() first reads
    // the status without devices. The failed unlink gives the error picture an account that is
    // still linked.
    service.enqueue("DELETE", "link", FakeResponse::json(500, Json{{"message", "Spotify could not be unlinked right now."}}));
    link();
    awaitTask(screen->disconnect());
    savePng(QStringLiteral("spotify_screen_error_") + theme);
}

INSTANTIATE_TEST_SUITE_P(Themes, SpotifyScreenPictures, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool> &testCase) { return testCase.param ? "dark" : "light"; });

} // namespace
