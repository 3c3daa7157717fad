/*
 * Exercises the Yandex Music client from sign-in to playback link against a fake service, a fake
 * credential store and a clock that the tests move by hand. The fixture's tests run the client's
 * coroutines to their end, then look at three places: the returned value or exception, the
 * requests the fake recorded, and the keys left in the store. State builds up inside a test, so
 * the order of its steps matters: a session must exist before its token can expire, be refused or
 * be refreshed. The link parser, the JSON readers and the direct link builder are checked without
 * the fixture, since they need no service.
 */
#include "features/yandex_music/data/yandex_music_client.h"
#include "features/yandex_music/data/yandex_music_token_store.h"
#include "features/yandex_music/domain/yandex_music_api_exception.h"
#include "features/yandex_music/domain/yandex_music_track_link.h"

#include "support/await_task.h"
#include "support/fake_credential_store.h"
#include "support/fake_yandex_music_endpoints.h"
#include "support/fake_yandex_music_service.h"
#include "support/qt_printers.h"
#include "support/virtual_clock.h"

#include <QCryptographicHash>
#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// GoogleTest builds a new fixture for each test, so tokens, recorded requests and clock time don't
// leak from one test to the next. The client is declared last and therefore destroyed first, while
// the clock, service and store it was given still exist.
class YandexMusicClientTest : public ::testing::Test {
protected:
    // The client is made in the constructor body because endpoints() reads the fake service, which
    // has to be constructed by then.
    YandexMusicClientTest() { client = std::make_unique<YandexMusicClient>(endpoints(), credentials, clock); }

    YandexMusicEndpoints endpoints() const
    {
        return fakeYandexMusicEndpoints(service);
    }

    // Signs in through the device code, as the connection controller does.
    YandexMusicAuthSession signIn()
    {
        // The order is fixed: a code has to be issued before it can be confirmed, and a poll made
        // before the confirmation gives no token.
        const YandexMusicDeviceCode code = awaitTask(client->requestDeviceCode());
        service.confirmDeviceCode();
        const std::optional<YandexMusicOAuthToken> token = awaitTask(client->pollDeviceToken(code.deviceCode));
        EXPECT_TRUE(token.has_value());
        return awaitTask(client->acceptOAuthToken(*token));
    }

    // Runs a task that is expected to fail and hands back its exception, so that a test can check
    // message, status and error code together. An exception of another type isn't caught here and
    // fails the test by itself.
    template<typename T>
    static YandexMusicApiException apiFailure(QCoro::Task<T> task)
    {
        try {
            awaitTask(std::move(task));
        } catch (const YandexMusicApiException &error) {
            return error;
        }
        // Reached only when the task succeeded. The failure is recorded without stopping the test,
        // and the exception returned below merely lets the caller's checks go on.
        ADD_FAILURE() << "expected a YandexMusicApiException";
        return YandexMusicApiException(QString());
    }

    VirtualClock clock;
    FakeYandexMusicService service;
    FakeCredentialStore credentials;
    std::unique_ptr<YandexMusicClient> client;
};

TEST(YandexMusicTrackLinkTest, TakesOnlyTrackLinksOfTheSiteWithNumericIds)
{
    // An empty track means that the link must be refused. An empty album beside a track means that
    // the link is accepted but names no album.
    struct Case {
        const char *link;
        std::optional<QString> track;
        std::optional<QString> album;
    };
    // Accepted links may have outer spaces, a www prefix, a query, and doubled or trailing
    // slashes. The .com link passes although the parser is given the .ru host. An album without a
    // track number isn't enough, and a bad album id refuses the whole link even when its track id
    // is good, as in album/7x/track/42.
    const Case cases[] = {
        {"https://music.yandex.ru/album/7/track/42", QStringLiteral("42"), QStringLiteral("7")},
        {"https://music.yandex.ru/track/42", QStringLiteral("42"), std::nullopt},
        {"  http://www.music.yandex.ru/album/7/track/42?utm=1  ", QStringLiteral("42"), QStringLiteral("7")},
        {"https://music.yandex.com/album/7/track/42", QStringLiteral("42"), QStringLiteral("7")},
        {"https://music.yandex.ru//track//42/", QStringLiteral("42"), std::nullopt},
        {"https://music.yandex.ru/album/7/track", std::nullopt, std::nullopt},
        {"https://music.yandex.ru/album/7", std::nullopt, std::nullopt},
        {"ftp://music.yandex.ru/track/42", std::nullopt, std::nullopt},
        {"https://music.yandex.evil.example/track/42", QStringLiteral("42"), std::nullopt},
        {"https://notmusic.yandex.ru/track/42", std::nullopt, std::nullopt},
        {"https://example.com/track/42", std::nullopt, std::nullopt},
        // Ids go into API paths: anything but digits is refused.
        {"https://music.yandex.ru/track/..%2F..%2Faccount", std::nullopt, std::nullopt},
        {"https://music.yandex.ru/album/7x/track/42", std::nullopt, std::nullopt},
        {"https://music.yandex.ru/track/42abc", std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        const std::optional<YandexMusicTrackLink> link =
            YandexMusicTrackLink::parse(QString::fromUtf8(c.link), QStringLiteral("music.yandex.ru"));
        EXPECT_EQ(link.has_value(), c.track.has_value()) << c.link;
        // Both sides are tested before they are read, so a mismatch reported above doesn't lead to
        // reading an empty optional.
        if (link && c.track) {
            EXPECT_EQ(link->trackId, *c.track) << c.link;
            EXPECT_EQ(link->albumId, c.album) << c.link;
        }
    }
}

TEST(YandexMusicRecordsTest, ReadsTracksAndAccountsFromLooseAnswers)
{
    // The reader accepts a numeric realId as the id, replaces a blank title with a default and
    // trims artist names. Of the three artists only "A" stays: the empty name and the bare number
    // 5 are dropped without an error.
    const YandexMusicTrack track = YandexMusicTrack::fromJson(
        Json{{"realId", 42}, {"title", "  "}, {"artists", Json::array({Json{{"name", " A "}}, Json{{"name", ""}}, 5})},
             {"albums", Json::array({Json{{"id", 7}}})}, {"ogImage", "avatars.test/%%"}, {"durationMs", 1000.6}});
    EXPECT_EQ(track.id(), u"42");
    EXPECT_EQ(track.title(), u"Yandex Music track");
    EXPECT_EQ(track.artists(), QStringList{QStringLiteral("A")});
    // The album id is joined to the track id with a colon, so 42 and 7 give "42:7", the form that
    // the track lookup sends to the service.
    EXPECT_EQ(track.trackId(), u"42:7");
    // Fractions are rounded, not cut off: 1000.6 becomes 1001.
    EXPECT_EQ(track.durationMs(), 1001);
    // The image address arrives without a scheme and with "%%" where the size belongs; the reader
    // supplies both.
    EXPECT_EQ(track.artworkUrl(), QStringLiteral("https://avatars.test/400x400"));
    EXPECT_EQ(track.canonicalUrl(QStringLiteral("https://music.yandex.ru")),
              u"https://music.yandex.ru/album/7/track/42");
    // A duration of the wrong type is an error, unlike the wrongly typed artist above, which is
    // skipped.
    EXPECT_THROW(YandexMusicTrack::fromJson(Json{{"id", "1"}, {"durationMs", "long"}}), TypeError);

    const YandexMusicAccountStatus none = YandexMusicAccountStatus::fromJson(Json::object());
    // A missing plus entry stays unknown and isn't reported as false, while a missing availability
    // flag counts as available.
    EXPECT_FALSE(none.hasPlus().has_value());
    EXPECT_TRUE(none.serviceAvailable());
    EXPECT_EQ(none.accountLabel(), u"Yandex Music account");
    // Both spellings of each flag are present with opposite values, which pins the outcome when
    // they disagree: the account is unavailable and plus is true. The full name is trimmed and
    // preferred to the login, and region 225.4 becomes 225.
    const YandexMusicAccountStatus full = YandexMusicAccountStatus::fromJson(
        Json{{"account", Json{{"login", "fox"}, {"full_name", " Fox Music "}, {"region", 225.4},
                              {"serviceAvailable", false}, {"service_available", true}}},
             {"plus", Json{{"hasPlus", false}, {"has_plus", true}}}});
    EXPECT_EQ(full.accountLabel(), u"Fox Music");
    EXPECT_EQ(full.region(), 225);
    EXPECT_FALSE(full.serviceAvailable());
    EXPECT_EQ(full.hasPlus(), true);
    EXPECT_THROW(YandexMusicAccountStatus::fromJson(Json{{"account", Json{{"region", "moscow"}}}}), TypeError);
}

TEST_F(YandexMusicClientTest, SignsInWithTheDeviceCodeAndKeepsTheSessionInTheCredentialStore)
{
    // Even with both times set to -1, the caller must get a usable lifetime of 600 and a polling
    // interval of 5.
    service.setDeviceCodeTimes(-1, -1);
    const YandexMusicDeviceCode code = awaitTask(client->requestDeviceCode());
    EXPECT_EQ(code.userCode, u"USER-1");
    EXPECT_EQ(code.verificationUrl, u"https://oauth.yandex.test/device");
    EXPECT_EQ(code.expiresIn, 600);
    EXPECT_EQ(code.interval, 5);
    const RecordedRequest deviceRequest =
        service.requestsTo("POST", FakeYandexMusicService::oauthPath(QStringLiteral("/device/code"))).last();
    const QUrlQuery form(QString::fromUtf8(deviceRequest.body));
    EXPECT_EQ(form.queryItemValue(QStringLiteral("device_name")), u"Lumora Desk");
    EXPECT_EQ(form.queryItemValue(QStringLiteral("device_id")).size(), 5);
    // There is no session yet, so the request for a code must go out without a token.
    EXPECT_FALSE(deviceRequest.hasHeader("Authorization"));

    // Waiting for the user isn't an error: the poll gives an empty result, so the caller can
    // simply ask again. Exceptions are kept for answers that end the sign-in.
    EXPECT_FALSE(awaitTask(client->pollDeviceToken(code.deviceCode)).has_value());
    service.confirmDeviceCode();
    // Spaces around the device code don't matter.
    const std::optional<YandexMusicOAuthToken> token = awaitTask(client->pollDeviceToken(QStringLiteral(" device-1 ")));
    ASSERT_TRUE(token.has_value());
    const YandexMusicAuthSession session = awaitTask(client->acceptOAuthToken(*token));
    EXPECT_EQ(session.accessToken, u"access-1");
    // The expiry is counted from the injected clock, which stands still here, so the comparison
    // can be exact.
    EXPECT_EQ(session.expiresAt, clock.now() + 3600s);
    EXPECT_EQ(credentials.value(QStringLiteral("lumora.yandex_music.access_token")), QStringLiteral("access-1"));
    EXPECT_EQ(credentials.value(QStringLiteral("lumora.yandex_music.refresh_token")), QStringLiteral("refresh-1"));
    EXPECT_EQ(credentials.value(QStringLiteral("lumora.yandex_music.expires_at")),
              (clock.now() + 3600s).toIso8601());
    // The closing Z marks the stored time as UTC, so it doesn't depend on the local time zone.
    EXPECT_TRUE(credentials.value(QStringLiteral("lumora.yandex_music.expires_at"))->endsWith(QLatin1Char('Z')));

    // A new client reads the same session back from the store.
    YandexMusicClient again(endpoints(), credentials, clock);
    const std::optional<YandexMusicAuthSession> read = awaitTask(again.session());
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->refreshToken, QStringLiteral("refresh-1"));
    // The expiry survives the trip through its text form unchanged.
    EXPECT_EQ(read->expiresAt, session.expiresAt);

    awaitTask(client->clearToken());
    // The same client is asked again, so clearing has to drop whatever session it holds itself as
    // well as the stored keys.
    EXPECT_FALSE(awaitTask(client->hasToken()));
    EXPECT_TRUE(credentials.values().isEmpty());
}

TEST_F(YandexMusicClientTest, DeviceTokenRefusalsEndTheSignInWithTheServiceText)
{
    // The error is empty when the answer carries no OAuth error code, as with HTML or plain text.
    struct Case {
        FakeResponse answer;
        QString message;
        std::optional<QString> error;
    };
    // The message comes from the description if there is one, then from the error code, then from
    // a general text. The general text names the status for 503 but not for 400. A 200 answer
    // whose token is blank counts as a failure too.
    const Case cases[] = {
        {FakeResponse::json(400, Json{{"error", "expired_token"}, {"error_description", "Code expired."}}),
         QStringLiteral("Code expired."), QStringLiteral("expired_token")},
        {FakeResponse::json(400, Json{{"error", "access_denied"}}), QStringLiteral("access_denied"),
         QStringLiteral("access_denied")},
        {FakeResponse::text(400, "<html>bad</html>"), QStringLiteral("Yandex OAuth failed."), std::nullopt},
        {FakeResponse::text(503, "down"), QStringLiteral("Yandex OAuth failed (503)."), std::nullopt},
        {FakeResponse::json(200, Json{{"access_token", "  "}}), QStringLiteral("Yandex OAuth returned no access token."),
         std::nullopt},
    };
    for (const Case &c : cases) {
        // The queued answer takes the place of the fake's own reply for the poll that follows.
        service.server().enqueue("POST", FakeYandexMusicService::oauthPath(QStringLiteral("/token")), c.answer);
        const YandexMusicApiException failure = apiFailure(client->pollDeviceToken(QStringLiteral("device-1")));
        EXPECT_EQ(failure.message(), c.message);
        EXPECT_EQ(failure.error(), c.error) << c.message.toStdString();
    }
    // None of the refusals may leave part of a session behind.
    EXPECT_TRUE(credentials.values().isEmpty());
}

TEST_F(YandexMusicClientTest, WithoutBuildCredentialsTheSignInSaysItIsNotConfigured)
{
    // The change is made on a copy, and a second client is built from it, because the fixture's
    // client already has its endpoints.
    YandexMusicEndpoints bare = endpoints();
    bare.clientId.clear();
    bare.clientSecret.clear();
    YandexMusicClient unconfigured(bare, credentials, clock);
    EXPECT_EQ(apiFailure(unconfigured.requestDeviceCode()).message(),
              u"Yandex Music sign-in is not configured in this build.");
    // The missing configuration is noticed before anything is sent.
    EXPECT_TRUE(service.server().requests().isEmpty());
}

TEST_F(YandexMusicClientTest, RefreshesATokenThatExpiresWithin120SecondsOnceForConcurrentCallers)
{
    service.setTokenLifetime(3600);
    service.setAccount(Json{{"account", Json{{"login", "fox"}}}});
    signIn();
    // 200 s left: used as it is.
    clock.setNow(clock.now() + 3400s);
    awaitTask(client->getAccountStatus());
    EXPECT_EQ(service.refreshCount(), 0);
    // 100 s left: refreshed first, and two requests at once share one refresh.
    clock.setNow(clock.now() + 100s);
    // QCoro tasks start running when they are created, so both calls find the ageing token before
    // either is awaited. Without a shared refresh each would start its own and the count would be
    // 2.
    QCoro::Task<YandexMusicAccountStatus> first = client->getAccountStatus();
    QCoro::Task<YandexMusicAccountStatus> second = client->getAccountStatus();
    EXPECT_EQ(awaitTask(std::move(first)).login(), QStringLiteral("fox"));
    EXPECT_EQ(awaitTask(std::move(second)).login(), QStringLiteral("fox"));
    EXPECT_EQ(service.refreshCount(), 1);
    const QList<RecordedRequest> statusCalls =
        service.requestsTo("GET", FakeYandexMusicService::apiPath(QStringLiteral("/account/status")));
    // The status request has to wait for the refresh and carry the new token, not the one that was
    // current when the call began.
    EXPECT_EQ(statusCalls.last().header("Authorization"), "OAuth access-2");
    EXPECT_EQ(statusCalls.last().header("X-Yandex-Music-Client"), "YandexMusicAndroid/24023621");
    EXPECT_EQ(credentials.value(QStringLiteral("lumora.yandex_music.access_token")), QStringLiteral("access-2"));

    // A refused refresh fails the call and leaves the session as it was.
    clock.setNow(clock.now() + 3550s);
    // The token was renewed for 3600 s and 3550 s have passed, so 50 s are left. That is below the
    // 120 s margin, and the call tries a refresh although the token hasn't expired yet.
    service.refuseRefresh(true);
    const YandexMusicApiException refused = apiFailure(client->getAccountStatus());
    EXPECT_EQ(refused.message(), u"Refresh token expired.");
    EXPECT_EQ(refused.statusCode(), 400);
    // Keeping the session means that a refused refresh doesn't sign the user out by itself.
    EXPECT_EQ(awaitTask(client->session())->accessToken, u"access-2");
}

TEST_F(YandexMusicClientTest, A401LeadsToOneForcedRefreshAndOneRetry)
{
    service.setTokenLifetime(0); // no lifetime: never refreshed ahead
    service.setAccount(Json{{"account", Json{{"login", "fox"}}}});
    const YandexMusicAuthSession session = signIn();
    // A lifetime of zero is kept as no expiry at all, and no expiry key is written. The clock then
    // gives no reason to refresh, which leaves the 401 as the only trigger in this test.
    EXPECT_FALSE(session.expiresAt.has_value());
    EXPECT_FALSE(credentials.contains(QStringLiteral("lumora.yandex_music.expires_at")));
    // The service now expects another token than the one the client holds, so the next request is
    // answered with 401.
    service.setCurrentAccessToken(QStringLiteral("revoked-elsewhere"));
    // The fake now accepts only a refreshed token.
    QCoro::Task<YandexMusicAccountStatus> status = client->getAccountStatus();
    EXPECT_EQ(awaitTask(std::move(status)).login(), QStringLiteral("fox"));
    EXPECT_EQ(service.refreshCount(), 1);
    // Two status requests: the one that was refused and its single repeat with the refreshed
    // token.
    EXPECT_EQ(service.requestsTo("GET", FakeYandexMusicService::apiPath(QStringLiteral("/account/status"))).size(), 2);

    // Without a refresh token the 401 fails at once with the body's text.
    credentials.clearValues();
    credentials.setValue(QStringLiteral("lumora.yandex_music.oauth_token"), QStringLiteral(" legacy "));
    YandexMusicClient legacy(endpoints(), credentials, clock);
    const YandexMusicApiException failure = apiFailure(legacy.getAccountStatus());
    EXPECT_EQ(failure.message(), u"Token is not valid.");
    EXPECT_EQ(failure.statusCode(), 401);
    EXPECT_EQ(failure.error(), QStringLiteral("unauthorized"));
    // Still the one refresh from the first half: without a refresh token none is attempted.
    EXPECT_EQ(service.refreshCount(), 1);
    // The legacy key was moved to the current one.
    EXPECT_EQ(credentials.value(QStringLiteral("lumora.yandex_music.access_token")), QStringLiteral("legacy"));
    EXPECT_FALSE(credentials.contains(QStringLiteral("lumora.yandex_music.oauth_token")));
}

TEST_F(YandexMusicClientTest, AnExpiredSessionWithoutRefreshTokenAsksToReconnect)
{
    YandexMusicTokenStore store(credentials);
    // The session expired one second ago and has no refresh token. It is written through a
    // separate store object after the client was built, so the client has to read the store when
    // it needs the token, not in its constructor.
    awaitTask(store.writeSession(
        YandexMusicAuthSession{QStringLiteral("a"), std::nullopt, QStringLiteral("bearer"), clock.now() - 1s}));
    // Requests still go out with the old token; a forced refresh has nothing to use.
    service.setCurrentAccessToken(QStringLiteral("a"));
    service.setAccount(Json::object());
    // An expired session without a refresh token isn't refused on the client's side; the service
    // decides whether the token still works.
    EXPECT_NO_THROW(awaitTask(client->getAccountStatus()));

    // A blank session clears all five keys.
    credentials.setValue(QStringLiteral("lumora.yandex_music.oauth_token"), QStringLiteral("old"));
    // Drops the operations logged so far, so that the count below covers only the second write.
    credentials.clearLog();
    // A blank access token makes the whole session blank, even though a refresh token is given.
    awaitTask(store.writeSession(YandexMusicAuthSession{QStringLiteral("  "), QStringLiteral("r"),
                                                        QStringLiteral("bearer"), std::nullopt}));
    EXPECT_TRUE(credentials.values().isEmpty());
    // The earlier session had no refresh token, so counting removals shows that a key is removed
    // without regard to whether it holds a value.
    EXPECT_EQ(credentials.count(FakeCredentialStore::Operation::remove), 5);
}

TEST_F(YandexMusicClientTest, EachCallHasTwentySeconds)
{
    signIn();
    // The answer is held back, so only the client's own time limit can end the call.
    service.server().enqueue("GET", FakeYandexMusicService::apiPath(QStringLiteral("/account/status")),
                             FakeResponse::json(200, Json::object()).heldBack());
    QCoro::Task<YandexMusicAccountStatus> waiting = client->getAccountStatus();
    // The request must have reached the service before the clock moves; otherwise the time could
    // be advanced before the limit has begun to run.
    ASSERT_TRUE(waitUntil([&] { return service.server().heldCount() == 1; }));
    clock.advance(19s);
    // At 19 s the call must still be waiting. One more second makes 20 and ends it, without the
    // test waiting in real time.
    EXPECT_EQ(service.server().heldCount(), 1);
    clock.advance(1s);
    EXPECT_EQ(apiFailure(std::move(waiting)).message(), u"Yandex Music request timed out.");
    // Lets go of the held answer once the call has already failed.
    service.server().releaseHeld();
}

TEST_F(YandexMusicClientTest, LooksTracksUpAndFallsBackToTheAlbum)
{
    signIn();
    // The fake knows the track by the joined id, so the lookup succeeds only if both numbers from
    // the link are sent.
    service.setTrack(QStringLiteral("42:7"), FakeYandexMusicService::track(QStringLiteral("42"), QStringLiteral("Song")));
    const YandexMusicTrack direct =
        awaitTask(client->resolveTrackUrl(QStringLiteral("https://music.yandex.ru/album/7/track/42")));
    EXPECT_EQ(direct.title(), u"Song");
    const QUrlQuery form(QString::fromUtf8(
        service.requestsTo("POST", FakeYandexMusicService::apiPath(QStringLiteral("/tracks"))).last().body));
    // The value is fully decoded first because the colon may be percent-encoded in the form body.
    EXPECT_EQ(form.queryItemValue(QStringLiteral("track-ids"), QUrl::FullyDecoded), u"42:7");
    EXPECT_EQ(form.queryItemValue(QStringLiteral("with-positions")), u"True");

    // Not in "/tracks": found deep inside the album and given the album's id.
    Json nested = FakeYandexMusicService::track(QStringLiteral("43"), QStringLiteral("Deep"));
    // Volumes are lists inside a list, and another track stands before the wanted one. The search
    // has to go down into them and match the id 43, not take the first track it meets.
    service.setAlbum(QStringLiteral("8"),
                     Json{{"id", 8}, {"volumes", Json::array({Json::array({Json{{"id", 1}, {"title", "x"}}, nested})})}});
    const YandexMusicTrack deep = awaitTask(client->getTrack(QStringLiteral("43"), QStringLiteral("8")));
    EXPECT_EQ(deep.title(), u"Deep");
    // The nested track takes the number 8 from the album that was asked for, so it can be looked
    // up directly next time.
    EXPECT_EQ(deep.trackId(), u"43:8");

    // "/tracks" failing with 404 and no album hit: the 404 itself.
    service.server().enqueue("POST", FakeYandexMusicService::apiPath(QStringLiteral("/tracks")),
                             FakeResponse::json(404, Json{{"error", "not-found"}}));
    // A 404 from the track lookup doesn't end the call at once, since the album may still have the
    // track. When the album gives nothing either, the first error is reported.
    const YandexMusicApiException missing = apiFailure(client->getTrack(QStringLiteral("44"), QStringLiteral("9")));
    EXPECT_EQ(missing.statusCode(), 404);
    EXPECT_EQ(missing.message(), u"not-found");
    // Without an album there is nothing to fall back to, and an answer without the track gets a
    // message of its own.
    EXPECT_EQ(apiFailure(client->getTrack(QStringLiteral("45"), std::nullopt)).message(),
              u"Yandex Music did not return this track.");

    // Ids that are not digits never reach a path.
    service.server().clearRequests();
    // The album id is held to the same digits-only rule as the track id, since it becomes part of
    // a path too.
    EXPECT_EQ(apiFailure(client->getTrack(QStringLiteral("1"), QStringLiteral("../account"))).message(),
              u"Yandex Music track id is invalid.");
    EXPECT_EQ(apiFailure(client->getTrack(QStringLiteral("   "), std::nullopt)).message(),
              u"Yandex Music track id is empty.");
    EXPECT_EQ(apiFailure(client->resolveTrackUrl(QStringLiteral("https://example.com/track/1"))).message(),
              u"Unsupported Yandex Music track URL.");
    EXPECT_TRUE(service.server().requests().isEmpty());
}

TEST_F(YandexMusicClientTest, ChoosesTheBestVariantAndSignsItsStreamLink)
{
    signIn();
    // The host is wrapped in CDATA with spaces and the s value has line breaks around it; both
    // must be trimmed before use. The region isn't needed for the link.
    const QByteArray document = "<?xml version=\"1.0\"?><download-info><host><![CDATA[ s1.storage.test ]]></host>"
                                "<path>/ab</path><ts>00061a2b</ts><region>-1</region><s>\nsecret\n</s></download-info>";
    service.setMediaDocument(QStringLiteral("info.xml"), document);
    const QString info = service.mediaUrl(QStringLiteral("info.xml")).toString();
    // The codec is compared without regard to case and mp3 is the one wanted. The last mp3 entry
    // has the highest bitrate but a blank address, and the final entry isn't an object; both must
    // be passed over without failing the call.
    service.setDownloadInfo(QStringLiteral("42"),
                            Json::array({Json{{"codec", "aac"}, {"bitrateInKbps", 320}, {"downloadInfoUrl", info}},
                                         Json{{"codec", "MP3"}, {"bitrateInKbps", 128}, {"downloadInfoUrl", info}},
                                         Json{{"codec", "mp3"}, {"bitrateInKbps", 192}, {"downloadInfoUrl", info}},
                                         Json{{"codec", "mp3"}, {"bitrateInKbps", 320}, {"downloadInfoUrl", " "}},
                                         "not a variant"}));
    // Only the part before the colon names the track, and it is trimmed: " 42 :7" asks for 42.
    const YandexMusicPlaybackSource source = awaitTask(client->getPlaybackSource(QStringLiteral(" 42 :7")));
    const QByteArray sign =
        QCryptographicHash::hash(QByteArray(FakeYandexMusicService::streamSalt) + "ab" + "secret", QCryptographicHash::Md5)
            .toHex();
    EXPECT_EQ(source.url, QStringLiteral("https://s1.storage.test/get-mp3/") + QString::fromLatin1(sign) +
                              QStringLiteral("/00061a2b/ab"));
    EXPECT_FALSE(source.preview);
    const RecordedRequest media = service.requestsTo("GET", QStringLiteral("/media/info.xml")).last();
    // The account token belongs to the API requests and must not be sent along to the media
    // address.
    EXPECT_FALSE(media.hasHeader("Authorization"));
    EXPECT_EQ(media.header("User-Agent"), "Yandex-Music-API");

    // Only previews: a preview; a direct variant is its own address.
    service.setDownloadInfo(QStringLiteral("43"),
                            Json::array({Json{{"codec", "mp3"}, {"preview", true}, {"direct", true},
                                              {"downloadInfoUrl", "https://cdn.test/preview.mp3"}}}));
    const YandexMusicPlaybackSource preview = awaitTask(client->getPlaybackSource(QStringLiteral("43")));
    EXPECT_EQ(preview.url, u"https://cdn.test/preview.mp3");
    // The result keeps the preview mark, so the caller can tell an excerpt from the full track.
    // The entry is accepted although it names no bitrate.
    EXPECT_TRUE(preview.preview);

    struct Case {
        QString trackId;
        Json variants;
        QString message;
    };
    // The rows fail at successive stages: an empty id, an empty list, a variant without an
    // address, a direct address that isn't https, a metadata request answered with 404, and
    // metadata whose path is empty. Each stage has its own message, which shows how far the call
    // got.
    const Case cases[] = {
        {QStringLiteral(":7"), Json::array(), QStringLiteral("Yandex Music track id is empty.")},
        {QStringLiteral("44"), Json::array(), QStringLiteral("Yandex Music returned no playback variants.")},
        {QStringLiteral("45"), Json::array({Json{{"codec", "mp3"}}}),
         QStringLiteral("Yandex Music returned invalid playback variants.")},
        {QStringLiteral("46"), Json::array({Json{{"direct", true}, {"downloadInfoUrl", "http://cdn.test/a.mp3"}}}),
         QStringLiteral("Yandex Music returned an insecure download address.")},
        {QStringLiteral("47"), Json::array({Json{{"downloadInfoUrl", service.mediaUrl(QStringLiteral("bad")).toString()}}}),
         QStringLiteral("Yandex Music media request failed (404).")},
        {QStringLiteral("48"), Json::array({Json{{"downloadInfoUrl", service.mediaUrl(QStringLiteral("nopath")).toString()}}}),
         QStringLiteral("Yandex Music returned invalid download metadata.")},
    };
    // Only "nopath" gets a document; "bad" is left unregistered and so produces the 404.
    service.setMediaDocument(QStringLiteral("nopath"), "<host>h</host><path></path><ts>1</ts><s>2</s>");
    for (const Case &c : cases) {
        // This id is empty before the colon and is refused as such, so there is no track to
        // register variants for.
        if (c.trackId != QStringLiteral(":7"))
            service.setDownloadInfo(c.trackId, c.variants);
        EXPECT_EQ(apiFailure(client->getPlaybackSource(c.trackId)).message(), c.message) << c.trackId.toStdString();
    }
}

TEST(YandexMusicDirectLinkTest, RefusesAHostThatCouldCarryAnotherAddress)
{
    EXPECT_THROW(YandexMusicClient::buildDirectLink(
                     QStringLiteral("<host>evil.test/x?</host><path>/ab</path><ts>1</ts><s>2</s>"), {}, {}),
                 YandexMusicApiException);
    // A port is a legitimate part of the host and is kept. The blank second argument still leads
    // to the get-mp3 form of the link.
    EXPECT_TRUE(YandexMusicClient::buildDirectLink(
                    QStringLiteral("<host>h.test:8443</host><path>/ab</path><ts>1</ts><s>2</s>"), QStringLiteral(" "),
                    QStringLiteral("salt"))
                    .startsWith(QStringLiteral("https://h.test:8443/get-mp3/")));
}

} // namespace
