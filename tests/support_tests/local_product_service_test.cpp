#include "support/local_product_service.h"

#include "core/auth/data/auth_api.h"
#include "core/auth/domain/auth_api_exception.h"
#include "app/distribution/desktop_update_controller.h"
#include "features/kick/data/kick_api.h"
#include "features/moderation/data/moderation_management_api.h"
#include "features/tiktok/data/tiktok_api.h"
#include "features/twitch/data/twitch_api.h"
#include "support/await_task.h"
#include "support/counting_token_provider.h"
#include "support/fake_credential_store.h"
#include "support/local_sign_in.h"
#include "support/qt_printers.h"
#include "support/recording_system_browser.h"
#include "support/virtual_clock.h"

#include "core/auth/data/auth_token_storage.h"
#include "core/config/app_environment.h"
#include "core/config/widget_web_configuration.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <memory>

namespace {

// One request answered by the service, redirects not followed.
struct RawAnswer {
    // Stays 0 in effect when no HTTP answer came, because the missing status attribute converts to
    // 0.
    int status = 0;
    // Empty unless the service answered with a redirect.
    QByteArray location;
    QByteArray body;
};

// Sends one request and runs the event loop until its answer is complete, so callers can read as
// if the call were synchronous. Each call has its own network manager, which means no connection
// or cookie carries over from one request to the next. The reply is declared after the manager and
// so is destroyed before it.
RawAnswer sendRaw(const QUrl &url, const QByteArray &verb, const QByteArray &body = {})
{
    QNetworkAccessManager network;
    QNetworkRequest request(url);
    // Without this the client could try to follow the sign-in redirect to a lumora address, which
    // HTTP cannot open, and the test would lose the 302 it wants to read.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    std::unique_ptr<QNetworkReply> reply(network.sendCustomRequest(request, verb, body));
    // A function that returns a value cannot use ASSERT, so a timeout marks the test as failed and
    // the incomplete answer is still returned.
    EXPECT_TRUE(waitUntil([&] { return reply->isFinished(); }, 30000));
    return {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->rawHeader("Location"),
            reply->readAll()};
}

// Turns the outcome of a code exchange into one number that a test can compare. A task that ends
// without an exception counts as 200; a refusal gives its HTTP status, or -1 when the exception
// carries none, as when no answer arrived. The tokens are dropped, so a test that needs them calls
// exchangeCode itself.
int exchangeStatus(AuthApi &api, const QString &code, const QString &verifier)
{
    try {
        awaitTask(api.exchangeCode(code, verifier));
        return 200;
    } catch (const AuthApiException &error) {
        return error.statusCode().value_or(-1);
    }
}

// Wraps the immediate issueCode call in a task, the form the sign-in preparation awaits. The
// challenge is taken by value so that the coroutine keeps its own copy; the service is held by
// reference and must outlive the task.
QCoro::Task<QString> issueFromService(LocalProductService &service, QString challenge)
{
    co_return service.issueCode(challenge);
}

} // namespace

TEST(LocalProductService, BrowserSignInCodeWorksOnceAndOnlyWithItsVerifier)
{
    LocalProductService service;
    ASSERT_TRUE(service.isListening());
    AuthApi api(service.apiBaseUrl());
    const QString verifier = QStringLiteral("a-verifier-of-the-program");
    QUrl start(service.apiBaseUrl() + QStringLiteral("/auth/google/start"));
    // The browser's start request carries the challenge derived from the verifier, not the
    // verifier itself. The verifier is first shown at the exchange, where the service can match it
    // to the code.
    start.setQuery(QStringLiteral("desktop_challenge=") + LocalProductService::challengeOf(verifier));

    const RawAnswer redirect = sendRaw(start, "GET");
    ASSERT_EQ(redirect.status, 302);
    const QUrl callback(QString::fromUtf8(redirect.location));
    EXPECT_EQ(callback.scheme(), "lumora");
    EXPECT_EQ(callback.host(), "auth");
    EXPECT_EQ(callback.path(), "/callback");
    const QString code = QUrlQuery(callback).queryItemValue(QStringLiteral("code"));
    ASSERT_FALSE(code.isEmpty());

    // The order of these two exchanges is the point: the wrong verifier comes first and spends the
    // code, so even the right one is refused afterwards.
    EXPECT_EQ(exchangeStatus(api, code, QStringLiteral("someone-elses-verifier")), 400);
    EXPECT_EQ(exchangeStatus(api, code, verifier), 400) << "a refused attempt used the code up";

    // Gets a new code straight from the service, without another browser redirect, because the
    // first one is spent.
    const QString second = service.issueCode(LocalProductService::challengeOf(verifier));
    const AuthTokens tokens = awaitTask(api.exchangeCode(second, verifier));
    EXPECT_EQ(tokens.user.id, LocalProductService::userId);
    EXPECT_EQ(exchangeStatus(api, second, verifier), 400) << "a code signs in once";
    // Four exchanges were tried with the two codes and three were refused; the counter moves for
    // the accepted one alone.
    EXPECT_EQ(service.signIns(), 1);

    // Refresh tokens rotate: the old one is refused once used.
    const AuthTokens refreshed = awaitTask(api.refresh(tokens.refreshToken));
    EXPECT_NE(refreshed.refreshToken, tokens.refreshToken);
    // The failure line is reached if the refresh returns normally; the expected path leaves
    // through the exception before it.
    try {
        awaitTask(api.refresh(tokens.refreshToken));
        ADD_FAILURE() << "a used refresh token was accepted";
    } catch (const AuthApiException &error) {
        EXPECT_EQ(error.statusCode(), 401);
    }
}

TEST(LocalProductService, PreparedSignInLeavesDeveloperModeAndAVerifierMatchingTheIssuedCode)
{
    LocalProductService service;
    FakeCredentialStore store;
    // The lambda holds the service by reference, which is enough because awaitTask finishes the
    // whole preparation before this statement ends.
    const QString link = awaitTask(prepareLocalSignIn(
        store, [&service](QString challenge) { return issueFromService(service, std::move(challenge)); }));

    EXPECT_EQ(store.value(AppEnvironmentController::developerModeKey), "true");
    // The storage scope keeps the environments apart within one credential store, so the same
    // store can hold a verifier for local and none for production.
    AuthTokenStorage local(store, storageScope(AppServerEnvironment::local));
    const std::optional<QString> verifier = awaitTask(local.readPendingDesktopVerifier());
    ASSERT_TRUE(verifier.has_value());
    AuthTokenStorage production(store, storageScope(AppServerEnvironment::production));
    EXPECT_FALSE(awaitTask(production.readPendingDesktopVerifier()).has_value()) << "production is left alone";

    const QUrl callback(link);
    EXPECT_EQ(callback.scheme() + "://" + callback.host() + callback.path(), "lumora://auth/callback");
    AuthApi api(service.apiBaseUrl());
    // Ties the two results together: the code in the link was issued for the challenge of the
    // verifier left in the store, so the exchange succeeds.
    EXPECT_EQ(exchangeStatus(api, QUrlQuery(callback).queryItemValue(QStringLiteral("code")), *verifier), 200);
}

TEST(LocalProductService, CountsRelayUploadsAndLogsEveryRequest)
{
    LocalProductService service;
    // Big enough to stand out from the headers: with 10000 bytes sent, the counter must land from
    // 10000 up to 11999.
    const QByteArray snapshot(10000, 'x');
    const RawAnswer published =
        sendRaw(QUrl(service.apiBaseUrl() + QStringLiteral("/moderation/relay/live-state/runtime")), "POST", snapshot);
    EXPECT_EQ(published.status, 204);
    EXPECT_GE(service.relayBytesUploaded(), snapshot.size());
    EXPECT_LT(service.relayBytesUploaded(), snapshot.size() + 2000) << "the body and its headers, nothing more";

    const RawAnswer release = sendRaw(
        QUrl(service.apiBaseUrl() + QStringLiteral("/desktop/releases/latest?version=1.2.3&build=7")), "GET");
    EXPECT_EQ(release.status, 200);
    const Json manifest = parseJson(QString::fromUtf8(release.body));
    // The service offers the version the caller says it runs, so the answer holds no update. The
    // build is echoed in the same way: 7 in the query, 7 in the manifest.
    EXPECT_EQ(manifest["latestVersion"], manifest["currentVersion"]);
    EXPECT_EQ(manifest["latestBuild"], 7);

    EXPECT_EQ(sendRaw(QUrl(service.apiBaseUrl() + QStringLiteral("/nothing/here")), "GET").status, 404);
    // The statistics path is joined to the bare host and port, not to the API base address, which
    // already ends in /api/v1.
    const RawAnswer stats = sendRaw(QUrl(QStringLiteral("http://127.0.0.1:%1%2")
                                             .arg(service.port())
                                             .arg(QLatin1String(LocalProductService::statsPath))),
                                    "GET");
    const Json counters = parseJson(QString::fromUtf8(stats.body));
    EXPECT_EQ(counters["relayBytesUploaded"], service.relayBytesUploaded());
    // Upload, release, missing path and the statistics request itself make four. Entries are in
    // order of arrival, so index 2 is the missing path; adding a request above shifts it.
    ASSERT_EQ(service.log().size(), 4);
    EXPECT_EQ(service.log()[2].path, "/api/v1/nothing/here");
    EXPECT_EQ(service.log()[2].status, 404);
    // Matches although the request had a query, so paths are counted without it.
    EXPECT_EQ(service.countOf("GET", QStringLiteral("/api/v1/desktop/releases/latest")), 1);
}

// What a fresh account meets on the service, read by the program's own
// clients: the running build is the newest, no platform but YouTube is
// linked, and the moderation room has no moderator yet.
TEST(LocalProductService, AFreshAccountsAnswersReadAsTheProgramExpectsThem)
{
    LocalProductService service;
    ASSERT_TRUE(service.isListening());
    SystemClock clock;
    QTemporaryDir temp;
    RecordingSystemBrowser browser;
    // Both storage locations lie in the temporary directory, so the check does not touch the
    // settings or downloads of whoever runs the test. The clock, directory and browser are
    // declared first and so outlive the controller that uses them.
    DesktopUpdateController updates(
        std::make_unique<DesktopReleaseApi>(service.apiBaseUrl(), clock, temp.filePath(QStringLiteral("tmp"))),
        AppBuildInfo{QStringLiteral("1.6.0"), 8, InstallSource::direct, QStringLiteral("x64"), QStringLiteral("linux")},
        DesktopUpdatePreferencesStore(temp.filePath(QStringLiteral("app"))), browser,
        QUrl(QStringLiteral("https://lumora.example/download")));
    awaitTask(updates.initialize());
    awaitTask(updates.checkForUpdates());
    EXPECT_EQ(updates.snapshot().status, DesktopUpdateStatus::upToDate) << updates.snapshot().error.value_or(QString()).toStdString();
    ASSERT_TRUE(updates.snapshot().manifest);
    // The same version as in the build info above, which is why the status is up to date.
    EXPECT_EQ(updates.snapshot().manifest->latestVersion(), "1.6.0");

    CountingTokens tokens;
    TwitchApi twitch(service.apiBaseUrl(), tokens.provider());
    EXPECT_FALSE(awaitTask(twitch.status()).linked());
    TikTokApi tiktok(service.apiBaseUrl(), tokens.provider());
    EXPECT_FALSE(awaitTask(tiktok.status()).linked());
    KickApi kick(service.apiBaseUrl(), tokens.provider());
    EXPECT_FALSE(awaitTask(kick.status()).linked());
    ModerationManagementApi moderation(service.apiBaseUrl(), tokens.provider(), clock);
    const ModeratorRoomSnapshot room = awaitTask(moderation.room());
    EXPECT_FALSE(room.id.isEmpty());
    EXPECT_TRUE(room.moderators.isEmpty());
    // The clients are shut down while the service they talk to still exists.
    twitch.dispose();
    tiktok.dispose();
    kick.dispose();
    moderation.dispose();

    // An endpoint the service does not know would show here as 404, even if a client had swallowed
    // the error. The method and path are printed to name the culprit.
    for (const LocalProductService::LoggedRequest &request : service.log())
        EXPECT_EQ(request.status, 200) << request.method.toStdString() << " " << request.path.toStdString();
}

TEST(LocalProductService, ABusyPortIsReportedNotFatal)
{
    LocalProductService first;
    // Asks for the port that the first service still holds. The constructor returns normally, and
    // the failure has to be read from isListening and listenError.
    LocalProductService second(first.port());
    EXPECT_FALSE(second.isListening());
    EXPECT_FALSE(second.listenError().isEmpty());
}

TEST(LocalProductService, FeedsYouTubeChatAtTheRateItIsGivenAsOneArrayOfPages)
{
    LocalProductService service;
    const RawAnswer broadcasts = sendRaw(QUrl(service.apiBaseUrl() + QStringLiteral("/platforms/youtube/broadcasts")), "GET");
    const Json list = parseJson(QString::fromUtf8(broadcasts.body));
    ASSERT_TRUE(list.is_array() && list.size() == 1);
    EXPECT_EQ(list[0]["lifeCycleStatus"], "live");

    QNetworkAccessManager network;
    QUrl stream(service.apiBaseUrl() + QStringLiteral("/platforms/youtube/live-chat/stream"));
    stream.setQuery(QStringLiteral("liveChatId=") + jsonStringValue(list[0]["liveChatId"]));
    std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(stream)));
    QByteArray body;
    QObject::connect(reply.get(), &QNetworkReply::readyRead, reply.get(), [&] { body += reply->readAll(); });
    // The stream must be open before the chat starts, or early messages would have no reader and
    // the first id received would not be local-m-1.
    ASSERT_TRUE(waitUntil([&] { return service.openChatStreams() == 1; }, 30000));

    const RawAnswer rate = sendRaw(QUrl(QStringLiteral("http://127.0.0.1:%1%2")
                                            .arg(service.port())
                                            .arg(QLatin1String(LocalProductService::chatPath))),
                                   "POST", R"({"perSecond": 200})");
    ASSERT_EQ(rate.status, 200);
    // At 200 messages a second, thirty take about 0.15 seconds, so the long limit is for slow
    // machines.
    ASSERT_TRUE(waitUntil([&] { return service.chatMessagesSent() >= 30; }, 30000));
    // Chat is stopped before the count is taken; otherwise the total would keep growing while the
    // client catches up.
    service.setChatRate(0);
    const qint64 sent = service.chatMessagesSent();

    // Every message sent arrives, in order, in whole pages of one array.
    qsizetype received = 0;
    Json pages;
    // Parses everything received so far on each try, until the client has as many messages as the
    // service sent. The data may still be on its way when the rate drops to zero, so one look
    // would not be enough.
    ASSERT_TRUE(waitUntil(
        [&] {
            try {
                // The stream is a JSON array that stays open, so the closing bracket is added
                // here. Text that stops in the middle of a page, or no text yet, fails to parse
                // and means trying again.
                pages = parseJson(QString::fromUtf8(body + "]"));
            } catch (const FormatException &) {
                return false;
            }
            // Each try counts from the first page again, so the sum has to restart. It lives
            // outside the lambda so that the failure message can print it.
            received = 0;
            for (const Json &page : pages)
                received += qsizetype(page["items"].size());
            return received == sent;
        },
        30000))
        << received << " of " << sent;
    EXPECT_EQ(pages.front()["items"][0]["id"], "local-m-1");
    // Ids count up from 1, so the last one carries the total: after 40 messages it is local-m-40.
    // A lost or repeated message would break either this or the count.
    EXPECT_EQ(jsonStringValue(pages.back()["items"].back()["id"]), QStringLiteral("local-m-%1").arg(sent));
    // A body without a rate is refused instead of being taken as some default.
    EXPECT_EQ(sendRaw(QUrl(QStringLiteral("http://127.0.0.1:%1%2")
                               .arg(service.port())
                               .arg(QLatin1String(LocalProductService::chatPath))),
                      "POST", "{}")
                  .status,
              400);
}

// The local profile puts the widget web site beside the API, so the address
// the studio copies for a browser source opens the bootstrap page, and the
// desktop finds the renderers and themes it builds the overlay page from.
TEST(LocalProductService, ServesTheWidgetWebSiteWhereTheLocalProfileLooksForIt)
{
    LocalProductService service;
    ASSERT_TRUE(service.isListening());
    const QUrl bootstrap = WidgetWebConfiguration::resolve(service.apiBaseUrl(), QString(), false);
    EXPECT_EQ(bootstrap, service.widgetBootstrapAddress());

    QUrl copied = bootstrap;
    // A fragment is not sent with an HTTP request, so the service sees the plain page address
    // while instance, key and port stay with the browser.
    copied.setFragment(QStringLiteral("instance=w1&key=k1&port=17816"));
    const RawAnswer page = sendRaw(copied, "GET");
    EXPECT_EQ(page.status, 200);
    EXPECT_EQ(page.body, FakeWidgetWebSite::bootstrapPage());
    // The page's script puts the desktop's loopback address together from the port, which is why
    // the port has to travel in the copied address.
    EXPECT_TRUE(page.body.contains("'http://127.0.0.1:' + port + '/widget/'"));

    // Resolving "." drops the last path segment and keeps its directory, so the asset paths below
    // are found relative to the bootstrap page.
    const QUrl assets = bootstrap.resolved(QUrl(QStringLiteral(".")));
    for (const QString &path : {QStringLiteral("widget-web/renderers/chat/manifest"),
                                QStringLiteral("widget-web/renderers/chat/renderer.js"),
                                QStringLiteral("widget-web/themes/chat/lumora.default/manifest"),
                                QStringLiteral("widget-web/themes/catalog/topLikers")}) {
        EXPECT_EQ(sendRaw(assets.resolved(QUrl(path)), "GET").status, 200) << path.toStdString();
    }
    // The product API beside it answers as before.
    EXPECT_EQ(sendRaw(QUrl(service.apiBaseUrl() + QStringLiteral("/desktop/releases/latest")), "GET").status, 200);
}

TEST(LocalProductService, PostsChosenChatTextAndAnswersTheMusicEndpoints)
{
    LocalProductService service;
    QNetworkAccessManager network;
    QUrl stream(service.apiBaseUrl() + QStringLiteral("/platforms/youtube/live-chat/stream"));
    stream.setQuery(QStringLiteral("liveChatId=local-chat"));
    std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(stream)));
    QByteArray body;
    QObject::connect(reply.get(), &QNetworkReply::readyRead, reply.get(), [&] { body += reply->readAll(); });
    // A message goes to the streams open at that moment, so posting has to wait for this one; the
    // answer below reports one stream reached.
    ASSERT_TRUE(waitUntil([&] { return service.openChatStreams() == 1; }, 30000));

    const QUrl message(QStringLiteral("http://127.0.0.1:%1%2")
                           .arg(service.port())
                           .arg(QLatin1String(LocalProductService::chatMessagePath)));
    const RawAnswer posted = sendRaw(message, "POST", R"({"text": "!play https://youtu.be/abc", "author": "Ann"})");
    ASSERT_EQ(posted.status, 200);
    EXPECT_EQ(parseJson(QString::fromUtf8(posted.body))["streams"], 1);
    Json pages;
    ASSERT_TRUE(waitUntil([&] {
        try {
            // The array is still open, as in the chat rate test, so the bracket is added before
            // parsing and a partial page leads to another try.
            pages = parseJson(QString::fromUtf8(body + "]"));
        } catch (const FormatException &) {
            return false;
        }
        return pages.size() == 1;
    }, 30000));
    const Json &item = pages[0]["items"][0];
    EXPECT_EQ(item["snippet"]["displayMessage"], "!play https://youtu.be/abc");
    EXPECT_EQ(item["authorDetails"]["displayName"], "Ann");
    // Text of nothing but spaces counts as missing.
    EXPECT_EQ(sendRaw(message, "POST", R"({"text": "  "})").status, 400);

    // The link resolves to a short track on the service's own player page.
    const RawAnswer resolved = sendRaw(QUrl(service.apiBaseUrl() + QStringLiteral("/music/links/resolve")), "POST",
                                       R"({"url": "https://youtu.be/abc"})");
    ASSERT_EQ(resolved.status, 200);
    const Json track = parseJson(QString::fromUtf8(resolved.body));
    EXPECT_EQ(track["provider"], "youtube");
    EXPECT_EQ(track["providerItemId"], "abc");
    // The player path comes without a leading slash and is relative to the API base address.
    const QString player = service.apiBaseUrl() + QLatin1Char('/') + jsonStringValue(track["playerPath"]);
    const RawAnswer page = sendRaw(QUrl(player), "GET");
    EXPECT_EQ(page.status, 200);
    EXPECT_TRUE(page.body.contains("lumora-youtube-wrapper-v2"));
    // A link the service cannot turn into a track is told apart from a malformed request: 422
    // here, 400 for the blank message above.
    EXPECT_EQ(sendRaw(QUrl(service.apiBaseUrl() + QStringLiteral("/music/links/resolve")), "POST",
                      R"({"url": "https://example.com/x"})")
                  .status,
              422);

    // Spotify: linked, a search finds a track and a start plays it.
    const RawAnswer status = sendRaw(QUrl(service.apiBaseUrl() + QStringLiteral("/platforms/spotify/status")), "GET");
    EXPECT_EQ(parseJson(QString::fromUtf8(status.body))["linked"], true);
    const RawAnswer search = sendRaw(QUrl(service.apiBaseUrl() + QStringLiteral("/platforms/spotify/search?q=song")), "GET");
    const QString uri = jsonStringValue(parseJson(QString::fromUtf8(search.body))["track"]["uri"]);
    ASSERT_FALSE(uri.isEmpty());
    EXPECT_EQ(sendRaw(QUrl(service.apiBaseUrl() + QStringLiteral("/platforms/spotify/play")), "POST",
                      dumpJsonBytes(Json{{"uri", uri}}))
                  .status,
              200);
    // Read from the service object, not from the answer to the play request, so it shows that the
    // player's state really changed.
    EXPECT_EQ(service.spotifyPlayback()["playing"], true);
    EXPECT_EQ(jsonStringValue(service.spotifyPlayback()["track"]["uri"]), uri);
}

// A chat request on the local Spotify player ends by itself: the track's
// position runs with the clock and the player stops at its end, as Spotify's
// does; a pause holds the position.
TEST(LocalProductService, SpotifyPlaybackRunsWithTheClockAndStopsAtTheTracksEnd)
{
    VirtualClock clock;
    // The service works with the clock's address, so the clock is declared first and outlives it.
    LocalProductService service(0, &clock);
    const QString spotify = service.apiBaseUrl() + QStringLiteral("/platforms/spotify/");
    // Fetches a new snapshot over HTTP on each call, so values taken before a clock step have to
    // be read again.
    const auto playback = [&] { return parseJson(QString::fromUtf8(sendRaw(QUrl(spotify + QStringLiteral("playback")), "GET").body)); };
    ASSERT_EQ(sendRaw(QUrl(spotify + QStringLiteral("play")), "POST", R"({"uri": "spotify:track:4uLU6hMCjMI75M1A2tKUQC"})").status,
              200);
    const qint64 duration = playback()["track"]["durationMs"].get<qint64>();
    // Keeps the 1500 ms step below well inside the track.
    ASSERT_GT(duration, 3000);

    clock.advance(std::chrono::milliseconds(1500));
    Json now = playback();
    // Exact equality works because the virtual clock stands still while the HTTP requests take
    // real time.
    EXPECT_EQ(now["progressMs"], 1500);
    EXPECT_EQ(now["playing"], true);

    ASSERT_EQ(sendRaw(QUrl(spotify + QStringLiteral("pause")), "POST").status, 204);
    clock.advance(std::chrono::seconds(60));
    now = playback();
    EXPECT_EQ(now["progressMs"], 1500);
    EXPECT_EQ(now["playing"], false);

    // Playing the same track again starts it from zero. Had it gone on from 1500 ms, the step of
    // duration minus one would already pass the end.
    ASSERT_EQ(sendRaw(QUrl(spotify + QStringLiteral("play")), "POST", R"({"uri": "spotify:track:4uLU6hMCjMI75M1A2tKUQC"})").status,
              200);
    clock.advance(std::chrono::milliseconds(duration - 1));
    EXPECT_EQ(playback()["playing"], true);
    // This goes one millisecond past the end, and the position is capped at the duration: a track
    // of 10000 ms still plays at 9999, and at 10001 it reports 10000 and has stopped.
    clock.advance(std::chrono::milliseconds(2));
    now = playback();
    EXPECT_EQ(now["progressMs"], duration);
    EXPECT_EQ(now["playing"], false);
}
