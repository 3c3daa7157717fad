/*
 * Drives AuthApi against a local fake HTTP server and checks both sides of the exchange: the
 * addresses and bodies it sends, and the tokens or errors it makes of the answers. Each test sets
 * up its answers first, then awaits the call, then looks at the result or the recorded requests.
 * Failures are mostly compared as text, which tells apart API errors, malformed answers, cancelled
 * requests and a closed client. Network failures are checked by exception type instead.
 */
#include "core/auth/data/auth_api.h"

#include "core/auth/domain/auth_api_exception.h"
#include "support/qt_printers.h"
#include "support/await_task.h"
#include "support/fake_http_server.h"
#include "support/loopback_ports.h"


#include <gtest/gtest.h>

namespace {

// Builds a fresh object on each call, so a case can erase a key from its copy without touching the
// others.
Json tokenAnswer()
{
    return Json{{"accessToken", "access-1"},
                {"refreshToken", "refresh-2"},
                {"expiresIn", 900},
                {"user", {{"id", "u1"}, {"displayName", "Ada"}}}};
}

class AuthApiTest : public ::testing::Test {
protected:
    // Has to be declared before the api member, whose initializer asks the server for its address;
    // members are initialized in declaration order.
    FakeHttpServer server;
    AuthApi api{server.url("/api/v1/").toString()};
};

// The failure's text form, or "ok".
template <typename T>
QString apiOutcome(QCoro::Task<T> task)
{
    // The first matching handler wins, so the specific one comes first to keep the status code in
    // the text. The awaited value is dropped, which lets the same helper serve logout as well as
    // refresh.
    try {
        awaitTask(std::move(task));
        return QStringLiteral("ok");
    } catch (const AuthApiException &error) {
        // Passing both values to one arg() call replaces them in a single pass, so a "%1" inside
        // the server's message stays as it is. A "-" stands for an error without a status code.
        return QStringLiteral("AuthApiException(%1): %2")
            .arg(error.statusCode() ? QString::number(*error.statusCode()) : QStringLiteral("-"), error.message());
    } catch (const std::exception &error) {
        return exceptionText(error);
    }
}

} // namespace

TEST_F(AuthApiTest, BuildsAddressesWithExactlyOneSlash)
{
    // The base address ends in a slash, so a path with a leading slash must not double it, and one
    // without must give the same address.
    EXPECT_EQ(api.endpoint("/auth/refresh"), server.url("/api/v1/auth/refresh"));
    EXPECT_EQ(api.endpoint("auth/refresh"), server.url("/api/v1/auth/refresh"));
    const QUrl start = api.googleStartUri("c0ffee");
    EXPECT_EQ(start.path(), "/api/v1/auth/google/start");
    EXPECT_EQ(start.query(), "desktop_challenge=c0ffee");
}

TEST_F(AuthApiTest, PostsTheBodiesOfExchangeRefreshAndLogout)
{
    server.route("POST", "/api/v1/auth/exchange", FakeResponse::json(200, tokenAnswer()));
    server.route("POST", "/api/v1/auth/refresh", FakeResponse::json(200, tokenAnswer()));
    server.route("POST", "/api/v1/auth/logout", FakeResponse::empty(204));

    const AuthTokens tokens = awaitTask(api.exchangeCode("code-1", "verifier-1"));
    EXPECT_EQ(tokens.accessToken, "access-1");
    EXPECT_EQ(tokens.user.bestName(), "Ada");
    awaitTask(api.refresh("refresh-1"));
    awaitTask(api.logout("refresh-2"));

    const QList<RecordedRequest> requests = server.requests();
    // Fatal on a mismatch, because the indexes below would run past the list. Each call was
    // awaited before the next began, so the order is fixed.
    ASSERT_EQ(requests.size(), 3);
    EXPECT_EQ(requests[0].json(),
              (Json{{"code", "code-1"}, {"desktopVerifier", "verifier-1"}, {"deviceName", "Windows Desktop"}}));
    EXPECT_EQ(requests[1].json(), (Json{{"refreshToken", "refresh-1"}}));
    EXPECT_EQ(requests[2].json(), (Json{{"refreshToken", "refresh-2"}}));
    for (const RecordedRequest &request : requests) {
        EXPECT_EQ(request.header("content-type"), "application/json");
        // The tokens travel in the body alone, even for logout.
        EXPECT_FALSE(request.hasHeader("authorization"));
    }
}

namespace {
struct AnswerCase {
    // Also becomes the test's name suffix, so it must be unique and hold only letters, digits or
    // underscores.
    const char *name;
    friend void PrintTo(const AnswerCase &row, std::ostream *out) { *out << row.name; }
    FakeResponse answer;
    const char *expected;
};
// Inheriting the fixture gives each row its own server and client.
class AuthApiAnswerTest : public AuthApiTest, public ::testing::WithParamInterface<AnswerCase> {};
} // namespace

TEST_P(AuthApiAnswerTest, ReadsTokensOrTheErrorOfTheAnswer)
{
    server.route("POST", "/api/v1/auth/refresh", GetParam().answer);
    const QString result = apiOutcome(api.refresh("refresh-1"));
    EXPECT_EQ(result, GetParam().expected);
    // Bites in the row whose malformed body contains this very token: a parser message quoting the
    // input would leak it.
    EXPECT_FALSE(result.contains("refresh-1")) << "no failure text quotes a token";
}

// A list of messages is joined with line breaks, and a text keeps its outer spaces. A blank
// message or an HTML page falls back to a general text with the status. The Latin-1 row sends
// single bytes for the accented letters, so it passes only if the charset of the content type is
// honoured. A 200 answer can still fail: a wrong top-level type gives an API error without a
// status, a missing key a type error, and broken JSON a format error.
INSTANTIATE_TEST_SUITE_P(
    Answers, AuthApiAnswerTest,
    ::testing::Values(
        AnswerCase{"Tokens", FakeResponse::json(200, tokenAnswer()), "ok"},
        AnswerCase{"MessageList", FakeResponse::json(400, Json{{"message", {"a", "b"}}}),
                   "AuthApiException(400): a\nb"},
        AnswerCase{"MessageText", FakeResponse::json(401, Json{{"message", " Expired "}}),
                   "AuthApiException(401):  Expired "},
        AnswerCase{"BlankMessage", FakeResponse::json(500, Json{{"message", "   "}}),
                   "AuthApiException(500): Lumora API request failed (500)."},
        AnswerCase{"HtmlErrorPage", FakeResponse::text(502, "<html>Bad gateway</html>", "text/html"),
                   "AuthApiException(502): Lumora API request failed (502)."},
        AnswerCase{"Latin1Message",
                   FakeResponse::text(409, "{\"message\":\"D\xe9j\xe0\"}", "application/json; charset=iso-8859-1"),
                   "AuthApiException(409): D\u00e9j\u00e0"},
        AnswerCase{"ListInsteadOfObject", FakeResponse::json(200, Json::array({1})),
                   "AuthApiException(-): Lumora API returned an invalid response."},
        AnswerCase{"MissingExpiresIn",
                   FakeResponse::json(200, [] { Json j = tokenAnswer(); j.erase("expiresIn"); return j; }()),
                   "Type error: Missing required key \"expiresIn\"."},
        AnswerCase{"NotJsonQuotingAToken", FakeResponse::text(200, "{\"accessToken\": refresh-1 }"),
                   "FormatException: Lumora API returned an answer that is not JSON."}),
    [](const auto &row) { return std::string(row.param.name); });

TEST_F(AuthApiTest, LogoutAcceptsAnySuccessAndReportsRefusals)
{
    // The answers are used up in order: a 200 whose body is not JSON still counts as success, then
    // a 403 is reported with its message.
    server.enqueue("POST", "/api/v1/auth/logout", FakeResponse::text(200, "not json"));
    server.enqueue("POST", "/api/v1/auth/logout", FakeResponse::json(403, Json{{"message", "No"}}));
    EXPECT_EQ(apiOutcome(api.logout("r")), "ok");
    EXPECT_EQ(apiOutcome(api.logout("r")), "AuthApiException(403): No");
}

TEST_F(AuthApiTest, NetworkFailuresAreNotApiErrors)
{
    const RefusingLoopbackPort closed; // a port let go could be taken by another program
    ASSERT_NE(closed.port(), 0);
    AuthApi unreachable(QStringLiteral("http://127.0.0.1:%1/api/v1").arg(closed.port()));
    EXPECT_THROW(awaitTask(unreachable.refresh("r")), NetworkException);

    // The answer starts as a 200 but the connection closes partway through the body, which must
    // count as a network failure and not as bad JSON.
    server.route("POST", "/api/v1/auth/refresh", FakeResponse::closeMidBody(dumpJsonBytes(tokenAnswer()), 10));
    EXPECT_THROW(awaitTask(api.refresh("r")), NetworkException);
}

TEST_F(AuthApiTest, DisposeFailsTheRequestsInFlightAndLaterOnes)
{
    server.route("POST", "/api/v1/auth/refresh", FakeResponse::json(200, tokenAnswer()).heldBack());
    QCoro::Task<AuthTokens> pending = api.refresh("r");
    // Makes sure the request has reached the server before dispose(); with its answer held back,
    // it is still in flight then.
    ASSERT_TRUE(server.waitForRequests(1));
    api.dispose();
    EXPECT_EQ(apiOutcome(std::move(pending)), "The request was cancelled.");
    // The call is evaluated before the helper's try block, so the failure has to arrive through
    // the task. Its text differs from that of a cancelled request.
    EXPECT_EQ(apiOutcome(api.refresh("r")), "Bad state: The HTTP client is closed.");
}
