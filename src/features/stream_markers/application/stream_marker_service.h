#pragma once

#include "features/stream_markers/domain/stream_marker.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <chrono>
#include <optional>

class Clock;
class IdGenerator;
class LumoraSession;
class StreamMarkerRepository;

// Creates, changes, removes and lists stream markers and works out where a
// marked moment lies in each platform's broadcast. Checks no range of the
// adjustment: its callers bound it. Owns neither the repository nor the
// identifier generator.
class StreamMarkerService {
public:
    using Duration = std::chrono::microseconds;

    static constexpr qsizetype descriptionMaxLength = 500;

    StreamMarkerService(StreamMarkerRepository &repository, IdGenerator &ids, Clock &clock);

    // A new marker "marker-…" of the session at capturedAt + adjustment,
    // stored before it is returned.
    QCoro::Task<StreamMarker> create(Duration adjustment, UtcTime capturedAt, StreamMarkerAuthor createdBy,
                                     std::optional<QString> description, LumoraSession session);
    // The stored marker with a new adjustment and description and positions
    // recomputed from the session's current streams; id, session, capture
    // time, creation time and author stay.
    QCoro::Task<StreamMarker> update(Duration adjustment, std::optional<QString> description, StreamMarker marker,
                                     LumoraSession session);
    // Removes the marker with its platform positions.
    QCoro::Task<void> remove(QString markerId);
    QCoro::Task<std::optional<StreamMarker>> findById(QString markerId);
    // Ordered by marked time, then creation time.
    QCoro::Task<QList<StreamMarker>> forSession(QString sessionId);

    // The positions a marker at capturedAt + adjustment would get; stores nothing.
    QList<StreamMarkerPlatformTimestamp> previewTimestamps(Duration adjustment, UtcTime capturedAt,
                                                           const LumoraSession &session) const;

    // Trimmed; empty gives none; longer than 500 UTF-16 units is cut to 500.
    static std::optional<QString> normalizeDescription(const std::optional<QString> &description);
    // One position per platform (youtube, twitch, tiktok, kick) from the
    // streams whose media covers markedAt; of two, the one that joined later.
    static QList<StreamMarkerPlatformTimestamp> timestampsFor(const LumoraSession &session, UtcTime markedAt);

private:
    StreamMarkerRepository &_repository;
    IdGenerator &_ids;
    Clock &_clock;
};
