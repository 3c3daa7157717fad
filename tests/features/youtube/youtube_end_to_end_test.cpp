/*
 * Runs the connector, event processing, sessions and storage together and checks that chat
 * survives a restart without gaps or repeats. Messages go from the fake server through the
 * connector into the runtime, which publishes them on its event bus and stores them.
 * startProgram() and stopProgram() replace the connector and the runtime, while the database, the
 * repositories and the cursor store stay. A test has to call settle() before it reads stored rows,
 * because publishing alone does not show that all writes are finished.
 */
#include "youtube_connector_fixture.h"

#include "core/events/application/event_processor.h"
#include "core/events/application/unified_event_bus.h"
#include "core/events/data/sqlite_event_repository.h"
#include "core/policy/data/sqlite_user_override_repository.h"
#include "core/runtime/lumora_core_runtime.h"
#include "core/sessions/application/session_manager.h"
#include "core/sessions/data/sqlite_session_repository.h"

#include <random>

namespace {

using namespace std::chrono_literals;

// The whole road: the YouTube connector against the fake product API feeds
// the core runtime over a real database; the program is then "restarted"
// with a new connector and runtime on the same database.
class YouTubeEndToEndTest : public YouTubeConnectorFixture {
protected:
    YouTubeEndToEndTest()
    {
        eventRepository = std::make_unique<SqliteEventRepository>(*database);
        sessionRepository = std::make_unique<SqliteSessionRepository>(*database, clock);
        overrides = std::make_unique<SqliteUserOverrideRepository>(*database, clock);
    }
    // Runs before the base destructor closes the database, so the runtime is gone while its
    // repositories still exist. After an explicit stop this does nothing.
    ~YouTubeEndToEndTest() override { stopProgram(); }

    void startProgram()
    {
        createConnector();
        // The runtime gets a plain pointer to the connector, which the fixture owns. The connector
        // must therefore be created first and released only after the runtime.
        runtime = awaitTask(LumoraCoreRuntime::create(
            clock, {connector.get()}, *eventRepository, [this](const CoreRuntimeError &error) { runtimeErrors.append(error); },
            *sessionRepository, *overrides));
        runtime->eventBus().subscribe(connector.get(), [this](const UnifiedEvent &event) {
            if (event.type() == UnifiedEventType::chatMessage)
                published.append(event.platformEventId().value_or(QString()));
        });
    }
    void stopProgram()
    {
        if (!runtime)
            return;
        // Events still in progress are finished before the runtime is disposed, and the cursors
        // are flushed after it, so the last confirmed position reaches the database.
        awaitTask(runtime->eventProcessor().idle(), 60000);
        awaitTask(runtime->dispose());
        runtime.reset();
        awaitTask(cursors->flush());
        disposed = true; // the connection manager disposed the connector
        connector.reset();
    }
    void settle()
    {
        awaitTask(runtime->eventProcessor().idle(), 60000);
        awaitTask(runtime->sessionManager().pendingWrites());
    }
    QStringList storedChatIds()
    {
        QStringList ids;
        for (const auto &row : awaitTask(database->select(QStringLiteral(
                 "SELECT platform_event_id FROM unified_events WHERE platform = 'youtube' AND "
                 "event_type = 'chatMessage' ORDER BY sequence"))))
            ids.append(row.text(u"platform_event_id"));
        return ids;
    }
    // Both ends are included, and the remainder spreads the messages over three authors: m20
    // belongs to UCv2 and m21 to UCv0.
    static QList<Json> messages(int from, int to)
    {
        QList<Json> items;
        for (int i = from; i <= to; ++i)
            items.append(FakeYouTubeApi::textMessage(QStringLiteral("m%1").arg(i), QStringLiteral("message %1").arg(i),
                                                     QStringLiteral("UCv%1").arg(i % 3)));
        return items;
    }

    std::unique_ptr<SqliteEventRepository> eventRepository;
    std::unique_ptr<SqliteSessionRepository> sessionRepository;
    std::unique_ptr<SqliteUserOverrideRepository> overrides;
    std::unique_ptr<LumoraCoreRuntime> runtime;
    QStringList published;
    QList<CoreRuntimeError> runtimeErrors;
};

TEST_F(YouTubeEndToEndTest, ChatCutAtRandomBytesIsStoredInOrderAndResumesAfterARestartWithoutDuplicates)
{
    liveBroadcast();
    // The fixed seed gives the same cuts on each run, so a failure can be repeated.
    std::mt19937 random(2026);
    // The pages hold 20, 3, 0 and 17 messages, which makes the 40 awaited below. The empty page
    // has no token and must not disturb the stored position.
    const QByteArray firstBody = FakeYouTubeApi::body({FakeYouTubeApi::page(messages(1, 20), "t1"),
                                                       FakeYouTubeApi::page(messages(21, 23), "t2"),
                                                       FakeYouTubeApi::page({}, std::nullopt),
                                                       FakeYouTubeApi::page(messages(24, 40), "t3")});
    fake.enqueueChatChunks(FakeYouTubeApi::cutRandomly(firstBody, random, 11));
    startProgram();
    awaitTask(connector->connect());
    ASSERT_EQ(connector->connection().status(), PlatformConnectionStatus::connected);
    ASSERT_TRUE(waitUntil([&] { return published.size() == 40; }, 20000));
    settle();

    QStringList expected;
    for (int i = 1; i <= 40; ++i)
        expected.append(QStringLiteral("m%1").arg(i));
    EXPECT_EQ(published, expected);
    EXPECT_EQ(storedChatIds(), expected);
    ASSERT_TRUE(runtime->sessionManager().activeSessionId().has_value());
    stopProgram();
    // The newest page's token is handed on only after the next page: t2 is the confirmed position.
    EXPECT_EQ(storedTokens(), QStringList{QStringLiteral("t2")});

    // The restarted program resumes from t2: the server sends the last page again, then a new one.
    fake.server.clearRequests();
    // The 17 messages m24 to m40 come a second time, followed by five new ones. Connector and
    // runtime are new, so the repeats can be recognised only by what outlived the restart.
    const QByteArray secondBody = FakeYouTubeApi::body(
        {FakeYouTubeApi::page(messages(24, 40), "t3"), FakeYouTubeApi::page(messages(41, 45), "t4")}, false);
    fake.enqueueChatChunks(FakeYouTubeApi::cutRandomly(secondBody, random, 5));
    // Cleared so that the count of five below covers the second run alone. The expected list is
    // kept and extended, because the table holds both runs.
    published.clear();
    clock.advance(1min); // the program starts again a minute later (identifiers carry the time)
    startProgram();
    awaitTask(connector->connect());
    ASSERT_TRUE(waitUntil([&] { return published.size() == 5; }, 20000)) << published.join(",").toStdString();
    settle();
    ASSERT_FALSE(fake.chatRequests().isEmpty());
    EXPECT_EQ(fake.chatRequests().first().query.queryItemValue(QStringLiteral("pageToken")), QStringLiteral("t2"));
    for (int i = 41; i <= 45; ++i)
        expected.append(QStringLiteral("m%1").arg(i));
    // Compares all 45 rows in stored order, so a repeated, lost or misplaced message would show up
    // here.
    EXPECT_EQ(storedChatIds(), expected);
    EXPECT_TRUE(runtimeErrors.isEmpty());
}

} // namespace
