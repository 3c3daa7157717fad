/*
 * Drives the YouTube API client against a fake server: a test prepares an answer, awaits a client
 * call and then checks the parsed result, the recorded request or both. Malformed answers, the
 * token retry, query escaping and the diagnostic records are covered this way. The last part needs
 * no server; it feeds raw bodies to the static error text function and checks the predicates that
 * classify such text.
 */
#include "youtube_test_support.h"

#include "core/common/lumora_exception.h"
#include "core/platform/domain/platform_media_url_resolver.h"
#include "features/youtube/data/youtube_api_exception.h"

namespace {

class YouTubeApiTest : public YouTubeApiFixture {};

TEST_F(YouTubeApiTest, ReadsTheLinkStatusWithTheBearerTokenAndNoValidation)
{
    // The blank name has to count as no name, so bestName() comes back empty although the answer
    // carried one.
    fake.setLinked(QStringLiteral("UC1"), QStringLiteral("  "));
    const YouTubeLinkState state = awaitTask(api.status());
    EXPECT_TRUE(state.linked);
    EXPECT_EQ(state.youtubeChannelId, QStringLiteral("UC1"));
    EXPECT_FALSE(state.bestName().has_value());
    EXPECT_EQ(state.scopes, QStringList{QStringLiteral("youtube.readonly")});
    const auto sent = fake.server.requestsTo("GET", FakeYouTubeApi::path(QStringLiteral("status")));
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].query.queryItemValue(QStringLiteral("validate")), QStringLiteral("false"));
    EXPECT_EQ(sent[0].header("authorization"), "Bearer token-1");
}

TEST_F(YouTubeApiTest, RetriesOnceAfterA401AndThenThrowsTheSecondAnswer)
{
    const QString path = FakeYouTubeApi::path(QStringLiteral("status"));
    // Queued answers are used up in order, one per request. Seeing the second message in the
    // exception shows that the 401 was retried and that the later answer is the one reported.
    fake.server.enqueue("GET", path, FakeResponse::json(401, Json{{"message", "expired"}}));
    fake.server.enqueue("GET", path, FakeResponse::json(401, Json{{"message", "still expired"}}));
    try {
        awaitTask(api.status());
        FAIL() << "no exception";
    } catch (const YouTubeApiException &error) {
        EXPECT_EQ(error.status(), 401);
        EXPECT_EQ(error.message(), QStringLiteral("still expired"));
    }
    // The provider is called with false for the first try and with true for the retry, which must
    // then carry the new token-2 and not the token just refused.
    EXPECT_EQ(tokens.calls, (QList<bool>{false, true}));
    EXPECT_EQ(fake.server.requestsTo("GET", path)[1].header("authorization"), "Bearer token-2");
}

TEST_F(YouTubeApiTest, ReadsBroadcastsDroppingItemsWithoutIdAndRefusesANonList)
{
    // Four entries go in and two come out: the one without an id and the bare number 5 are
    // dropped. b1 has no title and takes the default one, and its viewer count 12.7 is cut to 12.
    fake.setBroadcasts(Json::array({Json{{"id", "b1"}, {"viewerCount", 12.7}, {"lifeCycleStatus", "live"}},
                                    Json{{"title", "no id"}}, 5,
                                    Json{{"id", "b2"}, {"title", "Later"}, {"scheduledStartTime", "2030-01-01T00:00:00Z"}}}));
    const auto broadcasts = awaitTask(api.connectableBroadcasts());
    ASSERT_EQ(broadcasts.size(), 2);
    EXPECT_EQ(broadcasts[0].title, QStringLiteral("YouTube Live"));
    EXPECT_EQ(broadcasts[0].viewerCount, 12);
    EXPECT_EQ(broadcasts[1].id, QStringLiteral("b2"));

    // A list wrapped in an object is refused, so a malformed answer cannot pass for an account
    // without broadcasts. The exception then carries no status.
    fake.setBroadcasts(Json{{"items", Json::array()}});
    try {
        awaitTask(api.connectableBroadcasts());
        FAIL() << "no exception";
    } catch (const YouTubeApiException &error) {
        EXPECT_EQ(error.message(), QStringLiteral("Lumora API returned an invalid YouTube broadcast list."));
        EXPECT_FALSE(error.status().has_value());
    }
}

TEST_F(YouTubeApiTest, ReadsSubscribersAndBroadcastState)
{
    fake.setSubscribers(Json::array({Json{{"subscriptionId", "s1"}, {"channelId", "UC1"}},
                                     Json{{"subscriptionId", "s2"}}}));
    const auto subscribers = awaitTask(api.recentSubscribers());
    ASSERT_EQ(subscribers.size(), 1);
    EXPECT_EQ(subscribers[0].displayName, QStringLiteral("YouTube subscriber"));

    // Unlike the broadcast list, a subscriber answer that is not a list gives an empty result and
    // no exception.
    fake.setSubscribers(Json{{"not", "a list"}});
    EXPECT_TRUE(awaitTask(api.recentSubscribers()).isEmpty());

    // The life cycle still says live, so it is the actual end time that makes hasEnded() true.
    fake.setBroadcastState(Json{{"id", "b1"}, {"lifeCycleStatus", "live"}, {"actualEndTime", "2024-01-01T00:00:00Z"}});
    const YouTubeBroadcastState state = awaitTask(api.broadcastState(QStringLiteral("b 1&x+y%z#")));
    EXPECT_TRUE(state.hasEnded());
    const RecordedRequest sent = fake.server.requestsTo("GET", FakeYouTubeApi::path(QStringLiteral("broadcast-state")))[0];
    EXPECT_EQ(sent.query.queryItemValue(QStringLiteral("broadcastId"), QUrl::FullyDecoded),
              QStringLiteral("b 1&x+y%z#"));
    // QUrlQuery does not turn a plus sign into a space, so the decoded check above would also
    // accept an unescaped one. The raw target settles it: the space must arrive as %20 and the
    // plus as %2B.
    EXPECT_TRUE(sent.target.endsWith("?broadcastId=b%201%26x%2By%25z%23")) << sent.target.toStdString();

    // An empty body with status 200 still gives a state, only without an id, while a JSON list in
    // the same place must throw.
    fake.server.route("GET", FakeYouTubeApi::path(QStringLiteral("broadcast-state")), FakeResponse::empty(200));
    EXPECT_EQ(awaitTask(api.broadcastState(QStringLiteral("b1"))).id, QString());
    fake.server.route("GET", FakeYouTubeApi::path(QStringLiteral("broadcast-state")),
                      FakeResponse::json(200, Json::array()));
    EXPECT_THROW(awaitTask(api.broadcastState(QStringLiteral("b1"))), YouTubeApiException);
}

TEST_F(YouTubeApiTest, BeginLinkNeedsAnAuthorizationAddress)
{
    const QString path = FakeYouTubeApi::path(QStringLiteral("oauth/start"));
    fake.server.route("POST", path, FakeResponse::json(200, Json{{"authorizationUrl", "https://accounts.test/o"}}));
    EXPECT_EQ(awaitTask(api.beginLink()), QUrl(QStringLiteral("https://accounts.test/o")));
    fake.server.route("POST", path, FakeResponse::json(200, Json{{"authorizationUrl", ""}}));
    EXPECT_THROW(awaitTask(api.beginLink()), YouTubeApiException);
}

TEST_F(YouTubeApiTest, TheChatStreamSendsItsTokenOnlyWhenGivenAndThrowsRefusals)
{
    fake.enqueueChatChunks({"[]"});
    // A null page token means the parameter is left out altogether, not sent with an empty value.
    auto stream = awaitTask(api.openLiveChatStream(QStringLiteral("chat-1"), QString()));
    EXPECT_EQ(stream->statusCode(), 200);
    stream.reset();
    const auto first = fake.chatRequests().first();
    EXPECT_FALSE(first.query.hasQueryItem(QStringLiteral("pageToken")));
    EXPECT_EQ(first.header("accept"), "application/json");

    // The refusal surfaces while the stream is being opened, so the caller gets an exception and
    // no stream. The reason is added to the message in brackets.
    fake.enqueueChatError(403, Json{{"error", {{"message", "Quota exceeded"}, {"errors", Json::array({{{"reason", "quotaExceeded"}}})}}}});
    try {
        awaitTask(api.openLiveChatStream(QStringLiteral("chat-1"), QStringLiteral("tok")));
        FAIL() << "no exception";
    } catch (const YouTubeApiException &error) {
        EXPECT_EQ(error.status(), 403);
        EXPECT_EQ(error.message(), QStringLiteral("Quota exceeded [quotaExceeded]"));
        EXPECT_TRUE(error.isQuotaLimited());
    }
    EXPECT_EQ(fake.chatRequests().last().query.queryItemValue(QStringLiteral("pageToken")), QStringLiteral("tok"));
}

TEST_F(YouTubeApiTest, AddressesIgnoreATrailingAndALeadingSlash)
{
    YouTubeApi plain{fake.baseUrl(), tokens.provider(), nullptr, diagnostics, clock};
    EXPECT_EQ(plain.endpoint(QStringLiteral("/platforms/youtube/status")),
              api.endpoint(QStringLiteral("platforms/youtube/status")));
}

TEST_F(YouTubeApiTest, WritesStartHeadersAndErrorRecordsAroundEachRequest)
{
    fake.setNotLinked();
    awaitTask(api.status());
    fake.server.route("GET", FakeYouTubeApi::path(QStringLiteral("broadcasts")), FakeResponse::noAnswer());
    EXPECT_ANY_THROW(awaitTask(api.connectableBroadcasts()));
    const QList<Json> lines = diagnosticLines();
    // One toggle record comes first, the status call adds start and headers, and the failed call
    // adds start and error: 1 + 2 + 2 = 5. The count is a minimum, so the failure is read from the
    // end.
    ASSERT_GE(lines.size(), 5);
    EXPECT_EQ(lines[0]["event"], "diagnostics_toggle");
    EXPECT_EQ(lines[1]["event"], "client_http_start");
    EXPECT_EQ(lines[1]["endpoint"], "status");
    EXPECT_EQ(lines[1]["method"], "GET");
    EXPECT_EQ(lines[2]["event"], "client_http_headers");
    EXPECT_EQ(lines[2]["status"], 200);
    EXPECT_TRUE(lines[2]["durationMs"].is_number_integer());
    EXPECT_EQ(lines.last()["event"], "client_http_error");
    EXPECT_EQ(lines.last()["endpoint"], "broadcasts");
    EXPECT_EQ(lines.last()["errorType"], "NetworkException");
}

struct ErrorTextCase {
    // Becomes part of the test name, so it must be unique in the table and use only letters,
    // digits and underscores.
    const char *name;
    int status;
    QByteArray body;
    QString text;
};

class YouTubeErrorText : public ::testing::TestWithParam<ErrorTextCase> {};

TEST_P(YouTubeErrorText, FollowsTheProductApiErrorShapes)
{
    EXPECT_EQ(YouTubeApi::errorText(GetParam().status, GetParam().body), GetParam().text);
}

// The rows show which source wins. A top-level message that is not blank is kept with its spaces,
// and a list is joined by line breaks. A blank one gives way to error.message. Text that is not
// JSON is trimmed and used when short; 300 characters are too many. Otherwise, as for the JSON
// list [1], the generic sentence with the status is used.
INSTANTIATE_TEST_SUITE_P(
    Bodies, YouTubeErrorText,
    ::testing::Values(
        ErrorTextCase{"message", 400, R"({"message":" Not live "})", QStringLiteral(" Not live ")},
        ErrorTextCase{"messageList", 400, R"({"message":["a","b"]})", QStringLiteral("a\nb")},
        ErrorTextCase{"errorWithReason", 403,
                      R"({"error":{"message":"Stop","errors":[{"reason":"liveChatEnded"}]}})",
                      QStringLiteral("Stop [liveChatEnded]")},
        ErrorTextCase{"blankMessageFallsToError", 403, R"({"message":"  ","error":{"message":"Inner"}})",
                      QStringLiteral("Inner")},
        ErrorTextCase{"blankMessageAlone", 500, R"({"message":"  "})", QStringLiteral("YouTube request failed (500).")},
        ErrorTextCase{"plainText", 502, "  Bad gateway here \n", QStringLiteral("Bad gateway here")},
        ErrorTextCase{"longPlainText", 502, QByteArray(300, 'x'), QStringLiteral("YouTube request failed (502).")},
        ErrorTextCase{"jsonList", 500, "[1]", QStringLiteral("YouTube request failed (500).")}),
    [](const ::testing::TestParamInfo<ErrorTextCase> &row) { return std::string(row.param.name); });

// The predicates look at the text and ignore its case, so a bracketed reason such as the one
// errorText() adds is enough to recognise an invalid page token.
TEST(YouTubeApiException, PredicatesReadTheLowerCasedMessage)
{
    EXPECT_TRUE(YouTubeApiException(QStringLiteral("Bad [pageTokenInvalid]")).isInvalidPageToken());
    EXPECT_TRUE(YouTubeApiException(QStringLiteral("YouTube API quota circuit open")).isQuotaLimited());
    EXPECT_TRUE(YouTubeApiException(QStringLiteral("The live chat has ended")).isLiveChatClosed());
    EXPECT_FALSE(YouTubeApiException(QStringLiteral("Server error")).isQuotaLimited());
}

} // namespace
