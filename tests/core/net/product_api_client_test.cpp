/*
 * Checks how ProductApiClient sends authorized requests below a base address, against a local fake
 * server. For each attempt the client asks the token provider for a token; after a 401 it asks
 * once more with a forced refresh and repeats the request, and the second answer stands. The
 * provider's `calls` list records the refresh flag of each request for a token, so tests can read
 * the attempts from it. Further tests cover streams, clients that go away while a request waits,
 * the observer told about each attempt, and reading messages from error bodies.
 */
#include "core/net/product_api_client.h"

#include "support/await_task.h"
#include "support/fake_http_server.h"

#include <gtest/gtest.h>
#include "support/counting_token_provider.h"

namespace {

// A token provider that hands out "token-1", "token-2"… and records the
class ProductApiClientTest : public ::testing::Test {
protected:
    FakeHttpServer server;
    CountingTokens tokens;
    // Built from the server's address and the token provider, so both must be declared before it.
    ProductApiClient client{server.url(QStringLiteral("/api/v1/")).toString(), tokens.provider()};
};

} // namespace

TEST_F(ProductApiClientTest, SendsBearerTokenJsonBodyAndQueryToThePathUnderTheBase)
{
    server.route("POST", QStringLiteral("/api/v1/platforms/twitch/eventsub/attach/critical"),
                 FakeResponse::json(200, Json{{"ok", true}}));
    ProductApiRequest request;
    request.verb = "POST";
    // The leading slash does not lead to the server's root: the path still lands below /api/v1/,
    // just like the paths without a slash in the other tests.
    request.path = QStringLiteral("/platforms/twitch/eventsub/attach/critical");
    request.query.addQueryItem(QStringLiteral("validate"), QStringLiteral("false"));
    request.jsonBody = Json{{"sessionId", "abc"}};
    const HttpResponse response = awaitTask(client.send(request));

    EXPECT_EQ(response.statusCode, 200);
    ASSERT_EQ(server.requests().size(), 1);
    const RecordedRequest sent = server.requests().first();
    EXPECT_EQ(sent.header("authorization"), "Bearer token-1");
    EXPECT_EQ(sent.header("content-type"), "application/json");
    EXPECT_EQ(sent.query.queryItemValue(QStringLiteral("validate")), QStringLiteral("false"));
    EXPECT_EQ(sent.json(), (Json{{"sessionId", "abc"}}));
    // One token was asked for, without forcing a refresh.
    EXPECT_EQ(tokens.calls, QList<bool>{false});
}

TEST_F(ProductApiClientTest, A401IsRetriedOnceWithAForcedRefreshAndTheSecondAnswerIsFinal)
{
    const QString path = QStringLiteral("/api/v1/platforms/kick/status");
    // Queued answers are used up before the routed one. A third attempt would get the 200 below,
    // so the final 401 proves that the client stopped after two.
    server.enqueue("GET", path, FakeResponse::json(401, Json{{"message", "expired"}}));
    server.enqueue("GET", path, FakeResponse::json(401, Json{{"message", "still expired"}}));
    server.route("GET", path, FakeResponse::json(200, Json::object()));

    ProductApiRequest request;
    request.path = QStringLiteral("platforms/kick/status");
    const HttpResponse response = awaitTask(client.send(request));
    EXPECT_EQ(response.statusCode, 401);
    EXPECT_EQ(ProductApiClient::errorBodyMessage(response.body), QStringLiteral("still expired"));
    EXPECT_EQ(tokens.calls, (QList<bool>{false, true}));
    const auto sent = server.requestsTo("GET", path);
    ASSERT_EQ(sent.size(), 2);
    // The retry carries the refreshed token and does not repeat the one that was turned down.
    EXPECT_EQ(sent[1].header("authorization"), "Bearer token-2");
}

TEST_F(ProductApiClientTest, AStreamIsOpenedBeforeItsBodyEndsAndRetriedOnceAfterA401)
{
    const QString path = QStringLiteral("/api/v1/platforms/youtube/live-chat/stream");
    server.enqueue("GET", path, FakeResponse::json(401, Json{{"message", "expired"}}));
    server.route("GET", path, FakeResponse::eventStream());

    ProductApiRequest request;
    request.path = QStringLiteral("platforms/youtube/live-chat/stream");
    // Returns once the second attempt's status is in, although the server has not ended the body.
    // The 401 is dealt with inside the client, so the caller sees only the 200.
    std::unique_ptr<HttpStream> stream = awaitTask(client.openStream(request));
    ASSERT_TRUE(stream);
    EXPECT_EQ(stream->statusCode(), 200);
    EXPECT_EQ(tokens.calls, (QList<bool>{false, true}));

    QByteArray received;
    // The reply is also the context object, so the connection ends with it and the lambda cannot
    // run later on the local `received`.
    QObject::connect(stream->reply(), &QNetworkReply::readyRead, stream->reply(),
                     [&] { received += stream->reply()->readAll(); });
    ASSERT_TRUE(server.waitForEventStream());
    // Sent after the slot is connected, so no data is missed. The array is left open, which shows
    // that parts of a body arrive before it ends.
    server.lastEventStream()->sendRaw("[{\"a\":1}");
    EXPECT_TRUE(waitUntil([&] { return received.contains("{\"a\":1}"); }));
    stream->abort();
    // The stream lets go of its reply during abort(), so a pointer taken from reply() earlier must
    // not be used afterwards.
    EXPECT_EQ(stream->reply(), nullptr);
}

TEST_F(ProductApiClientTest, ARequestWhoseClientIsDisposedMeanwhileFailsWithoutTouchingIt)
{
    server.route("GET", QStringLiteral("/api/v1/slow"), FakeResponse::json(200, Json::object()).heldBack());
    ProductApiRequest request;
    request.path = QStringLiteral("slow");
    auto pending = client.send(request);
    // The request has to be waiting at the server before dispose(), or the test would not cover an
    // exchange under way.
    ASSERT_TRUE(waitUntil([&] { return server.heldCount() == 1; }));
    client.dispose();
    EXPECT_ANY_THROW(awaitTask(std::move(pending)));
    // A request begun after dispose() is refused with StateError, while the one already waiting
    // may fail with any exception.
    EXPECT_THROW(awaitTask(client.send(request)), StateError);
}

// An exchange still waiting when its client goes tells its watch nothing: the
// watch reports into what the client's owner holds, which may be gone too.
struct GoneClientCase {
    const char *name;
    bool stream;  // openStream() rather than send()
    bool destroy; // the client is destroyed rather than disposed

    // GoogleTest finds this function through the argument's type and prints the row by name.
    // Without it, a failure would show the raw bytes of the struct.
    friend void PrintTo(const GoneClientCase &row, std::ostream *out) { *out << row.name; }
};

// Holds no client, because half of the rows destroy it in mid-request and so the test must own it.
class ProductApiClientGoneTest : public ::testing::TestWithParam<GoneClientCase> {
protected:
    FakeHttpServer server;
    CountingTokens tokens;
};

TEST_P(ProductApiClientGoneTest, AnExchangeThatEndsAfterItsClientIsGoneIsToldToNoWatch)
{
    const GoneClientCase &row = GetParam();
    server.route("GET", QStringLiteral("/api/v1/slow"), FakeResponse::json(200, Json::object()).heldBack());
    auto client = std::make_unique<ProductApiClient>(server.url(QStringLiteral("/api/v1/")).toString(),
                                                     tokens.provider());
    QStringList seen;
    // Called at the start of an attempt; the returned watch is meant to hear how that attempt
    // ends. `seen` is declared after the client but outlives the exchange, as the test waits for
    // it to finish.
    client->setExchangeObserver([&seen](const QByteArray &verb, const QUrl &url) {
        seen.append(QString::fromLatin1(verb) + QLatin1Char(' ') + url.path());
        ProductApiExchangeWatch watch;
        watch.answered = [&seen](int status) { seen.append(QString::number(status)); };
        watch.failed = [&seen](const std::exception_ptr &) { seen.append(QStringLiteral("failed")); };
        return watch;
    });
    ProductApiRequest request;
    request.path = QStringLiteral("slow");
    // Wraps both calls in one task type, since send() and openStream() return different results.
    // Everything is passed as a parameter because a coroutine keeps its parameters in its own
    // frame, whereas captures would live in the lambda object, which is gone after this statement.
    // `api` may be destroyed while the coroutine waits, so it must not be used after the co_await.
    QCoro::Task<void> pending = [](ProductApiClient &api, ProductApiRequest sent, bool stream) -> QCoro::Task<void> {
        if (stream)
            co_await api.openStream(std::move(sent));
        else
            co_await api.send(std::move(sent));
    }(*client, request, row.stream);
    ASSERT_TRUE(waitUntil([&] { return server.heldCount() == 1; }));
    if (row.destroy)
        client.reset();
    else
        client->dispose();
    EXPECT_ANY_THROW(awaitTask(std::move(pending)));
    server.releaseHeld();
    // Gives a late answer the chance to be delivered, so that a watch wrongly called after the
    // client is gone would show up in `seen`.
    QCoreApplication::processEvents();
    EXPECT_EQ(seen, QStringList{QStringLiteral("GET /api/v1/slow")}) << "only the start was seen";
}

INSTANTIATE_TEST_SUITE_P(Exchanges, ProductApiClientGoneTest,
                         ::testing::Values(GoneClientCase{"SendDisposed", false, false},
                                           GoneClientCase{"SendDestroyed", false, true},
                                           GoneClientCase{"StreamDisposed", true, false},
                                           GoneClientCase{"StreamDestroyed", true, true}),
                         [](const ::testing::TestParamInfo<GoneClientCase> &row) { return std::string(row.param.name); });

struct ErrorBodyCase {
    const char *name;
    QByteArray body;
    // Empty when the body offers no usable message.
    std::optional<QString> message;
};

class ErrorBodyMessage : public ::testing::TestWithParam<ErrorBodyCase> {};

TEST_P(ErrorBodyMessage, ReadsTheCommonErrorShapes)
{
    EXPECT_EQ(ProductApiClient::errorBodyMessage(GetParam().body), GetParam().message);
}

// Text keeps its outer spaces, yet text made only of spaces counts as no message. List entries are
// joined by line breaks and numbers among them become text, so ["a",2] gives "a\n2", while a bare
// number is not accepted. HTML and a top-level array give no message and do not throw.
INSTANTIATE_TEST_SUITE_P(
    Bodies, ErrorBodyMessage,
    ::testing::Values(ErrorBodyCase{"text", R"({"message":"  Not linked "})", QStringLiteral("  Not linked ")},
                      ErrorBodyCase{"blank", R"({"message":"   "})", std::nullopt},
                      ErrorBodyCase{"list", R"({"message":["a",2]})", QStringLiteral("a\n2")},
                      ErrorBodyCase{"html", "<html>oops</html>", std::nullopt},
                      ErrorBodyCase{"notObject", R"(["message"])", std::nullopt},
                      ErrorBodyCase{"number", R"({"message":5})", std::nullopt}),
    [](const ::testing::TestParamInfo<ErrorBodyCase> &row) { return std::string(row.param.name); });

TEST_F(ProductApiClientTest, TheExchangeObserverSeesEachAttemptWithItsStatusOrError)
{
    const QString path = QStringLiteral("/api/v1/platforms/youtube/status");
    // The first send() takes this 401 and then the routed 200, so it adds four entries to `seen`:
    // a start and a status for each attempt.
    server.enqueue("GET", path, FakeResponse::json(401, Json{{"message", "expired"}}));
    server.route("GET", path, FakeResponse::json(200, Json::object()));
    server.route("GET", QStringLiteral("/api/v1/platforms/youtube/live-chat/stream"), FakeResponse::eventStream());
    server.route("GET", QStringLiteral("/api/v1/gone"), FakeResponse::noAnswer());
    QStringList seen;
    client.setExchangeObserver([&seen](const QByteArray &verb, const QUrl &url) {
        seen.append(QString::fromLatin1(verb) + QLatin1Char(' ') + url.path());
        ProductApiExchangeWatch watch;
        watch.answered = [&seen](int status) { seen.append(QString::number(status)); };
        watch.failed = [&seen](const std::exception_ptr &) { seen.append(QStringLiteral("failed")); };
        return watch;
    });

    ProductApiRequest request;
    request.path = QStringLiteral("platforms/youtube/status");
    awaitTask(client.send(request));
    request.path = QStringLiteral("platforms/youtube/live-chat/stream");
    std::unique_ptr<HttpStream> stream = awaitTask(client.openStream(request));
    stream.reset();
    request.path = QStringLiteral("gone");
    EXPECT_ANY_THROW(awaitTask(client.send(request)));
    // The retried request gives 4 entries, the stream 2, and the unanswered request at least a
    // start and "failed", so 8 or more. Being an ASSERT, it also stops the test before last()
    // could be called on an empty list.
    ASSERT_GE(seen.size(), 8);
    EXPECT_EQ(seen.mid(0, 6), (QStringList{"GET /api/v1/platforms/youtube/status", "401",
                                           "GET /api/v1/platforms/youtube/status", "200",
                                           "GET /api/v1/platforms/youtube/live-chat/stream", "200"}));
    EXPECT_EQ(seen.last(), QStringLiteral("failed"));
}
