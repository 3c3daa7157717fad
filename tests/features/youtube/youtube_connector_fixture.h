/*
 * Sets up what the connector tests share and records what the connector signals. The constructor
 * opens the database and the cursor store, but the connector itself exists only after
 * createConnector(), which lets a test prepare the fake answers first or build a second connector
 * on the same data. The status and error helpers read the current connector and therefore need
 * that call. Teardown runs in the opposite order of setup.
 */
#pragma once

#include "youtube_test_support.h"

#include "core/auth/domain/system_browser.h"
#include "core/common/lumora_exception.h"
#include "core/storage/database/lumora_database.h"
#include "features/youtube/data/youtube_platform_connector.h"
#include "support/recording_system_browser.h"

// A YouTube connector against the fake product API and a real temporary
// database, recording its connections, events and reported problems.
class YouTubeConnectorFixture : public YouTubeApiFixture {
protected:
    YouTubeConnectorFixture()
    {
        database = awaitTask(LumoraDatabase::openAt(support.filePath(QStringLiteral("lumora.sqlite"))));
        cursors = std::make_unique<YouTubeLiveChatCursorStore>(*database, clock);
        fake.setChatFallback(FakeResponse::eventStream());
    }
    ~YouTubeConnectorFixture() override
    {
        // A test may have no connector, or one that was already disposed elsewhere. Otherwise it
        // is disposed while the cursor store and the database are still there, and the database is
        // closed last.
        if (connector && !disposed)
            awaitTask(connector->dispose());
        connector.reset();
        cursors.reset();
        awaitTask(database->close());
    }

    void createConnector()
    {
        connector = std::make_unique<YouTubePlatformConnector>(
            std::make_unique<YouTubeApi>(fake.baseUrl(), tokens.provider(), nullptr, diagnostics, clock), *cursors,
            normalizer, clock, browser, diagnostics);
        // The connector is also the context object of these connections, so they end with it and a
        // replacement has to be connected anew. The recorded lists are not cleared and go on
        // across connectors.
        QObject::connect(connector.get(), &PlatformConnector::connectionChanged, connector.get(),
                         [this](const PlatformConnection &connection) { connections.append(connection); });
        QObject::connect(connector.get(), &PlatformConnector::eventEmitted, connector.get(),
                         [this](const NormalizedPlatformEvent &event) { events.append(event); });
        QObject::connect(connector.get(), &PlatformConnector::eventStreamFailed, connector.get(),
                         [this](const std::exception_ptr &error) { problems.append(exceptionText(error)); });
    }

    // A linked channel with one live broadcast "b1" whose chat is "chat-1".
    void liveBroadcast()
    {
        // The broadcast list and the separate state answer must agree on the ids and the start
        // time, as both describe the same broadcast.
        fake.setLinked();
        const QString started = (clock.now() - std::chrono::hours(1)).toIso8601();
        fake.setBroadcasts(Json::array({FakeYouTubeApi::liveBroadcast("b1", "chat-1", started)}));
        fake.setBroadcastState(Json{{"id", "b1"},
                                    {"lifeCycleStatus", "live"},
                                    {"liveChatId", "chat-1"},
                                    {"actualStartTime", started},
                                    {"viewerCount", 40},
                                    {"viewerCountAvailable", true}});
    }

    PlatformConnectionStatus status() const { return connector->connection().status(); }
    QString lastError() const { return connector->connection().lastError().value_or(QString()); }
    QStringList eventIds() const
    {
        QStringList ids;
        for (const auto &event : events)
            ids.append(event.platformEventId().value_or(QStringLiteral("-")));
        // An event without a platform id stays visible as "-", so positions and counts still match
        // the events list.
        return ids;
    }
    // Reads the table directly and not through the cursor store, so it shows what was really
    // written. Sorting by name keeps the order stable.
    QStringList storedTokens()
    {
        QStringList stored;
        for (const auto &row : awaitTask(database->select(QStringLiteral(
                 "SELECT cursor_value FROM connector_cursors WHERE platform = 'youtube' ORDER BY cursor_name"))))
            stored.append(row.text(u"cursor_value"));
        return stored;
    }

    RecordingSystemBrowser browser;
    std::unique_ptr<LumoraDatabase> database;
    std::unique_ptr<YouTubeLiveChatCursorStore> cursors;
    YouTubeEventNormalizer normalizer{clock};
    std::unique_ptr<YouTubePlatformConnector> connector;
    QList<PlatformConnection> connections;
    QList<NormalizedPlatformEvent> events;
    QStringList problems;
    bool disposed = false;
};
