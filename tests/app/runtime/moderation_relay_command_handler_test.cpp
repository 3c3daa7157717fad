#include "app/runtime/moderation_relay_command_handler.h"

#include "core/common/json.h"
#include "core/common/lumora_exception.h"
#include "core/events/domain/payloads/chat_message_payload.h"
#include "support/await_task.h"

#include <gtest/gtest.h>

#include <limits>

using namespace std::chrono_literals;

namespace {

UtcTime relayMarkerCaptureTime()
{
    return *UtcTime::parseIso8601(QStringLiteral("2026-12-14T18:00:00Z"));
}

UnifiedEvent relayChatEvent(const QString &eventId, const QString &userId)
{
    return UnifiedEvent(eventId, 1, UnifiedEventType::chatMessage, StreamPlatform::twitch, std::nullopt, std::nullopt,
                        std::nullopt, UtcTime::fromMicros(1), UtcTime::fromMicros(1), 1,
                        PlatformUser(StreamPlatform::twitch, userId, QStringLiteral("Viewer ") + userId),
                        std::make_shared<ChatMessagePayload>(QStringLiteral("hi")), EventPolicyDecision{});
}

QString relayOptionalText(const std::optional<QString> &text)
{
    return text ? QStringLiteral("<%1>").arg(*text) : QStringLiteral("none");
}

QString relayFlag(bool flag)
{
    return flag ? QStringLiteral("true") : QStringLiteral("false");
}

// The controller's members as a moderator's command sees them: a live
// message "evt-1" (viewer u1, whose override holds a custom name and
// widget messages off), a stored message "evt-stored" (viewer u2), one
// hosted voice, the active session "session-1" with "marker-1", and an older
// session's "marker-old". Every call that changes something or waits for a
// write is recorded; the reads are not.
class RecordingCommandTarget final : public ModerationCommandTarget {
public:
    QStringList calls;
    std::optional<QString> activeSession = QStringLiteral("session-1");

    QList<UnifiedEvent> liveWorkspaceEvents() const override
    {
        return {relayChatEvent(QStringLiteral("evt-0"), QStringLiteral("u0")),
                relayChatEvent(QStringLiteral("evt-1"), QStringLiteral("u1"))};
    }
    QCoro::Task<std::optional<UnifiedEvent>> findStoredEvent(QString eventId) override
    {
        if (eventId == QLatin1String("evt-stored"))
            co_return relayChatEvent(eventId, QStringLiteral("u2"));
        co_return std::nullopt;
    }
    QCoro::Task<void> hideMessage(QString eventId) override
    {
        calls.append(QStringLiteral("hideMessage ") + eventId);
        if (eventId == QLatin1String("evt-follow"))
            throw StateError(QStringLiteral("Only chat messages can be hidden or marked as spoilers."));
        co_return;
    }
    QCoro::Task<void> restoreMessage(QString eventId) override
    {
        calls.append(QStringLiteral("restoreMessage ") + eventId);
        co_return;
    }
    QCoro::Task<void> markMessageAsSpoiler(QString eventId) override
    {
        calls.append(QStringLiteral("markMessageAsSpoiler ") + eventId);
        co_return;
    }
    QCoro::Task<void> moderationWritesStored() override
    {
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
        calls.append(QStringLiteral("setPinnedMessage <%1> %2s")
                         .arg(text)
                         .arg(std::chrono::duration_cast<std::chrono::seconds>(duration).count()));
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
    bool isWidgetMessagesEnabledFor(const PlatformUser &user) const override
    {
        return user.platformUserId() != QLatin1String("u1");
    }
    void saveUserPreferences(const PlatformUser &user, std::optional<QString> customName, bool ttsEnabled,
                             bool widgetMessagesEnabled, std::optional<bool> musicRequestsEnabled) override
    {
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
        return {{QStringLiteral("mod-2"), QStringLiteral("  Ann  ")}, {QStringLiteral("mod-3"), QStringLiteral(" ")}};
    }
    QCoro::Task<std::optional<ModerationCommandMarker>> findStreamMarker(QString markerId) override
    {
        if (markerId == QLatin1String("marker-1"))
            co_return ModerationCommandMarker{markerId, QStringLiteral("session-1"), relayMarkerCaptureTime()};
        if (markerId == QLatin1String("marker-old"))
            co_return ModerationCommandMarker{markerId, QStringLiteral("session-0"), relayMarkerCaptureTime()};
        co_return std::nullopt;
    }
    QCoro::Task<void> createStreamMarker(std::chrono::seconds adjustment, UtcTime capturedAt,
                                         std::optional<QString> description, QString sessionId,
                                         ModerationCommandMarkerAuthor createdBy) override
    {
        calls.append(QStringLiteral("createStreamMarker %1s %2 desc=%3 %4 by %5/%6")
                         .arg(adjustment.count())
                         .arg(capturedAt.toIso8601(), relayOptionalText(description), sessionId,
                              createdBy.displayName, createdBy.moderatorUserId));
        co_return;
    }
    QCoro::Task<void> updateStreamMarker(std::chrono::seconds adjustment, std::optional<QString> description,
                                         ModerationCommandMarker marker) override
    {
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

Json relayPayload(const char *json)
{
    return parseJson(std::string_view(json));
}

struct RelayCommandCase {
    const char *name;
    ModerationRelayCommandType type;
    Json payload;
    // What the target saw; empty on a refusal.
    QStringList calls;
    // The failure's text form; none when the command completes.
    const char *error = nullptr;
    std::optional<QString> moderatorUserId = QStringLiteral("mod-1");
    std::optional<QString> moderatorName = QStringLiteral("Zoe");
    bool activeSession = true;
};

void PrintTo(const RelayCommandCase &row, std::ostream *out)
{
    *out << row.name;
}

class ModerationRelayCommandHandlerTest : public ::testing::TestWithParam<RelayCommandCase> {};

using RelayType = ModerationRelayCommandType;
constexpr double relayInfinity = std::numeric_limits<double>::infinity();
constexpr double relayNaN = std::numeric_limits<double>::quiet_NaN();

const char *const relayMissingEventId = "FormatException: Moderation command is missing eventId.";
const char *const relayMissingEnabled = "FormatException: Moderation command is missing enabled.";
const char *const relayMissingWord = "FormatException: Moderation command is missing word.";
const char *const relayPinTextRequired = "FormatException: Pinned message text is required.";
const char *const relayPinDurationRequired = "FormatException: Pinned message duration is required.";
const char *const relayPinDurationRange = "FormatException: Pinned message duration is out of range.";
const char *const relayAdjustmentInvalid = "FormatException: Stream marker adjustmentSeconds is invalid.";
const char *const relayAdjustmentRange = "FormatException: Stream marker adjustmentSeconds is out of range.";
const char *const relayOnlyActiveSession = "Bad state: Stream markers can only be changed for the active Lumora Session.";

QStringList relayCalls(std::initializer_list<const char *> calls)
{
    QStringList list;
    for (const char *call : calls)
        list.append(QString::fromUtf8(call));
    return list;
}

} // namespace

TEST_P(ModerationRelayCommandHandlerTest, RunsTheCommandOrRefusesItUntouched)
{
    const RelayCommandCase &row = GetParam();
    RecordingCommandTarget target;
    if (!row.activeSession)
        target.activeSession.reset();
    ModerationRelayCommandHandler handler(target);
    ModerationRelayCommand command{QStringLiteral("cmd-1"), row.type, row.payload, UtcTime::fromMicros(1),
                                   row.moderatorUserId, row.moderatorName};

    if (row.error) {
        try {
            awaitTask(handler.handle(std::move(command)));
            ADD_FAILURE() << "expected the refusal " << row.error;
        } catch (const std::exception &error) {
            EXPECT_EQ(exceptionText(error), QString::fromUtf8(row.error));
        }
    } else {
        const ModerationRelayCommandResult result = awaitTask(handler.handle(std::move(command)));
        EXPECT_TRUE(result.ok);
        EXPECT_FALSE(result.code);
        EXPECT_FALSE(result.message);
    }
    EXPECT_EQ(target.calls, row.calls);
}

INSTANTIATE_TEST_SUITE_P(
    Valid, ModerationRelayCommandHandlerTest,
    ::testing::Values(
        RelayCommandCase{"HideTrimsTheEventId", RelayType::hideMessage, relayPayload(R"({"eventId":"  evt-1 "})"),
                         relayCalls({"hideMessage evt-1", "moderationWritesStored"})},
        RelayCommandCase{"Restore", RelayType::restoreMessage, relayPayload(R"({"eventId":"evt-1"})"),
                         relayCalls({"restoreMessage evt-1", "moderationWritesStored"})},
        RelayCommandCase{"MarkSpoiler", RelayType::markSpoiler, relayPayload(R"({"eventId":"evt-1"})"),
                         relayCalls({"markMessageAsSpoiler evt-1", "moderationWritesStored"})},
        RelayCommandCase{"RestoreSpoilerRestores", RelayType::restoreSpoiler, relayPayload(R"({"eventId":"evt-1"})"),
                         relayCalls({"restoreMessage evt-1", "moderationWritesStored"})},
        RelayCommandCase{"MarkImportant", RelayType::markImportant, relayPayload(R"({"eventId":"evt-1"})"),
                         relayCalls({"setMessageImportant evt-1 true", "importanceWritesStored"})},
        RelayCommandCase{"RemoveImportant", RelayType::removeImportant, relayPayload(R"({"eventId":"evt-1"})"),
                         relayCalls({"setMessageImportant evt-1 false", "importanceWritesStored"})},
        RelayCommandCase{"ImportantStrip", RelayType::setStreamerImportantMessagesVisible,
                         relayPayload(R"({"enabled":true})"), relayCalls({"setStreamerImportantMessagesVisible true"})},
        RelayCommandCase{"AddWordAsGiven", RelayType::addBlacklistWord, relayPayload(R"({"word":"  Bad  Word "})"),
                         relayCalls({"addBlacklistWord <  Bad  Word >"})},
        RelayCommandCase{"UpdateWord", RelayType::updateBlacklistWord, relayPayload(R"({"previousWord":"old","word":"new*"})"),
                         relayCalls({"updateBlacklistWord <old> <new*>"})},
        RelayCommandCase{"RemoveWord", RelayType::removeBlacklistWord, relayPayload(R"({"word":"unknown"})"),
                         relayCalls({"removeBlacklistWord <unknown>"})},
        RelayCommandCase{"SkipTts", RelayType::skipTts, relayPayload("{}"), relayCalls({"skipCurrentTts"})},
        RelayCommandCase{"ClearTts", RelayType::clearTtsQueue, relayPayload("{}"), relayCalls({"clearTtsQueue"})},
        RelayCommandCase{"PinTrimsAndTruncates", RelayType::setPin,
                         relayPayload(R"({"text":"  Be kind  ","durationSeconds":60.9})"),
                         relayCalls({"setPinnedMessage <Be kind> 60s"})},
        // The pin's own rules then refuse the 9 seconds.
        RelayCommandCase{"PinBelowTenSecondsReachesThePin", RelayType::setPin,
                         relayPayload(R"({"text":"x","durationSeconds":9.9})"),
                         relayCalls({"setPinnedMessage <x> 9s"})},
        RelayCommandCase{"ClearPin", RelayType::clearPin, relayPayload("{}"), relayCalls({"clearPinnedMessage"})},
        RelayCommandCase{"ViewerTtsOffKeepsTheRest", RelayType::setUserTtsEnabled,
                         relayPayload(R"({"eventId":" evt-1 ","enabled":false})"),
                         relayCalls({"saveUserPreferences twitch:u1 name=<Nick> tts=false widget=false music=kept",
                                     "userOverrideWritesStored"})},
        RelayCommandCase{"ViewerWidgetOnFromTheStore", RelayType::setUserWidgetMessagesEnabled,
                         relayPayload(R"({"eventId":"evt-stored","enabled":false})"),
                         relayCalls({"saveUserPreferences twitch:u2 name=none tts=true widget=false music=kept",
                                     "userOverrideWritesStored"})},
        RelayCommandCase{"ViewerMusicOff", RelayType::setUserMusicRequestsEnabled,
                         relayPayload(R"({"eventId":"evt-1","enabled":false})"),
                         relayCalls({"saveUserPreferences twitch:u1 name=<Nick> tts=true widget=false music=false",
                                     "userOverrideWritesStored"})},
        RelayCommandCase{"VoiceOverrideTrimmed", RelayType::setUserVoiceOverride,
                         relayPayload(R"({"eventId":"evt-1","voiceId":" voice-a "})"),
                         relayCalls({"setUserTtsVoiceOverride twitch:u1 <voice-a>", "userOverrideWritesStored"})},
        RelayCommandCase{"VoiceOverrideEmptyClears", RelayType::setUserVoiceOverride,
                         relayPayload(R"({"eventId":"evt-1","voiceId":""})"),
                         relayCalls({"setUserTtsVoiceOverride twitch:u1 none", "userOverrideWritesStored"})},
        RelayCommandCase{"VoiceOverrideNullClears", RelayType::setUserVoiceOverride,
                         relayPayload(R"({"eventId":"evt-1","voiceId":null})"),
                         relayCalls({"setUserTtsVoiceOverride twitch:u1 none", "userOverrideWritesStored"})},
        RelayCommandCase{"RenameTrimmed", RelayType::renameUser, relayPayload(R"({"eventId":"evt-1","customName":"  Neo "})"),
                         relayCalls({"saveUserPreferences twitch:u1 name=<Neo> tts=true widget=false music=kept",
                                     "userOverrideWritesStored"})},
        RelayCommandCase{"RenameAtTheLengthLimit", RelayType::renameUser,
                         Json{{"eventId", "evt-1"}, {"customName", "  " + std::string(64, 'n') + "  "}},
                         QStringList{QStringLiteral("saveUserPreferences twitch:u1 name=<%1> tts=true widget=false "
                                                    "music=kept")
                                         .arg(QString(64, QLatin1Char('n'))),
                                     QStringLiteral("userOverrideWritesStored")}},
        RelayCommandCase{"RenameBlankClears", RelayType::renameUser, relayPayload(R"({"eventId":"evt-1","customName":"   "})"),
                         relayCalls({"saveUserPreferences twitch:u1 name=none tts=true widget=false music=kept",
                                     "userOverrideWritesStored"})},
        RelayCommandCase{"RenameAbsentClears", RelayType::renameUser, relayPayload(R"({"eventId":"evt-1"})"),
                         relayCalls({"saveUserPreferences twitch:u1 name=none tts=true widget=false music=kept",
                                     "userOverrideWritesStored"})},
        RelayCommandCase{"CreateMarker", RelayType::createStreamMarker,
                         relayPayload(R"({"capturedAt":"2026-12-14T19:00:00+01:00","adjustmentSeconds":600.4,
                                          "description":" Goal "})"),
                         relayCalls({"createStreamMarker 600s 2026-12-14T18:00:00.000Z desc=<Goal> session-1 by "
                                     "Zoe/mod-1"})},
        RelayCommandCase{"CreateMarkerNamesTheOnlineModerator", RelayType::createStreamMarker,
                         relayPayload(R"({"capturedAt":"2026-12-14T18:00:00Z","adjustmentSeconds":-600.4})"),
                         relayCalls({"createStreamMarker -600s 2026-12-14T18:00:00.000Z desc=none session-1 by "
                                     "Ann/mod-2"}),
                         nullptr, QStringLiteral("mod-2"), std::nullopt},
        RelayCommandCase{"CreateMarkerBlankOnlineNameIsModerator", RelayType::createStreamMarker,
                         relayPayload(R"({"capturedAt":"2026-12-14T18:00:00Z","adjustmentSeconds":0})"),
                         relayCalls({"createStreamMarker 0s 2026-12-14T18:00:00.000Z desc=none session-1 by "
                                     "Moderator/mod-3"}),
                         nullptr, QStringLiteral("mod-3"), std::nullopt},
        RelayCommandCase{"CreateMarkerUnknownModerator", RelayType::createStreamMarker,
                         relayPayload(R"({"capturedAt":"2026-12-14T18:00:00Z","adjustmentSeconds":2.5})"),
                         relayCalls({"createStreamMarker 3s 2026-12-14T18:00:00.000Z desc=none session-1 by "
                                     "Moderator/mod-9"}),
                         nullptr, QStringLiteral("mod-9"), std::nullopt},
        RelayCommandCase{"UpdateMarkerSameInstantOtherOffset", RelayType::updateStreamMarker,
                         relayPayload(R"({"markerId":" marker-1 ","capturedAt":"2026-12-14T13:00:00-05:00",
                                          "adjustmentSeconds":-5,"description":null})"),
                         relayCalls({"updateStreamMarker -5s desc=none marker-1"})},
        RelayCommandCase{"DeleteMarker", RelayType::deleteStreamMarker, relayPayload(R"({"markerId":"marker-1"})"),
                         relayCalls({"deleteStreamMarker marker-1"})}),
    [](const ::testing::TestParamInfo<RelayCommandCase> &paramInfo) { return std::string(paramInfo.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Refused, ModerationRelayCommandHandlerTest,
    ::testing::Values(
        RelayCommandCase{"EventIdMissing", RelayType::hideMessage, relayPayload("{}"), {}, relayMissingEventId},
        RelayCommandCase{"EventIdBlank", RelayType::markSpoiler, relayPayload(R"({"eventId":"   "})"), {}, relayMissingEventId},
        RelayCommandCase{"EventIdNumber", RelayType::markImportant, relayPayload(R"({"eventId":7})"), {}, relayMissingEventId},
        RelayCommandCase{"EventIdNull", RelayType::restoreMessage, relayPayload(R"({"eventId":null})"), {}, relayMissingEventId},
        RelayCommandCase{"PayloadNotAnObject", RelayType::hideMessage, relayPayload(R"(["evt-1"])"), {}, relayMissingEventId},
        RelayCommandCase{"EnabledMissing", RelayType::setStreamerImportantMessagesVisible, relayPayload("{}"), {},
                         relayMissingEnabled},
        RelayCommandCase{"EnabledText", RelayType::setStreamerImportantMessagesVisible,
                         relayPayload(R"({"enabled":"true"})"), {}, relayMissingEnabled},
        RelayCommandCase{"EnabledNumber", RelayType::setUserTtsEnabled, relayPayload(R"({"eventId":"evt-1","enabled":1})"),
                         {}, relayMissingEnabled},
        RelayCommandCase{"WordBlank", RelayType::addBlacklistWord, relayPayload(R"({"word":"  "})"), {}, relayMissingWord},
        RelayCommandCase{"WordNumber", RelayType::removeBlacklistWord, relayPayload(R"({"word":3})"), {}, relayMissingWord},
        RelayCommandCase{"PreviousWordFirst", RelayType::updateBlacklistWord, relayPayload(R"({"word":"new"})"), {},
                         "FormatException: Moderation command is missing previousWord."},
        RelayCommandCase{"NewWordMissing", RelayType::updateBlacklistWord, relayPayload(R"({"previousWord":"old"})"), {},
                         relayMissingWord},
        RelayCommandCase{"PinTextFirst", RelayType::setPin, relayPayload(R"({"durationSeconds":"soon"})"), {},
                         relayPinTextRequired},
        RelayCommandCase{"PinTextBlank", RelayType::setPin, relayPayload(R"({"text":"  ","durationSeconds":60})"), {},
                         relayPinTextRequired},
        RelayCommandCase{"PinDurationText", RelayType::setPin, relayPayload(R"({"text":"x","durationSeconds":"60"})"), {},
                         relayPinDurationRequired},
        RelayCommandCase{"PinDurationMissing", RelayType::setPin, relayPayload(R"({"text":"x"})"), {}, relayPinDurationRequired},
        RelayCommandCase{"PinDurationHuge", RelayType::setPin, relayPayload(R"({"text":"x","durationSeconds":1e300})"), {},
                         relayPinDurationRange},
        RelayCommandCase{"PinDurationInfinite", RelayType::setPin, Json{{"text", "x"}, {"durationSeconds", relayInfinity}}, {},
                         relayPinDurationRange},
        RelayCommandCase{"PinDurationNaN", RelayType::setPin, Json{{"text", "x"}, {"durationSeconds", relayNaN}}, {},
                         relayPinDurationRange},
        RelayCommandCase{"UnknownMessageBeforeFields", RelayType::setUserTtsEnabled,
                         relayPayload(R"({"eventId":" evt-missing "})"), {},
                         "Bad state: Message evt-missing does not exist."},
        RelayCommandCase{"VoiceIdNumber", RelayType::setUserVoiceOverride, relayPayload(R"({"eventId":"evt-1","voiceId":5})"),
                         {}, "FormatException: Moderation command has invalid voiceId."},
        RelayCommandCase{"VoiceNotInCatalog", RelayType::setUserVoiceOverride,
                         relayPayload(R"({"eventId":"evt-1","voiceId":"voice-z"})"), {},
                         "Bad state: Voice is not available in the current TTS catalog."},
        RelayCommandCase{"CustomNameObject", RelayType::renameUser, relayPayload(R"({"eventId":"evt-1","customName":{}})"), {},
                         "FormatException: Moderation command has invalid customName."},
        RelayCommandCase{"CustomNameTooLong", RelayType::renameUser,
                         Json{{"eventId", "evt-1"}, {"customName", std::string(65, 'n')}}, {},
                         "FormatException: Moderation command has a customName longer than 64 characters."},
        RelayCommandCase{"CreateWithoutSession", RelayType::createStreamMarker,
                         relayPayload(R"({"capturedAt":"2026-12-14T18:00:00Z","adjustmentSeconds":0})"), {},
                         "Bad state: A stream marker requires an active Lumora Session.", QStringLiteral("mod-1"),
                         QStringLiteral("Zoe"), false},
        RelayCommandCase{"CapturedAtMissing", RelayType::createStreamMarker, relayPayload(R"({"adjustmentSeconds":0})"), {},
                         "FormatException: Moderation command is missing capturedAt."},
        RelayCommandCase{"CapturedAtNotATime", RelayType::createStreamMarker,
                         relayPayload(R"({"capturedAt":"yesterday","adjustmentSeconds":0})"), {},
                         "FormatException: Stream marker capturedAt is invalid."},
        RelayCommandCase{"AdjustmentText", RelayType::createStreamMarker,
                         relayPayload(R"({"capturedAt":"2026-12-14T18:00:00Z","adjustmentSeconds":"5"})"), {},
                         relayAdjustmentInvalid},
        RelayCommandCase{"AdjustmentRoundsAboveRange", RelayType::createStreamMarker,
                         relayPayload(R"({"capturedAt":"2026-12-14T18:00:00Z","adjustmentSeconds":600.5})"), {},
                         relayAdjustmentRange},
        RelayCommandCase{"AdjustmentRoundsBelowRange", RelayType::createStreamMarker,
                         relayPayload(R"({"capturedAt":"2026-12-14T18:00:00Z","adjustmentSeconds":-600.5})"), {},
                         relayAdjustmentRange},
        RelayCommandCase{"AdjustmentHuge", RelayType::createStreamMarker,
                         relayPayload(R"({"capturedAt":"2026-12-14T18:00:00Z","adjustmentSeconds":-1e300})"), {},
                         relayAdjustmentRange},
        RelayCommandCase{"AdjustmentInfinite", RelayType::createStreamMarker,
                         Json{{"capturedAt", "2026-12-14T18:00:00Z"}, {"adjustmentSeconds", relayInfinity}}, {},
                         relayAdjustmentRange},
        RelayCommandCase{"DescriptionNumber", RelayType::createStreamMarker,
                         relayPayload(R"({"capturedAt":"2026-12-14T18:00:00Z","adjustmentSeconds":0,"description":1})"),
                         {}, "FormatException: Stream marker description is invalid."},
        RelayCommandCase{"CreateWithoutModeratorIdentity", RelayType::createStreamMarker,
                         relayPayload(R"({"capturedAt":"2026-12-14T18:00:00Z","adjustmentSeconds":0})"), {},
                         "FormatException: Stream marker command is missing moderator identity.", std::nullopt,
                         QStringLiteral("Zoe")},
        RelayCommandCase{"MarkerIdMissing", RelayType::deleteStreamMarker, relayPayload(R"({"markerId":" "})"), {},
                         "FormatException: Moderation command is missing markerId."},
        RelayCommandCase{"MarkerUnknown", RelayType::updateStreamMarker, relayPayload(R"({"markerId":"marker-9"})"), {},
                         "Bad state: Stream marker does not exist."},
        RelayCommandCase{"MarkerOfAnEndedSession", RelayType::deleteStreamMarker, relayPayload(R"({"markerId":"marker-old"})"),
                         {}, relayOnlyActiveSession},
        RelayCommandCase{"MarkerWithoutActiveSession", RelayType::deleteStreamMarker,
                         relayPayload(R"({"markerId":"marker-1"})"), {}, relayOnlyActiveSession, QStringLiteral("mod-1"),
                         QStringLiteral("Zoe"), false},
        RelayCommandCase{"MarkerCaptureTimeChanged", RelayType::updateStreamMarker,
                         relayPayload(R"({"markerId":"marker-1","capturedAt":"2026-12-14T18:00:00.000001Z",
                                          "adjustmentSeconds":0})"),
                         {}, "FormatException: A stream marker capture time cannot be changed."},
        RelayCommandCase{"MarkerUpdateAdjustmentOutOfRange", RelayType::updateStreamMarker,
                         relayPayload(R"({"markerId":"marker-1","capturedAt":"2026-12-14T18:00:00Z",
                                          "adjustmentSeconds":601})"),
                         {}, relayAdjustmentRange},
        // A member's own failure passes through unchanged; nothing waits after it.
        RelayCommandCase{"MemberFailurePassesThrough", RelayType::hideMessage, relayPayload(R"({"eventId":"evt-follow"})"),
                         relayCalls({"hideMessage evt-follow"}),
                         "Bad state: Only chat messages can be hidden or marked as spoilers."}),
    [](const ::testing::TestParamInfo<RelayCommandCase> &paramInfo) { return std::string(paramInfo.param.name); });

TEST(ModerationRelayCommandHandler, FindsTheNewestLiveMessageFirstThenTheStore)
{
    RecordingCommandTarget target;
    ModerationRelayCommandHandler handler(target);
    EXPECT_EQ(awaitTask(handler.commandEvent(QStringLiteral("evt-1"))).user().platformUserId(), QStringLiteral("u1"));
    EXPECT_EQ(awaitTask(handler.commandEvent(QStringLiteral("evt-stored"))).user().platformUserId(),
              QStringLiteral("u2"));
}
