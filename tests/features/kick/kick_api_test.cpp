/*
 * Checks the Kick client against a fake HTTP server: what its calls send, how it reads the
 * answers, and which error a refused one becomes. A test queues answers for a method and path,
 * runs the call to its end and then looks at the result or at the requests the fake has recorded.
 * Where nothing is queued, the fake gives its standing answer, such as a linked account. The link
 * state's JSON parsing is tested on its own, without the server. Two rules recur: a 401 is tried
 * once more with another token, and a refused request ends in a StateError.
 */
#include "features/kick/data/kick_api.h"

#include "core/common/lumora_exception.h"
#include "support/await_task.h"
#include "support/fake_kick_api.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

namespace {

class KickApiTest : public ::testing::Test {
protected:
    // Declared before api, which takes its address and tokens from it and is destroyed first.
    FakeKickApi fake;
    // The base address is given with a slash at its end, and the requests must still arrive under
    // the paths the tests expect.
    KickApi api{fake.baseUrl() + QStringLiteral("/"), fake.tokens()};

    // Turns a StateError into its text so that a test can compare it. Other exception types pass
    // through and fail the test, and a call that succeeds gives "no failure".
    QString failureOf(QCoro::Task<Json> task)
    {
        try {
            awaitTask(std::move(task));
        } catch (const StateError &error) {
            return error.message();
        }
        return QStringLiteral("no failure");
    }
};

} // namespace

TEST(KickLinkState, ReadsTheStatusBodyLeniently)
{
    // Fields with unusable values count as absent instead of failing the whole body: the numeric
    // id becomes the text "123", and the unreadable time is dropped. With displayName null,
    // bestName falls back to the slug.
    const KickLinkState state = KickLinkState::fromJson(Json{{"linked", true},
                                                             {"kickUserId", 123},
                                                             {"displayName", nullptr},
                                                             {"channelSlug", "slug"},
                                                             {"linkedAt", "not a time"},
                                                             {"reauthorizationRequired", "true"},
                                                             {"subscriptionsActive", true}});
    EXPECT_TRUE(state.linked());
    EXPECT_EQ(state.kickUserId(), std::optional<QString>(QStringLiteral("123")));
    EXPECT_FALSE(state.displayName());
    EXPECT_EQ(state.bestName(), std::optional<QString>(QStringLiteral("slug")));
    EXPECT_FALSE(state.linkedAt());
    EXPECT_FALSE(state.reauthorizationRequired()) << "only JSON true counts";
    EXPECT_TRUE(state.subscriptionsActive());

    const KickLinkState empty = KickLinkState::fromJson(Json::object());
    EXPECT_FALSE(empty.linked());
    EXPECT_FALSE(empty.kickUserId());
    EXPECT_FALSE(empty.bestName());
    // The leniency has a limit: a displayName that is neither text nor null is an error, although
    // a number is accepted for the user id.
    EXPECT_THROW(KickLinkState::fromJson(Json{{"displayName", 5}}), TypeError);
    // The offset is applied when the time is read: 10:00 at +01:00 is 09:00 UTC.
    EXPECT_EQ(KickLinkState::fromJson(Json{{"linkedAt", "2026-01-01T10:00:00+01:00"}}).linkedAt(),
              UtcTime::parseIso8601(QStringLiteral("2026-01-01T09:00:00Z")));
}

TEST_F(KickApiTest, StatusIsReadWithABearerTokenAndRetriedOnceAfter401)
{
    // Queued once, so the first request gets the 401 and the repeat gets the fake's usual answer.
    fake.server.enqueue("GET", FakeKickApi::path(QStringLiteral("status")),
                        FakeResponse::json(401, Json{{"message", "expired"}}));
    const KickLinkState state = awaitTask(api.status());
    EXPECT_TRUE(state.linked());
    EXPECT_EQ(state.displayName(), std::optional<QString>(QStringLiteral("StreamerOnKick")));
    const auto sent = fake.server.requestsTo("GET", FakeKickApi::path(QStringLiteral("status")));
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[0].header("authorization"), "Bearer kick-token-1");
    // The repeat must carry a new token; sending the refused one again would just be refused
    // again.
    EXPECT_EQ(sent[1].header("authorization"), "Bearer kick-token-2");
}

TEST_F(KickApiTest, TwoRefusalsFailWithTheSecondAnswersMessage)
{
    fake.server.enqueue("GET", FakeKickApi::path(QStringLiteral("stream")),
                        FakeResponse::json(401, Json{{"message", "expired"}}));
    fake.server.enqueue("GET", FakeKickApi::path(QStringLiteral("stream")),
                        FakeResponse::json(401, Json{{"message", "still expired"}}));
    // The retry happens once, so a second 401 is final. The text comes from the last answer,
    // followed by its status in brackets.
    EXPECT_EQ(failureOf(api.streamState()), QStringLiteral("still expired (401)"));
}

struct FeedRefusalCase {
    const char *name;
    FakeResponse answer;
    QString message;
};

// Joins the fixture, with its fake and client, to the parameter interface, so the rows run against
// the same setup as the plain tests.
class KickApiRefusalTest : public KickApiTest, public ::testing::WithParamInterface<FeedRefusalCase> {};

TEST_P(KickApiRefusalTest, RefusedAnswersBecomeStateErrors)
{
    // One queued answer is enough per row, as none of them is a 401 that would cause a second
    // request.
    fake.server.enqueue("GET", FakeKickApi::path(QStringLiteral("events/diagnostics")), GetParam().answer);
    EXPECT_EQ(failureOf(api.diagnostics()), GetParam().message);
}

// A "message" field wins, even as a number (42 becomes "42 (400)"). A body without one, or one
// that is not JSON, gives the general text with the status.
INSTANTIATE_TEST_SUITE_P(
    Answers, KickApiRefusalTest,
    ::testing::Values(FeedRefusalCase{"JsonMessage", FakeResponse::json(503, Json{{"message", "Kick is down"}}),
                                  QStringLiteral("Kick is down (503)")},
                      FeedRefusalCase{"JsonWithoutMessage", FakeResponse::json(503, Json{{"error", "x"}}),
                                  QStringLiteral("Kick request failed (503)")},
                      FeedRefusalCase{"HtmlPage", FakeResponse::text(503, "<html>down</html>", "text/html"),
                                  QStringLiteral("Kick request failed (503)")},
                      FeedRefusalCase{"NumericMessage", FakeResponse::json(400, Json{{"message", 42}}),
                                  QStringLiteral("42 (400)")},
                      // Kick's words are never read as a placeholder.
                      FeedRefusalCase{"MessageWithPlaceholder", FakeResponse::json(503, Json{{"message", "down %1 %2"}}),
                                  QStringLiteral("down %1 %2 (503)")}),
    [](const ::testing::TestParamInfo<FeedRefusalCase> &caseInfo) { return std::string(caseInfo.param.name); });

TEST_F(KickApiTest, EmptyAnswersAreEmptyMapsAndOtherJsonIsRefused)
{
    fake.server.enqueue("POST", FakeKickApi::path(QStringLiteral("events/repair-chat")), FakeResponse::empty(204));
    EXPECT_EQ(awaitTask(api.repairChat()), Json::object());
    // The status is a success, but the body is an array where an object is expected. That is a
    // FormatException, unlike a refused status.
    fake.server.enqueue("POST", FakeKickApi::path(QStringLiteral("events/repair-chat")),
                        FakeResponse::json(200, Json::array({1})));
    EXPECT_THROW(awaitTask(api.repairChat()), FormatException);
    EXPECT_EQ(awaitTask(api.diagnostics()), (Json{{"chatSubscriptionActive", true}, {"chatEventsReceived", 12}}));
    awaitTask(api.attachEvents());
    awaitTask(api.unlink());
    EXPECT_EQ(fake.requestCount("POST", QStringLiteral("events/attach")), 1);
    EXPECT_EQ(fake.requestCount("DELETE", QStringLiteral("link")), 1);
}

TEST_F(KickApiTest, BeginLinkAcceptsOnlyAWebAddress)
{
    EXPECT_EQ(awaitTask(api.beginLink()), QUrl(QStringLiteral("https://kick.example/oauth/authorize?state=abc")));
    // None of these is an http or https address, and they must all end in the same message.
    // ADD_FAILURE records an accepted one and lets the loop go on.
    for (const char *refused : {"", "file:///usr/bin/xterm", "not an address", "javascript:alert(1)"}) {
        fake.setAuthorizationUrl(QString::fromLatin1(refused));
        try {
            awaitTask(api.beginLink());
            ADD_FAILURE() << refused << " was accepted";
        } catch (const StateError &error) {
            EXPECT_EQ(error.message(), QStringLiteral("Kick did not return an authorization URL"));
        }
    }
    // A successful answer that lacks the address is refused as well.
    fake.server.route("POST", FakeKickApi::path(QStringLiteral("oauth/start")), FakeResponse::json(200, Json::object()));
    EXPECT_THROW(awaitTask(api.beginLink()), StateError);
}

TEST_F(KickApiTest, FeedAsksForEventStreamAfterTheGivenIdEncoded)
{
    std::unique_ptr<HttpStream> first = awaitTask(api.openFeed(QString()));
    // This id holds characters that mean something in a query. Sent as it is, the & would end the
    // value after "a+b", so the fake gets the whole id back only if it was encoded. The null id
    // before it sends no position.
    std::unique_ptr<HttpStream> second = awaitTask(api.openFeed(QStringLiteral("a+b&c=d/e f")));
    ASSERT_TRUE(fake.waitForFeed(2));
    EXPECT_EQ(fake.feedAfters(),
              (QList<std::optional<QString>>{std::nullopt, QStringLiteral("a+b&c=d/e f")}));
    const auto sent = fake.server.requestsTo("GET", FakeKickApi::path(QStringLiteral("events")));
    EXPECT_EQ(sent[0].header("accept"), "text/event-stream");
    EXPECT_TRUE(sent[1].header("authorization").startsWith("Bearer kick-token-"));
}

TEST_F(KickApiTest, FeedOnlyAccepts200)
{
    // Two calls use up three answers: the first takes the 202, the second takes the 401 and, on
    // its retry, the 503.
    fake.enqueueFeedAnswer(FakeResponse::empty(202));
    fake.enqueueFeedAnswer(FakeResponse::json(401, Json::object()));
    fake.enqueueFeedAnswer(FakeResponse::json(503, Json{{"message", "busy"}}));
    try {
        awaitTask(api.openFeed(std::nullopt));
        ADD_FAILURE() << "202 accepted";
    } catch (const StateError &error) {
        // A 202 is a success in HTTP terms but carries no event stream. The toString text has the
        // "Bad state: " prefix, which message() leaves out.
        EXPECT_EQ(error.toString(), QStringLiteral("Bad state: Kick event stream failed (202)"));
    }
    try {
        awaitTask(api.openFeed(std::nullopt));
        ADD_FAILURE() << "503 accepted";
    } catch (const StateError &error) {
        // The feed's error gives just the status; the server's "busy" does not appear, unlike with
        // the other calls.
        EXPECT_EQ(error.message(), QStringLiteral("Kick event stream failed (503)")) << "after the one 401 retry";
    }
}
