// A remote moderator's message command while the message changes under it,
// and commands that reuse an id: through the real relay runtime, command
// handler, authorizer (reading the streamer's room from the fake moderation
// service) and message moderation controller, whose store lookup can be
// held while the streamer acts.

#include "app/runtime/moderation_relay_command_handler.h"
#include "app/runtime/recording_command_target.h"
#include "core/common/completion.h"
#include "core/common/lumora_exception.h"
#include "core/events/data/event_repository.h"
#include "core/live/application/message_moderation_controller.h"
#include "core/live/data/in_memory_message_state_repositories.h"
#include "features/moderation/application/moderation_management_controller.h"
#include "features/moderation/application/moderation_relay_runtime.h"
#include "features/moderation/data/moderation_management_api.h"

#include "support/await_task.h"
#include "support/counting_token_provider.h"
#include "support/fake_moderation_service.h"
#include "support/virtual_clock.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

using RaceType = ModerationRelayCommandType;
using RaceDisposition = MessageModerationDisposition;

// The store holding the one chat message "chat-1". The next lookup can be
// held until released, as a slow read of the database would be.
class HeldLookupEventStore final : public EventRepository {
public:
    // This is a plain function returning a task, not a coroutine, so the throw happens at the call
    // itself and not when the task is awaited.
    QCoro::Task<void> append(UnifiedEvent) override { throw UnsupportedError(QStringLiteral("append")); }
    QCoro::Task<std::optional<UnifiedEvent>> findMatchingPlatformDelivery(NormalizedPlatformEvent) override
    {
        co_return std::nullopt;
    }
    QCoro::Task<qint64> maxSequence() override { co_return 1; }
    QCoro::Task<std::optional<UnifiedEvent>> findById(QString eventId) override
    {
        // The event is built before the hold, so a held lookup returns what it read on entry,
        // however much happens before the release. This is the stale read that the command must
        // not base its decision on.
        std::optional<UnifiedEvent> found;
        if (eventId == QLatin1String("chat-1"))
            found = relayChatEvent(eventId, QStringLiteral("u1"));
        // The flag is cleared before suspending, so just one lookup is caught. The streamer's
        // change, made while this one waits, can then look up the same message and finish.
        if (holdNext) {
            holdNext = false;
            // The test polls this flag to learn that the command is suspended here. It must be set
            // before the wait, because nothing in this function runs again until the release.
            held = true;
            co_await released.wait();
            held = false;
        }
        co_return found;
    }
    QCoro::Task<QList<UnifiedEvent>> findByIds(QStringList) override { co_return {}; }
    QCoro::Task<QList<UnifiedEvent>> latest() override { co_return {}; }
    QCoro::Task<QList<UnifiedEvent>> pageForSession(QString, int, std::optional<qint64>,
                                                    std::optional<QList<UnifiedEventType>>) override
    {
        co_return {};
    }
    QCoro::Task<SessionEventStatistics> statisticsForSession(QString) override { co_return SessionEventStatistics{}; }

    bool holdNext = false;
    bool held = false;
    // Completed by the test once the streamer has acted, and again by the fixture's destructor, so
    // a second call on the same object is part of normal use.
    Completion released;
};

// The recording target with its message members on the real controller.
class ControllerMessagesTarget final : public RecordingCommandTarget {
public:
    explicit ControllerMessagesTarget(MessageModerationController &messages) : _messages(messages) {}

    MessageModerationDisposition messageDispositionFor(const QString &eventId) const override
    {
        return _messages.dispositionFor(eventId);
    }
    QCoro::Task<void> hideMessage(QString eventId, MessageDispositionCheck check) override
    {
        // The check is not run here but handed on to the controller along with the new state. The
        // verdict can therefore be taken after the lookup, against the state the message has by
        // then.
        QCoro::Task<UnifiedEvent> setting = _messages.setDisposition(eventId, RaceDisposition::hidden, std::move(check));
        co_await std::move(setting);
    }
    QCoro::Task<void> restoreMessage(QString eventId, MessageDispositionCheck check) override
    {
        QCoro::Task<UnifiedEvent> setting = _messages.setDisposition(eventId, RaceDisposition::visible, std::move(check));
        co_await std::move(setting);
    }
    QCoro::Task<void> markMessageAsSpoiler(QString eventId, MessageDispositionCheck check) override
    {
        QCoro::Task<UnifiedEvent> setting = _messages.setDisposition(eventId, RaceDisposition::spoiler, std::move(check));
        co_await std::move(setting);
    }
    QCoro::Task<void> moderationWritesStored() override { co_await _messages.pendingWrites(); }

private:
    // Held by reference and not owned: the fixture declares the controller before this target, so
    // the controller outlives it.
    MessageModerationController &_messages;
};

// An earlier command under the same id "cmd-1".
struct EarlierCommand {
    const char *moderator;
    RaceType type;
    // The expected outcome of the earlier command. The test asserts it, since a row proves nothing
    // about reused ids if the first command went differently.
    bool ok;
};

// The rows fill this with designated initializers, which must follow the order of declaration. A
// new field has to be placed with that in mind, and the fields without a default should be given
// in each row.
struct RaceCase {
    const char *name;
    // mod-1's scopes; mod-2 holds every scope.
    QStringList scopes;
    // The state set before any command runs. In the held rows it is also the state the command
    // meets when it begins.
    RaceDisposition message;
    std::optional<EarlierCommand> earlier = std::nullopt;
    // The streamer gives mod-1 these scopes after the earlier command.
    std::optional<QStringList> widenedTo = std::nullopt;
    // What the streamer makes of "chat-1" while the command looks it up.
    std::optional<RaceDisposition> streamerMeanwhile = std::nullopt;
    // mod-1's command "cmd-1" on "chat-1".
    RaceType type;
    bool ok;
    // The state expected at the end. For a refusal it is the streamer's last choice, which shows
    // that the command did not write over it.
    RaceDisposition after;
};

// GoogleTest finds this by its name and signature, and prints the row's name in failures instead
// of the raw bytes of the struct.
void PrintTo(const RaceCase &row, std::ostream *out) { *out << row.name; }

const QStringList raceSpoilerRights{QStringLiteral("mark_spoilers"), QStringLiteral("view_messages")};
const QStringList raceHideRights{QStringLiteral("hide_restore_messages"), QStringLiteral("view_messages")};
const QStringList raceViewOnly{QStringLiteral("view_messages")};

// Built from the list of scopes in the program, so a scope added there is granted to mod-2 without
// a change here.
QStringList raceEveryScope()
{
    QStringList scopes;
    for (const ModeratorScope scope : allModeratorScopes())
        scopes << moderatorScopeWireName(scope);
    return scopes;
}

class ModeratorCommandRaceTest : public ::testing::TestWithParam<RaceCase> {
protected:
    ~ModeratorCommandRaceTest() override
    {
        // The hold is opened first. A test that stopped at a failed assertion may leave the lookup
        // suspended, and the awaited disposal of the controller must not meet it still waiting.
        store.released.complete();
        awaitTask(messages.dispose());
        runtime.dispose();
    }

    // Static, so it can be handed over as a plain function while the members are still being
    // built. The prefix makes a localized text differ from its bare key.
    static QString localize(const QString &key) { return QStringLiteral("T:") + key; }

    ModerationRelayCommand command(const char *moderator, RaceType type) const
    {
        ModerationRelayCommand built;
        // The id is the same for every command built here, whoever sends it and whatever its type.
        // That is what makes the earlier command and the tested one collide.
        built.commandId = QStringLiteral("cmd-1");
        built.type = type;
        built.payload = type == RaceType::skipTts ? Json::object() : Json{{"eventId", "chat-1"}};
        // Counted from the virtual clock, which this test does not advance, so expiry plays no
        // part in the outcome.
        built.expiresAt = clock.now() + 10min;
        built.moderatorUserId = QString::fromUtf8(moderator);
        return built;
    }
    // The authorizer reads the room again and trusts it.
    bool readRoom()
    {
        // The wait needs both conditions: a list that counts as fresh and no reload still running.
        // Without the second, a command could be judged while the scopes just set are still being
        // fetched.
        authorizer.roomMayHaveChanged();
        return waitUntil([&] { return authorizer.isListFresh() && !authorizer.isReloading(); });
    }

    // The order of the members matters: each object takes references to ones declared above it,
    // and destruction runs in reverse. The clock comes first because the services, controllers and
    // runtime below use it.
    VirtualClock clock;
    CountingTokens tokens;
    FakeModerationService service{&clock};
    HeldLookupEventStore store;
    InMemoryMessageModerationRepository states;
    MessageModerationController messages{clock, store, [](const std::exception_ptr &) {}, states};
    ControllerMessagesTarget target{messages};
    ModerationManagementController moderators{
        std::make_unique<ModerationManagementApi>(service.apiBaseUrl(), tokens.provider(), clock)};
    ModeratorCommandAuthorizer authorizer{moderators, clock, &ModeratorCommandRaceTest::localize};
    ModerationRelayCommandHandler handler{target, authorizer};
    // The test calls execute() directly and never starts the runtime, so commands do not travel
    // through a relay server here. What the runtime adds is its own treatment of command ids
    // before the handler is called.
    ModerationRelayRuntime runtime{
        std::make_unique<ModerationRelayApi>(QStringLiteral("http://127.0.0.1:9/api/v1"), tokens.provider(), clock),
        [this](ModerationRelayCommand sent) { return handler.handle(std::move(sent)); },
        [] { return ModeratorRuntimeState(); },
        nullptr,
        clock,
        &ModeratorCommandRaceTest::localize,
        {}};
};

TEST_P(ModeratorCommandRaceTest, TheAnswerFitsTheMessageAndTheCommandAsTheyAreWhenItActs)
{
    const RaceCase &row = GetParam();
    service.addModerator(QStringLiteral("mod-1"), QStringLiteral("Zoe"), row.scopes);
    service.addModerator(QStringLiteral("mod-2"), QStringLiteral("Max"), raceEveryScope());
    ASSERT_TRUE(readRoom());
    // Sets the starting state without a check, as the streamer would. It runs while holdNext is
    // still false, so its own lookup is not caught.
    awaitTask(messages.setDisposition(QStringLiteral("chat-1"), row.message));

    if (row.earlier) {
        // Awaited to its end, so its result is settled before the second command arrives under the
        // same id.
        const ModerationRelayCommandResult first =
            awaitTask(runtime.execute(command(row.earlier->moderator, row.earlier->type)));
        ASSERT_EQ(first.ok, row.earlier->ok);
    }
    if (row.widenedTo) {
        service.setModeratorScopes(QStringLiteral("mod-1"), *row.widenedTo);
        // Changing the scopes on the service is not enough: the authorizer works from the list it
        // has read, so the list must be read again before the command is repeated.
        ASSERT_TRUE(readRoom());
    }

    // Armed only now, so that neither the setup nor an earlier command uses up the single hold.
    // Rows without a streamer's change leave it off and run straight through.
    store.holdNext = row.streamerMeanwhile.has_value();
    // A QCoro task starts at the call, so the command runs up to its first suspension here. The
    // task is kept in a variable to let the streamer act before it is awaited.
    QCoro::Task<ModerationRelayCommandResult> running = runtime.execute(command("mod-1", row.type));
    if (row.streamerMeanwhile) {
        // The streamer must not act before the lookup is suspended. Otherwise the command would
        // simply meet the new state from the start, and the streamer's own lookup could take the
        // hold with nobody left to release it.
        ASSERT_TRUE(waitUntil([&] { return store.held; })) << "the command looks the message up";
        // The change is finished before the release, so the command resumes with an old lookup
        // result and a new disposition.
        awaitTask(messages.setDisposition(QStringLiteral("chat-1"), *row.streamerMeanwhile));
        store.released.complete();
    }
    const ModerationRelayCommandResult answer = awaitTask(std::move(running));

    if (row.ok) {
        EXPECT_TRUE(answer.ok);
        EXPECT_FALSE(answer.code);
    } else {
        EXPECT_FALSE(answer.ok);
        EXPECT_EQ(answer.code, ModeratorCommandAccess::deniedCode());
        // The text is compared as well as the code, which ties the refusal to the lack of a right
        // and not to some other failure.
        EXPECT_EQ(answer.message,
                  localize(ModeratorCommandAccess::refusalMessageKey(ModeratorCommandVerdict::notPermitted)));
    }
    EXPECT_EQ(messages.dispositionFor(QStringLiteral("chat-1")), row.after);
}

// In these rows the scopes cover the command for the first state but not for the second. Take
// MarkSpoilerAfterTheStreamerHid: the message is visible when the lookup starts and marking it
// would be allowed, the streamer hides it, and the released command must be refused. A decision
// kept from the start would turn hidden into spoiler and fail the last check.
INSTANTIATE_TEST_SUITE_P(
    MessageChangesDuringTheLookup, ModeratorCommandRaceTest,
    ::testing::Values(
        // Hidden by then: taking it off needs the hiding right.
        RaceCase{.name = "RestoreSpoilerAfterTheStreamerHid", .scopes = raceSpoilerRights,
                 .message = RaceDisposition::spoiler, .streamerMeanwhile = RaceDisposition::hidden,
                 .type = RaceType::restoreSpoiler, .ok = false, .after = RaceDisposition::hidden},
        RaceCase{.name = "MarkSpoilerAfterTheStreamerHid", .scopes = raceSpoilerRights,
                 .message = RaceDisposition::visible, .streamerMeanwhile = RaceDisposition::hidden,
                 .type = RaceType::markSpoiler, .ok = false, .after = RaceDisposition::hidden},
        // A spoiler by then: taking it off needs the spoiler right.
        RaceCase{.name = "RestoreMessageAfterTheStreamerMarkedASpoiler", .scopes = raceHideRights,
                 .message = RaceDisposition::hidden, .streamerMeanwhile = RaceDisposition::spoiler,
                 .type = RaceType::restoreMessage, .ok = false, .after = RaceDisposition::spoiler}),
    [](const ::testing::TestParamInfo<RaceCase> &row) { return std::string(row.param.name); });

// In the first row mod-2's skip succeeds as "cmd-1", then mod-1, who may only view, sends a hide
// as "cmd-1". Repeating the stored success would answer ok, so the row expects a refusal and a
// visible message. In the second row a repeated refusal would be the error: with the wider rights
// the same hide must run and leave the message hidden.
INSTANTIATE_TEST_SUITE_P(
    ReusedCommandIds, ModeratorCommandRaceTest,
    ::testing::Values(
        // Another command under the id of an allowed one is decided on its own.
        RaceCase{.name = "HideUnderTheIdOfAnAllowedSkip", .scopes = raceViewOnly,
                 .message = RaceDisposition::visible,
                 .earlier = EarlierCommand{"mod-2", RaceType::skipTts, true}, .type = RaceType::hideMessage,
                 .ok = false, .after = RaceDisposition::visible},
        // A refusal changed nothing: sent again once allowed, it runs.
        RaceCase{.name = "RefusedHideSentAgainAfterTheRightsWidened", .scopes = raceViewOnly,
                 .message = RaceDisposition::visible,
                 .earlier = EarlierCommand{"mod-1", RaceType::hideMessage, false}, .widenedTo = raceHideRights,
                 .type = RaceType::hideMessage, .ok = true, .after = RaceDisposition::hidden}),
    [](const ::testing::TestParamInfo<RaceCase> &row) { return std::string(row.param.name); });

} // namespace
