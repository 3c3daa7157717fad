#pragma once

#include "core/events/domain/normalized_platform_event.h"
#include "core/events/domain/unified_event.h"

#include <optional>

// Builders of stored events for the storage tests and benchmarks.
struct StoredEventShape {
    qint64 sequence = 1;
    std::optional<QString> sessionId = QStringLiteral("session-a");
    UnifiedEventType type = UnifiedEventType::chatMessage;
    StreamPlatform platform = StreamPlatform::twitch;
    std::optional<QString> platformEventId = std::nullopt;
    std::optional<QString> liveSessionId = std::nullopt;
    QString userId = QStringLiteral("u1");
    EventPayloadPtr payload = nullptr; // a chat message "message <sequence>" when null
    std::optional<Json> rawData = std::nullopt;
};

// "event-<sequence>", occurred and received at <sequence> seconds.
UnifiedEvent storedEvent(const StoredEventShape &shape);

// A chat message as a busy chat delivers it: fragments, badges, roles,
// metadata and the raw platform message.
UnifiedEvent richChatEvent(qint64 sequence, const QString &sessionId = QStringLiteral("session-a"));

// The delivery that `event` was stored from.
NormalizedPlatformEvent deliveryOf(const UnifiedEvent &event);
