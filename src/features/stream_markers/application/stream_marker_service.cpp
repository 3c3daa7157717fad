/*
 * Builds stream markers, stores them through the repository and computes where the marked moment
 * lies in each platform's stream. Creating and updating follow the same path: add the adjustment
 * to the capture time, normalize the description, derive the positions, then wait for the store
 * before returning the marker. The preview uses the same calculation without storing. The
 * repository, identifier generator and clock are references and must outlive the service and its
 * running tasks.
 */
#include "features/stream_markers/application/stream_marker_service.h"

#include "core/common/clock.h"
#include "core/common/id_generator.h"
#include "core/sessions/domain/lumora_session.h"
#include "features/stream_markers/domain/stream_marker_repository.h"

#include <array>

StreamMarkerService::StreamMarkerService(StreamMarkerRepository &repository, IdGenerator &ids, Clock &clock)
    : _repository(repository), _ids(ids), _clock(clock)
{
}

QCoro::Task<StreamMarker> StreamMarkerService::create(Duration adjustment, UtcTime capturedAt,
                                                      StreamMarkerAuthor createdBy,
                                                      std::optional<QString> description, LumoraSession session)
{
    // Read once, so a new marker's creation and update times are identical.
    const UtcTime now = _clock.now();
    // An adjustment of -10 s on a capture at 20:00:00 marks 19:59:50.
    const UtcTime markedAt = capturedAt + adjustment;
    const QString prefix = QStringLiteral("marker");
    StreamMarker marker(_ids.next(prefix), session.sessionId(), capturedAt, markedAt,
                        normalizeDescription(description), now, now, std::move(createdBy),
                        timestampsFor(session, markedAt));
    co_await _repository.upsert(marker);
    co_return marker;
}

QCoro::Task<StreamMarker> StreamMarkerService::update(Duration adjustment, std::optional<QString> description,
                                                      StreamMarker marker, LumoraSession session)
{
    // Counted from the capture time, not from the previous mark, so adjustments do not add up: -10
    // s followed by -5 s ends 5 s before the capture.
    const UtcTime markedAt = marker.capturedAt() + adjustment;
    StreamMarker updated(marker.markerId(), marker.sessionId(), marker.capturedAt(), markedAt,
                         normalizeDescription(description), marker.createdAt(), _clock.now(), marker.createdBy(),
                         timestampsFor(session, markedAt));
    co_await _repository.upsert(updated);
    co_return updated;
}

QCoro::Task<void> StreamMarkerService::remove(QString markerId) { return _repository.remove(std::move(markerId)); }

QCoro::Task<std::optional<StreamMarker>> StreamMarkerService::findById(QString markerId)
{
    return _repository.findById(std::move(markerId));
}

QCoro::Task<QList<StreamMarker>> StreamMarkerService::forSession(QString sessionId)
{
    return _repository.forSession(std::move(sessionId));
}

QList<StreamMarkerPlatformTimestamp> StreamMarkerService::previewTimestamps(Duration adjustment, UtcTime capturedAt,
                                                                            const LumoraSession &session) const
{
    return timestampsFor(session, capturedAt + adjustment);
}

std::optional<QString> StreamMarkerService::normalizeDescription(const std::optional<QString> &description)
{
    if (!description)
        return std::nullopt;
    // Trimmed before measuring, so outer spaces do not use up the length limit.
    QString text = description->trimmed();
    if (text.isEmpty())
        return std::nullopt;
    if (text.size() > descriptionMaxLength)
        text.truncate(descriptionMaxLength);
    return text;
}

QList<StreamMarkerPlatformTimestamp> StreamMarkerService::timestampsFor(const LumoraSession &session,
                                                                        UtcTime markedAt)
{
    // The chosen stream of each platform, indexed by the platform's position.
    std::array<const PlatformStream *, enumCount<StreamPlatform>> chosen{};
    for (const PlatformStream &stream : session.platformStreams()) {
        // Without a media start there is nothing to measure from. A mark exactly at the start is
        // accepted and gives position zero.
        if (!stream.mediaStartedAt() || markedAt < *stream.mediaStartedAt())
            continue;
        // The end is inclusive too, and a stream without an end counts as still running.
        if (stream.endedAt() && *stream.endedAt() < markedAt)
            continue;
        // A reference into the array, so assigning to it records the choice. The enum value serves
        // as index and must stay below the platform count.
        const PlatformStream *&slot = chosen[static_cast<std::size_t>(stream.platform())];
        // Only a strictly later start replaces the choice; on a tie the stream listed first stays.
        if (!slot || stream.startedAt() > slot->startedAt())
            slot = &stream;
    }
    QList<StreamMarkerPlatformTimestamp> timestamps;
    // Walking the array gives platform order whatever the order of the session's streams. Media
    // started at 18:00:00 and a mark at 18:25:30 give 25 min 30 s; the filter above rules out
    // negative positions.
    for (const PlatformStream *stream : chosen) {
        if (stream)
            timestamps.append({stream->platform(), stream->streamId(), stream->liveSessionId(),
                               markedAt - *stream->mediaStartedAt()});
    }
    return timestamps;
}
