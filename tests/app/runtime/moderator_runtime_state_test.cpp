/*
 * These tests pin the JSON text written from the moderator runtime state and the choice of stream
 * data behind each platform entry. The first two build state values by hand and compare the whole
 * serialized text, so a changed key order, a missing null or another time format fails them. The
 * last one feeds a connection plus an active or a projected session into
 * moderatorPlatformRuntimeState and checks which stream id and media start come out. The tests
 * share no state beyond the time helper.
 */
#include "app/runtime/moderator_platform_state.h"
#include "features/moderation/domain/moderator_runtime_state.h"

#include <gtest/gtest.h>

namespace {

// The parse result is dereferenced without a check, so every literal given here has to be a valid
// ISO 8601 time.
UtcTime at(const char *iso) { return *UtcTime::parseIso8601(QString::fromLatin1(iso)); }

} // namespace

TEST(ModeratorRuntimeState, WritesEveryKeyInOrderWithUtcMillisecondTimes)
{
    ModeratorRuntimeState state;
    state.queueDepth = 3;
    // The offset is folded into UTC on output: 10:00:00.5 at +01:00 is expected as 09:00:00.500Z,
    // with the half second padded to three digits.
    state.pin = ModeratorPinnedMessage{QStringLiteral("pin-1"), QStringLiteral("Be kind"), at("2026-12-14T10:00:00.5+01:00")};
    state.voices = {ModeratorVoice{QStringLiteral("v1"), QStringLiteral("Nova"), {QStringLiteral("en"), QStringLiteral("en-GB")}}};
    ModeratorPlatformRuntimeState twitch;
    twitch.platform = StreamPlatform::twitch;
    twitch.status = PlatformConnectionStatus::connected;
    twitch.viewerCount = 42;
    twitch.viewerCountAvailable = true;
    // Microseconds survive. This value is expected with six fraction digits (.000123Z), while
    // times that fit whole milliseconds are written with three.
    twitch.mediaStartedAt = at("2026-12-14T08:00:00.000123Z");
    twitch.liveSessionId = QStringLiteral("live-1");
    twitch.mediaStartReliable = true;
    state.platforms = {twitch};
    // The fields are filled by position: 7 collected messages, a threshold of 20 and an interval
    // of 5 minutes. Swapping two of these numbers would still compile and show only in the
    // expected text.
    state.summary = ModeratorSummaryRuntimeState{true, QStringLiteral("message_count"), 7, 20, 5, QStringLiteral("idle"), false};
    state.blacklistWords = {QStringLiteral("spoiler")};
    ModeratorStreamMarker marker;
    marker.markerId = QStringLiteral("marker-1");
    marker.sessionId = QStringLiteral("session-1");
    marker.capturedAt = marker.markedAt = marker.createdAt = marker.updatedAt = at("2026-12-14T09:00:00Z");
    marker.createdByRole = QStringLiteral("moderator");
    marker.createdByDisplayName = QStringLiteral("Mod");
    marker.createdByModeratorUserId = QStringLiteral("m1");
    // An offset of 61.9 seconds is expected as 61, so the fraction is cut off and not rounded up
    // to 62. The empty third field comes out as a null liveSessionId.
    marker.platformTimestamps = {ModeratorStreamMarkerTimestamp{StreamPlatform::kick, QStringLiteral("stream-1"), std::nullopt, 61.9}};
    state.streamMarkers = {marker};

    // Optional values left unset above, such as globalVoiceId, streamId and activeSessionId, still
    // appear as null, and unset flags appear as false. The tts object differs: with nothing spoken
    // it holds only "playing", without null entries.
    EXPECT_EQ(state.jsonText().toStdString(),
              R"({"tts":{"playing":false},"queueDepth":3,)"
              R"("pin":{"id":"pin-1","text":"Be kind","expiresAt":"2026-12-14T09:00:00.500Z"},)"
              R"("voices":[{"id":"v1","name":"Nova","languageCodes":["en","en-GB"]}],"globalVoiceId":null,)"
              R"("platforms":[{"platform":"twitch","status":"connected","viewerCount":42,"viewerCountAvailable":true,)"
              R"("mediaStartedAt":"2026-12-14T08:00:00.000123Z","liveSessionId":"live-1","streamId":null,"mediaStartReliable":true}],)"
              R"("summary":{"enabled":true,"triggerMode":"message_count","collectedMessages":7,"messageThreshold":20,)"
              R"("intervalMinutes":5,"generationState":"idle","hasError":false},"streamerImportantMessagesVisible":false,)"
              R"("blacklistWords":["spoiler"],"activeSessionId":null,"canAddStreamMarker":false,)"
              R"("streamMarkers":[{"markerId":"marker-1","sessionId":"session-1","capturedAt":"2026-12-14T09:00:00.000Z",)"
              R"("markedAt":"2026-12-14T09:00:00.000Z","description":null,"createdAt":"2026-12-14T09:00:00.000Z",)"
              R"("updatedAt":"2026-12-14T09:00:00.000Z","createdBy":{"role":"moderator","displayName":"Mod","moderatorUserId":"m1"},)"
              R"("platformTimestamps":[{"platform":"kick","streamId":"stream-1","liveSessionId":null,"offsetSeconds":61}]}]})");
}

TEST(ModeratorRuntimeState, ASpokenItemCarriesBothNames)
{
    const ModeratorTtsRuntimeState tts{true, QStringLiteral("event-1"), QStringLiteral("Kai"), QStringLiteral("kai_live"),
                                       QStringLiteral("hello")};
    EXPECT_EQ(dumpJson(tts.toJson()),
              R"({"playing":true,"eventId":"event-1","displayName":"Kai","originalDisplayName":"kai_live","text":"hello"})");
}

TEST(ModeratorPlatformState, UsesTheMatchingOpenStreamOfTheActiveSessionElseTheProjectedOne)
{
    // This stream carries a sixth argument, its end time, which is what separates it from the open
    // one below. Both belong to the same platform, so only the live id and the end can decide
    // between them.
    const PlatformStream ended(QStringLiteral("stream-old"), StreamPlatform::twitch, QStringLiteral("live-1"),
                               at("2026-12-14T07:00:00Z"), at("2026-12-14T07:00:01Z"), at("2026-12-14T07:30:00Z"));
    const PlatformStream open(QStringLiteral("stream-new"), StreamPlatform::twitch, QStringLiteral("live-2"),
                              at("2026-12-14T08:00:00Z"), at("2026-12-14T08:00:01Z"));
    const LumoraSession active(QStringLiteral("s1"), at("2026-12-14T07:00:00Z"), std::nullopt, true, {ended, open});
    // The live id has spaces around it on purpose: " live-2 " must still match the stream's
    // "live-2".
    const PlatformConnection onLive2(StreamPlatform::twitch, PlatformConnectionStatus::connected, QStringLiteral("kai"), 5, true,
                                     QStringLiteral(" live-2 "), at("2026-12-14T08:00:05Z"));
    const auto state = moderatorPlatformRuntimeState(onLive2, active, std::nullopt);
    EXPECT_EQ(state.streamId, QStringLiteral("stream-new"));
    // The start is the stream's 08:00:00, neither the 08:00:01 that follows it in the stream nor
    // the connection's own 08:00:05.
    EXPECT_EQ(state.mediaStartedAt, at("2026-12-14T08:00:00Z"));
    EXPECT_TRUE(state.mediaStartReliable);

    const PlatformConnection onLive1(StreamPlatform::twitch, PlatformConnectionStatus::connected, QStringLiteral("kai"), 5, true,
                                     QStringLiteral("live-1"), at("2026-12-14T07:00:05Z"));
    const auto endedWhileActive = moderatorPlatformRuntimeState(onLive1, active, std::nullopt);
    EXPECT_FALSE(endedWhileActive.streamId) << "an ended stream does not count while a session is active";
    // With no stream matched, the start falls back to the time held by the connection, 07:00:05,
    // and not the ended stream's 07:00:00.
    EXPECT_EQ(endedWhileActive.mediaStartedAt, at("2026-12-14T07:00:05Z"));

    const LumoraSession projected(QStringLiteral("s0"), at("2026-12-14T07:00:00Z"), at("2026-12-14T07:40:00Z"), true, {ended});
    // The same ended stream is accepted once there is no active session and it comes from the
    // projected one.
    EXPECT_EQ(moderatorPlatformRuntimeState(onLive1, std::nullopt, projected).streamId, QStringLiteral("stream-old"));

    const PlatformConnection idle(StreamPlatform::kick, PlatformConnectionStatus::ready);
    const auto none = moderatorPlatformRuntimeState(idle, std::nullopt, std::nullopt);
    EXPECT_FALSE(none.mediaStartReliable);
    EXPECT_FALSE(none.streamId);
}
