#include "features/music_links/data/music_link_api.h"
#include "features/music_links/domain/music_link_settings.h"
#include "features/music_links/domain/vk_music_track_locator.h"
#include "features/yandex_music/data/yandex_music_client.h"

#include "support/await_task.h"
#include "support/counting_token_provider.h"
#include "support/failure_text.h"
#include "support/fake_credential_store.h"
#include "support/fake_yandex_music_endpoints.h"
#include "support/fake_yandex_music_service.h"
#include "support/fake_music_link_service.h"
#include "support/virtual_clock.h"

#include <gtest/gtest.h>

namespace {

struct LinkPolicyCase {
    const char *url;
    MusicLinkSettings::Changes settings;
    bool accepted;
};

void PrintTo(const LinkPolicyCase &row, std::ostream *out) { *out << row.url; }

class MusicLinkPolicy : public testing::TestWithParam<LinkPolicyCase> {};

struct VkAudioCase {
    const char *url;
    const char *providerItemId;
    const char *exact; // nullptr: none
};

void PrintTo(const VkAudioCase &row, std::ostream *out) { *out << row.url; }

class VkAudioIds : public testing::TestWithParam<VkAudioCase> {};

QCoro::Task<QString> linkTestToken(bool forceRefresh)
{
    co_return forceRefresh ? QStringLiteral("fresh") : QStringLiteral("stale");
}

class MusicLinkApiTest : public testing::Test {
protected:
    MusicLinkTrack resolve(const QString &url) { return awaitTask(api.resolve(url)); }
    QString failureOf(const QString &url)
    {
        return failureTextOf([&] { resolve(url); });
    }

    VirtualClock clock;
    FakeMusicLinkService service{&clock};
    MusicLinkApi api{linkTestToken, service.baseUrl() + QLatin1Char('/'), clock};
};

} // namespace

TEST_P(MusicLinkPolicy, AcceptsOnlyAllowedProviderLinks)
{
    EXPECT_EQ(MusicLinkSettings().copyWith(GetParam().settings).acceptsUrl(QString::fromUtf8(GetParam().url)),
              GetParam().accepted);
}

INSTANTIATE_TEST_SUITE_P(
    Links, MusicLinkPolicy,
    testing::Values(
        LinkPolicyCase{"https://www.youtube.com/watch?v=a", {}, true},
        LinkPolicyCase{"  https://youtu.be/a  ", {}, true},
        LinkPolicyCase{"http://m.youtube.com/watch?v=a", {}, true},
        LinkPolicyCase{"https://youtu.be/a", {.youtubeLinkPolicy = YouTubeLinkPolicy::musicOnly}, false},
        LinkPolicyCase{"https://www.music.youtube.com/watch?v=a",
                       {.youtubeLinkPolicy = YouTubeLinkPolicy::musicOnly}, true},
        LinkPolicyCase{"https://youtu.be/a", {.allowYouTube = false}, false},
        LinkPolicyCase{"https://vk.com/anything/at/all", {}, true},
        LinkPolicyCase{"https://m.vk.ru/", {}, true},
        LinkPolicyCase{"https://music.vk.com/audio1_2", {.allowVk = false}, false},
        LinkPolicyCase{"https://music.yandex.ru/album/5/track/7", {}, true},
        LinkPolicyCase{"https://music.yandex.com/track/7", {}, true},
        LinkPolicyCase{"https://music.yandex.ru/album/5", {}, false},
        LinkPolicyCase{"https://music.yandex.ru/track/", {}, false},
        LinkPolicyCase{"https://music.yandex.ru/track/7", {.allowYandex = false}, false},
        LinkPolicyCase{"ftp://youtube.com/a", {}, false},
        LinkPolicyCase{"youtube.com/watch?v=a", {}, false},
        LinkPolicyCase{"https://notyoutube.com/a", {}, false},
        LinkPolicyCase{"https://youtube.com.evil.test/a", {}, false}));

TEST_P(VkAudioIds, FindTheExactRecording)
{
    const VkAudioCase &row = GetParam();
    const std::optional<QString> itemId =
        row.providerItemId ? std::optional<QString>(QString::fromUtf8(row.providerItemId)) : std::nullopt;
    const std::optional<QString> exact = VkMusicTrackLocator::exactAudioId(QString::fromUtf8(row.url), itemId);
    EXPECT_EQ(exact, row.exact ? std::optional<QString>(QString::fromUtf8(row.exact)) : std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(
    Ids, VkAudioIds,
    testing::Values(VkAudioCase{"https://vk.com/audio-2001_77", nullptr, "-2001_77"},
                    VkAudioCase{"https://vk.com/music?z=AUDIO12_34", nullptr, "12_34"},
                    VkAudioCase{"https://vk.com/away?to=%2Faudio5_6%3Fx", nullptr, "5_6"},
                    VkAudioCase{"https://vk.com/audio1_2", " audio9_8 ", "9_8"},
                    VkAudioCase{"https://vk.com/audio1_2", "not-an-id", "1_2"},
                    VkAudioCase{"https://vk.com/music/playlist/1_2", nullptr, nullptr}));

TEST_F(MusicLinkApiTest, ResolvesThroughTheProductApiWithTheAccountsToken)
{
    service.setTrack(QStringLiteral("https://youtu.be/a1"),
                     FakeMusicLinkService::youtubeTrack(QStringLiteral("https://youtu.be/a1"), QStringLiteral("a1")));
    EXPECT_EQ(api.endpoint().path(), QStringLiteral("/api/v1/music/links/resolve"));
    const MusicLinkTrack track = resolve(QStringLiteral("https://youtu.be/a1"));
    EXPECT_EQ(track.provider, MusicLinkProvider::youtube);
    EXPECT_EQ(track.providerItemId, QStringLiteral("a1"));
    EXPECT_EQ(track.durationMs, 180000);
    EXPECT_EQ(track.playerPath, QStringLiteral("music/player/a1"));
    const RecordedRequest sent = service.requests().value(0);
    EXPECT_EQ(sent.header("authorization"), QByteArray("Bearer stale"));
    EXPECT_EQ(sent.header("content-type"), QByteArray("application/json"));
    EXPECT_EQ(sent.json(), Json({{"url", "https://youtu.be/a1"}}));
}

TEST_F(MusicLinkApiTest, AVkLinkKeepsItsExactAudioIdAndTheLinkAsPosted)
{
    const QString posted = QStringLiteral(" https://vk.com/music?z=audio%2D3_44 ");
    Json answer = FakeMusicLinkService::youtubeTrack(QStringLiteral("https://vk.com/other"), QStringLiteral("9_9"));
    answer["provider"] = "vk";
    service.setTrack(posted, answer);
    const MusicLinkTrack track = resolve(posted);
    EXPECT_EQ(track.provider, MusicLinkProvider::vk);
    EXPECT_EQ(track.providerItemId, QStringLiteral("-3_44"));
    EXPECT_EQ(track.canonicalUrl, posted.trimmed());
    EXPECT_EQ(track.playerPath, std::nullopt);
    EXPECT_EQ(track.title, QStringLiteral("Song 9_9"));

    // Without an id in the link the answer stays as it is.
    service.setTrack(QStringLiteral("https://vk.com/x"), answer);
    EXPECT_EQ(resolve(QStringLiteral("https://vk.com/x")).canonicalUrl, QStringLiteral("https://vk.com/other"));
}

TEST_F(MusicLinkApiTest, RetriesOnceWithARefreshedTokenAfter401)
{
    service.answerNextWith(FakeResponse::json(401, Json{{"message", "expired"}}));
    EXPECT_EQ(resolve(QStringLiteral("https://youtu.be/b2")).providerItemId, QStringLiteral("b2"));
    ASSERT_EQ(service.requests().size(), 2);
    EXPECT_EQ(service.requests()[1].header("authorization"), QByteArray("Bearer fresh"));

    service.answerNextWith(FakeResponse::json(401, Json::object()));
    service.answerNextWith(FakeResponse::json(401, Json::object()));
    EXPECT_EQ(failureOf(QStringLiteral("https://youtu.be/c3")), QStringLiteral("Music Link request failed (401)."));
}

struct ResolveFailureCase {
    const char *name;
    int status;
    QByteArray body;
    const char *failure;
};

void PrintTo(const ResolveFailureCase &row, std::ostream *out) { *out << row.name; }

class MusicLinkResolveFailures : public MusicLinkApiTest, public testing::WithParamInterface<ResolveFailureCase> {};

TEST_P(MusicLinkResolveFailures, ReachTheCallerWithTheirMessage)
{
    const ResolveFailureCase &row = GetParam();
    service.answerNextWith(FakeResponse::text(row.status, row.body, "application/json"));
    EXPECT_EQ(failureOf(QStringLiteral("https://youtu.be/x")), QString::fromUtf8(row.failure));
}

INSTANTIATE_TEST_SUITE_P(
    Answers, MusicLinkResolveFailures,
    testing::Values(
        ResolveFailureCase{"messageTrimmed", 422, R"({"message":"  Not a song.  "})", "Not a song."},
        ResolveFailureCase{"messageList", 400, R"({"message":["url must be set","url too long"]})",
                           "url must be set\nurl too long"},
        ResolveFailureCase{"blankMessage", 500, R"({"message":"   "})", "Music Link request failed (500)."},
        ResolveFailureCase{"htmlPage", 502, "<html>bad gateway</html>", "Music Link request failed (502)."},
        ResolveFailureCase{"notAnObject", 200, "[1,2]", "Lumora API returned invalid music-link JSON."},
        ResolveFailureCase{"wrongFieldType", 200, R"({"provider":"youtube","title":5})",
                           "FormatException: Invalid value of \"title\"."}));

TEST_F(MusicLinkApiTest, AnAttemptTimesOutAfter25Seconds)
{
    FakeResponse slow = FakeResponse::json(200, FakeMusicLinkService::youtubeTrack(QStringLiteral("u"), QStringLiteral("u")));
    slow.held = true;
    service.answerNextWith(slow);
    bool done = false;
    QString failure;
    [](MusicLinkApi &client, bool &finished, QString &text) -> QCoro::Task<void> {
        try {
            co_await client.resolve(QStringLiteral("https://youtu.be/slow"));
        } catch (const MusicLinkApiException &error) {
            text = error.message();
            EXPECT_EQ(error.statusCode(), std::nullopt);
        }
        finished = true;
    }(api, done, failure);
    ASSERT_TRUE(waitUntil([&] { return service.requests().size() == 1; }));
    clock.advance(std::chrono::seconds(24));
    EXPECT_FALSE(done);
    clock.advance(std::chrono::seconds(1));
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_EQ(failure, QStringLiteral("Music Link request timed out. Please try again."));
    service.server().releaseHeld();
}

TEST(MusicLinkPlayback, LinksOfTheVideoAndVkServicesPlayFromTheirOwnAddress)
{
    VirtualClock clock;
    MusicLinkApi api(linkTestToken, QStringLiteral("http://127.0.0.1:1/api"), clock);
    MusicLinkTrack track;
    track.provider = MusicLinkProvider::vk;
    track.canonicalUrl = QStringLiteral("https://vk.com/audio1_2");
    EXPECT_EQ(awaitTask(api.resolvePlaybackUrl(track)), track.canonicalUrl);
    track.provider = MusicLinkProvider::yandex;
    track.providerItemId = QStringLiteral("   ");
    EXPECT_EQ(failureTextOf([&] { awaitTask(api.resolvePlaybackUrl(track)); }),
              QStringLiteral("Yandex Music track is missing its provider id."));
}

// --- Yandex Music links through the account's own client --------------------------

namespace {

class YandexLinkThroughTheClient : public testing::Test {
protected:
    YandexLinkThroughTheClient()
    {
        const YandexMusicEndpoints endpoints = fakeYandexMusicEndpoints(yandex);
        client = std::make_unique<YandexMusicClient>(endpoints, credentials, clock);
        api.setYandexClient(client.get());
    }

    // The streamer signs in through the device code, over the link API.
    void signIn()
    {
        const YandexMusicDeviceCode code = awaitTask(api.requestYandexDeviceCode());
        yandex.confirmDeviceCode();
        const std::optional<YandexMusicOAuthToken> token = awaitTask(client->pollDeviceToken(code.deviceCode));
        ASSERT_TRUE(token.has_value());
        awaitTask(api.acceptYandexOAuthToken(*token));
    }

    VirtualClock clock;
    FakeMusicLinkService service;
    FakeYandexMusicService yandex;
    FakeCredentialStore credentials;
    std::unique_ptr<YandexMusicClient> client;
    MusicLinkApi api{linkTestToken, service.baseUrl(), clock};
};

} // namespace

TEST_F(YandexLinkThroughTheClient, AYandexTrackLinkIsReadByTheClientAndNeverSentToTheProductApi)
{
    signIn();
    EXPECT_TRUE(awaitTask(api.hasYandexToken()));
    Json song = FakeYandexMusicService::track(QStringLiteral("2"), QStringLiteral("Northern Lights"), QStringLiteral("1"));
    song["artists"] = Json::array({Json{{"name", "Aurora"}}, Json{{"name", "Band"}}});
    song["durationMs"] = 201000;
    yandex.setTrack(QStringLiteral("2:1"), song);

    const MusicLinkTrack track = awaitTask(api.resolve(QStringLiteral("https://music.yandex.ru/album/1/track/2")));
    EXPECT_EQ(track.provider, MusicLinkProvider::yandex);
    EXPECT_EQ(track.title, QStringLiteral("Northern Lights"));
    EXPECT_EQ(track.author, QStringLiteral("Aurora, Band"));
    EXPECT_EQ(track.durationMs, 201000);
    EXPECT_EQ(track.providerItemId, QStringLiteral("2:1"));
    EXPECT_TRUE(track.canonicalUrl.startsWith(QStringLiteral("https://music.yandex.ru/")));
    EXPECT_FALSE(track.playerPath.has_value());
    EXPECT_TRUE(service.requests().isEmpty());
    EXPECT_FALSE(yandex.requestsTo("POST", FakeYandexMusicService::apiPath(QStringLiteral("/tracks"))).isEmpty());

    // Any other link still goes to the product API.
    service.answerNextWith(FakeResponse::json(200, FakeMusicLinkService::youtubeTrack(QStringLiteral("u"), QStringLiteral("u"))));
    awaitTask(api.resolve(QStringLiteral("https://youtu.be/u")));
    EXPECT_EQ(service.requests().size(), 1);
}

TEST_F(YandexLinkThroughTheClient, TheServicesRefusalsArriveAsLinkErrorsWithTheirStatus)
{
    signIn();
    yandex.server().enqueue("POST", FakeYandexMusicService::apiPath(QStringLiteral("/tracks")),
                            FakeResponse::json(503, Json{{"message", "Service is resting"}}));
    try {
        awaitTask(api.resolve(QStringLiteral("https://music.yandex.ru/album/1/track/2")));
        ADD_FAILURE() << "the refusal was not reported";
    } catch (const MusicLinkApiException &error) {
        EXPECT_EQ(error.message(), QStringLiteral("Service is resting"));
        EXPECT_EQ(error.statusCode(), 503);
    }
    yandex.server().enqueue("GET", FakeYandexMusicService::apiPath(QStringLiteral("/account/status")),
                            FakeResponse::json(403, Json{{"message", "Not for you"}}));
    try {
        awaitTask(api.yandexAccountStatus());
        ADD_FAILURE() << "the refusal was not reported";
    } catch (const MusicLinkApiException &error) {
        EXPECT_EQ(error.message(), QStringLiteral("Not for you"));
        EXPECT_EQ(error.statusCode(), 403);
    }
    EXPECT_TRUE(service.requests().isEmpty());

    // Signed out, the account calls say so through the link API.
    awaitTask(api.clearYandexToken());
    EXPECT_FALSE(awaitTask(api.hasYandexToken()));
    EXPECT_FALSE(awaitTask(api.yandexAuthSession()).has_value());
}
