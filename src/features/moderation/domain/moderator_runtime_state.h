#pragma once

#include "core/common/json.h"
#include "core/common/utc_time.h"
#include "core/platform/domain/platform_connection_status.h"
#include "core/platform/domain/stream_platform.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// What the moderator web page shows of the streamer's program, published
// by the relay whenever its JSON text changes. Every value is written with
// its keys in a fixed order; date-times are ISO 8601 in UTC with
// milliseconds (and microseconds when not zero) and "Z".

struct ModeratorTtsRuntimeState {
    bool playing = false;
    std::optional<QString> eventId;
    std::optional<QString> displayName;
    std::optional<QString> originalDisplayName;
    std::optional<QString> text;

    // {"playing": false} when nothing is spoken; the other keys only when present.
    Json toJson() const;
};

struct ModeratorSummaryRuntimeState {
    bool enabled = false;
    QString triggerMode;     // "message_count" or "interval"
    int collectedMessages = 0;
    int messageThreshold = 0;
    int intervalMinutes = 0;
    QString generationState; // "idle", "generating", "error"
    bool hasError = false;

    Json toJson() const;
};

struct ModeratorPlatformRuntimeState {
    StreamPlatform platform = StreamPlatform::youtube;
    PlatformConnectionStatus status = PlatformConnectionStatus::unlinked;
    qint64 viewerCount = 0;
    bool viewerCountAvailable = false;
    std::optional<UtcTime> mediaStartedAt;
    std::optional<QString> liveSessionId;
    std::optional<QString> streamId;
    bool mediaStartReliable = false;

    Json toJson() const;
};

struct ModeratorPinnedMessage {
    QString id;
    QString text;
    UtcTime expiresAt;
};

struct ModeratorVoice {
    QString id;
    QString name; // the voice's short name
    QStringList languageCodes;
};

struct ModeratorStreamMarkerTimestamp {
    StreamPlatform platform = StreamPlatform::youtube;
    std::optional<QString> streamId;
    std::optional<QString> liveSessionId;
    double offsetSeconds = 0; // written in whole seconds, the fraction cut off
};

struct ModeratorStreamMarker {
    QString markerId;
    QString sessionId;
    UtcTime capturedAt;
    UtcTime markedAt;
    std::optional<QString> description;
    UtcTime createdAt;
    UtcTime updatedAt;
    QString createdByRole; // the author role's name
    QString createdByDisplayName;
    std::optional<QString> createdByModeratorUserId;
    QList<ModeratorStreamMarkerTimestamp> platformTimestamps;

    Json toJson() const;
};

struct ModeratorRuntimeState {
    ModeratorTtsRuntimeState tts;
    int queueDepth = 0;
    std::optional<ModeratorPinnedMessage> pin;
    QList<ModeratorVoice> voices;
    std::optional<QString> globalVoiceId;
    QList<ModeratorPlatformRuntimeState> platforms;
    ModeratorSummaryRuntimeState summary;
    bool streamerImportantMessagesVisible = false;
    QStringList blacklistWords;
    std::optional<QString> activeSessionId;
    bool canAddStreamMarker = false;
    QList<ModeratorStreamMarker> streamMarkers;

    Json toJson() const;
    // The compact JSON text the relay compares and publishes.
    QByteArray jsonText() const { return dumpJsonBytes(toJson()); }
};
