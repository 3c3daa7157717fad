/*
 * Checks that a coroutine resumed after its owner was disposed or deleted leaves the owner's
 * members alone. The loader takes a token from its guard before each co_await and tests it before
 * using a member again, while the held HTTP peer and the virtual clock let a test choose when the
 * wait ends. The task's result tells the outcome: true if the loader took the result, false if it
 * dropped it. The last test looks at guard and token without a coroutine.
 */
#include "core/common/lifetime_guard.h"

#include "support/await_task.h"
#include "support/virtual_clock.h"

#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Deleter for a reply held in a coroutine. The coroutine can be resumed from the reply's own
// finished signal, where Qt does not allow the reply to be deleted directly.
struct DeleteLater {
    void operator()(QObject *object) const { object->deleteLater(); }
};

// An HTTP peer on 127.0.0.1 that holds each request until the test answers it.
class HeldHttpPeer : public QObject {
public:
    HeldHttpPeer()
    {
        connect(&_server, &QTcpServer::newConnection, this, [this] {
            // One signal can stand for several waiting connections, so the queue is emptied. The
            // last socket taken is the one respond() writes to.
            while (QTcpSocket *socket = _server.nextPendingConnection()) {
                _socket = socket;
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { _request += socket->readAll(); });
            }
        });
        // Port 0 lets the system pick a free port, which url() then reads back from the server.
        _server.listen(QHostAddress::LocalHost, 0);
    }

    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/avatar").arg(_server.serverPort())); }
    // An empty line ends the headers, and a GET has no body after them.
    bool hasRequest() const { return _request.contains("\r\n\r\n"); }

    void respond(const QByteArray &body)
    {
        _socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: "
                       + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
        _socket->flush();
    }

private:
    QTcpServer _server;
    QPointer<QTcpSocket> _socket;
    // Gathers the bytes of every connection and is not cleared, so hasRequest() stays true after
    // the first full request.
    QByteArray _request;
};

// An owner whose coroutines write to its own members after a co_await, the
// shape of every loader, client and controller in the application.
class AvatarLoader : public QObject {
public:
    AvatarLoader(QNetworkAccessManager &network, Clock &clock) : _network(network), _clock(clock) {}

    QCoro::Task<bool> load(QUrl url)
    {
        // The token is a local and so lives in the coroutine frame, which outlasts the loader.
        // Asking _lifetime itself after the wait would read a member that may be freed.
        const LifetimeToken alive = _lifetime.token();
        std::unique_ptr<QNetworkReply, DeleteLater> reply(_network.get(QNetworkRequest(url)));
        co_await reply.get();
        if (!alive)
            co_return false;
        // Members are used only after the token check, and nothing suspends between the check and
        // the last write.
        _avatar = reply->readAll();
        _history.push_back(_avatar.size());
        co_return true;
    }

    QCoro::Task<bool> retryLater()
    {
        const LifetimeToken alive = _lifetime.token();
        co_await _clock.sleep(30s);
        if (!alive)
            co_return false;
        // Marks a retry with a number that no reply size can have.
        _history.push_back(-1);
        co_return true;
    }

    // Stops taking results at once; the owner deletes the loader with
    // deleteLater() afterwards.
    void dispose() { _lifetime.dispose(); }

    const QByteArray &avatar() const { return _avatar; }

private:
    QNetworkAccessManager &_network;
    Clock &_clock;
    QByteArray _avatar;
    std::vector<qsizetype> _history;
    LifetimeGuard _lifetime;
};

class LifetimeRuleTest : public ::testing::Test {
protected:
    // Runs the pending deleteLater() calls at once, for all objects, so a test knows the loader is
    // gone before it goes on.
    void flushDeferredDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    QNetworkAccessManager network; // a shared service: outlives the loaders
    VirtualClock clock;
    HeldHttpPeer peer;
};

} // namespace

TEST_F(LifetimeRuleTest, ReplyFinishingAfterTheOwnerWasDeletedTouchesNothingOfIt)
{
    auto *loader = new AvatarLoader(network, clock);
    QPointer<AvatarLoader> watch(loader);
    QCoro::Task<bool> loading = loader->load(peer.url());
    // Once the peer has the request, the coroutine is waiting for its reply and can be overtaken
    // by the deletion.
    ASSERT_TRUE(waitUntil([&] { return peer.hasRequest(); }));

    loader->dispose();
    loader->deleteLater();
    flushDeferredDeletes();
    ASSERT_TRUE(watch.isNull()) << "the owner is freed while its coroutine still awaits the reply";

    // Under AddressSanitizer a coroutine that wrote _avatar now would be a
    // heap-use-after-free; here it must see the dead token and stop.
    peer.respond(QByteArray(4096, 'x'));
    EXPECT_FALSE(awaitTask(std::move(loading)));
}

TEST_F(LifetimeRuleTest, DisposedOwnerDropsALateReplyWhileItStillExists)
{
    AvatarLoader loader(network, clock);
    QCoro::Task<bool> loading = loader.load(peer.url());
    ASSERT_TRUE(waitUntil([&] { return peer.hasRequest(); }));

    loader.dispose();
    // The loader still exists here, so no memory error could reveal a late write; the token check
    // alone must drop the body.
    peer.respond("late");
    EXPECT_FALSE(awaitTask(std::move(loading)));
    EXPECT_TRUE(loader.avatar().isEmpty()) << "a disposed owner takes no late result";
}

TEST_F(LifetimeRuleTest, LiveOwnerTakesTheReply)
{
    AvatarLoader loader(network, clock);
    QCoro::Task<bool> loading = loader.load(peer.url());
    ASSERT_TRUE(waitUntil([&] { return peer.hasRequest(); }));
    peer.respond("png!");
    EXPECT_TRUE(awaitTask(std::move(loading)));
    EXPECT_EQ(loader.avatar(), QByteArray("png!"));
}

TEST_F(LifetimeRuleTest, TimerFiringAfterTheOwnerWasDeletedTouchesNothingOfIt)
{
    auto *loader = new AvatarLoader(network, clock);
    // A QCoro task runs at once up to its first suspension, so the 30 s sleep has begun when this
    // call returns.
    QCoro::Task<bool> retrying = loader->retryLater();
    loader->dispose();
    loader->deleteLater();
    flushDeferredDeletes();
    // Exactly the length of the sleep, so the timer is due after the loader has been freed.
    clock.advance(30s);
    EXPECT_FALSE(awaitTask(std::move(retrying)));
}

TEST(LifetimeGuard, TokensOutliveTheGuard)
{
    LifetimeToken token;
    EXPECT_FALSE(token.isAlive()) << "an empty token is never alive";
    {
        LifetimeGuard guard;
        token = guard.token();
        EXPECT_TRUE(token.isAlive());
        guard.dispose();
        EXPECT_TRUE(guard.isDisposed());
        EXPECT_FALSE(token.isAlive());
    }
    // The guard is destroyed by now, and the token can still be asked.
    EXPECT_FALSE(token.isAlive());
}
