/*
 * Runs SummaryApi against a fake HTTP service and checks the request it sends, its single repeat
 * after a 401, its time limit and the code and message it gives for each kind of failure. A test
 * first queues answers on the service or a failure on the token source, then runs the task from
 * generate() to its end with awaitTask(). failureOf() turns the expected exception into a value
 * that can be compared. Time comes from a virtual clock, so the 20-second limit costs no real
 * waiting.
 */
#include "features/ai_summary/data/api_summary_generator.h"
#include "features/ai_summary/data/summary_api.h"

#include "core/auth/domain/auth_api_exception.h"

#include "support/await_task.h"
#include "support/counting_token_provider.h"
#include "support/fake_summary_service.h"
#include "support/virtual_clock.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Stands in for the translation lookup. An unknown key comes back unchanged, so a text missing
// here shows up as its key in the failed comparison.
QString englishFor(const QString &key)
{
    static const QHash<QString, QString> english{
        {QStringLiteral("ui.signInToYourLumoraAccountTo_8d6646"), QStringLiteral("Sign in to your Lumora account to use AI Summary.")},
        {QStringLiteral("ui.aiSummaryTookTooLongToRespond_829fd7"), QStringLiteral("AI Summary took too long to respond.")},
        {QStringLiteral("ui.couldNotReachTheLumoraAISummary_41dc60"), QStringLiteral("Could not reach the Lumora AI Summary service.")},
        {QStringLiteral("ui.lumoraAISummaryReturnedAnInvalidResponse_395299"), QStringLiteral("Lumora AI Summary returned an invalid response.")}};
    return english.value(key, key);
}

// The default id is the one the tests look for in the result; an answer made for another id is
// refused as invalid.
SummaryGenerationRequest request(const QString &id = QStringLiteral("req-1"))
{
    SummaryGenerationRequest r;
    r.requestId = id;
    r.messages = {SummaryMessage{QStringLiteral("event-1"), 1, QStringLiteral("Ann"), QStringLiteral("hello")}};
    return r;
}

class SummaryApiTest : public ::testing::Test {
protected:
    // The order of these members matters: `service` keeps the clock's address and `api` is built
    // from all three before it. Destruction runs in reverse, so `api` goes first.
    VirtualClock clock;
    FakeSummaryService service{&clock};
    CountingTokens tokens;
    SummaryApi api{tokens.provider(), service.baseUrl() + QStringLiteral("/"), clock, englishFor};

    // Catches a SummaryApiException alone; an exception of another type leaves the helper and
    // fails the test through GoogleTest.
    SummaryApiException failureOf(QCoro::Task<SummaryGenerationResult> task)
    {
        try {
            awaitTask(std::move(task));
        } catch (const SummaryApiException &error) {
            return error;
        }
        // FAIL() returns without a value and cannot be used in a function that returns one. The
        // failure is recorded instead, and an empty exception lets the caller's checks carry on.
        ADD_FAILURE() << "expected a SummaryApiException";
        return SummaryApiException(QString(), QString());
    }
};

} // namespace

TEST_F(SummaryApiTest, PostsTheRequestWithItsHeadersAndReadsTheAnswer)
{
    const SummaryGenerationResult result = awaitTask(api.generate(request()));
    EXPECT_EQ(result.requestId, QStringLiteral("req-1"));
    EXPECT_EQ(result.totalTokens, 120);
    ASSERT_EQ(service.requests().size(), 1);
    const RecordedRequest sent = service.requests().first();
    EXPECT_EQ(sent.path, QString::fromLatin1(FakeSummaryService::path)); // the base's trailing "/" is cut
    EXPECT_EQ(sent.header("authorization"), "Bearer token-1");
    EXPECT_EQ(sent.header("content-type"), "application/json");
    EXPECT_EQ(sent.header("accept"), "application/json");
    EXPECT_EQ(sent.json(), request().toJson());
}

TEST_F(SummaryApiTest, A401IsAnsweredOnceMoreWithARefreshedTokenAndTwiceIsUnauthorized)
{
    // One queued 401 uses up the first attempt, and the repeat gets the service's normal answer.
    // The recorded calls {false, true} show that the token was asked for twice, the second time
    // with a refresh.
    service.failNextWith(401, Json{{"message", "expired"}});
    EXPECT_EQ(awaitTask(api.generate(request())).requestId, QStringLiteral("req-1"));
    EXPECT_EQ(tokens.calls, (QList<bool>{false, true}));

    // Two refusals are needed here, since a single one would be made good by the repeat. The
    // second 401 ends the request.
    service.failNextWith(401, Json::object());
    service.failNextWith(401, Json::object());
    const SummaryApiException error = failureOf(api.generate(request()));
    EXPECT_EQ(error.code(), QStringLiteral("AI_SUMMARY_UNAUTHORIZED"));
    EXPECT_EQ(error.message(), QStringLiteral("Sign in to your Lumora account to use AI Summary."));
    EXPECT_EQ(error.status(), 401);
}

// One row of the table below. `name` becomes the end of the test's name, so it must be unique and
// made of letters, digits or underscores.
struct ErrorBodyCase {
    const char *name;
    int status;
    QByteArray body;
    const char *code;
    const char *message;
};

class SummaryErrorBody : public ::testing::TestWithParam<ErrorBodyCase> {};

TEST_P(SummaryErrorBody, GivesTheCodeAndItsFixedMessage)
{
    const ErrorBodyCase &row = GetParam();
    // Needs no service and is given no translator, so the expected messages are the built-in
    // English ones.
    const SummaryApiException error = SummaryApi::exceptionFromErrorBody(row.status, row.body);
    EXPECT_EQ(error.code(), QString::fromLatin1(row.code));
    EXPECT_EQ(error.message(), QString::fromLatin1(row.message));
    EXPECT_EQ(error.status(), row.status);
}

// A code in the body wins over the status, whether it stands at the top or inside "message"; one
// without a text of its own keeps its code and gets the general message. Without a usable code the
// status decides: 401 with a blank code becomes unauthorized, 503 with a body that is not JSON
// becomes the general request failure.
INSTANTIATE_TEST_SUITE_P(
    Bodies, SummaryErrorBody,
    ::testing::Values(
        ErrorBodyCase{"ownCode", 500, R"({"code":"AI_SUMMARY_PROVIDER_RATE_LIMITED"})", "AI_SUMMARY_PROVIDER_RATE_LIMITED",
                      "OpenAI is temporarily rate limited. Try again later."},
        ErrorBodyCase{"nestedCode", 502, R"({"message":{"code":"SOMETHING_ELSE"}})", "SOMETHING_ELSE",
                      "Lumora AI Summary request failed."},
        ErrorBodyCase{"notJson", 503, "<html>", "AI_SUMMARY_REQUEST_FAILED", "Lumora AI Summary request failed."},
        ErrorBodyCase{"blankCode401", 401, R"({"code":"  "})", "AI_SUMMARY_UNAUTHORIZED",
                      "Sign in to your Lumora account to use AI Summary."},
        ErrorBodyCase{"notConfigured", 500, R"({"code":"AI_SUMMARY_OPENAI_NOT_CONFIGURED"})",
                      "AI_SUMMARY_OPENAI_NOT_CONFIGURED", "OpenAI is not configured on the Lumora server."}),
    [](const ::testing::TestParamInfo<ErrorBodyCase> &row) { return std::string(row.param.name); });

TEST_F(SummaryApiTest, RefusedAndInvalidAnswersAndTokenFailuresMapToTheirCodes)
{
    // The message follows from the code in the body; the status 500 alone would give the general
    // one.
    service.failNextWith(500, Json{{"code", "AI_SUMMARY_PROVIDER_TIMEOUT"}});
    EXPECT_EQ(failureOf(api.generate(request())).message(), QStringLiteral("OpenAI took too long to generate the summary."));

    // The HTTP exchange succeeds, but the answer is made for "someone-else" and not for "req-1".
    // The exception therefore carries no status.
    service.answerNextWith(FakeResponse::json(200, FakeSummaryService::validAnswer(QStringLiteral("someone-else"), QStringLiteral("t"))));
    const SummaryApiException invalid = failureOf(api.generate(request()));
    EXPECT_EQ(invalid.code(), QStringLiteral("AI_SUMMARY_INVALID_RESPONSE"));
    EXPECT_EQ(invalid.status(), std::nullopt);

    // Here the token source fails, not the service. Without a status the failure counts as a
    // network problem, with 401 as being signed out.
    tokens.failure = AuthApiException(QStringLiteral("offline"));
    EXPECT_EQ(failureOf(api.generate(request())).code(), QStringLiteral("AI_SUMMARY_NETWORK_FAILURE"));
    tokens.failure = AuthApiException(QStringLiteral("signed out"), 401);
    const SummaryApiException unauthorized = failureOf(api.generate(request()));
    EXPECT_EQ(unauthorized.code(), QStringLiteral("AI_SUMMARY_UNAUTHORIZED"));
    EXPECT_EQ(unauthorized.toString(),
              QStringLiteral("SummaryApiException(AI_SUMMARY_UNAUTHORIZED): Sign in to your Lumora account to use AI Summary."));
}

TEST_F(SummaryApiTest, AnAttemptWithoutAnswerIn20SecondsTimesOutWithoutASecondAttempt)
{
    // The held answer keeps the request open, so that the clock alone can end it.
    service.answerNextWith(FakeResponse::json(200, Json::object()).heldBack());
    bool done = false;
    std::optional<SummaryApiException> failure;
    // The lambda takes what it needs as parameters, which are kept in the coroutine's frame.
    // Captures would live in the temporary lambda object, which is gone before the coroutine
    // resumes.
    auto running = [](QCoro::Task<SummaryGenerationResult> task, bool *finished,
                      std::optional<SummaryApiException> *into) -> QCoro::Task<void> {
        try {
            co_await std::move(task);
        } catch (const SummaryApiException &error) {
            into->emplace(error);
        }
        *finished = true;
    }(api.generate(request()), &done, &failure);
    // The clock may move only once the request has reached the service, so that the seconds below
    // count against a running attempt.
    ASSERT_TRUE(waitUntil([&] { return service.server().heldCount() == 1; }));
    // 19 seconds stay just under the limit, and the one second after that reaches exactly 20.
    clock.advance(19s);
    EXPECT_FALSE(done);
    clock.advance(1s);
    ASSERT_TRUE(waitUntil([&] { return done; }));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->code(), QStringLiteral("AI_SUMMARY_TIMEOUT"));
    EXPECT_EQ(failure->message(), QStringLiteral("AI Summary took too long to respond."));
    EXPECT_EQ(service.requests().size(), 1);
    service.server().releaseHeld();
}

TEST_F(SummaryApiTest, TheGeneratorTurnsApiFailuresIntoGenerationFailures)
{
    ApiSummaryGenerator generator(
        std::make_unique<SummaryApi>(tokens.provider(), service.baseUrl(), clock, englishFor));
    // The code has to survive the change from the API's exception type to the generator's, and the
    // text has to follow from it.
    service.failNextWith(500, Json{{"code", "AI_SUMMARY_PROVIDER_AUTH_FAILED"}});
    try {
        awaitTask(generator.generate(request()));
        FAIL();
    } catch (const SummaryGenerationException &error) {
        EXPECT_EQ(error.toString(), QStringLiteral("SummaryGenerationException(AI_SUMMARY_PROVIDER_AUTH_FAILED): "
                                                   "The Lumora server could not authenticate with OpenAI."));
    }
    // A disposed generator still returns a task, and the refusal arrives as the same exception
    // type as a failed generation.
    generator.dispose();
    EXPECT_THROW(awaitTask(generator.generate(request())), SummaryGenerationException);
}
