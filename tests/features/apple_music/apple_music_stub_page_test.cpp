/*
 * Plays the Apple Music controller against a stub player page served over local HTTP and shown in
 * a real web engine view. A command goes from the controller through the view to
 * `window.lumoraApple`, and the page answers with a posted message that changes the controller's
 * state, so the test waits for that state after most commands. Steps build on each other: the
 * engine must be ready before the controller is made, and later checks rely on the title, volume
 * and message left by earlier ones.
 */
#include "features/apple_music/application/apple_music_prototype_controller.h"
#include "features/apple_music/presentation/web_engine_apple_music_player_view.h"
#include "ui/webview/webview_environment_bootstrap.h"

#include "../music_screen/music_ui_fixture.h"

#include "support/counting_token_provider.h"
#include "support/fake_http_server.h"
#include "support/qt_printers.h"
#include "support/released_page.h"

#include <QTemporaryDir>
#include <QWebEngineView>

namespace {

// A stand-in for the hosted player page: the same page object and messages,
// and a frame of another origin that tries to speak for it.
QByteArray appleStubPage(const QUrl &foreignFrame)
{
    // The answers carry page state out where the test can read it: `next` puts the audio element's
    // muted flag in the artist, `pause` puts the last volume in an error message. The volume
    // starts at -1, so "paused at 0" can only follow a `setVolume(0)`.
    return QByteArrayLiteral(R"(<!doctype html><html><body><audio id="a"></audio><script>
function send(o){ window.chrome.webview.postMessage(JSON.stringify(Object.assign({type:'appleMusic'}, o))); }
window.__volume = -1;
window.lumoraApple = {
  authorize: function(){ window.open(location.origin + '/popup', 'appleSignIn'); send({event:'authorized', authorized:true}); },
  searchPlay: function(q){ send({event:'track', track:{title:q, artist:'Stub', artworkUrl:null}}); },
  pause: function(){ send({event:'error', message:'paused at ' + window.__volume}); },
  next: function(){ send({event:'track', track:{title:'next', artist:String(document.getElementById('a').muted)}}); },
  setVolume: function(v){ window.__volume = v; }
};
send({event:'ready'});
</script><iframe src=")") +
           foreignFrame.toEncoded() + QByteArrayLiteral(R"("></iframe></body></html>)");
}

// Each attempt has its own try block, so the exception the browser raises on reaching into a
// parent of another origin cannot keep the other attempt from running.
const QByteArray appleForeignFrame = QByteArrayLiteral(R"(<!doctype html><script>
try { console.info('__lumoraAppleMusic:' + JSON.stringify({type:'appleMusic', event:'error', message:'forged'})); } catch(e) {}
try { window.parent.chrome.webview.postMessage(JSON.stringify({type:'appleMusic', event:'error', message:'forged'})); } catch(e) {}
</script>)");

class AppleMusicStubPageTest : public MusicUiFixture, public ::testing::Test {
protected:
    AppleMusicStubPageTest()
    {
        // Set before the test body calls `ensureReady()`, which brings the engine up.
        WebviewEnvironmentBootstrap::setStorageDirectory(storage.path());
        build();
        api = std::make_unique<AppleMusicApi>(tokens.provider(), server.url(QStringLiteral("/api/v1")).toString());
        server.route("GET", QStringLiteral("/api/v1/music/apple/status"),
                     FakeResponse::json(200, Json{{"enabled", true}, {"configured", true}}));
        foreign.route("GET", QStringLiteral("/frame"), FakeResponse::text(200, appleForeignFrame, "text/html"));
        server.route("GET", QStringLiteral("/popup"),
                     FakeResponse::text(200, "<!doctype html><title>Sign in</title>", "text/html"));
        server.route("GET", QStringLiteral("/api/v1/music/apple/player"),
                     FakeResponse::text(200, appleStubPage(foreign.url(QStringLiteral("/frame"))), "text/html"));
    }
    ~AppleMusicStubPageTest() override
    {
        // The controller goes first and the loop settles while the API, both servers and the
        // storage directory still exist; members are destroyed only after this body.
        controller.reset();
        settle();
    }

    QTemporaryDir storage;
    CountingTokens tokens;
    FakeHttpServer server;
    FakeHttpServer foreign;
    std::unique_ptr<AppleMusicApi> api;
    std::unique_ptr<AppleMusicPrototypeController> controller;
};

TEST_F(AppleMusicStubPageTest, CommandsAndMessagesReachTheRealPage)
{
    awaitTask(WebviewEnvironmentBootstrap::ensureReady());
    // Without a profile there is no engine to test, so the machine is skipped, not failed.
    if (!WebviewEnvironmentBootstrap::profile())
        GTEST_SKIP() << "the web engine cannot start on this machine";
    controller = std::make_unique<AppleMusicPrototypeController>(AppleMusicCore{*api, *coordinator}, clock, [] {
        return std::make_unique<WebEngineAppleMusicPlayerView>();
    });
    awaitTask(controller->initialize(), 90'000);
    // One generous limit: the engine starts its processes on first use.
    ASSERT_TRUE(waitUntil([&] { return controller->isReady(); }, 90'000)) << controller->message().value_or(QString()).toStdString();

    awaitTask(controller->authorize(), 30'000);
    ASSERT_TRUE(waitUntil([&] { return controller->isAuthorized(); }, 30'000));
    // The sign-in pop-up opened in a window of its own; the player page stayed.
    auto *engine = dynamic_cast<WebEngineAppleMusicPlayerView *>(controller->view());
    ASSERT_NE(engine, nullptr);
    // The page opens the pop-up and reports `authorized` at once, so the controller can be
    // authorized before the request for `/popup` arrives; hence a wait of its own.
    ASSERT_TRUE(waitUntil([&] { return server.requestCount("GET", QStringLiteral("/popup")) == 1; }, 30'000));
    // Must stop the test on failure, since `first()` below needs a non-empty list.
    ASSERT_EQ(engine->popupWindows().size(), 1);
    EXPECT_TRUE(engine->popupWindows().first()->isWindow());
    EXPECT_NE(engine->popupWindows().first(), engine->widget());
    auto *player = qobject_cast<QWebEngineView *>(engine->widget());
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->url().path(), QStringLiteral("/api/v1/music/apple/player"));

    // A quote and a backslash would end or alter a script string if passed on unescaped; the page
    // echoes the query as the title, so any change shows.
    awaitTask(controller->searchPlay(QStringLiteral(R"(quote " and \ slash)")), 30'000);
    ASSERT_TRUE(waitUntil([&] { return controller->title().has_value(); }, 30'000));
    EXPECT_EQ(controller->title(), QStringLiteral(R"(quote " and \ slash)"));
    EXPECT_EQ(controller->artist(), QStringLiteral("Stub"));

    // The volume reached the page object; 0 mutes the page's media.
    awaitTask(coordinator->setPlaybackVolume(0));
    awaitTask(controller->next(), 30'000);
    // The title already holds the search text, so the wait compares with the new value instead of
    // asking whether there is one.
    ASSERT_TRUE(waitUntil([&] { return controller->title() == QStringLiteral("next"); }, 30'000));
    EXPECT_EQ(controller->artist(), QStringLiteral("true"));
    awaitTask(controller->pause(), 30'000);
    // Relies on no message being set so far. A forged one would end this wait early and fail the
    // comparison below.
    ASSERT_TRUE(waitUntil([&] { return controller->message().has_value(); }, 30'000));
    EXPECT_EQ(controller->message(), QStringLiteral("paused at 0"));

    // The foreign frame's attempts were never taken for the page's.
    EXPECT_GE(foreign.requestCount("GET", QStringLiteral("/frame")), 1);
    EXPECT_NE(controller->message(), QStringLiteral("forged"));

    // Leaving the page lets the player's page go: its renderer process ends.
    ASSERT_NE(controller->view(), nullptr);
    auto *view = qobject_cast<QWebEngineView *>(controller->view()->widget());
    ASSERT_NE(view, nullptr);
    // Taken before `dispose()`, while the view still has its page; `hadRenderer()` shows there was
    // a process whose end can be observed.
    const ReleasedPage page(view->page());
    EXPECT_TRUE(page.hadRenderer());
    controller->dispose();
    EXPECT_TRUE(page.gone()) << "the player's page or its renderer process is still there";
}

} // namespace
