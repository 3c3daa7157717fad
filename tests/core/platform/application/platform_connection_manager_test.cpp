/*
 * Checks how the connection manager joins several platform connectors to the session manager and
 * the event processor. A connector's state change becomes a full, ordered list that goes to the
 * session manager and then out through connectionsChanged, while its events go to the processor
 * and end in the event store. Failures on either path arrive at the error callback. Tests set up
 * connectors, call start(), drive the connectors by hand and wait for processor.idle() before
 * looking at stored events.
 */
#include "core/platform/application/platform_connection_manager.h"

#include "../../events/in_memory_event_repository.h"
#include "../../sessions/in_memory_session_repository.h"
#include "core/common/id_generator.h"
#include "core/common/lumora_exception.h"
#include "core/events/application/event_processor.h"
#include "core/events/application/unified_event_bus.h"
#include "core/sessions/application/session_manager.h"
#include "support/await_task.h"
#include "support/scripted_platform_connector.h"
#include "support/test_events.h"
#include "support/virtual_clock.h"

#include <gtest/gtest.h>

namespace {

QList<StreamPlatform> platformsOf(const QList<PlatformConnection> &connections)
{
    QList<StreamPlatform> platforms;
    for (const auto &connection : connections)
        platforms.append(connection.platform());
    return platforms;
}

class PlatformConnectionManagerTest : public ::testing::Test {
protected:
    void start(QList<PlatformConnector *> connectors)
    {
        manager = std::make_unique<PlatformConnectionManager>(
            connectors, processor, [this](const CoreRuntimeError &error) { errors.append(error); }, sessions);
        // The signal is connected after the constructor has run, so a list handled during
        // construction is not recorded in published.
        QObject::connect(manager.get(), &PlatformConnectionManager::connectionsChanged,
                         [this](const QList<PlatformConnection> &connections) {
                             published.append(connections);
                             // Sampled while the signal is being delivered, so it tells whether a
                             // session was already active at that moment. Entry i belongs to
                             // published[i].
                             sessionSeenFirst.append(sessions.activeSession().has_value());
                         });
    }
    void TearDown() override
    {
        // The pointer is null when a test never called start() or has already disposed and reset
        // the manager. The manager goes before the sessions because it passes connection changes
        // on to them.
        if (manager)
            awaitTask(manager->dispose());
        awaitTask(sessions.dispose());
    }

    // Members are built in this order, and later ones take earlier ones as arguments: ids needs
    // the clock, sessions needs the clock, ids and sessionStore, and the processor needs
    // eventStore, bus and ids. Moving one ahead of what it uses would hand over an object that is
    // not yet constructed.
    VirtualClock clock;
    MonotonicIdGenerator ids{clock};
    InMemorySessionRepository sessionStore{clock};
    SessionManager sessions{clock, ids, {}, sessionStore};
    InMemoryEventRepository eventStore;
    UnifiedEventBus bus;
    EventProcessor processor{clock,
                             eventStore,
                             bus,
                             [](const PlatformUser &user) {
                                 return ResolvedPlatformUser(user.platform(), user.platformUserId(), user.displayName(),
                                                             user.displayName());
                             },
                             [](const NormalizedPlatformEvent &, const ResolvedPlatformUser &) {
                                 return EventPolicyDecision();
                             },
                             ids,
                             [this] { return sessions.activeSessionId(); },
                             {},
                             0};
    ScriptedPlatformConnector kick{StreamPlatform::kick};
    ScriptedPlatformConnector twitch{StreamPlatform::twitch};
    ScriptedPlatformConnector tiktok{StreamPlatform::tiktok, PlatformConnectionStatus::unlinked};
    ScriptedPlatformConnector youtube{StreamPlatform::youtube, PlatformConnectionStatus::connecting};
    std::unique_ptr<PlatformConnectionManager> manager;
    QList<CoreRuntimeError> errors;
    QList<QList<PlatformConnection>> published;
    QList<bool> sessionSeenFirst;
};

TEST_F(PlatformConnectionManagerTest, PublishesEveryChangeInPlatformOrderToTheSessionManagerFirst)
{
    start({&kick, &twitch});
    // The connectors were given as kick, twitch, so this order is the manager's own. It also puts
    // kick at index 1 in the checks below.
    EXPECT_EQ(platformsOf(manager->connections()), (QList<StreamPlatform>{StreamPlatform::twitch, StreamPlatform::kick}));

    kick.goLive(QStringLiteral("k1"));
    ASSERT_EQ(published.size(), 1);
    EXPECT_EQ(platformsOf(published[0]), (QList<StreamPlatform>{StreamPlatform::twitch, StreamPlatform::kick}));
    EXPECT_EQ(published[0][1].status(), PlatformConnectionStatus::connected);
    EXPECT_TRUE(sessionSeenFirst[0]) << "the session is settled before anyone else sees the list";
}

TEST_F(PlatformConnectionManagerTest, TheFirstListReachesTheSessionManagerAtConstruction)
{
    // Going live before the manager exists means no change signal can reach it; the session can
    // only come from the state it reads while being constructed.
    kick.goLive(QStringLiteral("k1"));
    start({&kick});
    EXPECT_TRUE(sessions.activeSession());
    EXPECT_TRUE(published.isEmpty()) << "no one listened to the manager yet";
}

TEST_F(PlatformConnectionManagerTest, AMissingConnectorIsAStateError)
{
    start({&tiktok});
    EXPECT_EQ(manager->connections().size(), 1);
    try {
        awaitTask(manager->connect(StreamPlatform::youtube));
        FAIL() << "connect should fail";
    } catch (const StateError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("No connector registered for youtube."));
    }
    // connect() reports the missing connector through its awaited task, while connectorFor()
    // throws straight from the call.
    EXPECT_THROW(manager->connectorFor(StreamPlatform::kick), StateError);
}

TEST_F(PlatformConnectionManagerTest, ConnectAllAndDisconnectAllPickTheirConnectors)
{
    ScriptedPlatformConnector failed{StreamPlatform::kick, PlatformConnectionStatus::error};
    ScriptedPlatformConnector retry{StreamPlatform::twitch, PlatformConnectionStatus::retryAvailable};
    // The four starting states cover both choices. connectAll skips unlinked and connecting but
    // tries error and retryAvailable; disconnectAll later takes connecting, error and the by then
    // connected one, and leaves unlinked alone.
    start({&tiktok, &youtube, &failed, &retry});
    failed.failNextConnect(std::make_exception_ptr(StateError(QStringLiteral("kick refused"))));
    EXPECT_THROW(awaitTask(manager->connectAll()), StateError) << "the failure comes after every call ended";
    EXPECT_EQ(tiktok.connectCalls(), 0) << "unlinked";
    EXPECT_EQ(youtube.connectCalls(), 0) << "already connecting";
    EXPECT_EQ(failed.connectCalls(), 1);
    EXPECT_EQ(retry.connectCalls(), 1) << "a failing connector does not stop the others";
    EXPECT_EQ(retry.connection().status(), PlatformConnectionStatus::connected);

    awaitTask(manager->disconnectAll());
    EXPECT_EQ(retry.disconnectCalls(), 1);
    EXPECT_EQ(failed.disconnectCalls(), 1) << "error is worth disconnecting";
    EXPECT_EQ(youtube.disconnectCalls(), 1) << "connecting is active";
    EXPECT_EQ(tiktok.disconnectCalls(), 0);
    awaitTask(manager->disconnectAll());
    EXPECT_EQ(retry.disconnectCalls(), 1) << "disconnected connectors are left alone";
}

TEST_F(PlatformConnectionManagerTest, ReportsStreamAndProcessingFailuresAndKeepsGoing)
{
    start({&twitch, &kick});
    kick.failEventStream(std::make_exception_ptr(StateError(QStringLiteral("socket bug"))));
    kick.failConnectionStream(std::make_exception_ptr(StateError(QStringLiteral("state bug"))));
    kick.emitEvent(test_events::chat(StreamPlatform::kick, QStringLiteral("m1"), QStringLiteral("hi")));
    // Only the user is swapped, so the event says twitch while its user says kick. That mismatch
    // is the third error, and the event is not stored.
    twitch.emitEvent(test_events::chat(StreamPlatform::twitch, QStringLiteral("m2"), QStringLiteral("x"))
                         .copyWith(test_events::viewer(StreamPlatform::kick)));
    // Processing is asynchronous, so the error and store counts are final only once the processor
    // is idle.
    awaitTask(processor.idle());

    ASSERT_EQ(errors.size(), 3);
    EXPECT_EQ(errors[0].source(), CoreRuntimeErrorSource::connectorEventStream);
    EXPECT_EQ(errors[0].platform(), StreamPlatform::kick);
    EXPECT_EQ(errors[1].source(), CoreRuntimeErrorSource::connectorConnectionStream);
    EXPECT_EQ(errors[2].toString(),
              QStringLiteral("[Twitch/eventProcessing] Bad state: Connector emitted twitch event with kick user identity."));
    // The one stored event is m1, which kick emitted after both of its streams had reported a
    // failure.
    EXPECT_EQ(eventStore.events().size(), 1) << "the event after the stream error was processed";
}

TEST_F(PlatformConnectionManagerTest, DisposeStopsListeningAndDisposesEveryConnector)
{
    start({&twitch, &kick});
    bool closed = false;
    QObject::connect(manager.get(), &PlatformConnectionManager::closed, [&] { closed = true; });
    awaitTask(manager->dispose());
    // Both paths are tried after dispose: a state change, which would otherwise start a session,
    // and an event, which would otherwise be stored.
    kick.goLive(QStringLiteral("late"));
    kick.emitEvent(test_events::chat(StreamPlatform::kick, QStringLiteral("m1"), QStringLiteral("hi")));
    awaitTask(processor.idle());
    EXPECT_TRUE(published.isEmpty());
    EXPECT_FALSE(sessions.activeSession()) << "a change after dispose reaches nobody";
    EXPECT_TRUE(eventStore.events().isEmpty());
    EXPECT_EQ(twitch.disposeCalls(), 1);
    EXPECT_EQ(kick.disposeCalls(), 1);
    EXPECT_TRUE(closed);
    // Resetting here makes TearDown skip the manager, so it is not disposed a second time.
    manager.reset();
}

} // namespace
