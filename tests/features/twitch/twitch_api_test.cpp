/*
 * Runs the Twitch client against a scripted fake server and checks what it makes of each answer. A
 * test sets the server's standing JSON or queues a single reply, awaits one client call, and then
 * compares the parsed value, the exception or the recorded request. The token callback and the
 * fixture share one list of refresh flags, which shows how often a token was asked for and whether
 * a refresh was forced. The last groups need no server: they check how attach reports are merged
 * and which action follows a revoked subscription.
 */
#include "features/twitch/data/twitch_api.h"

#include "app/runtime/lumora_api_platform_media_url_resolver.h"
#include "features/twitch/domain/twitch_event_sub_revocation_policy.h"
#include "support/await_task.h"
#include "support/fake_twitch_api.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

namespace {

// The shared pointer is taken by value, so the coroutine frame keeps the list alive. The flag is
// appended before the size is read, which makes the numbering start at one: the first request gets
// token-1 and the second token-2.
QCoro::Task<QString> token(std::shared_ptr<QList<bool>> asked, bool forceRefresh)
{
    asked->append(forceRefresh);
    co_return QStringLiteral("token-%1").arg(asked->size());
}

// Member order matters here: the client is built from the server's address, the flag list and the
// resolver, so it is declared after them and destroyed before them.
class TwitchApiTest : public ::testing::Test {
protected:
    // The lambda holds its own copy of the shared pointer and is not a coroutine itself. It hands
    // that copy to token() as an argument, so nothing in the coroutine depends on the lambda's
    // captures.
    TwitchApiTest()
        : resolver(QStringLiteral("https://api.lumora.example/api/v1")),
          client(server.baseUrl(), [asked = asked](bool force) { return token(asked, force); }, &resolver)
    {
    }

    // Runs a task that is expected to fail and hands back its TwitchApiException for inspection.
    // If the task succeeds, a non-fatal failure is recorded and a placeholder is returned, so the
    // caller's checks still run. Exceptions of other types pass through to the test.
    template<typename T>
    TwitchApiException refusal(QCoro::Task<T> task)
    {
        try {
            awaitTask(std::move(task));
        } catch (const TwitchApiException &error) {
            return error;
        }
        ADD_FAILURE() << "no TwitchApiException";
        return TwitchApiException(QString());
    }

    FakeTwitchApi server;
    std::shared_ptr<QList<bool>> asked = std::make_shared<QList<bool>>();
    LumoraApiPlatformMediaUrlResolver resolver;
    TwitchApi client;
};

TEST_F(TwitchApiTest, A401IsAskedAgainOnceWithAForcedRefresh)
{
    server.link(QStringLiteral("1000"), QStringLiteral("streamer"), QStringLiteral("Streamer"));
    // Only one 401 is queued, so the repeated request gets the linked status set above and the
    // call succeeds.
    server.server().enqueue("GET", FakeTwitchApi::path(QStringLiteral("status")), FakeResponse::json(401, Json{{"message", "expired"}}));
    const TwitchLinkState state = awaitTask(client.status());
    EXPECT_TRUE(state.linked());
    EXPECT_EQ(*asked, (QList<bool>{false, true}));
    const auto requests = server.server().requestsTo("GET", FakeTwitchApi::path(QStringLiteral("status")));
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[0].header("authorization"), "Bearer token-1");
    EXPECT_EQ(requests[1].header("authorization"), "Bearer token-2");

    // Two queued 401s use up both the first try and the repeat, so the refusal reaches the caller.
    // The body has no message, hence the fallback text with the status code.
    server.server().enqueue("GET", FakeTwitchApi::path(QStringLiteral("stream")), FakeResponse::json(401, Json::object()));
    server.server().enqueue("GET", FakeTwitchApi::path(QStringLiteral("stream")), FakeResponse::json(401, Json::object()));
    const TwitchApiException error = refusal(client.streamState());
    EXPECT_EQ(error.statusCode(), 401);
    EXPECT_EQ(error.message(), QStringLiteral("Twitch request failed (401)."));
    // Two tokens for the status call and two for the stream call make four. A fifth would mean
    // that the client tried a third time.
    EXPECT_EQ(asked->size(), 4);
}

// One refused answer: the raw body the server sends and the error text expected from it. The name
// becomes the suffix of the generated test.
struct RefusalCase {
    const char *name;
    QByteArray body;
    const char *message;
};

class TwitchApiRefusalTest : public TwitchApiTest, public ::testing::WithParamInterface<RefusalCase> {};

// The status is 503 in each row, so only the body can change the error text.
TEST_P(TwitchApiRefusalTest, TheErrorTextFollowsTheBody)
{
    server.server().enqueue("GET", FakeTwitchApi::path(QStringLiteral("status")),
                            FakeResponse::text(503, GetParam().body, "application/json"));
    const TwitchApiException error = refusal(client.status());
    EXPECT_EQ(error.message(), QString::fromUtf8(GetParam().message));
    EXPECT_EQ(error.statusCode(), 503);
}

// A message is used exactly as sent, outer spaces included, but one made only of spaces counts as
// missing. List entries are joined with line breaks, and the number 2 turns into text, giving
// "first\n2". A body that is not JSON, or is empty, falls back to the text with the status code.
INSTANTIATE_TEST_SUITE_P(
    Bodies, TwitchApiRefusalTest,
    ::testing::Values(RefusalCase{"Message", R"({"code":"x","message":"  Twitch is down  "})", "  Twitch is down  "},
                      RefusalCase{"MessageList", R"({"message":["first",2]})", "first\n2"},
                      RefusalCase{"BlankMessage", R"({"message":"   "})", "Twitch request failed (503)."},
                      RefusalCase{"NotJson", "<html>bad gateway</html>", "Twitch request failed (503)."},
                      RefusalCase{"Empty", "", "Twitch request failed (503)."}),
    [](const ::testing::TestParamInfo<RefusalCase> &row) { return std::string(row.param.name); });

// Mixes good and odd fields in one answer to show which ones are tolerated. The blank display name
// gives way to the login, the number among the scopes is skipped, the text "true" does not count
// as a set flag, and an unreadable date is left unset.
TEST_F(TwitchApiTest, ReadsTheLinkStateAndRewritesTheAvatar)
{
    server.status = Json{{"linked", true},
                         {"twitchUserId", "1000"},
                         {"login", "streamer"},
                         {"displayName", "  "},
                         {"avatarUrl", "https://static-cdn.jtvnw.net/user/a.png"},
                         {"scopes", Json::array({"chat:read", 5, "user:read:chat"})},
                         {"reauthorizationRequired", "true"},
                         {"scopeUpgradeAvailable", true},
                         {"linkedAt", "2026-01-01T10:00:00Z"},
                         {"updatedAt", "yesterday"},
                         {"missingScopes", Json::array()}};
    const TwitchLinkState state = awaitTask(client.status());
    EXPECT_TRUE(state.linked());
    EXPECT_EQ(state.bestName(), QStringLiteral("streamer"));
    EXPECT_EQ(state.avatarUrl(), resolver.resolve(QStringLiteral("https://static-cdn.jtvnw.net/user/a.png")));
    EXPECT_EQ(state.scopes(), (QStringList{"chat:read", "user:read:chat"}));
    EXPECT_FALSE(state.reauthorizationRequired());
    EXPECT_TRUE(state.scopeUpgradeAvailable());
    EXPECT_EQ(state.linkedAt(), UtcTime::parseIso8601(QStringLiteral("2026-01-01T10:00:00Z")));
    EXPECT_FALSE(state.updatedAt());

    // A blank avatar address comes back as it is instead of being resolved.
    server.status["avatarUrl"] = "   ";
    EXPECT_EQ(awaitTask(client.status()).avatarUrl(), QStringLiteral("   "));
    // The login is strict, unlike the scopes and flags above: a value of the wrong type throws
    // TypeError instead of being ignored.
    server.status["login"] = 5;
    EXPECT_THROW(awaitTask(client.status()), TypeError);
    // An empty 200 answer reads as an account that is not linked, while valid JSON that is not an
    // object is refused with an exception.
    server.server().enqueue("GET", FakeTwitchApi::path(QStringLiteral("status")), FakeResponse::empty(200));
    EXPECT_FALSE(awaitTask(client.status()).linked());
    server.server().enqueue("GET", FakeTwitchApi::path(QStringLiteral("status")), FakeResponse::json(200, Json::array()));
    EXPECT_EQ(refusal(client.status()).message(), QStringLiteral("Lumora API returned invalid JSON."));
}

TEST_F(TwitchApiTest, ReadsTheViewerCountPreferringTheAudience)
{
    // Both counts are present, so the audience wins, and its fraction is cut off: 30.7 becomes 30,
    // where rounding would give 31.
    server.stream = Json{{"live", true}, {"viewerCount", 12}, {"audienceCount", 30.7}, {"stream", Json{{"id", "s-1"}}}};
    EXPECT_EQ(awaitTask(client.streamState()).viewerCount(), 30);
    // A null audience count is treated as absent, so the viewer count of 12 is used. With neither
    // field, as in the next answer, the result is 0.
    server.stream["audienceCount"] = nullptr;
    EXPECT_EQ(awaitTask(client.streamState()).viewerCount(), 12);
    // The start time carries an offset of two hours, so 11:00+02:00 has to compare equal to 09:00
    // UTC.
    server.stream = Json{{"live", true}, {"stream", Json{{"id", "s-1"}, {"startedAt", "2026-03-01T11:00:00+02:00"}}}};
    const TwitchStreamState state = awaitTask(client.streamState());
    EXPECT_EQ(state.viewerCount(), 0);
    EXPECT_EQ(state.id(), QStringLiteral("s-1"));
    EXPECT_EQ(state.startedAt(), UtcTime::parseIso8601(QStringLiteral("2026-03-01T09:00:00Z")));
    server.stream["stream"]["title"] = 3;
    EXPECT_THROW(awaitTask(client.streamState()), TypeError);
}

// An id containing path and query characters must not change the route. Each slash becomes %2F and
// the question mark %3F, while the dots stay, so the whole id remains the last segment after
// users/.
TEST_F(TwitchApiTest, AViewerIdIsOnePathSegment)
{
    server.profiles.insert(QStringLiteral("a/../b?c"), Json{{"id", "x"}, {"avatarUrl", "https://cdn.example/a.png"}});
    const TwitchUserProfile profile = awaitTask(client.userProfile(QStringLiteral("a/../b?c")));
    EXPECT_EQ(profile.avatarUrl, QStringLiteral("https://cdn.example/a.png"));
    const RecordedRequest request = server.server().requests().last();
    EXPECT_EQ(request.target, "/api/v1/platforms/twitch/users/a%2F..%2Fb%3Fc");
}

// Of the four entries, the second lacks an image and the third is not an object, so two remain in
// their original order and index 1 is the moderator badge. A badges field that is not a list gives
// an empty catalog, not an error.
TEST_F(TwitchApiTest, TheBadgeCatalogSkipsIncompleteItems)
{
    server.badges = Json{{"badges", Json::array({Json{{"setId", "subscriber"}, {"versionId", "12"}, {"imageUrl", "https://b/1.png"}},
                                                 Json{{"setId", "vip"}, {"versionId", "1"}},
                                                 "noise",
                                                 Json{{"setId", "moderator"}, {"versionId", "1"}, {"imageUrl", "https://b/2.png"}}})}};
    const QList<TwitchBadgeArtwork> badges = awaitTask(client.chatBadges());
    ASSERT_EQ(badges.size(), 2);
    EXPECT_EQ(badges[0].setId, QStringLiteral("subscriber"));
    EXPECT_EQ(badges[1].imageUrl, QStringLiteral("https://b/2.png"));
    server.badges = Json{{"badges", "none"}};
    EXPECT_TRUE(awaitTask(client.chatBadges()).isEmpty());
}

TEST_F(TwitchApiTest, LinkingUnlinkingAndAttaching)
{
    EXPECT_EQ(awaitTask(client.beginLink()), QUrl(server.authorizationUrl));
    // With no address to open, the client has to throw, since the caller could not continue the
    // link with an empty URL.
    server.authorizationUrl.clear();
    EXPECT_EQ(refusal(client.beginLink()).message(), QStringLiteral("Lumora API did not return a Twitch authorization URL."));

    server.link(QStringLiteral("1"), QStringLiteral("a"), QStringLiteral("A"));
    awaitTask(client.unlink());
    EXPECT_EQ(server.requestCount("DELETE", QStringLiteral("link")), 1);

    // The numbers are read leniently. The total of 0 is below the 5 attempts and is reported as 5,
    // 2.9 is cut to 2, and the text "1" is not taken as a number, so failed stays 0.
    server.criticalReport = Json{{"criticalAttached", true}, {"attempted", 5}, {"total", 0}, {"attached", 2.9}, {"failed", "1"}};
    const TwitchEventSubAttachReport report = awaitTask(client.attachCriticalEventSub(QStringLiteral("session-7")));
    EXPECT_EQ(report.sessionId, QStringLiteral("session-7"));
    EXPECT_TRUE(report.criticalAttached);
    EXPECT_EQ(report.total, 5);
    EXPECT_EQ(report.attached, 2);
    EXPECT_EQ(report.failed, 0);
    const RecordedRequest request = server.server().requestsTo("POST", FakeTwitchApi::path(QStringLiteral("eventsub/attach/critical"))).last();
    EXPECT_EQ(request.header("content-type"), "application/json");
    EXPECT_EQ(request.json(), (Json{{"sessionId", "session-7"}}));
}

// Within one session the attached and attempted counts add up, 1 + 3 = 4, but the total becomes 9
// and not 13. The critical flag stays set once either report had it.
TEST(TwitchEventSubAttachReportTest, MergesReportsOfOneSession)
{
    const auto report = [](const char *session, qint64 total, qint64 attached, bool critical) {
        return TwitchEventSubAttachReport::fromJson(
            Json{{"sessionId", session}, {"total", total}, {"attached", attached}, {"attempted", attached}, {"criticalAttached", critical}});
    };
    const TwitchEventSubAttachReport merged = report("s", 4, 1, true).merge(report("s", 9, 3, false));
    EXPECT_EQ(merged.total, 9);
    EXPECT_EQ(merged.attached, 4);
    EXPECT_EQ(merged.attempted, 4);
    EXPECT_TRUE(merged.criticalAttached);
    // Reports of different sessions are not combined: the argument replaces the older report, so
    // neither its counts nor its critical flag carry over.
    const TwitchEventSubAttachReport other = report("s", 4, 1, true).merge(report("t", 2, 2, false));
    EXPECT_EQ(other.sessionId, QStringLiteral("t"));
    EXPECT_EQ(other.total, 2);
    EXPECT_FALSE(other.criticalAttached);
    EXPECT_THROW(TwitchEventSubAttachReport::fromJson(Json{{"sessionId", 7}}), TypeError);
}

// One revocation: the subscription type and status that come in, the action expected, and whether
// the authorization should be refreshed.
struct RevocationCase {
    const char *type;
    const char *status;
    TwitchEventSubRevocationAction action;
    bool refresh;
};

class TwitchRevocationPolicyTest : public ::testing::TestWithParam<RevocationCase> {};

TEST_P(TwitchRevocationPolicyTest, Resolves)
{
    const RevocationCase &row = GetParam();
    // resolve() takes the status first and the type second, the reverse of the field order in the
    // row. Both are strings, so a swap would still compile.
    EXPECT_EQ(TwitchEventSubRevocationPolicy::resolve(QString::fromUtf8(row.status), QString::fromUtf8(row.type)), row.action);
    EXPECT_EQ(TwitchEventSubRevocationPolicy::shouldRefreshAuthorization(QString::fromUtf8(row.status)), row.refresh);
}

// The first two rows share a status and differ only in type: losing channel.follow keeps the
// transport, while losing chat messages asks for a new link. The refresh flag depends on the
// status alone, and is false for version_removed and revoked.
INSTANTIATE_TEST_SUITE_P(
    Revocations, TwitchRevocationPolicyTest,
    ::testing::Values(
        RevocationCase{"channel.follow", "authorization_revoked", TwitchEventSubRevocationAction::keepTransport, true},
        RevocationCase{"channel.chat.message", "authorization_revoked", TwitchEventSubRevocationAction::relinkAccount, true},
        RevocationCase{"channel.chat.message", "user_removed", TwitchEventSubRevocationAction::relinkAccount, true},
        RevocationCase{"channel.chat.message", "version_removed", TwitchEventSubRevocationAction::updateRequired, false},
        RevocationCase{"channel.chat.message", "revoked", TwitchEventSubRevocationAction::reconnectTransport, false}));

// The text form includes the enum's name before the value, so code that compares or stores it must
// expect the prefix.
TEST(TwitchRevocationActionTest, TextForm)
{
    EXPECT_EQ(toString(TwitchEventSubRevocationAction::relinkAccount), QStringLiteral("TwitchEventSubRevocationAction.relinkAccount"));
}

} // namespace
