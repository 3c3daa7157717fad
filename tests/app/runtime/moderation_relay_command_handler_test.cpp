/*
 * Checks how relayed moderator commands are turned into calls on the application, and how they are
 * refused. Each table row builds one command, runs it through the handler with a real authorizer,
 * and compares the outcome and the calls recorded by the target. Two suites share the same test
 * body: one lists commands that complete, the other commands that fail. The calls are compared in
 * both, so a refusal must also show that nothing was changed on the way. A last test looks up the
 * message behind an event id directly.
 */
#include "app/runtime/moderation_relay_command_handler.h"

#include "app/runtime/recording_command_target.h"
#include "core/common/json.h"
#include "core/common/lumora_exception.h"
#include "features/moderation/application/moderation_management_controller.h"
#include "features/moderation/data/moderation_management_api.h"
#include "support/await_task.h"
#include "support/counting_token_provider.h"
#include "support/fake_moderation_service.h"
#include "support/virtual_clock.h"

#include <gtest/gtest.h>

#include <limits>

using namespace std::chrono_literals;

namespace {

// Lets the rows show the payload as the JSON text a relay would carry. Values that JSON text
// cannot express, such as infinity and NaN, are built as Json objects in the rows instead.
Json relayPayload(const char *json)
{
    return parseJson(std::string_view(json));
}

// Rows are filled by position, and the defaults serve the common case of a named moderator during
// an active session. A row that changes one of the later fields has to spell out those before it,
// which is why some completing rows pass nullptr for the error.
struct RelayCommandCase {
    const char *name;
    ModerationRelayCommandType type;
    Json payload;
    // What the target saw; empty on a refusal.
    QStringList calls;
    // The failure's text form, or the code of a refusal; none when the
    // command completes.
    const char *error = nullptr;
    // Without an id the command is refused with permission_denied, even if a name is given.
    std::optional<QString> moderatorUserId = QStringLiteral("mod-1");
    // When this is absent the handler looks the moderator up by id among those online: mod-2 gives
    // Ann. A blank online name (mod-3) or a moderator who is not online (mod-9) gives the word
    // Moderator.
    std::optional<QString> moderatorName = QStringLiteral("Zoe");
    // False takes away the target's active session before the handler runs, which the marker
    // commands depend on.
    bool activeSession = true;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// row type. Without it a failing row would be printed as raw bytes.
void PrintTo(const RelayCommandCase &row, std::ostream *out)
{
    *out << row.name;
}

// The handler asks the real authorizer, over a room in which every
// moderator of the rows holds every scope: the rows are about the fields.
struct EveryScopeRoom {
    EveryScopeRoom()
    {
        // Collected from the full list of scopes, so a scope added later is granted here without a
        // change to this test.
        QStringList everyScope;
        for (const ModeratorScope scope : allModeratorScopes())
            everyScope << moderatorScopeWireName(scope);
        // Every moderator gets the same name here on purpose of contrast: the marker rows expect
        // Ann or Moderator, so a name taken from this room instead of the target's online list
        // would show up as a failure.
        for (const char *id : {"mod-1", "mod-2", "mod-3", "mod-9"})
            service.addModerator(QString::fromLatin1(id), QStringLiteral("Room name"), everyScope);
    }

    // The order of the members matters. The service takes the clock's address, the controller
    // needs the service's base address and the tokens, and the authorizer refers to the
    // controller; each must be built before its user and outlive it.
    VirtualClock clock;
    CountingTokens tokens;
    FakeModerationService service{&clock};
    ModerationManagementController moderators{
        std::make_unique<ModerationManagementApi>(service.apiBaseUrl(), tokens.provider(), clock)};
    ModeratorCommandAuthorizer authorizer{moderators, clock};
};

// GoogleTest builds a new fixture for each row, so the room, its clock and its tokens carry
// nothing over from one command to the next.
class ModerationRelayCommandHandlerTest : public ::testing::TestWithParam<RelayCommandCase> {
protected:
    EveryScopeRoom room;
};

using RelayType = ModerationRelayCommandType;
// Converting a double that does not fit into an integer is undefined in C++, so the range has to
// be checked on the double before any conversion. This value tests that for pins and for marker
// adjustments.
constexpr double relayInfinity = std::numeric_limits<double>::infinity();
// Comparisons with NaN are false, so a check written as "below the minimum or above the maximum"
// would let it through. The expected answer is the same range error as for infinity.
constexpr double relayNaN = std::numeric_limits<double>::quiet_NaN();

// The expected texts come in two kinds. FormatException marks a field that is missing or
// malformed, and Bad state marks a well-formed request that the current state does not allow. For
// eventId a missing field, a blank, a number, null and a payload that is not an object all give
// this one text.
const char *const relayMissingEventId = "FormatException: Moderation command is missing eventId.";
// Only a JSON boolean counts: the text "true" and the number 1 are both reported as missing.
const char *const relayMissingEnabled = "FormatException: Moderation command is missing enabled.";
// Blank words are refused, but the trimming serves that check alone. An accepted word is passed on
// with its spaces, as in <  Bad  Word >.
const char *const relayMissingWord = "FormatException: Moderation command is missing word.";
// The text is checked before the duration, so a payload with no text and the duration "soon" gives
// this error and not the next one.
const char *const relayPinTextRequired = "FormatException: Pinned message text is required.";
// A duration given as text, such as "60", is not converted and is treated like a missing one.
const char *const relayPinDurationRequired = "FormatException: Pinned message duration is required.";
// Covers numbers the handler cannot pass on at all: 1e300, infinity and NaN. A short duration such
// as 9.9 is not caught here and goes on to the pin as 9.
const char *const relayPinDurationRange = "FormatException: Pinned message duration is out of range.";
// Used for a value of the wrong type, such as the text "5"; numbers of any size get the range
// error below.
const char *const relayAdjustmentInvalid = "FormatException: Stream marker adjustmentSeconds is invalid.";
// The limit of 600 seconds either way applies after rounding: 600.4 becomes 600 and passes, while
// 600.5 becomes 601 and is refused, and the same holds on the negative side.
const char *const relayAdjustmentRange = "FormatException: Stream marker adjustmentSeconds is out of range.";
// Returned both for a marker of an ended session and for marker-1 when no session is active, since
// in neither case does the marker belong to a running session.
const char *const relayOnlyActiveSession = "Bad state: Stream markers can only be changed for the active Lumora Session.";

// Keeps the calls in the given order. The comparison is by order too, so an entry ending in
// WritesStored is required to come after the change it belongs to.
QStringList relayCalls(std::initializer_list<const char *> calls)
{
    QStringList list;
    for (const char *call : calls)
        list.append(QString::fromUtf8(call));
    return list;
}

} // namespace

// The error field picks the branch, and the recorded calls are compared after either one.
TEST_P(ModerationRelayCommandHandlerTest, RunsTheCommandOrRefusesItUntouched)
{
    const RelayCommandCase &row = GetParam();
    RecordingCommandTarget target;
    // Must happen before the command is handled; the target starts out with session-1 active.
    if (!row.activeSession)
        target.activeSession.reset();
    ModerationRelayCommandHandler handler(target, room.authorizer);
    ModerationRelayCommand command{QStringLiteral("cmd-1"), row.type, row.payload, UtcTime::fromMicros(1),
                                   row.moderatorUserId, row.moderatorName};

    // A refusal can arrive in two ways: the authorizer's comes back as a result with a code, and a
    // bad field or state comes out as an exception. Both are held against the same row text. A
    // command that unexpectedly completes fails on refused.ok.
    if (row.error) {
        try {
            // Awaiting inside the try block matters, because the handler's failure is rethrown by
            // the wait.
            const ModerationRelayCommandResult refused = awaitTask(handler.handle(std::move(command)));
            EXPECT_FALSE(refused.ok);
            EXPECT_EQ(refused.code, QString::fromUtf8(row.error));
        } catch (const std::exception &error) {
            EXPECT_EQ(exceptionText(error), QString::fromUtf8(row.error));
        }
    } else {
        // No try block here: an exception from a command that should complete fails the row by
        // itself.
        const ModerationRelayCommandResult result = awaitTask(handler.handle(std::move(command)));
        EXPECT_TRUE(result.ok);
        EXPECT_FALSE(result.code);
        EXPECT_FALSE(result.message);
    }
    // Refused rows leave their list empty, which proves the fields were checked before the target
    // was changed. The one exception is MemberFailurePassesThrough, where the call was made and
    // failed, and no wait for stored writes follows.
    EXPECT_EQ(target.calls, row.calls);
}

// Pin durations are truncated (60.9 gives 60), while marker adjustments are rounded with halves
// away from zero (2.5 gives 3). Capture times are compared as instants: 19:00+01:00 and
// 13:00-05:00 are both 18:00 UTC, so the update of marker-1 is accepted. Viewer commands name a
// message, and its author is the one changed; the full set of preferences is written back, so
// Nick, tts=true and widget=false must survive when only music is switched. A blank or absent
// customName clears the name, and an empty or null voiceId clears the voice.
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
        RelayCommandCase{"CreateMarkerModeratorNotOnline", RelayType::createStreamMarker,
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

// Many rows carry more than one fault to pin down which is reported first. An unknown message or
// marker is reported before the remaining fields are read, and previousWord before word. The
// customName limit is 64 characters after trimming: 64 letters with spaces around them pass above,
// 65 fail here. A marker's capture time may not move by even one microsecond, as the .000001 row
// shows.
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
        // No command runs without a moderator's identity: the authorizer
        // refuses it before the marker's own check is reached.
        RelayCommandCase{"CreateWithoutModeratorIdentity", RelayType::createStreamMarker,
                         relayPayload(R"({"capturedAt":"2026-12-14T18:00:00Z","adjustmentSeconds":0})"), {},
                         "permission_denied", std::nullopt, QStringLiteral("Zoe")},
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

// Calls commandEvent() directly, with an event id and no moderator, to check the lookup that the
// viewer commands build on. An id found in neither place is covered by the evt-missing row above.
TEST(ModerationRelayCommandHandler, FindsTheNewestLiveMessageFirstThenTheStore)
{
    // This is a plain test without the fixture, so it builds its own room. Room and target are
    // declared before the handler, which works on both.
    EveryScopeRoom room;
    RecordingCommandTarget target;
    ModerationRelayCommandHandler handler(target, room.authorizer);
    // The two authors differ, so the ids u1 and u2 show that each lookup reached its own message;
    // the preference rows above expect the same pair.
    EXPECT_EQ(awaitTask(handler.commandEvent(QStringLiteral("evt-1"))).user().platformUserId(), QStringLiteral("u1"));
    EXPECT_EQ(awaitTask(handler.commandEvent(QStringLiteral("evt-stored"))).user().platformUserId(),
              QStringLiteral("u2"));
}
