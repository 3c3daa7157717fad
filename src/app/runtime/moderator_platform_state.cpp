/*
 * Builds one platform's state by choosing a session, finding the stream in it that belongs to the
 * connection, and then merging the two. Nothing is kept between calls, so the result is as current
 * as the arguments.
 */
#include "app/runtime/moderator_platform_state.h"

ModeratorPlatformRuntimeState moderatorPlatformRuntimeState(const PlatformConnection &connection,
                                                            const std::optional<LumoraSession> &activeSession,
                                                            const std::optional<LumoraSession> &projectedSession)
{
    const std::optional<LumoraSession> &session = activeSession ? activeSession : projectedSession;
    // Both ids are trimmed before they are compared, and a missing or blank one becomes empty,
    // which lets every stream of the platform match.
    const QString liveId = connection.liveSessionId().value_or(QString()).trimmed();
    std::optional<PlatformStream> stream;
    if (session) {
        const QList<PlatformStream> &streams = session->platformStreams();
        // Walked from the back, so the last listed match wins.
        for (auto it = streams.crbegin(); it != streams.crend(); ++it) {
            if (it->platform() != connection.platform())
                continue;
            if (!liveId.isEmpty() && it->liveSessionId().value_or(QString()).trimmed() != liveId)
                continue;
            // With an active session an ended match is passed over and the search goes on to
            // earlier streams.
            if (it->isOpen() || !activeSession) {
                stream = *it;
                break;
            }
        }
    }
    ModeratorPlatformRuntimeState state;
    state.platform = connection.platform();
    state.status = connection.status();
    state.viewerCount = connection.viewerCount();
    state.viewerCountAvailable = connection.viewerCountAvailable();
    state.mediaStartedAt = stream && stream->mediaStartedAt() ? stream->mediaStartedAt() : connection.streamStartedAt();
    // Here the connection comes first and the stream fills the gap, the reverse of the start time
    // above.
    state.liveSessionId = connection.liveSessionId() ? connection.liveSessionId()
                                                     : (stream ? stream->liveSessionId() : std::nullopt);
    state.streamId = stream ? std::optional<QString>(stream->streamId()) : std::nullopt;
    state.mediaStartReliable = state.mediaStartedAt.has_value();
    return state;
}
