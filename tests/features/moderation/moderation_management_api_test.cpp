/*
 * Runs the management client against a fake HTTP service, with a token provider that records its
 * calls and a clock that the tests move by hand. A test builds its client through the fixture,
 * queues special answers on the fake server where the service's own answer isn't wanted, awaits
 * the returned task and then looks at the recorded request or the failure. A queued answer has to
 * be in place before the call that is meant to receive it. The cases cover request format, error
 * texts, the second try after a 401, malformed bodies, the time limit and use after dispose.
 */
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

class ModerationManagementApiTest : public ::testing::Test {
protected:
    // Each call replaces the client, so a reference from an earlier call must not be used
    // afterwards. An empty base selects the fake service's address. The 10s is the request limit
    // that the timeout test steps over.
    ModerationManagementApi &api(QString base = {})
    {
        if (base.isEmpty())
            base = service.apiBaseUrl();
        _api = std::make_unique<ModerationManagementApi>(base, tokens.provider(), clock, 10s);
        return *_api;
    }
    template<typename T>
    T await(QCoro::Task<T> task)
    {
        return awaitTask(std::move(task));
    }
    // The failure text and status of an API call that must fail.
    template<typename T>
    std::pair<QString, int> failure(QCoro::Task<T> task)
    {
        try {
            awaitTask(std::move(task));
        } catch (const ModerationManagementApiException &error) {
            return {error.message(), error.status()};
        } catch (const LumoraException &error) {
            // -1 marks a failure without an HTTP status, such as a malformed body or a timeout,
            // and can't be mistaken for a real status.
            return {error.message(), -1};
        }
        // Reached only when the task succeeded. ADD_FAILURE is used because the ASSERT macros
        // can't be used in a function that returns a value.
        ADD_FAILURE() << "no failure";
        return {};
    }

    // The order matters: the service takes the clock's address, and the client comes last so that
    // it is destroyed before the clock and tokens it was built with.
    VirtualClock clock;
    CountingTokens tokens;
    FakeModerationService service{&clock};
    std::unique_ptr<ModerationManagementApi> _api;
};

TEST_F(ModerationManagementApiTest, EveryOperationSendsItsRequestAndReadsItsAnswer)
{
    // The slash and the space in the id make any missing escaping visible in the request targets
    // below.
    service.addModerator(QStringLiteral("a/b c"), QStringLiteral("Ann"), {QStringLiteral("view_messages")});
    service.addDevice(QStringLiteral("a/b c"), Json{{"id", "d/1"}, {"createdAt", "2026-01-01T00:00:00Z"}});
    // The extra slash at the end of the base must not turn into a double slash in those targets.
    ModerationManagementApi &client = api(service.apiBaseUrl() + QStringLiteral("/"));

    const ModeratorRoomSnapshot room = await(client.room());
    ASSERT_EQ(room.moderators.size(), 1);
    EXPECT_EQ(room.moderators[0].deviceCount, 1);

    const ModeratorUser created =
        await(client.createModerator(QStringLiteral("Bob"), {ModeratorScope::skipTts, ModeratorScope::viewMessages}));
    EXPECT_EQ(created.name, u"Bob");
    const RecordedRequest create = service.server().requests().last();
    EXPECT_EQ(create.method, "POST");
    EXPECT_EQ(create.target, "/api/v1/moderation/moderators");
    // Compared as exact text, so key order, scope order and the absence of spaces are all part of
    // the check.
    EXPECT_EQ(create.body, R"({"name":"Bob","scopes":["skip_tts","view_messages"]})");
    EXPECT_EQ(create.header("content-type"), "application/json");
    // The room read used the first token, so the second request carries token-2: a token is asked
    // for per request.
    EXPECT_EQ(create.header("authorization"), "Bearer token-2");

    const ModeratorUser updated =
        await(client.updateModerator(QStringLiteral("a/b c"), false, QStringLiteral("Ann B"), {ModeratorScope::managePin}));
    EXPECT_FALSE(updated.active);
    const RecordedRequest update = service.server().requests().last();
    EXPECT_EQ(update.method, "PATCH");
    EXPECT_EQ(update.target, "/api/v1/moderation/moderators/a%2Fb%20c") << "the id is one segment";
    EXPECT_EQ(update.body, R"({"name":"Ann B","scopes":["manage_pin"],"enabled":false})");

    const QList<ModeratorDevice> devices = await(client.devices(QStringLiteral("a/b c")));
    ASSERT_EQ(devices.size(), 1);
    EXPECT_EQ(devices[0].id, u"d/1");
    await(client.revokeDevice(QStringLiteral("a/b c"), QStringLiteral("d/1")));
    // Both ids are escaped separately, d/1 becoming d%2F1, while the slashes between the segments
    // stay.
    EXPECT_EQ(service.server().requests().last().target, "/api/v1/moderation/moderators/a%2Fb%20c/devices/d%2F1");
    // A revoked device remains in the list and is only marked as no longer active.
    EXPECT_FALSE(await(client.devices(QStringLiteral("a/b c")))[0].isActive());

    const ModeratorEnrollment enrollment = await(client.createEnrollment(QStringLiteral("a/b c")));
    EXPECT_EQ(enrollment.token, u"invite code 1");
    const RecordedRequest enroll = service.server().requests().last();
    EXPECT_EQ(enroll.method, "POST");
    // A POST without a payload must not announce a content type either.
    EXPECT_TRUE(enroll.body.isEmpty());
    EXPECT_FALSE(enroll.hasHeader("content-type"));

    await(client.deleteModerator(QStringLiteral("a/b c")));
    EXPECT_EQ(service.server().requests().last().method, "DELETE");
    EXPECT_EQ(await(client.room()).moderators.size(), 1) << "only Bob is left";
}

TEST_F(ModerationManagementApiTest, IdsKeepOnlyTheUnreservedMarks)
{
    // These are the marks that encodeURIComponent leaves alone too. QUrl::toPercentEncoding by
    // default would escape ! * ' ( and ).
    EXPECT_EQ(ModerationManagementApi::pathSegment(QStringLiteral("a-b_c.d!e~f*g'h(i)j")),
              QStringLiteral("a-b_c.d!e~f*g'h(i)j"));
    // The percent sign itself becomes %25; left as it is, an id containing %2F would be decoded
    // into a different id.
    EXPECT_EQ(ModerationManagementApi::pathSegment(QStringLiteral("a/b?c#d&e f%")),
              QStringLiteral("a%2Fb%3Fc%23d%26e%20f%25"));
}

TEST_F(ModerationManagementApiTest, ErrorMessagesFollowTheBodyOrFallBackToTheStatus)
{
    // A single text is trimmed. In a list, blank and non-text entries are dropped and the rest
    // joined with a space, untrimmed: "Name is required. ", " " and 5 leave the first entry with
    // its trailing space.
    const struct {
        const char *body;
        int status;
        const char *message;
    } rows[] = {
        {R"({"message":"  Name taken  "})", 409, "Name taken"},
        {R"({"message":["Name is required. "," ",5]})", 400, "Name is required. "},
        {R"({"message":["a","b"]})", 400, "a b"},
        {R"({"message":"   "})", 422, "Moderation request failed (422)."},
        {"", 500, "Moderation request failed (500)."},
        {"<html>", 502, "Moderation request failed (502)."},
        {R"(["x"])", 400, "Moderation request failed (400)."},
    };
    for (const auto &row : rows)
        EXPECT_EQ(ModerationManagementApi::errorMessage(QByteArray(row.body), row.status), QString::fromUtf8(row.message))
            << row.body;

    ModerationManagementApi &client = api();
    service.server().enqueue("GET", FakeModerationService::path(QStringLiteral("room")),
                             FakeResponse::json(403, Json{{"message", "Not your room."}}));
    EXPECT_EQ(failure(client.room()), (std::pair{QStringLiteral("Not your room."), 403}));
    service.server().enqueue("POST", FakeModerationService::path(QStringLiteral("moderators")),
                             FakeResponse::empty(500));
    EXPECT_EQ(failure(client.createModerator(QStringLiteral("x"), {})),
              (std::pair{QStringLiteral("Moderation request failed (500)."), 500}));
    // Nothing is queued here, so this is the service's own answer to an unknown id.
    EXPECT_EQ(failure(client.deleteModerator(QStringLiteral("nobody"))),
              (std::pair{QStringLiteral("Moderator not found."), 404}));
}

TEST_F(ModerationManagementApiTest, A401IsRetriedOnceWithAFreshToken)
{
    ModerationManagementApi &client = api();
    const QString room = FakeModerationService::path(QStringLiteral("room"));
    // Only the first try meets this 401; the second gets the service's own room, which is empty
    // because no moderator was added.
    service.server().enqueue("GET", room, FakeResponse::json(401, Json{{"message", "expired"}}));
    EXPECT_TRUE(await(client.room()).moderators.isEmpty());
    EXPECT_EQ(tokens.calls, (QList<bool>{false, true}));
    EXPECT_EQ(service.server().requests().last().header("authorization"), "Bearer token-2");

    // With two 401s queued the second one must surface. A third try would get the normal room and
    // failure() would report that nothing failed.
    service.server().enqueue("GET", room, FakeResponse::json(401, Json{{"message", "first"}}));
    service.server().enqueue("GET", room, FakeResponse::json(401, Json{{"message", "second"}}));
    EXPECT_EQ(failure(client.room()), (std::pair{QStringLiteral("second"), 401}));

    // Now the provider itself fails, and its text must reach the caller unchanged.
    tokens.failure = AuthApiException(QStringLiteral("Lumora account is not signed in."), 401);
    const int before = static_cast<int>(service.server().requests().size());
    EXPECT_EQ(failure(client.room()).first, u"Lumora account is not signed in.");
    EXPECT_EQ(service.server().requests().size(), before) << "no request without a token";
}

TEST_F(ModerationManagementApiTest, WrongShapesFailWithFormatErrors)
{
    ModerationManagementApi &client = api();
    service.addModerator(QStringLiteral("m1"), QStringLiteral("Ann"), {});
    const QString devices = FakeModerationService::path(QStringLiteral("moderators/m1/devices"));
    // A wrong container, a wrong element and unparsable JSON. The null message means that the
    // parser's wording is left open and only the missing status is checked.
    const struct {
        FakeResponse response;
        const char *message;
    } deviceRows[] = {
        {FakeResponse::json(200, Json::object()), "Invalid moderator devices response."},
        {FakeResponse::json(200, Json::array({5})), "Invalid moderator device response."},
        {FakeResponse::text(200, "{", "application/json"), nullptr},
    };
    for (const auto &row : deviceRows) {
        service.server().enqueue("GET", devices, row.response);
        const auto [message, status] = failure(client.devices(QStringLiteral("m1")));
        EXPECT_EQ(status, -1);
        if (row.message) {
            EXPECT_EQ(message, QString::fromUtf8(row.message));
        }
    }
    service.server().enqueue("GET", FakeModerationService::path(QStringLiteral("room")),
                             FakeResponse::json(200, Json::array()));
    EXPECT_EQ(failure(client.room()).first, u"Invalid moderation API response.");
    service.server().enqueue("DELETE", FakeModerationService::path(QStringLiteral("moderators/m1")),
                             FakeResponse::empty(204));
    EXPECT_NO_THROW(await(client.deleteModerator(QStringLiteral("m1")))) << "204 without a body";
}

TEST_F(ModerationManagementApiTest, AServiceThatNeverAnswersTimesOut)
{
    ModerationManagementApi &client = api();
    service.server().enqueue("GET", FakeModerationService::path(QStringLiteral("room")), FakeResponse::json(200, {}).heldBack());
    QCoro::Task<ModeratorRoomSnapshot> pending = client.room();
    ASSERT_TRUE(service.server().waitForRequests(1));
    // After 9s the request is still within its 10s limit; the next 2s make 11s and end it.
    clock.advance(9s);
    ASSERT_EQ(service.server().heldCount(), 1);
    clock.advance(2s);
    EXPECT_EQ(failure(std::move(pending)), (std::pair{QStringLiteral("The moderation service did not answer in time."), -1}));
    service.server().releaseHeld();

    client.dispose();
    EXPECT_TRUE(client.isDisposed());
    EXPECT_THROW(await(client.room()), LumoraException);
}

} // namespace
