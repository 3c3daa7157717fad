#pragma once

#include "core/common/json.h"
#include "core/common/utc_time.h"
#include "core/events/domain/unified_event.h"

#include <QString>

#include <optional>

// One row of the moderators' live view: a chat message with its moderation
// state, its author's preferences and the policy verdict, or a non-chat
// event of the events panel. toJson() is the relay's entry object.
struct ModeratorLiveEntry {
    QString eventId;
    qint64 sequence = 0;
    QString platform;
    UtcTime receivedAt;
    Json user = Json::object();
    Json message = Json::object();
    Json moderation = Json::object();
    Json userPolicy = Json::object();
    Json eventPolicy = Json::object();
    QString kind; // "message" or "event"
    Json event = Json::object(); // empty for messages

    Json toJson() const;
};

// What the relay publishes: everything again ("snapshot", no message) or
// one chat message's entry ("upsert"). The entry is built when it goes out:
// with no moderator watching, most changes are never sent.
struct ModeratorLiveProjectionChange {
    QString kind;
    std::optional<UnifiedEvent> message;

    static ModeratorLiveProjectionChange snapshot() { return {QStringLiteral("snapshot"), std::nullopt}; }
    static ModeratorLiveProjectionChange upsert(UnifiedEvent message)
    {
        return {QStringLiteral("upsert"), std::move(message)};
    }
    bool isSnapshot() const { return kind == u"snapshot"; }
};
