// 2,000 chat notifications with repeated deliveries, dropped sockets and
// session moves mixed in at random (a fixed seed): every distinct message is
// stored exactly once, in the order Twitch sent it.

#include "twitch_connector_fixture.h"

#include "support/qt_printers.h"

#include <QSet>

#include <random>

using namespace std::chrono_literals;

namespace {

// Every message is built from its index alone, so the test can send any earlier one again without
// keeping a copy, and can later work out which id belongs at which place in the store.
class TwitchFaultInjectionTest : public TwitchConnectorFixture {
protected:
    // Twitch sends a message again under the same message id when it is not
    // sure it arrived.
    Json message(int index)
    {
        // The same index gives the same delivery id and the same chat id, so message(7) sent twice
        // is "delivery-7" carrying "m-7" both times. The sender ids cycle through 37 values, 100
        // to 136: index 40 gives 103.
        return FakeEventSubServer::notification(
            QStringLiteral("delivery-%1").arg(index), QStringLiteral("channel.chat.message"),
            FakeEventSubServer::chatEvent(QStringLiteral("m-%1").arg(index), QStringLiteral("message %1").arg(index),
                                          QStringLiteral("%1").arg(100 + index % 37)));
    }

    // Everything sent so far has reached the connector.
    bool caughtUp(int sent)
    {
        // Counting distinct ids rather than events keeps a wrongly repeated event from standing in
        // for one that has not arrived yet.
        return waitUntil([&] {
            QSet<QString> ids;
            for (const NormalizedPlatformEvent &event : emitted)
                ids.insert(*event.platformEventId());
            return ids.size() == sent;
        }, 10000);
    }

    std::string history() const
    {
        std::string text;
        for (qsizetype i = std::max<qsizetype>(0, connections.size() - 12); i < connections.size(); ++i)
            text += "\n" + toName(connections[i].status()).toStdString() + " "
                    + connections[i].lastError().value_or(QString()).toStdString();
        return text;
    }

};

TEST_F(TwitchFaultInjectionTest, EveryDistinctMessageIsStoredOnceInOrder)
{
    constexpr int total = 2000;
    start();
    linkAndConnect();
    // The standard fixes the output of mt19937 for a given seed, and plain remainders are used
    // instead of the library's distributions, whose results may differ between implementations.
    std::mt19937 random(14);
    int next = 0;
    int drops = 0;
    int moves = 0;
    int duplicates = 0;
    while (next < total) {
        // Rolls 0 to 9 repeat a message, 10 drops the socket, 11 moves the session and 12 to 99
        // send a new message. While nothing has been sent, 0 to 9 fall through to the drop.
        const unsigned roll = random() % 100;
        if (roll < 10 && next > 0) {
            // A repeated delivery of a recent message.
            const int back = static_cast<int>(random() % static_cast<unsigned>(std::min(next, 40)));
            eventSub.send(message(next - 1 - back));
            ++duplicates;
        } else if (roll < 11) {
            // An abort loses whatever is still on its way, and only the last three messages are
            // sent again below, so everything must have arrived first.
            ASSERT_TRUE(caughtUp(next));
            const int peers = static_cast<int>(eventSub.server().handshakes().size());
            const qsizetype attached = api.criticalSessions.size();
            eventSub.peer()->abort();
            ASSERT_TRUE(waitForStatus(PlatformConnectionStatus::reconnecting))
                << drops << " moves " << moves << " next " << next << " peers " << peers << " " << history();
            // One second is enough after each drop only because the reconnect wait starts over
            // once a connection has recovered.
            advance(1s);
            ASSERT_TRUE(eventSub.server().waitForHandshakes(peers + 1) && eventSub.waitForPeers(peers + 1))
                << drops << " " << toName(connector->connection().status()).toStdString() << " "
                << connector->connection().lastError().value_or(QString()).toStdString() << " " << peers << history();
            ASSERT_TRUE(waitUntil([&] { return api.criticalSessions.size() == attached + 1; }));
            ASSERT_TRUE(waitForStatus(PlatformConnectionStatus::waitingForStream));
            // Twitch may send again what it is not sure arrived.
            for (int i = std::max(0, next - 3); i < next; ++i)
                eventSub.send(message(i));
            ++drops;
        } else if (roll < 12) {
            FakeWebSocketPeer *old = eventSub.peer();
            const int peers = static_cast<int>(eventSub.server().handshakes().size());
            eventSub.send(FakeEventSubServer::reconnect(QStringLiteral("move-%1").arg(moves),
                                                        eventSub.lastSessionId(),
                                                        eventSub.url().toString() + QStringLiteral("?move=%1").arg(moves)));
            // The next new message goes to the old socket after the move was announced, so the
            // connector must go on reading there until the new socket takes over.
            old->sendJson(message(next++));
            ASSERT_TRUE(eventSub.server().waitForHandshakes(peers + 1) && eventSub.waitForPeers(peers + 1))
                << drops << " " << toName(connector->connection().status()).toStdString() << " "
                << connector->connection().lastError().value_or(QString()).toStdString() << " " << peers << history();
            ASSERT_TRUE(old->waitForDisconnected());
            ++moves;
        } else {
            eventSub.send(message(next++));
        }
    }
    ASSERT_TRUE(caughtUp(total));
    settle();

    const QList<UnifiedEvent> stored = storedEvents();
    ASSERT_EQ(stored.size(), total);
    for (int i = 0; i < total; ++i)
        ASSERT_EQ(stored[i].platformEventId(), QStringLiteral("m-%1").arg(i)) << "at " << i;
    // These bounds prove that the seed really mixed the faults in. About 2,250 rolls are needed
    // for 2,000 new messages, which makes roughly 22 drops, 22 moves and 225 repeats likely.
    EXPECT_GT(drops, 5);
    EXPECT_GT(moves, 5);
    EXPECT_GT(duplicates, 100);
    EXPECT_TRUE(errors.isEmpty());
}

} // namespace
