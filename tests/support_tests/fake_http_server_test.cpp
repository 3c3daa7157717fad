/*
 * Sends requests through Qt's own network client to a scripted HTTP server and checks both ends:
 * what the server recorded and what the client received. Each test registers an answer, sends a
 * request, lets the event loop run until server or client reaches a known state, then compares.
 * Delays and chunk gaps run on a virtual clock that the fixture shares with the server, so a ten
 * second wait costs no real time.
 */
#include "support/await_task.h"
#include "support/fake_http_server.h"
#include "support/virtual_clock.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

using namespace std::chrono_literals;

namespace {

// Deletion is left to the event loop because a reply must not be destroyed from inside one of its
// own signals. A reply still pending at teardown goes with the network manager, its parent.
struct ReplyDeleter {
    void operator()(QNetworkReply *reply) const { reply->deleteLater(); }
};
using Reply = std::unique_ptr<QNetworkReply, ReplyDeleter>;

// The early return matters: a spy set after the signal was emitted would see nothing and wait the
// full five seconds. False means the time ran out.
bool waitFinished(QNetworkReply *reply)
{
    if (reply->isFinished())
        return true;
    QSignalSpy finished(reply, &QNetworkReply::finished);
    return finished.wait(5000);
}

// Gives 0 when no status line arrived, since the missing attribute converts to 0.
int statusOf(QNetworkReply *reply)
{
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

class FakeHttpServerTest : public ::testing::Test {
protected:
    // extraHeader is the name of a header, not its value; the value sent is "yes".
    Reply post(const QString &path, const QByteArray &body, const QByteArray &extraHeader = {})
    {
        QNetworkRequest request(server.url(path));
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        if (!extraHeader.isEmpty())
            request.setRawHeader(extraHeader, "yes");
        return Reply(nam.post(request, body));
    }
    Reply get(const QString &path) { return Reply(nam.get(QNetworkRequest(server.url(path)))); }

    // Declared before the server, which keeps working with its address, so it is destroyed after
    // it.
    VirtualClock clock;
    FakeHttpServer server{&clock};
    QNetworkAccessManager nam;
};

} // namespace

TEST_F(FakeHttpServerTest, AnswersRoutesRecordsRequestsAndKeepsTheConnection)
{
    server.route("POST", "/api/v1/auth/refresh", FakeResponse::json(200, Json{{"ok", true}}));
    // The route was registered without a query, so this also shows that the query plays no part in
    // matching.
    Reply first = post("/api/v1/auth/refresh?x=a%20b", R"({"refreshToken":"r1"})", "X-Probe");
    ASSERT_TRUE(waitFinished(first.get()));
    EXPECT_EQ(statusOf(first.get()), 200);
    EXPECT_EQ(parseJson(first->readAll()), (Json{{"ok", true}}));

    Reply second = get("/missing");
    ASSERT_TRUE(waitFinished(second.get()));
    EXPECT_EQ(statusOf(second.get()), 404);

    // The unanswered path counts too: a 404 is recorded like a routed request.
    ASSERT_EQ(server.requests().size(), 2);
    const RecordedRequest request = server.requests().first();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/api/v1/auth/refresh");
    EXPECT_EQ(request.query.queryItemValue("x", QUrl::FullyDecoded), "a b");
    EXPECT_EQ(request.header("x-probe"), "yes");
    EXPECT_EQ(request.header("CONTENT-TYPE"), "application/json");
    EXPECT_EQ(request.json()["refreshToken"], "r1");
    EXPECT_EQ(server.requestCount("POST", "/api/v1/auth/refresh"), 1);
    // Holds because the second request starts after the first has finished; requests in parallel
    // could open more connections.
    EXPECT_EQ(server.acceptedConnections(), 1);
}

TEST_F(FakeHttpServerTest, OneShotAnswersComeFirstAndDelayedOrHeldOnesWait)
{
    server.route("GET", "/a", FakeResponse::text(200, "route"));
    server.enqueue("GET", "/a", FakeResponse::text(503, "once").withDelay(10s));
    Reply delayed = get("/a");
    // The request must have reached the server before the clock moves, or the delay would start
    // after the advance and never run out.
    ASSERT_TRUE(server.waitForRequests(1));
    QCoreApplication::processEvents();
    EXPECT_FALSE(delayed->isFinished());
    clock.advance(10s);
    ASSERT_TRUE(waitFinished(delayed.get()));
    EXPECT_EQ(statusOf(delayed.get()), 503);
    EXPECT_EQ(delayed->readAll(), "once");

    server.route("GET", "/a", FakeResponse::text(200, "held").heldBack());
    Reply held = get("/a");
    // The count runs over the whole test, so the delayed request is the first of the two.
    ASSERT_TRUE(server.waitForRequests(2));
    EXPECT_EQ(server.heldCount(), 1);
    EXPECT_FALSE(held->isFinished());
    server.releaseHeld();
    ASSERT_TRUE(waitFinished(held.get()));
    EXPECT_EQ(held->readAll(), "held");
}

TEST_F(FakeHttpServerTest, WritesChunksOneByOneAndBreaksBodiesOnRequest)
{
    server.route("GET", "/chunks",
                 FakeResponse::chunked({"[1,", "2,", "3]"}).withChunkInterval(1s));
    Reply chunked = get("/chunks");
    QByteArray received;
    QObject::connect(chunked.get(), &QIODevice::readyRead, [&] { received += chunked->readAll(); });
    ASSERT_TRUE(waitUntil([&] { return !received.isEmpty(); }));
    EXPECT_EQ(received, "[1,");
    EXPECT_FALSE(chunked->isFinished());
    // The first chunk came without any clock movement; the other two are one second apart, so two
    // seconds release both.
    clock.advance(2s);
    ASSERT_TRUE(waitFinished(chunked.get()));
    // Picks up bytes that no readyRead call has taken yet.
    received += chunked->readAll();
    EXPECT_EQ(received, "[1,2,3]");
    EXPECT_EQ(chunked->error(), QNetworkReply::NoError);

    server.route("GET", "/cut", FakeResponse::closeMidBody(R"({"long":"body"})", 5));
    Reply cut = get("/cut");
    ASSERT_TRUE(waitFinished(cut.get()));
    EXPECT_NE(cut->error(), QNetworkReply::NoError);

    // Qt's client does not always report a chunked body that breaks off as
    // an error; what the fake guarantees is the cut itself.
    server.route("GET", "/broken", FakeResponse::chunked({"a", "bc"}).brokenAfterChunks());
    Reply broken = get("/broken");
    ASSERT_TRUE(waitFinished(broken.get()));
    EXPECT_EQ(broken->readAll(), "abc");
    EXPECT_TRUE(waitUntil([&] { return server.openConnections() == 0; }));
}

TEST_F(FakeHttpServerTest, EventStreamStaysOpenUntilTheTestEndsIt)
{
    server.route("GET", "/events", FakeResponse::eventStream());
    Reply reply = get("/events?cursor=7");
    QByteArray received;
    QObject::connect(reply.get(), &QIODevice::readyRead, [&] { received += reply->readAll(); });
    ASSERT_TRUE(server.waitForEventStream());
    FakeEventStream *stream = server.lastEventStream();
    EXPECT_EQ(stream->request().query.queryItemValue("cursor"), "7");

    stream->sendEvent("{\"n\":1}\nsecond line", "chat", "42");
    // An event may arrive in pieces; the blank line marks its end.
    ASSERT_TRUE(waitUntil([&] { return received.endsWith("\n\n"); }));
    EXPECT_EQ(received, "id: 42\nevent: chat\ndata: {\"n\":1}\ndata: second line\n\n");
    EXPECT_FALSE(reply->isFinished());

    stream->finish();
    ASSERT_TRUE(waitFinished(reply.get()));
    EXPECT_EQ(reply->error(), QNetworkReply::NoError);
    EXPECT_FALSE(stream->isOpen());

    // A stream the client walks away from reports it.
    Reply second = get("/events");
    // Counts streams opened so far, including the finished one.
    ASSERT_TRUE(server.waitForEventStream(2));
    QSignalSpy closed(server.lastEventStream(), &FakeEventStream::closedByPeer);
    second->abort();
    EXPECT_TRUE(closed.wait(5000));
}
