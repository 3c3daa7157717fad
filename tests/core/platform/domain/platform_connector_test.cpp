/*
 * Tests the PlatformConnector base class through a minimal connector that changes its state and
 * emits one event. The connector calls updateConnection(), setConnection() and publishEvent(); the
 * base class keeps the current connection and sends the signals the tests listen to. The tests
 * check the order of those signals, that the stored state is new before listeners run, and that
 * the platform stays fixed.
 */
#include "core/platform/domain/platform_connector.h"

#include "core/events/domain/payloads/follow_payload.h"
#include "support/await_task.h"

#include <QCoroTimer>
#include <QSignalSpy>

#include <gtest/gtest.h>

// QObject::connect/disconnect stay available inside connectors, but a call
// without arguments on a connector is the contract's coroutine.
static_assert(std::is_same_v<decltype(std::declval<PlatformConnector &>().connect()), QCoro::Task<void>>);
// QObject has its own member disconnect() whose arguments all have defaults and which returns
// bool, so an empty call could pick that one. The return type proves that the coroutine is chosen.
static_assert(std::is_same_v<decltype(std::declval<PlatformConnector &>().disconnect()), QCoro::Task<void>>);

namespace {

// The least a connector is: state changes and events through the base class.
class ScriptedConnector final : public PlatformConnector {
public:
    ScriptedConnector() : PlatformConnector(PlatformConnection(StreamPlatform::kick)) {}

    QCoro::Task<void> connect() override
    {
        updateConnection({.status = PlatformConnectionStatus::connecting});
        // Even a zero delay resumes through the event loop, so the caller gets control back in the
        // connecting state and the loop must run before connected is reported.
        co_await QCoro::sleepFor(std::chrono::milliseconds(0)); // a real connector suspends here
        // This replaces the whole connection, unlike the update above, which changes the named
        // field alone. It comes before the event so that listeners already see the live session
        // the event refers to.
        setConnection(PlatformConnection(StreamPlatform::kick, PlatformConnectionStatus::connected,
                                         QStringLiteral("chan"), 5, true, QStringLiteral("live-1"),
                                         UtcTime::fromMicros(10)));
        publishEvent(NormalizedPlatformEvent(UnifiedEventType::follow, StreamPlatform::kick, QStringLiteral("f1"),
                                             QStringLiteral("live-1"), UtcTime::fromMicros(11),
                                             PlatformUser(StreamPlatform::kick, QStringLiteral("u"), QStringLiteral("U")),
                                             FollowPayload::instance()));
    }
    QCoro::Task<void> disconnect() override
    {
        // Clearing the session id also drops the stream start, while the account name is absent
        // from the update and survives; the first test checks both.
        updateConnection({.status = PlatformConnectionStatus::disconnected, .clearLiveSessionId = true});
        co_return;
    }
    QCoro::Task<void> dispose() override { co_return; }

    void reportForeignPlatform() { setConnection(PlatformConnection(StreamPlatform::twitch, PlatformConnectionStatus::error)); }
};

} // namespace

TEST(PlatformConnector, ReportsEachChangeWithTheNewConnectionAndEvents)
{
    ScriptedConnector connector;
    EXPECT_EQ(connector.platform(), StreamPlatform::kick);
    EXPECT_EQ(connector.connection().status(), PlatformConnectionStatus::unlinked);

    QList<PlatformConnectionStatus> seen;
    QObject listener;
    QObject::connect(&connector, &PlatformConnector::connectionChanged, &listener,
                     [&](const PlatformConnection &connection) {
                         seen.append(connection.status());
                         EXPECT_EQ(connector.connection().status(), connection.status())
                             << "the getter already holds the new state";
                     });
    QSignalSpy events(&connector, &PlatformConnector::eventEmitted);

    awaitTask(connector.connect());
    // Comparing the whole list proves the order and also that no further change was signalled.
    EXPECT_EQ(seen, (QList<PlatformConnectionStatus>{PlatformConnectionStatus::connecting,
                                                      PlatformConnectionStatus::connected}));
    EXPECT_TRUE(connector.connection().isConnected());
    // ASSERT stops the test here, because first() on an empty list below would be invalid.
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events.first().first().value<NormalizedPlatformEvent>().platformEventId(), QStringLiteral("f1"));

    awaitTask(connector.disconnect());
    EXPECT_EQ(seen.last(), PlatformConnectionStatus::disconnected);
    EXPECT_FALSE(connector.connection().liveSessionId().has_value());
    EXPECT_FALSE(connector.connection().streamStartedAt().has_value());
    EXPECT_EQ(connector.connection().accountName(), QStringLiteral("chan"));
}

TEST(PlatformConnector, KeepsItsPlatformWhateverAnImplementationReports)
{
    ScriptedConnector connector;
    connector.reportForeignPlatform();
    // From the foreign report the status is taken over, but twitch is replaced by the connector's
    // own platform.
    EXPECT_EQ(connector.connection().platform(), StreamPlatform::kick);
    EXPECT_EQ(connector.connection().status(), PlatformConnectionStatus::error);
}
