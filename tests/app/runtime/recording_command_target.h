/*
 * Answers moderation commands from a small fixed world and writes down what they asked for, so a
 * test can compare the result as plain text. Changing and waiting calls append one line each to a
 * shared list, while reads are served from hard-coded ids. Among the shown members, only the
 * disposition map carries a write over into later reads; saved preferences, markers and blacklist
 * words are recorded and then forgotten. The coroutines await nothing, and QCoro tasks start
 * eagerly, so a call is already recorded when its task is returned.
 */
#pragma once

#include "app/runtime/moderation_command_target.h"
#include "core/common/lumora_exception.h"
#include "core/events/domain/payloads/chat_message_payload.h"

#include <QHash>
#include <QStringList>

inline UtcTime relayMarkerCaptureTime()
{
    // The optional is dereferenced unchecked, which relies on this literal parsing. One fixed
    // instant for the markers keeps expected texts independent of the clock.
    return *UtcTime::parseIso8601(QStringLiteral("2026-12-14T18:00:00Z"));
}

// Only the two ids vary between events. The user's third field is derived from the id, so "u1"
// gives "Viewer u1", and both times are one microsecond, whatever the real clock says.
inline UnifiedEvent relayChatEvent(const QString &eventId, const QString &userId)
{
    return UnifiedEvent(eventId, 1, UnifiedEventType::chatMessage, StreamPlatform::twitch, std::nullopt, std::nullopt,
                        std::nullopt, UtcTime::fromMicros(1), UtcTime::fromMicros(1), 1,
                        PlatformUser(StreamPlatform::twitch, userId, QStringLiteral("Viewer ") + userId),
                        std::make_shared<ChatMessagePayload>(QStringLiteral("hi")), EventPolicyDecision{});
}

inline QString relayOptionalText(const std::optional<QString> &text)
{
    return text ? QStringLiteral("<%1>").arg(*text) : QStringLiteral("none");
}

inline QString relayFlag(bool flag)
{
    return flag ? QStringLiteral("true") : QStringLiteral("false");
}

// The controller's members as a moderator's command sees them: a live
// message "evt-1" (viewer u1, whose override holds a custom name and
// widget messages off), a stored message "evt-stored" (viewer u2), the
// dispositions a test sets (visible otherwise; the hide, spoiler and restore
// members change them), one hosted voice, the active session "session-1"
// with the streamer's "marker-1", "marker-own" of moderator "mod-1" and
// "marker-other" of "mod-2", and an older session's "marker-old". Every
// call that changes something or waits for a write is recorded; the reads
// are not.
class RecordingCommandTarget : public ModerationCommandTarget {
public:
    // Entries stay in call order, so a test can check that a write was recorded before the
    // matching wait for its storage.
    QStringList calls;
    // A test may set this to nullopt to play "no active session". The markers keep their own fixed
    // session ids whatever is set here.
    std::optional<QString> activeSession = QStringLiteral("session-1");
    // An id without an entry reads as visible. Restoring a message stores visible explicitly and
    // does not remove the entry.
    QHash<QString, MessageModerationDisposition> dispositions;

    // The message of interest comes second, so a lookup by id has to pass over "evt-0" first.
    // "evt-stored" is left out here and can be found only through findStoredEvent().
    QList<UnifiedEvent> liveWorkspaceEvents() const override
    {
        return {relayChatEvent(QStringLiteral("evt-0"), QStringLiteral("u0")),
                relayChatEvent(QStringLiteral("evt-1"), QStringLiteral("u1"))};
    }
    // Live ids get nullopt here too, so a command that finds "evt-1" must have taken it from the
    // live list. The id is passed by value because a coroutine keeps its own copy in its frame.
    QCoro::Task<std::optional<UnifiedEvent>> findStoredEvent(QString eventId) override
    {
        if (eventId == QLatin1String("evt-stored"))
            co_return relayChatEvent(eventId, QStringLiteral("u2"));
        co_return std::nullopt;
    }
    MessageModerationDisposition messageDispositionFor(const QString &eventId) const override
    {
        return dispositions.value(eventId, MessageModerationDisposition::visible);
    }
    QCoro::Task<void> hideMessage(QString eventId, MessageDispositionCheck check) override
    {
        // The check is optional and sees the disposition as it is before the change. It runs ahead
        // of the append, so if it throws, nothing is recorded and the map stays as it was.
        if (check)
            check(messageDispositionFor(eventId));
        calls.append(QStringLiteral("hideMessage ") + eventId);
        // This id is refused only after the call was recorded: a test sees both the line in the
        // list and the StateError, which surfaces when the task is awaited. The disposition is not
        // touched.
        if (eventId == QLatin1String("evt-follow"))
            throw StateError(QStringLiteral("Only chat messages can be hidden or marked as spoilers."));
        dispositions.insert(eventId, MessageModerationDisposition::hidden);
        co_return;
    }
    QCoro::Task<void> restoreMessage(QString eventId, MessageDispositionCheck check) override
    {
        // Same order as in hideMessage(). After "evt-1" was hidden, the check here is given
        // hidden, and the message becomes visible only if the check returns.
        if (check)
            check(messageDispositionFor(eventId));
        calls.append(QStringLiteral("restoreMessage ") + eventId);
        dispositions.insert(eventId, MessageModerationDisposition::visible);
        co_return;
    }
    QCoro::Task<void> markMessageAsSpoiler(QString eventId, MessageDispositionCheck check) override
    {
        if (check)
            check(messageDispositionFor(eventId));
        calls.append(QStringLiteral("markMessageAsSpoiler ") + eventId);
        // Overwrites any earlier disposition, so a hidden message turns into a spoiler unless the
        // check objects.
        dispositions.insert(eventId, MessageModerationDisposition::spoiler);
        co_return;
    }
    QCoro::Task<void> moderationWritesStored() override
    {
        // Nothing changes here, but the line shows whether the command waited for storage and at
        // which point among its writes.
        calls.append(QStringLiteral("moderationWritesStored"));
        co_return;
    }
    QCoro::Task<void> setMessageImportant(QString eventId, bool important) override
    {
        calls.append(QStringLiteral("setMessageImportant %1 %2").arg(eventId, relayFlag(important)));
        co_return;
    }
    QCoro::Task<void> importanceWritesStored() override
    {
        calls.append(QStringLiteral("importanceWritesStored"));
        co_return;
    }
    void setStreamerImportantMessagesVisible(bool visible) override
    {
        calls.append(QStringLiteral("setStreamerImportantMessagesVisible ") + relayFlag(visible));
    }
    QCoro::Task<void> addBlacklistWord(QString word) override
    {
        calls.append(QStringLiteral("addBlacklistWord <%1>").arg(word));
        co_return;
    }
    QCoro::Task<void> updateBlacklistWord(QString previousWord, QString word) override
    {
        // Both words go in with one arg() call, which substitutes in a single pass, so a "%2"
        // inside the previous word stays as typed.
        calls.append(QStringLiteral("updateBlacklistWord <%1> <%2>").arg(previousWord, word));
        co_return;
    }
    QCoro::Task<void> removeBlacklistWord(QString word) override
    {
        calls.append(QStringLiteral("removeBlacklistWord <%1>").arg(word));
        co_return;
    }
    QCoro::Task<void> skipCurrentTts() override
    {
        calls.append(QStringLiteral("skipCurrentTts"));
        co_return;
    }
    QCoro::Task<void> clearTtsQueue() override
    {
        calls.append(QStringLiteral("clearTtsQueue"));
        co_return;
    }
    PinnedMessageState setPinnedMessage(const QString &text, std::chrono::microseconds duration) override
    {
        // The cast to seconds truncates: 9,900,000 microseconds are recorded as 9s.
        calls.append(QStringLiteral("setPinnedMessage <%1> %2s")
                         .arg(text)
                         .arg(std::chrono::duration_cast<std::chrono::seconds>(duration).count()));
        // The third field counts from the fixed one-microsecond instant, not from now: a pin of 60
        // s gets 60,000,001 microseconds.
        return PinnedMessageState(QStringLiteral("pin-1"), text, UtcTime::fromMicros(1) + duration, std::nullopt);
    }
    void clearPinnedMessage() override { calls.append(QStringLiteral("clearPinnedMessage")); }
    std::optional<UserOverride> userOverrideFor(const PlatformUser &user) const override
    {
        if (user.platformUserId() != QLatin1String("u1"))
            return std::nullopt;
        return UserOverride(user.platform(), user.platformUserId(), QStringLiteral("Nick"), std::nullopt, false);
    }
    bool isTtsEnabledFor(const PlatformUser &) const override { return true; }
    // Must agree with the false in userOverrideFor(): both are keyed on "u1", and changing one
    // alone would give a command two contradicting answers.
    bool isWidgetMessagesEnabledFor(const PlatformUser &user) const override
    {
        return user.platformUserId() != QLatin1String("u1");
    }
    void saveUserPreferences(const PlatformUser &user, std::optional<QString> customName, bool ttsEnabled,
                             bool widgetMessagesEnabled, std::optional<bool> musicRequestsEnabled) override
    {
        // An absent music setting is recorded as "kept", which a test can tell from an explicit
        // false. The other two flags are plain booleans and have no such third state.
        calls.append(QStringLiteral("saveUserPreferences %1 name=%2 tts=%3 widget=%4 music=%5")
                         .arg(user.key(), relayOptionalText(customName), relayFlag(ttsEnabled),
                              relayFlag(widgetMessagesEnabled),
                              musicRequestsEnabled ? relayFlag(*musicRequestsEnabled) : QStringLiteral("kept")));
    }
    QList<VoiceDescriptor> filteredTtsVoices() const override
    {
        return {VoiceDescriptor(QStringLiteral("voice-a"), QStringLiteral("en-US-Ava"), {QStringLiteral("en-US")})};
    }
    void setUserTtsVoiceOverride(const PlatformUser &user, std::optional<QString> voiceId) override
    {
        calls.append(QStringLiteral("setUserTtsVoiceOverride %1 %2").arg(user.key(), relayOptionalText(voiceId)));
    }
    QCoro::Task<void> userOverrideWritesStored() override
    {
        calls.append(QStringLiteral("userOverrideWritesStored"));
        co_return;
    }
    std::optional<QString> activeSessionId() const override { return activeSession; }
    QList<ModerationCommandModerator> onlineModerators() const override
    {
        // One name has blanks around it and the other is nothing but a blank, so a command that
        // shows moderator names meets both cases. "mod-1", the author of "marker-own", is not in
        // the list.
        return {{QStringLiteral("mod-2"), QStringLiteral("  Ann  ")}, {QStringLiteral("mod-3"), QStringLiteral(" ")}};
    }
    // The known ids differ in author (none, "mod-1", "mod-2") and in session. "marker-old" belongs
    // to "session-0", which is not the default active session. An unknown id gives nullopt.
    QCoro::Task<std::optional<ModerationCommandMarker>> findStreamMarker(QString markerId) override
    {
        if (markerId == QLatin1String("marker-1"))
            co_return ModerationCommandMarker{markerId, QStringLiteral("session-1"), relayMarkerCaptureTime(), std::nullopt};
        if (markerId == QLatin1String("marker-own"))
            co_return ModerationCommandMarker{markerId, QStringLiteral("session-1"), relayMarkerCaptureTime(),
                                              QStringLiteral("mod-1")};
        if (markerId == QLatin1String("marker-other"))
            co_return ModerationCommandMarker{markerId, QStringLiteral("session-1"), relayMarkerCaptureTime(),
                                              QStringLiteral("mod-2")};
        if (markerId == QLatin1String("marker-old"))
            co_return ModerationCommandMarker{markerId, QStringLiteral("session-0"), relayMarkerCaptureTime(),
                                              std::nullopt};
        co_return std::nullopt;
    }
    QCoro::Task<void> createStreamMarker(std::chrono::seconds adjustment, UtcTime capturedAt,
                                         std::optional<QString> description, QString sessionId,
                                         ModerationCommandMarkerAuthor createdBy) override
    {
        // The number is filled in first with its own arg() call; digits cannot contain a place
        // marker that the second call would replace. The texts then go in together in one pass.
        calls.append(QStringLiteral("createStreamMarker %1s %2 desc=%3 %4 by %5/%6")
                         .arg(adjustment.count())
                         .arg(capturedAt.toIso8601(), relayOptionalText(description), sessionId,
                              createdBy.displayName, createdBy.moderatorUserId));
        co_return;
    }
    QCoro::Task<void> updateStreamMarker(std::chrono::seconds adjustment, std::optional<QString> description,
                                         ModerationCommandMarker marker) override
    {
        // Of the marker only its id is recorded, so a wrong session or author in the marker passed
        // in would not show in this line.
        calls.append(QStringLiteral("updateStreamMarker %1s desc=%2 %3")
                         .arg(adjustment.count())
                         .arg(relayOptionalText(description), marker.markerId));
        co_return;
    }
    QCoro::Task<void> deleteStreamMarker(ModerationCommandMarker marker) override
    {
        calls.append(QStringLiteral("deleteStreamMarker ") + marker.markerId);
        co_return;
    }
};

