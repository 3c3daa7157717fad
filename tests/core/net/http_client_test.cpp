/*
 * Runs HttpClient against a local fake server to check its limit on answer size, what close() does
 * to a waiting request, and how connections are reused. Whole answers go through send(), while
 * openStream() hands back the status first and leaves the body to be read later under a limit
 * given to readToEnd(). Tests that need a request to be under way wait until the server has seen
 * it before they go on.
 */
#include "core/net/http_client.h"

#include "support/await_task.h"
#include "support/fake_http_server.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

// How each kind of answer goes over a limit of 1000 bytes.
struct AnswerSizeCase {
    // Becomes part of the test's name, where GoogleTest accepts only letters, digits and
    // underscores.
    const char *name;
    FakeResponse response;
    bool refused;
};

// The body is chunks × bytesEach long, and a chunked answer does not announce that total, so the
// client can only notice an excess while data comes in.
FakeResponse chunkedAnswer(int chunks, int bytesEach)
{
    FakeResponse response;
    response.kind = FakeResponse::Kind::chunked;
    for (int i = 0; i < chunks; ++i)
        response.chunks.append(QByteArray(bytesEach, 'x'));
    return response;
}

FakeResponse wholeAnswer(int status, int bytes)
{
    FakeResponse response;
    response.status = status;
    response.body = QByteArray(bytes, 'x');
    return response;
}

class HttpAnswerSize : public ::testing::TestWithParam<AnswerSizeCase> {
protected:
    FakeHttpServer server;
};

// Only the size refusal is turned into text. Any other failure, such as a lost connection, escapes
// and fails the test, so it cannot pass for "(answered)".
std::string refusalText(QCoro::Task<HttpResponse> task)
{
    try {
        awaitTask(std::move(task));
    } catch (const AnswerTooLargeException &error) {
        return error.message().toStdString();
    }
    return "(answered)";
}

} // namespace

TEST_P(HttpAnswerSize, AnAnswerPastTheClientsLimitIsRefusedWithItsText)
{
    server.route("GET", QStringLiteral("/big"), GetParam().response);
    HttpClient client;
    client.setMaxAnswerBytes(1000);
    const std::string outcome = refusalText(client.send(QNetworkRequest(server.url(QStringLiteral("/big"))), "GET"));
    EXPECT_EQ(outcome, GetParam().refused ? "The answer is larger than 1000 bytes and was refused." : "(answered)");
}

// The limit itself is allowed: 1000 bytes pass and 1001 do not. The 500 row shows that an error
// status does not exempt a body from the limit. Chunked, 3 × 300 = 900 stays under it, while 40 ×
// 100 = 4000 crosses it at the eleventh chunk.
INSTANTIATE_TEST_SUITE_P(
    Answers, HttpAnswerSize,
    ::testing::Values(AnswerSizeCase{"AtTheLimit", wholeAnswer(200, 1000), false},
                      AnswerSizeCase{"OneByteOver", wholeAnswer(200, 1001), true},
                      AnswerSizeCase{"ErrorStatusOver", wholeAnswer(500, 5000), true},
                      AnswerSizeCase{"ChunkedUnderIt", chunkedAnswer(3, 300), false},
                      AnswerSizeCase{"ChunkedWithoutALengthGrowsOver", chunkedAnswer(40, 100), true}),
    [](const ::testing::TestParamInfo<AnswerSizeCase> &row) { return std::string(row.param.name); });

namespace {

// Qt's message handler is a plain function and cannot capture anything, so the list to fill is
// reached through this pointer. Null means that nothing is recorded.
QStringList *capturedHttpWarnings = nullptr;

void captureHttpWarning(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    if (type == QtWarningMsg && capturedHttpWarnings)
        capturedHttpWarnings->append(text);
}

} // namespace

// Closing the client aborts a request in flight (a relay's long poll at
// sign-out): the caller fails as cancelled, and the closed reply is not read.
TEST(HttpClientClose, ARequestInFlightFailsWithoutReadingItsClosedReply)
{
    FakeHttpServer server;
    server.route("GET", QStringLiteral("/poll"), FakeResponse::json(200, Json::object()).heldBack());
    HttpClient client;
    QCoro::Task<HttpResponse> poll = client.send(QNetworkRequest(server.url(QStringLiteral("/poll"))), "GET");
    // Makes sure the request has reached the server, so that close() meets one in flight and not
    // one still to be sent.
    ASSERT_TRUE(waitUntil([&] { return server.heldCount() == 1; }));
    QStringList warnings;
    capturedHttpWarnings = &warnings;
    const QtMessageHandler previous = qInstallMessageHandler(captureHttpWarning);
    client.close();
    // An EXPECT lets the test carry on after a failure, so the old handler is restored and the
    // pointer to the local list is cleared either way.
    EXPECT_THROW(awaitTask(std::move(poll)), NetworkException);
    qInstallMessageHandler(previous);
    capturedHttpWarnings = nullptr;
    // Qt prints a warning when a closed device is read, so an empty list shows that the aborted
    // reply was left alone.
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();
}

TEST(HttpStreamRemainder, AnErrorBodyPastItsLimitIsRefusedNotReadWhole)
{
    FakeHttpServer server;
    server.route("GET", QStringLiteral("/error"), wholeAnswer(500, 2000));
    HttpClient client;
    std::unique_ptr<HttpStream> stream =
        awaitTask(client.openStream(QNetworkRequest(server.url(QStringLiteral("/error"))), "GET"));
    // Opening succeeds despite the error status; the size check comes only with readToEnd(), which
    // is given 1000 for a body of 2000 bytes.
    ASSERT_EQ(stream->statusCode(), 500);
    try {
        awaitTask(stream->readToEnd(1000));
        FAIL() << "the remainder was read whole";
    } catch (const AnswerTooLargeException &error) {
        EXPECT_EQ(error.message(), QStringLiteral("The answer is larger than 1000 bytes and was refused."));
    }
}

TEST(HttpStreamConnection, AStreamsConnectionIsNeverReusedWhileOrdinaryAnswersKeepTheirs)
{
    FakeHttpServer server;
    server.route("GET", QStringLiteral("/plain"), wholeAnswer(200, 10));
    server.route("GET", QStringLiteral("/stream"), FakeResponse::eventStream());
    HttpClient client;
    const QNetworkRequest plain(server.url(QStringLiteral("/plain")));

    awaitTask(client.send(plain, "GET"));
    // Sent after the first answer is complete, so its connection is idle and can be taken again.
    awaitTask(client.send(plain, "GET"));
    EXPECT_EQ(server.acceptedConnections(), 1) << "ordinary answers share a kept-alive connection";

    std::unique_ptr<HttpStream> stream =
        awaitTask(client.openStream(QNetworkRequest(server.url(QStringLiteral("/stream"))), "GET"));
    ASSERT_TRUE(server.waitForEventStream());
    server.lastEventStream()->sendRaw("[{}]");
    server.lastEventStream()->finish();
    EXPECT_EQ(awaitTask(stream->readToEnd()), QByteArray("[{}]"));
    stream.reset();
    // A snapshot and not a fixed number, because it does not matter here whether the stream took
    // over the idle connection or opened its own.
    const int afterStream = server.acceptedConnections();

    awaitTask(client.send(plain, "GET"));
    EXPECT_EQ(server.acceptedConnections(), afterStream + 1) << "the stream's connection was not taken again";
    // With this header the connection ends along with the answer, which keeps it from being
    // reused.
    EXPECT_EQ(server.requestsTo("GET", QStringLiteral("/stream")).value(0).header("Connection"), QByteArray("close"));
}
