/*
 * Checks the controller that holds the moderator room and the authorizer that judges relay
 * commands against it, both over a fake HTTP service and a hand-moved clock. The controller loads
 * the room through its API client, folds the results of changes into the held copy and announces
 * its loading and mutating flags, which the fixture records. The authorizer works on that same
 * controller, so a load or change made there shows in its verdicts. Many tests hold an answer
 * back, act while the request is open and then release it, so they first wait until the request
 * has arrived.
 */
#include "features/moderation/application/moderation_management_controller.h"
#include "features/moderation/application/moderator_command_authorizer.h"
#include "features/moderation/data/moderation_management_api.h"

#include "support/await_task.h"
#include "support/counting_token_provider.h"
#include "support/fake_moderation_service.h"
#include "support/virtual_clock.h"

#include "core/common/lumora_exception.h"

#include "support/qt_printers.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Starts with one enabled moderator, m1, on the service but no room in the controller; a test that
// needs the room has to load it first.
class ModerationManagementControllerTest : public ::testing::Test {
protected:
    ModerationManagementControllerTest()
    {
        service.addModerator(QStringLiteral("m1"), QStringLiteral("Ann"), {QStringLiteral("view_messages")});
        controller = std::make_unique<ModerationManagementController>(
            std::make_unique<ModerationManagementApi>(service.apiBaseUrl(), tokens.provider(), clock, 10s));
        // The flags are read while the signal is being delivered, so the list shows the sequence a
        // listener would have seen.
        QObject::connect(controller.get(), &ModerationManagementController::changed, [this] {
            states.append({controller->isLoading(), controller->isMutating()});
        });
    }

    // The failure text of a change that must fail.
    template<typename T>
    QString failure(QCoro::Task<T> task)
    {
        try {
            awaitTask(std::move(task));
        } catch (const LumoraException &error) {
            return error.message();
        }
        ADD_FAILURE() << "no failure";
        return {};
    }
    QString roomPath() const { return FakeModerationService::path(QStringLiteral("room")); }

    // The controller is declared after the clock, tokens and service, and so is destroyed before
    // them.
    VirtualClock clock;
    CountingTokens tokens;
    FakeModerationService service{&clock};
    std::unique_ptr<ModerationManagementController> controller;
    QList<std::pair<bool, bool>> states; // (loading, mutating) at each notification
};

TEST_F(ModerationManagementControllerTest, LoadsOnceAtATimeAndKeepsTheRoomOnFailure)
{
    QCoro::Task<void> first = controller->load();
    // The second call joins the load already running: both tasks finish, yet one request is
    // counted.
    QCoro::Task<void> second = controller->load();
    awaitTask(std::move(second));
    awaitTask(std::move(first));
    EXPECT_EQ(service.server().requestCount("GET", roomPath()), 1);
    ASSERT_TRUE(controller->room());
    EXPECT_EQ(controller->room()->moderators[0].name, u"Ann");
    // Two notifications in all, one at the start and one at the end; the joined load adds none.
    EXPECT_EQ(states, (QList<std::pair<bool, bool>>{{true, false}, {false, false}}));

    // A message sent by the service is shown as it is. A body of the wrong shape or a connection
    // cut off in mid-body gets the general text instead.
    const struct {
        FakeResponse response;
        const char *error;
    } rows[] = {
        {FakeResponse::json(503, Json{{"message", "Maintenance."}}), "Maintenance."},
        {FakeResponse::json(200, Json{{"id", 1}}), "Could not load moderation settings."},
        {FakeResponse::closeMidBody(R"({"id":"room-1","moderators":[]})", 5), "Could not load moderation settings."},
    };
    for (const auto &row : rows) {
        service.server().enqueue("GET", roomPath(), row.response);
        // A failed load doesn't throw; its outcome is found only in the error message.
        awaitTask(controller->load());
        EXPECT_EQ(controller->errorMessage(), QString::fromUtf8(row.error));
        ASSERT_TRUE(controller->room()) << "the held room stays";
        EXPECT_EQ(controller->room()->moderators.size(), 1);
        EXPECT_FALSE(controller->isLoading());
    }
}

TEST_F(ModerationManagementControllerTest, ChangesKeepTheRoomCurrent)
{
    awaitTask(controller->load());
    const ModeratorUser created =
        awaitTask(controller->createModerator(QStringLiteral("Bob"), {ModeratorScope::markSpoilers}));
    // markSpoilers was asked for alone and viewMessages comes with it.
    EXPECT_EQ(created.scopes, (ModeratorScopeSet{ModeratorScope::markSpoilers, ModeratorScope::viewMessages}))
        << "normalised before sending";
    // There is no load between the changes, so the room checked here and below is the held copy,
    // updated from each change's result.
    ASSERT_EQ(controller->room()->moderators.size(), 2);
    EXPECT_EQ(controller->room()->moderators[1].id, created.id);

    awaitTask(controller->updateModerator(QStringLiteral("m1"), false, QStringLiteral("Ann B"), {}));
    EXPECT_EQ(controller->room()->moderators[0].name, u"Ann B") << "replaced in place";
    EXPECT_FALSE(controller->room()->moderators[0].active);

    awaitTask(controller->deleteModerator(QStringLiteral("m1")));
    ASSERT_EQ(controller->room()->moderators.size(), 1);
    EXPECT_EQ(controller->room()->moderators[0].name, u"Bob");
    EXPECT_EQ(controller->room()->id, u"room-1");

    // A change whose moderator is no longer in the held room appends it.
    service.addModerator(QStringLiteral("m9"), QStringLiteral("Cy"), {});
    awaitTask(controller->updateModerator(QStringLiteral("m9"), true, QStringLiteral("Cy"), {}));
    EXPECT_EQ(controller->room()->moderators.last().id, u"m9");

    const ModeratorEnrollment enrollment = awaitTask(controller->createEnrollment(QStringLiteral("m9")));
    EXPECT_EQ(enrollment.token, u"invite code 1");
    EXPECT_FALSE(controller->isMutating());
}

TEST_F(ModerationManagementControllerTest, WithoutARoomAChangeReturnsItsResultAndKeepsNone)
{
    const ModeratorUser created = awaitTask(controller->createModerator(QStringLiteral("Bob"), {}));
    EXPECT_EQ(created.name, u"Bob");
    // A room built from this one result would look complete although the service also has m1.
    EXPECT_FALSE(controller->room());
}

TEST_F(ModerationManagementControllerTest, OneChangeAtATimeAndFailuresAreRecordedAndRethrown)
{
    awaitTask(controller->load());
    const QString create = FakeModerationService::path(QStringLiteral("moderators"));
    // Held back, this keeps the first change open. Once released, the empty object is no valid
    // moderator and makes the change fail.
    service.server().enqueue("POST", create, FakeResponse::json(200, Json::object()).heldBack());
    QCoro::Task<ModeratorUser> running = controller->createModerator(QStringLiteral("Bob"), {});
    // The coroutine runs up to its first wait inside the call, so the flag is already set here.
    ASSERT_TRUE(controller->isMutating());
    const int notified = static_cast<int>(states.size());
    EXPECT_EQ(failure(controller->deleteModerator(QStringLiteral("m1"))),
              u"Another moderation action is already running.");
    EXPECT_EQ(states.size(), notified) << "the refused change touched nothing";
    EXPECT_FALSE(controller->errorMessage());
    // The load was the first request and the held POST is the second; it has to arrive before the
    // held answers are released.
    ASSERT_TRUE(service.server().waitForRequests(2));
    service.server().releaseHeld();
    EXPECT_EQ(failure(std::move(running)), u"Invalid moderator response.");
    // The caller gets the precise parse failure, while the screen gets a general text. The
    // service's own message in the next case is kept for both.
    EXPECT_EQ(controller->errorMessage(), u"The moderation action could not be completed.");
    EXPECT_FALSE(controller->isMutating());

    EXPECT_EQ(failure(controller->deleteModerator(QStringLiteral("ghost"))), u"Moderator not found.");
    EXPECT_EQ(controller->errorMessage(), u"Moderator not found.");
    EXPECT_EQ(controller->room()->moderators.size(), 1) << "the room is as before";

    service.server().enqueue("GET", roomPath(), FakeResponse::json(200, {}).heldBack());
    QCoro::Task<void> hung = controller->load();
    // 11s passes the client's 10s limit, so the load ends although its answer is still held.
    clock.advance(11s);
    awaitTask(std::move(hung));
    EXPECT_EQ(controller->errorMessage(), u"The moderation service did not answer in time.");
    EXPECT_FALSE(controller->isLoading()) << "a hung request does not keep the screen busy";
    service.server().releaseHeld();
}

TEST_F(ModerationManagementControllerTest, DevicesLoadAndRevokeRefreshTheCount)
{
    service.addDevice(QStringLiteral("m1"), Json{{"id", "d1"}, {"createdAt", "2026-01-01T00:00:00Z"}});
    service.addDevice(QStringLiteral("m1"), Json{{"id", "d2"}, {"createdAt", "2026-01-01T00:00:00Z"}});
    awaitTask(controller->load());
    // Loading the room brings device counts but no device lists; those stay empty until they are
    // asked for.
    EXPECT_TRUE(controller->devicesFor(QStringLiteral("m1")).isEmpty());
    EXPECT_EQ(awaitTask(controller->loadDevices(QStringLiteral("m1"))).size(), 2);
    EXPECT_EQ(controller->devicesFor(QStringLiteral("m1")).size(), 2);

    // A revoke is followed by a new read of the device list, from which the count is updated: two
    // devices, one revoked, leaves 1.
    awaitTask(controller->revokeDevice(QStringLiteral("m1"), QStringLiteral("d1")));
    EXPECT_FALSE(controller->devicesFor(QStringLiteral("m1"))[0].isActive());
    EXPECT_EQ(controller->room()->moderators[0].deviceCount, 1);

    // The revoke stands on the service when the list that follows fails.
    const QString devices = FakeModerationService::path(QStringLiteral("moderators/m1/devices"));
    // This answers the list read after the revoke; the DELETE itself still goes to the service and
    // succeeds.
    service.server().enqueue("GET", devices, FakeResponse::json(500, Json{{"message", "List failed."}}));
    EXPECT_EQ(failure(controller->revokeDevice(QStringLiteral("m1"), QStringLiteral("d2"))), u"List failed.");
    EXPECT_TRUE(controller->devicesFor(QStringLiteral("m1"))[1].isActive()) << "the stored list stays old";
    // Both devices are now revoked on the service, but the held count follows the last list that
    // could be read, so it stays 1.
    EXPECT_EQ(controller->room()->moderators[0].deviceCount, 1);

    awaitTask(controller->deleteModerator(QStringLiteral("m1")));
    // Deleting a moderator also drops the device list stored for them.
    EXPECT_TRUE(controller->devicesFor(QStringLiteral("m1")).isEmpty());
}

TEST_F(ModerationManagementControllerTest, ALoadAnsweredBeforeAChangeFinishedDoesNotUndoIt)
{
    awaitTask(controller->load());
    // The moderators are copied into the answer now, while only Ann exists, so it is out of date
    // once Bob has been created.
    service.server().enqueue("GET", roomPath(),
                             FakeResponse::json(200, Json{{"id", "room-1"}, {"moderators", service.moderators()}})
                                 .heldBack());
    QCoro::Task<void> stale = controller->load();
    ASSERT_TRUE(service.server().waitForRequests(2));
    // An open load doesn't block a change; only a second change would be refused.
    awaitTask(controller->createModerator(QStringLiteral("Bob"), {}));
    service.server().releaseHeld();
    awaitTask(std::move(stale));
    // Taking over the late answer would leave Ann alone, one moderator instead of two.
    ASSERT_EQ(controller->room()->moderators.size(), 2) << "Bob stays";
    EXPECT_FALSE(controller->isLoading());
}

TEST_F(ModerationManagementControllerTest, AfterDisposeNothingIsAnnouncedAndDestructionDropsResults)
{
    awaitTask(controller->load());
    service.server().enqueue("POST", FakeModerationService::path(QStringLiteral("moderators")),
                             FakeResponse::json(200, {}).heldBack());
    QCoro::Task<ModeratorUser> running = controller->createModerator(QStringLiteral("Bob"), {});
    // Counted after the change has started, so its opening notification is included and any later
    // one would show.
    const qsizetype notified = states.size();
    controller->dispose();
    // The waiting caller gets an exception instead of hanging on an answer that is still held.
    EXPECT_THROW(awaitTask(std::move(running)), LumoraException);
    EXPECT_EQ(states.size(), notified);

    // A controller destroyed while its load waits: the late answer touches nothing.
    auto other = std::make_unique<ModerationManagementController>(
        std::make_unique<ModerationManagementApi>(service.apiBaseUrl(), tokens.provider(), clock, 10s));
    service.server().enqueue("GET", roomPath(), FakeResponse::json(200, {}).heldBack());
    QCoro::Task<void> orphan = other->load();
    // Makes sure that the load is really waiting for the network when its controller is destroyed.
    ASSERT_TRUE(waitUntil([&] { return service.server().heldCount() == 1; }));
    other.reset();
    service.server().releaseHeld();
    // The load must notice that its controller is gone and end quietly, without writing to it or
    // throwing.
    EXPECT_NO_THROW(awaitTask(std::move(orphan)));
}

// The desktop's own access check of remote commands, over the service's room.
class ModeratorCommandAuthorizerTest : public ModerationManagementControllerTest {
protected:
    // m2 is disabled but has the scope for skipTts, so refusing that command can only be due to
    // the disabled state. It is added before any load, so the first read already contains it.
    ModeratorCommandAuthorizerTest()
    {
        service.addModerator(QStringLiteral("m2"), QStringLiteral("Off"), {QStringLiteral("skip_tts")}, false);
    }
    static ModerationRelayCommand command(std::optional<QString> moderator, ModerationRelayCommandType type)
    {
        ModerationRelayCommand built;
        built.commandId = QStringLiteral("c");
        built.type = type;
        built.moderatorUserId = std::move(moderator);
        return built;
    }
    // The refusal's code, or "ok" when the command may go on.
    QString admit(std::optional<QString> moderator, ModerationRelayCommandType type)
    {
        const std::optional<ModerationRelayCommandResult> refused =
            awaitTask(authorizer.admit(command(std::move(moderator), type)));
        // An empty result means admitted. A refusal without a code gives "?" so that it can't pass
        // for "ok".
        return refused ? refused->code.value_or(QStringLiteral("?")) : QStringLiteral("ok");
    }
    // Counts every read of the room, whether the authorizer or the test's own load caused it.
    int roomReads() { return service.server().requestCount("GET", roomPath()); }

    // As a member of the derived class it is destroyed before the controller it refers to. The
    // "T:" prefix shows that a message went through the text lookup and under which key.
    ModeratorCommandAuthorizer authorizer{*controller, clock, [](const QString &key) { return "T:" + key; }};
};

TEST_F(ModeratorCommandAuthorizerTest, AdmitsOnlyPermittedCommandsOfEnabledModerators)
{
    using Command = ModerationRelayCommandType;
    // Nothing was loaded before, so the check has to fetch the room itself. The view_messages
    // scope of m1 is enough for a stream marker.
    EXPECT_EQ(admit(QStringLiteral("m1"), Command::createStreamMarker), u"ok");
    EXPECT_EQ(roomReads(), 1) << "the room was loaded for the check";

    // In order: a missing scope, a disabled moderator with the right scope, an unknown id and no
    // id at all. The last two share one message.
    const struct {
        std::optional<QString> moderator;
        Command type;
        const char *message;
    } refused[] = {
        {QStringLiteral("m1"), Command::hideMessage, "T:ui.thisModeratorIsNotAllowedToDo_5a1f45"},
        {QStringLiteral("m2"), Command::skipTts, "T:ui.thisModeratorIsDisabled_3abcbb"},
        {QStringLiteral("ghost"), Command::skipTts, "T:ui.thisModeratorIsNotKnownToThe_de64cc"},
        {std::nullopt, Command::createStreamMarker, "T:ui.thisModeratorIsNotKnownToThe_de64cc"},
    };
    for (const auto &row : refused) {
        const std::optional<ModerationRelayCommandResult> result =
            awaitTask(authorizer.admit(command(row.moderator, row.type)));
        ASSERT_TRUE(result) << row.message;
        EXPECT_FALSE(result->ok);
        EXPECT_EQ(result->code, QStringLiteral("permission_denied")) << row.message;
        EXPECT_EQ(result->message, QString::fromUtf8(row.message));
    }
    // One read for the first command and one for ghost, who might have been added since. Without
    // an id there is nobody to look for, so no read is spent.
    EXPECT_EQ(roomReads(), 2) << "read once more for the unknown moderator, not for a command without one";

    // A moderator added elsewhere is found by the read for their first command.
    service.addModerator(QStringLiteral("m3"), QStringLiteral("New"), {QStringLiteral("manage_pin")});
    EXPECT_EQ(admit(QStringLiteral("m3"), Command::clearPin), u"ok");

    // The streamer disabling a moderator here takes effect at once.
    awaitTask(controller->updateModerator(QStringLiteral("m3"), false, QStringLiteral("New"), {ModeratorScope::managePin}));
    EXPECT_EQ(admit(QStringLiteral("m3"), Command::clearPin), u"permission_denied");
}

// The list is read again once it is older than the limit, and a command
// never passes on a list that could not be read again in time.
TEST_F(ModeratorCommandAuthorizerTest, AListOlderThanTheLimitIsReadAgainAndNeverPassedStale)
{
    using Command = ModerationRelayCommandType;
    const auto limit = ModeratorCommandAuthorizer::maxListAge;
    EXPECT_EQ(admit(QStringLiteral("m1"), Command::createStreamMarker), u"ok");
    // Changed on the service only; the authorizer gets no sign of it and can find out only by
    // reading again.
    service.setModeratorActive(QStringLiteral("m1"), false);
    clock.advance(limit - 1s);
    EXPECT_EQ(admit(QStringLiteral("m1"), Command::createStreamMarker), u"ok") << "within the limit: not read again";
    EXPECT_EQ(roomReads(), 1);
    // This brings the age to exactly the limit, which already counts as too old; one second
    // earlier the held list still decided.
    clock.advance(1s);
    EXPECT_EQ(admit(QStringLiteral("m1"), Command::createStreamMarker), u"permission_denied");
    EXPECT_EQ(roomReads(), 2);

    // A read that hangs: the command is refused after the wait, the list
    // becomes fresh when the answer arrives.
    service.setModeratorActive(QStringLiteral("m1"), true);
    clock.advance(limit);
    service.server().enqueue("GET", roomPath(), FakeResponse::json(200, {}).heldBack());
    QCoro::Task<std::optional<ModerationRelayCommandResult>> waiting =
        authorizer.admit(command(QStringLiteral("m1"), Command::createStreamMarker));
    ASSERT_TRUE(waitUntil([&] { return service.server().heldCount() == 1; }));
    // The authorizer's own wait ends here; the read it started goes on, as isReloading() shows
    // below.
    clock.advance(ModeratorCommandAuthorizer::reloadWait);
    const std::optional<ModerationRelayCommandResult> refused = awaitTask(std::move(waiting));
    ASSERT_TRUE(refused);
    // Not permission_denied: the access could not be checked, so nothing was decided about the
    // moderator.
    EXPECT_EQ(refused->code, QStringLiteral("command_failed"));
    EXPECT_EQ(refused->message, QStringLiteral("T:ui.theModerationCommandCouldNotBeCompleted_a26136"));
    EXPECT_TRUE(authorizer.isReloading());
    // The held answer is no room: the read fails and the list stays stale.
    service.server().releaseHeld();
    ASSERT_TRUE(waitUntil([&] { return !authorizer.isReloading(); }));
    EXPECT_FALSE(authorizer.isListFresh());

    // A read the service refuses refuses the command too.
    service.server().enqueue("GET", roomPath(), FakeResponse::json(503, Json{{"message", "down"}}));
    EXPECT_EQ(admit(QStringLiteral("m1"), Command::createStreamMarker), u"command_failed");
    // No answer is queued any more, so the service's own room arrives, in which m1 is enabled
    // again.
    EXPECT_EQ(admit(QStringLiteral("m1"), Command::createStreamMarker), u"ok") << "the next read answers";
}

// A sign of a change makes the list stale at once and reads it again; a
// read sent before the sign does not count, the screen's own reads do.
TEST_F(ModeratorCommandAuthorizerTest, ASignReadsTheListAgainAndAnOlderReadDoesNotCount)
{
    awaitTask(controller->load());
    EXPECT_TRUE(authorizer.isListFresh()) << "the screen's read counts";

    // The snapshot still has m1 enabled, since it is taken before the moderator is disabled below.
    service.server().enqueue("GET", roomPath(),
                             FakeResponse::json(200, Json{{"id", "room-1"}, {"moderators", service.moderators()}})
                                 .heldBack());
    QCoro::Task<void> screenRead = controller->load();
    ASSERT_TRUE(waitUntil([&] { return service.server().heldCount() == 1; }));
    service.setModeratorActive(QStringLiteral("m1"), false);
    // The open read left before this sign, so its answer can't prove anything about the change; a
    // later read is needed.
    authorizer.roomMayHaveChanged();
    EXPECT_FALSE(authorizer.isListFresh());
    // verdict() judges the held list as it is, without waiting for a read. It reports the list as
    // stale even though m1 is enabled in it.
    EXPECT_EQ(authorizer.verdict(command(QStringLiteral("m1"), ModerationRelayCommandType::createStreamMarker)),
              ModeratorCommandVerdict::listStale);

    service.server().releaseHeld();
    awaitTask(std::move(screenRead));
    ASSERT_TRUE(waitUntil([&] { return !authorizer.isReloading(); }));
    // Three in all: the load at the start, the held read and the one made because of the sign.
    EXPECT_EQ(roomReads(), 3) << "the read sent before the sign, then one after it";
    EXPECT_TRUE(authorizer.isListFresh());
    // Had the older answer counted, m1 would still appear enabled and the command would be
    // allowed.
    EXPECT_EQ(authorizer.verdict(command(QStringLiteral("m1"), ModerationRelayCommandType::createStreamMarker)),
              ModeratorCommandVerdict::disabledModerator);
}

} // namespace
