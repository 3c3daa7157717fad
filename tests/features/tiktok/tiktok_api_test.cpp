// The product API's TikTok endpoints against a loopback server.

#include "tiktok_test_support.h"

#include "features/tiktok/data/tiktok_api.h"
#include "support/await_task.h"
#include "support/fake_http_server.h"

#include <gtest/gtest.h>

namespace {

// Runs TikTokApi against a loopback HTTP server and checks how raw answers turn into link states,
// tickets, addresses or exceptions. A test registers an answer for a method and path, awaits the
// API call, then looks at the result and, where it matters, at the request the server recorded.
// The token provider logs each request for a token, so the tests can see when a refresh was
// forced. Registering a path again replaces its standing answer, which lets one test walk through
// several answers in turn.
struct CountingTokens {
    QList<bool> calls;
    AccessTokenProvider provider()
    {
        // The lambda captures this, so the struct must neither move nor die while a provider is in
        // use. It only forwards to next(), so the coroutine frame depends on the struct and not on
        // the lambda object.
        return [this](bool forceRefresh) -> QCoro::Task<QString> { return next(forceRefresh); };
    }
    QCoro::Task<QString> next(bool forceRefresh)
    {
        calls.append(forceRefresh);
        // The call is logged before the size is read, so the first token is token-1 and a forced
        // second one is token-2.
        co_return QStringLiteral("token-%1").arg(calls.size());
    }
};

class TikTokApiTest : public ::testing::Test {
protected:
    // Awaits a task that is expected to fail and hands back its exception, whatever result type
    // the task has. Other exception types are not caught here and fail the test by themselves.
    template <typename T>
    TikTokApiException failureOf(QCoro::Task<T> task)
    {
        try {
            awaitTask(std::move(task));
        } catch (const TikTokApiException &error) {
            return error;
        }
        ADD_FAILURE() << "no TikTokApiException";
        // ADD_FAILURE does not leave the function, so a blank exception is returned and the
        // caller's own expectations still run.
        return TikTokApiException(QString());
    }

    FakeHttpServer server;
    CountingTokens tokens;
    FakeMediaUrlResolver resolver;
    // Built from the server's address, the token provider and the resolver's address, so those
    // three members must stay declared above it; they are then also destroyed after it.
    TikTokApi api{server.url(QStringLiteral("/api/v1/")).toString(), tokens.provider(), &resolver};
    const QString statusPath = QStringLiteral("/api/v1/platforms/tiktok/status");
    const QString ticketPath = QStringLiteral("/api/v1/platforms/tiktok/connection-ticket");
};

TEST_F(TikTokApiTest, ReadsTheLinkStateAndSendsItsAvatarThroughTheResolver)
{
    // The answer mixes good and odd values: padded and blank names, a number among the scopes, a
    // word instead of a boolean and an unreadable time. None of them may make the whole read fail.
    server.route("GET", statusPath,
                 FakeResponse::json(200, Json{{"linked", true},
                                              {"tiktokOpenId", "open"},
                                              {"username", "  streamer "},
                                              {"displayName", " "},
                                              {"avatarUrl", "https://p16.tiktokcdn.com/a.jpg"},
                                              {"scopes", Json::array({"a", 1, "b"})},
                                              {"missingScopes", Json::array({"c"})},
                                              {"reauthorizationRequired", "yes"},
                                              {"linkedAt", "2026-01-02T03:04:05Z"},
                                              {"updatedAt", "garbage"}}));
    const TikTokLinkState state = awaitTask(api.status());
    EXPECT_TRUE(state.linked());
    // The blank display name does not count, so the handle is trimmed and given its @.
    EXPECT_EQ(state.bestName(), QStringLiteral("@streamer"));
    EXPECT_EQ(state.avatarUrl(), QStringLiteral("https://proxy.test/?url=https://p16.tiktokcdn.com/a.jpg"));
    EXPECT_EQ(state.scopes(), (QStringList{"a", "b"}));
    // The text "yes" is not a boolean and reads as false.
    EXPECT_FALSE(state.reauthorizationRequired());
    EXPECT_EQ(state.linkedAt(), UtcTime::parseIso8601(QStringLiteral("2026-01-02T03:04:05Z")));
    EXPECT_FALSE(state.updatedAt().has_value());
    EXPECT_EQ(server.requests().first().header("authorization"), "Bearer token-1");
    EXPECT_EQ(server.requests().first().path, statusPath);

    // An empty body with status 200 means not linked; it is not an error for this endpoint.
    server.route("GET", statusPath, FakeResponse::empty(200));
    const TikTokLinkState empty = awaitTask(api.status());
    EXPECT_FALSE(empty.linked());
    EXPECT_FALSE(empty.bestName().has_value());

    // A number as the username is a TypeError rather than a TikTokApiException, so failureOf()
    // would not catch it.
    server.route("GET", statusPath, FakeResponse::json(200, Json{{"linked", true}, {"username", 5}}));
    EXPECT_THROW(awaitTask(api.status()), TypeError);
    // An array is well-formed JSON but not an object, and is refused with the same message as
    // invalid JSON.
    server.route("GET", statusPath, FakeResponse::json(200, Json::array()));
    EXPECT_EQ(failureOf(api.status()).message(), QStringLiteral("Lumora API returned invalid JSON."));
}

TEST_F(TikTokApiTest, A401IsAnsweredWithOneForcedRefresh)
{
    // The queued answer is used once, then the standing route takes over: the first request gets
    // 401 and the repeat gets 200.
    server.enqueue("GET", statusPath, FakeResponse::json(401, Json{{"message", "expired"}}));
    server.route("GET", statusPath, FakeResponse::json(200, Json{{"linked", true}}));
    EXPECT_TRUE(awaitTask(api.status()).linked());
    EXPECT_EQ(tokens.calls, (QList<bool>{false, true}));

    // Without clearing, the log would still hold the two calls of the first half.
    tokens.calls.clear();
    server.route("GET", statusPath, FakeResponse::json(401, Json{{"message", "still expired"}}));
    const TikTokApiException error = failureOf(api.status());
    EXPECT_EQ(error.statusCode(), 401);
    EXPECT_EQ(error.message(), QStringLiteral("still expired"));
    // A second 401 ends the attempt: one normal token, one forced, and no third request for a
    // token.
    EXPECT_EQ(tokens.calls, (QList<bool>{false, true}));
}

struct ErrorBodyCase {
    const char *name;
    FakeResponse response;
    QString message;
};

// The parameter is an index into the table inside the test body.
class TikTokApiErrorTest : public TikTokApiTest, public ::testing::WithParamInterface<int> {};

TEST_P(TikTokApiErrorTest, RefusedAnswersCarryTheirMessageOrTheDefault)
{
    // The two plain bodies sit on either side of the length limit: 2 + 295 + 2 = 299 bytes are
    // carried as the trimmed message, while 300 bytes give the default text with the status.
    const std::vector<ErrorBodyCase> cases{
        {"message list", FakeResponse::json(500, Json{{"message", Json::array({"one", "two"})}}), "one\ntwo"},
        {"blank message", FakeResponse::json(500, Json{{"message", "  "}}), "TikTok request failed (500)."},
        {"short plain body", FakeResponse::text(502, "  " + QByteArray(295, 'x') + "  "), QString(295, QLatin1Char('x'))},
        {"long plain body", FakeResponse::text(502, QByteArray(300, 'x')), "TikTok request failed (502)."},
        {"empty body", FakeResponse::empty(503), "TikTok request failed (503)."},
    };
    const ErrorBodyCase &row = cases.at(static_cast<std::size_t>(GetParam()));
    SCOPED_TRACE(row.name);
    server.route("GET", statusPath, row.response);
    const TikTokApiException error = failureOf(api.status());
    EXPECT_EQ(error.message(), row.message);
    EXPECT_EQ(error.statusCode(), row.response.status);
}

// The end of the range is excluded, so this runs rows 0 to 4. A row added to the table needs a
// higher end, or it is never run.
INSTANTIATE_TEST_SUITE_P(Cases, TikTokApiErrorTest, ::testing::Range(0, 5));

TEST_F(TikTokApiTest, TicketsMustCarryEveryField)
{
    const Json valid{{"connectorUrl", "wss://connector.example/v1"},
                     {"ticket", "t"},
                     {"target", "linked"},
                     {"expiresAt", "2026-05-01T12:00:00+02:00"}};
    server.route("POST", ticketPath, FakeResponse::json(200, valid));
    const TikTokConnectionTicket ticket = awaitTask(api.connectionTicket());
    EXPECT_EQ(ticket.connectorUrl(), QUrl(QStringLiteral("wss://connector.example/v1")));
    EXPECT_EQ(ticket.ticket(), QStringLiteral("t"));
    // 12:00 at an offset of +02:00 is 10:00 UTC, so the offset must be applied and not dropped.
    EXPECT_EQ(ticket.expiresAt(), UtcTime::parseIso8601(QStringLiteral("2026-05-01T10:00:00Z")));

    Json noTarget = valid;
    noTarget.erase("target");
    server.route("POST", ticketPath, FakeResponse::json(200, noTarget));
    EXPECT_EQ(failureOf(api.connectionTicket()).message(),
              QStringLiteral("Lumora API returned an invalid TikTok connection ticket."));
    // Unlike the link state, a ticket has no meaningful empty form, so an empty 200 is refused.
    server.route("POST", ticketPath, FakeResponse::empty(200));
    EXPECT_EQ(failureOf(api.connectionTicket()).message(),
              QStringLiteral("Lumora API returned an invalid TikTok connection ticket."));
    Json badExpiry = valid;
    badExpiry["expiresAt"] = "soon";
    server.route("POST", ticketPath, FakeResponse::json(200, badExpiry));
    EXPECT_EQ(failureOf(api.connectionTicket()).message(), QStringLiteral("TikTok connection ticket expiry is invalid."));
    server.route("POST", ticketPath, FakeResponse::text(200, "<html>"));
    const TikTokApiException notJson = failureOf(api.connectionTicket());
    // The failure lies in the body of a 200 answer, so the exception carries no status code,
    // unlike those for refused requests.
    EXPECT_FALSE(notJson.statusCode().has_value());
}

TEST_F(TikTokApiTest, DevelopmentTicketsNameTheUsernameAndLinkingReturnsTheAuthorizationPage)
{
    server.route("POST", QStringLiteral("/api/v1/platforms/tiktok/dev/connection-ticket"),
                 FakeResponse::json(200, Json{{"connectorUrl", "wss://c.example/v1"},
                                              {"ticket", "t"},
                                              {"target", "user:tester"},
                                              {"expiresAt", "2026-05-01T12:00:00Z"}}));
    awaitTask(api.developmentConnectionTicket(QStringLiteral("tester")));
    const RecordedRequest sent = server.requests().last();
    EXPECT_EQ(sent.header("content-type"), "application/json");
    // The whole body is compared, so an extra field would fail too.
    EXPECT_EQ(sent.json(), (Json{{"username", "tester"}}));

    const QString start = QStringLiteral("/api/v1/platforms/tiktok/oauth/start");
    server.route("POST", start, FakeResponse::json(200, Json{{"authorizationUrl", "https://www.tiktok.com/auth?x=1"}}));
    EXPECT_EQ(awaitTask(api.beginLink()), QUrl(QStringLiteral("https://www.tiktok.com/auth?x=1")));
    // An empty address counts as a missing one.
    server.route("POST", start, FakeResponse::json(200, Json{{"authorizationUrl", ""}}));
    EXPECT_EQ(failureOf(api.beginLink()).message(),
              QStringLiteral("Lumora API did not return a TikTok authorization URL."));

    // The body is not JSON, yet unlinking succeeds: its content is ignored.
    server.route("DELETE", QStringLiteral("/api/v1/platforms/tiktok/link"), FakeResponse::text(200, "whatever"));
    awaitTask(api.unlink());
    EXPECT_EQ(server.requests().last().method, "DELETE");
}

TEST_F(TikTokApiTest, BracketEmoteAddressesAreOneLowerCasePathSegment)
{
    EXPECT_EQ(api.bracketEmoteUrl(QStringLiteral("  SMILE ")), server.url(QStringLiteral("/api/v1/platform-media/tiktok-emote/smile")).toString());
    // The slash is encoded as %2F, otherwise it would split the code into two path segments.
    EXPECT_TRUE(api.bracketEmoteUrl(QStringLiteral("a/b c")).endsWith(QStringLiteral("/tiktok-emote/a%2Fb%20c")));
    // A base address with or without its final slash must give the same result; plain relative
    // resolution would drop the v1 segment here.
    TikTokApi withoutSlash(server.url(QStringLiteral("/api/v1")).toString(), tokens.provider());
    EXPECT_EQ(withoutSlash.bracketEmoteUrl(QStringLiteral("hi")), api.bracketEmoteUrl(QStringLiteral("hi")));
}

TEST(TikTokLinkStateTest, TheBestNamePrefersTheDisplayNameThenTheHandle)
{
    EXPECT_EQ(TikTokLinkState(true, {}, QStringLiteral("u"), QStringLiteral(" Dee "), {}, {}, false).bestName(),
              QStringLiteral("Dee"));
    EXPECT_EQ(TikTokLinkState(true, {}, QStringLiteral("  u  "), QStringLiteral("  "), {}, {}, false).bestName(),
              QStringLiteral("@u"));
    // With both names blank there is no value at all, not a lone @.
    EXPECT_FALSE(TikTokLinkState(true, {}, QStringLiteral(" "), {}, {}, {}, false).bestName().has_value());
}

} // namespace
