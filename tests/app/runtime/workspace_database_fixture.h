/*
 * Gives database tests a fresh SQLite file in a temporary directory, with event and session
 * repositories working on the same open database. The constructor opens it and the destructor
 * closes it, both waiting for the coroutine to finish, so tests can use the stores from their
 * first line. Static builders make events in memory; nothing reaches the database until store or
 * storedSession writes it.
 */
#pragma once

#include "core/events/data/sqlite_event_repository.h"
#include "core/events/domain/payloads/chat_message_payload.h"
#include "core/events/domain/payloads/gift_payload.h"
#include "core/events/domain/payloads/like_batch_payload.h"
#include "core/sessions/data/sqlite_session_repository.h"
#include "core/storage/database/lumora_database.h"
#include "support/await_task.h"
#include "support/qt_printers.h"
#include "support/virtual_clock.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

// A real temporary database with the event and session stores, and
// builders of the stored events the workspace tests use.
class WorkspaceDatabaseFixture : public ::testing::Test {
protected:
    WorkspaceDatabaseFixture()
    {
        database = awaitTask(LumoraDatabase::openAt(directory.filePath(QStringLiteral("lumora.sqlite"))));
        events = std::make_unique<SqliteEventRepository>(*database);
        sessions = std::make_unique<SqliteSessionRepository>(*database, clock);
    }
    // Runs before the members are destroyed, so the file is closed while its directory still
    // exists and the repositories still refer to a live database.
    ~WorkspaceDatabaseFixture() override { awaitTask(database->close()); }

    // The sequence also supplies the event id and both times: 7 gives event-7 at 7 microseconds.
    // Events stored together therefore need distinct sequences to get distinct ids.
    static UnifiedEvent workspaceEvent(qint64 sequence, std::optional<QString> sessionId, UnifiedEventType type,
                                       EventPayloadPtr payload, StreamPlatform platform = StreamPlatform::kick,
                                       const QString &userId = QStringLiteral("u1"), Json metadata = Json::object())
    {
        return UnifiedEvent(QStringLiteral("event-%1").arg(sequence), 1, type, platform, std::nullopt, std::nullopt,
                            std::move(sessionId), UtcTime::fromMicros(sequence), UtcTime::fromMicros(sequence), sequence,
                            PlatformUser(platform, userId, QStringLiteral("Viewer ") + userId), std::move(payload),
                            EventPolicyDecision{}, SharedJson(std::move(metadata)));
    }
    static UnifiedEvent chatEvent(qint64 sequence, std::optional<QString> sessionId,
                                  const QString &text = QStringLiteral("stored"),
                                  StreamPlatform platform = StreamPlatform::kick, Json metadata = Json::object())
    {
        return workspaceEvent(sequence, std::move(sessionId), UnifiedEventType::chatMessage,
                              std::make_shared<ChatMessagePayload>(text), platform, QStringLiteral("u1"),
                              std::move(metadata));
    }
    static UnifiedEvent likeEvent(qint64 sequence, const QString &sessionId, qint64 count, const QString &userId)
    {
        return workspaceEvent(sequence, sessionId, UnifiedEventType::likeBatch, std::make_shared<LikeBatchPayload>(count),
                              StreamPlatform::tiktok, userId);
    }
    static UnifiedEvent giftEvent(qint64 sequence, const QString &sessionId, qint64 coins, const QString &userId)
    {
        return workspaceEvent(sequence, sessionId, UnifiedEventType::gift,
                              std::make_shared<GiftPayload>(std::nullopt, QStringLiteral("Rose"), 1, coins, std::nullopt,
                                                            std::nullopt, false, true),
                              StreamPlatform::tiktok, userId);
    }
    // Gives a null string for an event whose payload is not a chat message, so a comparison can
    // fail without dereferencing null.
    static QString chatText(const UnifiedEvent &event)
    {
        const auto chat = payloadAs<ChatMessagePayload>(event.payload());
        return chat ? chat->plainText() : QString();
    }

    // The session starts at the virtual clock's current time and is in the database on return.
    LumoraSession storedSession(const QString &sessionId, std::optional<UtcTime> endedAt = std::nullopt)
    {
        LumoraSession session(sessionId, clock.now(), endedAt);
        awaitTask(sessions->upsert(session));
        return session;
    }
    // Each append is awaited before the next, so the events are written in list order.
    void store(const QList<UnifiedEvent> &list)
    {
        for (const UnifiedEvent &event : list)
            awaitTask(events->append(event));
    }

    // Declared ahead of the database and the repositories: the constructor needs the path and the
    // clock, and destruction in reverse order drops the repositories before the database and the
    // directory last.
    QTemporaryDir directory;
    VirtualClock clock;
    std::unique_ptr<LumoraDatabase> database;
    std::unique_ptr<SqliteEventRepository> events;
    std::unique_ptr<SqliteSessionRepository> sessions;
};
