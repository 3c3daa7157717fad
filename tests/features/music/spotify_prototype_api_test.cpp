/*
 * Runs the Spotify API client against a local fake service and checks both directions: what the
 * requests carry, and what the client makes of good, malformed, refused and late answers. A test
 * scripts the next answer with enqueue or sets the service's standing data, awaits one client
 * call, and then looks at the recorded requests. Tokens come from a counting provider and time
 * from a virtual clock, so renewals can be counted and timeouts tested without waiting.
 */
#include "features/music/data/spotify_prototype_api.h"

#include "support/await_task.h"
#include "support/counting_token_provider.h"
#include "support/fake_spotify_service.h"
#include "support/virtual_clock.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace std::chrono_literals;

namespace {

class SpotifyApiTest : public testing::Test {
protected:
    // Runs a call to its end and turns the outcome into text. The service's own exception gives
    // its plain message; any other gets the prefix "other: ", so a test can tell the two apart. A
    // call that succeeds gives "no failure" and therefore fails the comparison.
    QString failureOf(QCoro::Task<void> call)
    {
        try {
            awaitTask(std::move(call));
        } catch (const SpotifyPrototypeApiException &error) {
            // Set for API exceptions alone; after any other outcome it still holds the status of
            // an earlier call.
            lastStatus = error.statusCode();
            return error.message();
        } catch (const std::exception &error) {
            return QStringLiteral("other: ") + exceptionText(error);
        }
        return QStringLiteral("no failure");
    }
    // Drops the result of a call so that failureOf can take it. The task is a by-value parameter
    // and so lives in this coroutine's own frame until it is done.
    template <typename T>
    QCoro::Task<void> ignoring(QCoro::Task<T> call)
    {
        co_await std::move(call);
    }

    // The order matters: the service takes the clock's address, and the client needs the service's
    // URL and the token provider, so each stands after what it uses.
    VirtualClock clock;
    FakeSpotifyService service{&clock};
    CountingTokens tokens;
    // The extra slash at the end of the base URL is deliberate: the requests must still go to a
    // path without a double slash.
    SpotifyPrototypeApi api{tokens.provider(), service.baseUrl() + QStringLiteral("/"), clock};
    std::optional<int> lastStatus;
};

TEST_F(SpotifyApiTest, ReadsStatusPlaybackAndTheEndpointsRequests)
{
    service.status = Json{{"linked", true},
                          {"displayName", "Ann"},
                          {"product", "premium"},
                          {"linkedAt", "2026-01-02T03:04:05Z"},
                          {"devices", Json::array({FakeSpotifyService::activeDevice(), "not a device",
                                                   Json{{"id", " "}, {"name", "  "}, {"volumePercent", 40}}})},
                          {"deviceError", nullptr}};
    const SpotifyPrototypeStatus status = awaitTask(api.status());
    EXPECT_TRUE(status.linked);
    EXPECT_EQ(status.linkedAt, UtcTime::parseIso8601(QStringLiteral("2026-01-02T03:04:05Z")));
    ASSERT_EQ(status.devices.size(), 2);
    EXPECT_TRUE(status.devices[0].isControllable());
    EXPECT_EQ(status.devices[1].name, QStringLiteral("Spotify device"));
    EXPECT_FALSE(status.devices[1].isControllable());

    const RecordedRequest request = service.requestsTo("GET", "status").first();
    EXPECT_EQ(request.header("authorization"), QByteArray("Bearer token-1"));
    EXPECT_EQ(request.path, QStringLiteral("/api/v1/platforms/spotify/status"));

    // "yes" is not a boolean and counts as not playing, 1500.6 ms is rounded to 1501, and a track
    // that is the number 4 is treated as no track.
    service.playback = Json{{"active", true}, {"playing", "yes"}, {"progressMs", 1500.6}, {"track", 4}};
    const SpotifyPlaybackState playback = awaitTask(api.playback());
    EXPECT_TRUE(playback.active);
    EXPECT_FALSE(playback.playing);
    EXPECT_EQ(playback.progressMs, 1501);
    EXPECT_FALSE(playback.track.has_value());

    // The search text travels whole, whatever it holds.
    const QString query = QStringLiteral("AC/DC & friends + 100% ü");
    // "&" and "+" would split the query or turn into a space, and "%" would start an escape, if
    // the client did not encode them.
    awaitTask(api.search(query));
    EXPECT_EQ(service.requestsTo("GET", "search").first().query.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded),
              query);

    // The client takes the volume as a share from 0 to 1, the service wants whole percent: 0.5 is
    // sent as 50.
    awaitTask(api.setVolume(0.5));
    EXPECT_EQ(service.requestsTo("POST", "volume").first().json(), (Json{{"volumePercent", 50}}));
    EXPECT_EQ(service.requestsTo("POST", "volume").first().header("content-type"), QByteArray("application/json"));
}

TEST_F(SpotifyApiTest, A401IsRetriedOnceWithAForcedRefresh)
{
    // Just one answer is scripted, so the second attempt gets the fake's normal reply and the call
    // succeeds.
    service.enqueue("POST", "pause", FakeResponse::json(401, Json{{"message", "expired"}}));
    awaitTask(api.pause());
    // The first attempt asks for a token without forcing a refresh, and the retry forces one. The
    // retry must then send the new token, not repeat the old one.
    EXPECT_EQ(tokens.calls, (QList<bool>{false, true}));
    EXPECT_EQ(service.requestsTo("POST", "pause").last().header("authorization"), QByteArray("Bearer token-2"));

    // With two refusals in a row the client gives up and reports the later one, so "first" must
    // not appear.
    service.enqueue("POST", "pause", FakeResponse::json(401, Json{{"message", "first"}}));
    service.enqueue("POST", "pause", FakeResponse::json(401, Json{{"message", "second"}}));
    EXPECT_EQ(failureOf(api.pause()), QStringLiteral("second"));
    EXPECT_EQ(lastStatus, 401);
    // Two requests from the call that recovered and two from this one; a fifth would mean a second
    // retry.
    EXPECT_EQ(service.count("POST", "pause"), 4);
}

// An answer the service refuses with, and the message the caller must see for it.
struct RefusalCase {
    const char *name;
    FakeResponse response;
    const char *message;
};

void PrintTo(const RefusalCase &refusal, std::ostream *out) { *out << refusal.name; }

class SpotifyApiRefusal : public SpotifyApiTest, public testing::WithParamInterface<RefusalCase> {};

TEST_P(SpotifyApiRefusal, CarriesTheServicesMessageAndStatus)
{
    // The status in the exception is that of the answer, so callers can decide by number even
    // where the text is a general one.
    service.enqueue("GET", "status", GetParam().response);
    EXPECT_EQ(failureOf(ignoring(api.status())), QString::fromUtf8(GetParam().message));
    EXPECT_EQ(lastStatus, GetParam().response.status);
}

// A list of messages is joined with line breaks. A JSON message is passed on as it is, spaces
// included (" busy "), but a blank one gives way to the general text with the status. A plain text
// body is trimmed, and one of 400 characters is too long to serve as a message.
INSTANTIATE_TEST_SUITE_P(
    Cases, SpotifyApiRefusal,
    testing::Values(
        RefusalCase{"message_list", FakeResponse::json(400, Json{{"message", Json::array({"a", "b"})}}), "a\nb"},
        RefusalCase{"blank_message", FakeResponse::json(409, Json{{"message", "   "}}), "Spotify request failed (409)."},
        RefusalCase{"untrimmed_message", FakeResponse::json(409, Json{{"message", " busy "}}), " busy "},
        RefusalCase{"short_text", FakeResponse::text(503, "  down for a moment  "), "down for a moment"},
        RefusalCase{"text_of_400", FakeResponse::text(500, QByteArray(400, 'x')), "Spotify request failed (500)."}));

TEST(SpotifyApiRefusalText, AShortPlainTextBodyIsTheMessageUpTo399Characters)
{
    VirtualClock clock;
    FakeSpotifyService service{&clock};
    CountingTokens tokens;
    SpotifyPrototypeApi api{tokens.provider(), service.baseUrl(), clock};
    // 399 characters is the longest body still shown whole; the row with 400 above is the first
    // that is not.
    service.enqueue("GET", "status", FakeResponse::text(500, QByteArray(399, 'x')));
    try {
        awaitTask(api.status());
        FAIL() << "no failure";
    } catch (const SpotifyPrototypeApiException &error) {
        EXPECT_EQ(error.message(), QString(399, QLatin1Char('x')));
    }
}

TEST_F(SpotifyApiTest, AnswersOfTheWrongShapeFail)
{
    // An empty answer is an empty object: not linked, no devices.
    service.enqueue("GET", "status", FakeResponse::empty(204));
    const SpotifyPrototypeStatus empty = awaitTask(api.status());
    EXPECT_FALSE(empty.linked);
    EXPECT_TRUE(empty.devices.isEmpty());

    // A body that is valid JSON but no object is an error, unlike an empty body.
    service.enqueue("GET", "status", FakeResponse::json(200, Json::array()));
    EXPECT_EQ(failureOf(ignoring(api.status())), QStringLiteral("Lumora API returned invalid Spotify JSON."));
    service.enqueue("GET", "search", FakeResponse::json(200, Json{{"track", "x"}}));
    EXPECT_EQ(failureOf(ignoring(api.search(QStringLiteral("x")))),
              QStringLiteral("Lumora API returned invalid Spotify track data."));
    service.enqueue("POST", "play", FakeResponse::json(200, Json::object()));
    EXPECT_EQ(failureOf(ignoring(api.playTrack(SpotifyPrototypeTrack::fromJson(service.searchTrack)))),
              QStringLiteral("Spotify playback device was not returned."));
    service.enqueue("POST", "test/play", FakeResponse::json(200, Json{{"track", service.searchTrack}}));
    // This answer has a track but no device. It fails while being decoded, not as an API
    // exception, hence the "other: " prefix.
    EXPECT_EQ(failureOf(ignoring(api.play(QStringLiteral("x")))), QStringLiteral("other: FormatException: Invalid Spotify play response."));

    // A track without a URI is refused before any request.
    const int plays = service.count("POST", "play");
    EXPECT_EQ(failureOf(ignoring(api.playTrack(SpotifyPrototypeTrack()))), QStringLiteral("Spotify track URI is missing."));
    // The count is compared with the one taken before the call, as an earlier step in this test
    // already sent a play request.
    EXPECT_EQ(service.count("POST", "play"), plays);

    // A blank URL and a missing one count the same; the empty body further down ends in the same
    // message.
    for (const Json &answer : {Json{{"authorizationUrl", "   "}}, Json::object()}) {
        service.enqueue("POST", "oauth/start", FakeResponse::json(200, answer));
        EXPECT_EQ(failureOf(ignoring(api.beginLink())),
                  QStringLiteral("Lumora API did not return a Spotify authorization URL."));
    }
    service.enqueue("POST", "oauth/start", FakeResponse::empty(200));
    EXPECT_EQ(failureOf(ignoring(api.beginLink())), QStringLiteral("Lumora API did not return a Spotify authorization URL."));
}

TEST_F(SpotifyApiTest, UnlinkTestPlayAndLinkStart)
{
    awaitTask(api.unlink());
    EXPECT_EQ(service.count("DELETE", "link"), 1);
    // The spaces around the query are sent unchanged; the client does no trimming of its own.
    const SpotifyPrototypePlayResult result = awaitTask(api.play(QStringLiteral("  abba ")));
    EXPECT_EQ(service.requestsTo("POST", "test/play").first().json(), (Json{{"query", "  abba "}}));
    EXPECT_EQ(result.device.id, QStringLiteral("desk-1"));
    EXPECT_EQ(awaitTask(api.beginLink()), QUrl(QStringLiteral("https://accounts.example.test/authorize?state=1")));
    // The base URL ends in a slash and the path begins with one, yet the result holds a single
    // slash between them.
    EXPECT_EQ(api.endpoint(QStringLiteral("/platforms/spotify/status")).toString(),
              service.baseUrl() + QStringLiteral("/platforms/spotify/status"));
}

TEST_F(SpotifyApiTest, EachAttemptHasFifteenSeconds)
{
    // The answer is held back by the server, so just the clock can end this call.
    service.enqueue("GET", "playback", FakeResponse::json(200, Json::object()).heldBack());
    bool done = false;
    QString message;
    // State comes in as parameters because captures of a coroutine lambda live in the lambda
    // object and not in the coroutine's frame. The references point to locals that outlast the
    // call.
    auto call = [](SpotifyPrototypeApi &client, bool &finished, QString &text) -> QCoro::Task<void> {
        try {
            co_await client.playback();
        } catch (const SpotifyPrototypeApiException &error) {
            text = error.message();
        }
        finished = true;
    };
    QCoro::Task<void> running = call(api, done, message);
    // The clock may move only after the request has arrived; moved earlier, the time could pass
    // before the client has started to count it.
    ASSERT_TRUE(service.server().waitForRequests(1));
    clock.advance(14s);
    EXPECT_FALSE(done);
    // 14 s were not enough; this second completes the fifteen.
    clock.advance(1s);
    // The exception still has to travel through the event loop to the waiting coroutine, so the
    // flag is awaited and not read at once.
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_EQ(message, QStringLiteral("Spotify request timed out. Please try again."));
    service.server().releaseHeld();
}

} // namespace
