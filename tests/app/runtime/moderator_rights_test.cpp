// A remote moderator's rights as an outsider meets them: the command goes
// through the relay (a fake one) to the real relay runtime, handler and
// authorizer, which read the streamer's room from the fake moderation
// service, and the answer comes back to the relay.

#include "app/runtime/moderation_relay_command_handler.h"
#include "app/runtime/recording_command_target.h"
#include "features/moderation/application/moderation_management_controller.h"
#include "features/moderation/application/moderation_relay_controller.h"
#include "features/moderation/data/moderation_management_api.h"

#include "support/await_task.h"
#include "support/counting_token_provider.h"
#include "support/fake_moderation_relay.h"
#include "support/fake_moderation_service.h"
#include "support/virtual_clock.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

using Type = ModerationRelayCommandType;
using Disposition = MessageModerationDisposition;
using Verdict = ModeratorCommandVerdict;

// What happens between the moderator's list being read and the command.
enum class Before {
    // The list read at the start of the test is still young when the command arrives, so the row
    // depends on scopes and message state alone.
    nothing,
    // The change is on the service but the list read before it is still within its limit, so the
    // command is expected to pass.
    serviceDisablesWithinLimit,
    serviceDisablesPastLimit,
    serviceRemovesPastLimit,
    serviceNarrowsPastLimit,
    // The service drops the disabled moderator's page: the relay's presence changes.
    serviceDisablesAndPageDrops,
    // No time passes here, so the list is still young but lacks the sender. The row expects the
    // command to run, which takes another read of the room for an unknown id.
    serviceAddsModerator,
    // The read needed for an outdated list gets no reply. The command must still be answered, and
    // not from the old list.
    readHangsPastLimit,
    readFailsPastLimit,
};

// Rows use designated initializers in the order of declaration and leave out what matches a
// default: a visible message, no change beforehand, mod-1 as the sender, and an allowed command.
struct RightsCase {
    const char *name;
    // mod-1's scopes as the service sends them.
    QStringList scopes;
    Type type;
    // JSON text, parsed only when the test builds the command, so a row can state the exact
    // payload a moderator's page would send.
    const char *payload;
    // "evt-1" as it is when the command arrives.
    Disposition message = Disposition::visible;
    Before before = Before::nothing;
    // A null pointer means that the command is sent without any moderator id, which differs from
    // sending an id the service does not know.
    const char *moderator = "mod-1";
    // The verdict expected from the authorizer. The test turns it into the code and message key of
    // the answer, so two kinds of refusal cannot be mistaken for each other.
    Verdict answer = Verdict::allowed;
    // What reached the core; empty on a refusal.
    QStringList calls = {};
};

void PrintTo(const RightsCase &row, std::ostream *out) { *out << row.name; }

const QStringList spoilerRights{QStringLiteral("mark_spoilers"), QStringLiteral("view_messages")};
const QStringList hideRights{QStringLiteral("hide_restore_messages"), QStringLiteral("view_messages")};
const QStringList hideAndSpoilerRights{QStringLiteral("mark_spoilers"), QStringLiteral("hide_restore_messages"),
                                       QStringLiteral("view_messages")};
const QStringList viewOnly{QStringLiteral("view_messages")};
const QStringList skipRights{QStringLiteral("skip_tts")};

// Taken from the program's own list of scopes, so full access here keeps up with scopes added
// later.
QStringList everyScope()
{
    QStringList scopes;
    for (const ModeratorScope scope : allModeratorScopes())
        scopes << moderatorScopeWireName(scope);
    return scopes;
}

// Shares its name with a field of the row struct. In a row, the name after the dot is the field
// and the one with parentheses is this function.
QStringList calls(std::initializer_list<const char *> list)
{
    QStringList built;
    for (const char *call : list)
        built << QString::fromUtf8(call);
    return built;
}

// The second entry is part of the expectation: after changing a message the handler must also wait
// for the write to be stored. The rows that restore a spoiler use this list too, because that
// command reaches the target as restoreMessage.
const QStringList restored = calls({"restoreMessage evt-1", "moderationWritesStored"});
const QStringList spoilered = calls({"markMessageAsSpoiler evt-1", "moderationWritesStored"});
const char *const onEvt1 = R"({"eventId":"evt-1"})";

class ModeratorRightsTest : public ::testing::TestWithParam<RightsCase> {
protected:
    ModeratorRightsTest()
    {
        // Built in the constructor's body, when every other member exists. Its callback goes
        // through the handler, which in turn needs the target and the authorizer.
        relay = std::make_unique<ModerationRelayController>(
            std::make_unique<ModerationRelayApi>(relayServer.apiBaseUrl(), tokens.provider(), clock),
            [this](ModerationRelayCommand command) { return handler.handle(std::move(command)); },
            [] { return ModeratorRuntimeState(); }, nullptr, clock, localize);
        // Connects the authorizer to the relay, so that a change in who is online can lead it to
        // read the room again. The row where the disabled moderator's page drops depends on this.
        authorizer.followRelay(*relay);
    }
    ~ModeratorRightsTest() override
    {
        // Held replies go out first, since the row with the hanging read leaves a request open.
        // The shutdown is then awaited before disposal, while the servers and the handler are
        // still alive.
        service.server().releaseHeld();
        awaitTask(relay->shutdown());
        relay->dispose();
    }

    static QString localize(const QString &key) { return QStringLiteral("T:") + key; }

    // Moves the clock in small steps, letting the network answer in
    // between, until `done` holds.
    bool advanceUntil(const std::function<bool()> &done, Clock::Duration limit = 10s)
    {
        // The condition is tested before each step, so a condition that already holds moves no
        // time. The limit is virtual: 10s in steps of 50ms gives at most 200 steps, and the
        // network gets a chance to answer after each one.
        for (Clock::Duration advanced{0}; !done() && advanced < limit; advanced += 50ms) {
            clock.advance(50ms);
            waitUntil(done, 20);
        }
        // Evaluated once more, so a condition met in the very last step still counts as success.
        return done();
    }
    // Lets time pass with the relay running; each read of the online
    // moderators is answered before the clock moves on.
    void pass(Clock::Duration duration)
    {
        // Time moves in steps because one large jump would give the relay's timers and replies no
        // chance to run in between. A duration that is not a multiple of 250ms is rounded up to
        // the next step.
        for (Clock::Duration passed{0}; passed < duration; passed += 250ms) {
            clock.advance(250ms);
            // Lets timers that have just come due fire, so that a presence read started by this
            // step is already visible to the wait below.
            QCoreApplication::processEvents();
            waitUntil([&] { return !relay->runtime().isReadingPresence(); });
        }
    }
    // A list can count as fresh while a newer one is being fetched. Asking for both keeps a test
    // from going on with a read half done.
    bool listSettled() const { return authorizer.isListFresh() && !authorizer.isReloading(); }

    void apply(Before before, const QStringList &scopes)
    {
        const QString mod1 = QStringLiteral("mod-1");
        // One second beyond the limit is enough to make the list too old, and it follows the limit
        // if that constant changes.
        const auto pastLimit = ModeratorCommandAuthorizer::maxListAge + 1s;
        const QString roomPath = FakeModerationService::path(QStringLiteral("room"));
        switch (before) {
        case Before::nothing:
            return;
        case Before::serviceDisablesWithinLimit:
            service.setModeratorActive(mod1, false);
            // Stops 5s short of the limit because the clock does not stand still afterwards:
            // delivering the command and its answer advances it further, and the list must still
            // be valid when the command is judged.
            pass(ModeratorCommandAuthorizer::maxListAge - 5s);
            return;
        case Before::serviceDisablesPastLimit:
            // The service changes first and time passes second. The list in hand still shows the
            // moderator as active, so only a new read once it is too old can produce the expected
            // refusal.
            service.setModeratorActive(mod1, false);
            pass(pastLimit);
            return;
        case Before::serviceRemovesPastLimit:
            service.removeModerator(mod1);
            pass(pastLimit);
            return;
        case Before::serviceNarrowsPastLimit:
            // The moderator stays known and active but loses the right to skip, so the row expects
            // notPermitted and not one of the verdicts about the person.
            service.setModeratorScopes(mod1, viewOnly);
            pass(pastLimit);
            return;
        case Before::serviceDisablesAndPageDrops:
            service.setModeratorActive(mod1, false);
            // No long wait here: the list is still young, and the empty presence is the sign that
            // it must be read again.
            relayServer.setModerators(Json::array());
            // The presence has to be seen empty before the list is asked about. Checking the list
            // alone could succeed at once on the one read before the change.
            ASSERT_TRUE(advanceUntil([&] { return relay->onlineModerators().isEmpty() && listSettled(); }));
            return;
        case Before::serviceAddsModerator:
            // Added on the service only. The relay is not told of this moderator as online, so
            // presence gives no hint to read the room again.
            service.addModerator(QStringLiteral("mod-4"), QStringLiteral("New"), scopes);
            return;
        case Before::readHangsPastLimit:
            pass(pastLimit);
            // Queued after the time has passed, so that it meets the read the command sets off and
            // is not used up by an earlier one. The reply stays held until the fixture's
            // destructor releases it.
            service.server().enqueue("GET", roomPath, FakeResponse::json(200, Json::object()).heldBack());
            return;
        case Before::readFailsPastLimit:
            pass(pastLimit);
            // Also queued last, for the same reason. Here the read ends at once with an error, and
            // the outdated list must not serve as a fallback: the row expects listStale.
            service.server().enqueue("GET", roomPath, FakeResponse::json(503, Json{{"message", "down"}}));
            return;
        }
    }

    VirtualClock clock;
    CountingTokens tokens;
    FakeModerationService service{&clock};
    FakeModerationRelay relayServer{&clock};
    RecordingCommandTarget target;
    ModerationManagementController moderators{
        std::make_unique<ModerationManagementApi>(service.apiBaseUrl(), tokens.provider(), clock)};
    ModeratorCommandAuthorizer authorizer{moderators, clock, &ModeratorRightsTest::localize};
    ModerationRelayCommandHandler handler{target, authorizer};
    // Declared last, so it is destroyed first, before the handler its callback uses and the clock
    // it was given.
    std::unique_ptr<ModerationRelayController> relay;
};

TEST_P(ModeratorRightsTest, TheCommandRunsOnlyAsTheStreamerAllowsNow)
{
    const RightsCase &row = GetParam();
    service.addModerator(QStringLiteral("mod-1"), QStringLiteral("Zoe"), row.scopes);
    service.addModerator(QStringLiteral("mod-2"), QStringLiteral("Max"), everyScope());
    // The recording target reports this state for "evt-1", so a row chooses the message state
    // without a real moderation controller.
    target.dispositions.insert(QStringLiteral("evt-1"), row.message);
    relayServer.setModerators(Json::array({Json{{"id", "mod-1"}, {"name", "Zoe"}}}));
    relayServer.setPollWait(1s);
    relay->start();
    // The moderator's page coming online is a sign of its own: the list is read.
    ASSERT_TRUE(advanceUntil([&] { return relay->onlineModerators().size() == 1 && listSettled(); }));

    // Runs after a first complete read, so each row starts from a known list. Without that, the
    // command itself could cause the first read and see the changed service, and the rows about
    // the list's age would prove nothing.
    apply(row.before, row.scopes);
    // Built after the step above because that may have moved the clock: the creation and expiry
    // times are taken from the present virtual time.
    Json command{{"commandId", "cmd-1"},
                 {"type", moderationRelayWireName(row.type)},
                 {"payload", parseJson(std::string_view(row.payload))},
                 {"createdAt", clock.now()},
                 {"expiresAt", clock.now() + 10min},
                 {"moderatorName", "Zoe"}};
    // The moderator's name is sent in any case, so the row without an id shows that a name alone
    // does not identify anyone.
    if (row.moderator)
        command["moderatorUserId"] = row.moderator;
    relayServer.queueCommand(std::move(command));
    // Waits until the relay has received a result, so the whole way is covered: fetching the
    // command, deciding, running it and reporting back.
    ASSERT_TRUE(advanceUntil([&] { return !relayServer.resultRequests().isEmpty(); }));

    const Json answer = relayServer.resultRequests().first().json();
    if (row.answer == Verdict::allowed) {
        // Compared as full text, so an allowed command must not carry a code, a message or any
        // other field.
        EXPECT_EQ(answer.dump(), R"({"ok":true})");
    } else {
        EXPECT_EQ(answer["ok"], false);
        EXPECT_EQ(jsonStringValue(answer["code"]), ModeratorCommandAccess::refusalCode(row.answer));
        EXPECT_EQ(jsonStringValue(answer["message"]), localize(ModeratorCommandAccess::refusalMessageKey(row.answer)));
    }
    // Checked for refusals too, where the list must be empty: a command that ran and was then
    // reported as refused would fail here. For allowed commands the order and the number of calls
    // count as well.
    EXPECT_EQ(target.calls, row.calls);
}

// Several rows come in pairs that differ only in the scopes. Restoring a spoiler on a hidden
// message is refused with the spoiler right alone and runs once the hiding right is added, since
// the result would be to uncover what was hidden. Marking a hidden message as a spoiler follows
// the same rule. Rows without a message state act on a visible one.
INSTANTIATE_TEST_SUITE_P(
    MessageStates, ModeratorRightsTest,
    ::testing::Values(
        RightsCase{.name = "RestoreSpoilerOnASpoiler", .scopes = spoilerRights, .type = Type::restoreSpoiler,
                   .payload = onEvt1, .message = Disposition::spoiler, .calls = restored},
        RightsCase{.name = "RestoreSpoilerOnAHiddenMessage", .scopes = spoilerRights, .type = Type::restoreSpoiler,
                   .payload = onEvt1, .message = Disposition::hidden, .answer = Verdict::notPermitted},
        RightsCase{.name = "RestoreSpoilerOnAHiddenMessageByWhoMayRestoreHidden", .scopes = hideAndSpoilerRights,
                   .type = Type::restoreSpoiler, .payload = onEvt1, .message = Disposition::hidden,
                   .calls = restored},
        RightsCase{.name = "MarkSpoilerOnAVisibleMessage", .scopes = spoilerRights, .type = Type::markSpoiler,
                   .payload = onEvt1, .calls = spoilered},
        RightsCase{.name = "MarkSpoilerOnAHiddenMessage", .scopes = spoilerRights, .type = Type::markSpoiler,
                   .payload = onEvt1, .message = Disposition::hidden, .answer = Verdict::notPermitted},
        RightsCase{.name = "MarkSpoilerOnAHiddenMessageByWhoMayHide", .scopes = hideAndSpoilerRights,
                   .type = Type::markSpoiler, .payload = onEvt1, .message = Disposition::hidden, .calls = spoilered},
        RightsCase{.name = "HideAVisibleMessage", .scopes = hideRights, .type = Type::hideMessage, .payload = onEvt1,
                   .calls = calls({"hideMessage evt-1", "moderationWritesStored"})},
        // Hidden, it could be restored as a plain message by the same right.
        RightsCase{.name = "HideASpoilerWithHidingOnly", .scopes = hideRights, .type = Type::hideMessage,
                   .payload = onEvt1, .message = Disposition::spoiler, .answer = Verdict::notPermitted},
        RightsCase{.name = "RestoreASpoilerWithHidingOnly", .scopes = hideRights, .type = Type::restoreMessage,
                   .payload = onEvt1, .message = Disposition::spoiler, .answer = Verdict::notPermitted}),
    [](const ::testing::TestParamInfo<RightsCase> &row) { return std::string(row.param.name); });

// The right to view is enough to add a marker and to change one's own, but not to touch the
// streamer's or another moderator's. The expected text shows how the payload arrives: an
// adjustment of 5 becomes "5s", a missing description "desc=none", and the author comes from the
// name and id sent with the command.
INSTANTIATE_TEST_SUITE_P(
    Markers, ModeratorRightsTest,
    ::testing::Values(
        RightsCase{.name = "ViewOnlyAddsAMarker", .scopes = viewOnly, .type = Type::createStreamMarker,
                   .payload = R"({"capturedAt":"2026-12-14T18:00:00Z","adjustmentSeconds":0})",
                   .calls = calls({"createStreamMarker 0s 2026-12-14T18:00:00.000Z desc=none session-1 by Zoe/mod-1"})},
        RightsCase{.name = "ViewOnlyEditsTheirOwnMarker", .scopes = viewOnly, .type = Type::updateStreamMarker,
                   .payload = R"({"markerId":"marker-own","capturedAt":"2026-12-14T18:00:00Z","adjustmentSeconds":5})",
                   .calls = calls({"updateStreamMarker 5s desc=none marker-own"})},
        RightsCase{.name = "ViewOnlyDeletesTheirOwnMarker", .scopes = viewOnly, .type = Type::deleteStreamMarker,
                   .payload = R"({"markerId":"marker-own"})", .calls = calls({"deleteStreamMarker marker-own"})},
        RightsCase{.name = "ViewOnlyEditsTheStreamersMarker", .scopes = viewOnly, .type = Type::updateStreamMarker,
                   .payload = R"({"markerId":"marker-1","capturedAt":"2026-12-14T18:00:00Z","adjustmentSeconds":5})",
                   .answer = Verdict::notPermitted},
        RightsCase{.name = "ViewOnlyDeletesTheStreamersMarker", .scopes = viewOnly, .type = Type::deleteStreamMarker,
                   .payload = R"({"markerId":"marker-1"})", .answer = Verdict::notPermitted},
        RightsCase{.name = "ViewOnlyDeletesAnotherModeratorsMarker", .scopes = viewOnly,
                   .type = Type::deleteStreamMarker, .payload = R"({"markerId":"marker-other"})",
                   .answer = Verdict::notPermitted},
        RightsCase{.name = "FullAccessDeletesTheStreamersMarker", .scopes = everyScope(),
                   .type = Type::deleteStreamMarker, .payload = R"({"markerId":"marker-1"})",
                   .calls = calls({"deleteStreamMarker marker-1"})}),
    [](const ::testing::TestParamInfo<RightsCase> &row) { return std::string(row.param.name); });

// Each row skips speech with an empty payload, so the state of a message cannot affect the
// verdict. Compare the first two: both disable mod-1 on the service, but with the list 5s short of
// its limit the skip runs, and 1s past it the answer is disabledModerator. The last row gives
// mod-1 every scope and still expects unknownModerator, as the command names no id.
INSTANTIATE_TEST_SUITE_P(
    ListAge, ModeratorRightsTest,
    ::testing::Values(
        // The list is trusted for as long as the limit, not longer.
        RightsCase{.name = "DisabledOnTheServiceWithinTheLimit", .scopes = skipRights, .type = Type::skipTts,
                   .payload = "{}", .before = Before::serviceDisablesWithinLimit, .calls = calls({"skipCurrentTts"})},
        RightsCase{.name = "DisabledOnTheServicePastTheLimit", .scopes = skipRights, .type = Type::skipTts,
                   .payload = "{}", .before = Before::serviceDisablesPastLimit, .answer = Verdict::disabledModerator},
        RightsCase{.name = "RemovedOnTheServicePastTheLimit", .scopes = skipRights, .type = Type::skipTts,
                   .payload = "{}", .before = Before::serviceRemovesPastLimit, .answer = Verdict::unknownModerator},
        RightsCase{.name = "NarrowedOnTheServicePastTheLimit", .scopes = skipRights, .type = Type::skipTts,
                   .payload = "{}", .before = Before::serviceNarrowsPastLimit, .answer = Verdict::notPermitted},
        RightsCase{.name = "DisabledOnTheServiceAndThePageDrops", .scopes = skipRights, .type = Type::skipTts,
                   .payload = "{}", .before = Before::serviceDisablesAndPageDrops,
                   .answer = Verdict::disabledModerator},
        RightsCase{.name = "AddedOnTheService", .scopes = skipRights, .type = Type::skipTts, .payload = "{}",
                   .before = Before::serviceAddsModerator, .moderator = "mod-4", .calls = calls({"skipCurrentTts"})},
        RightsCase{.name = "ReadHangsPastTheLimit", .scopes = skipRights, .type = Type::skipTts, .payload = "{}",
                   .before = Before::readHangsPastLimit, .answer = Verdict::listStale},
        RightsCase{.name = "ReadFailsPastTheLimit", .scopes = skipRights, .type = Type::skipTts, .payload = "{}",
                   .before = Before::readFailsPastLimit, .answer = Verdict::listStale},
        RightsCase{.name = "WithoutAModeratorIdentity", .scopes = everyScope(), .type = Type::skipTts,
                   .payload = "{}", .moderator = nullptr, .answer = Verdict::unknownModerator}),
    [](const ::testing::TestParamInfo<RightsCase> &row) { return std::string(row.param.name); });

} // namespace
