/*
 * Drives an AuthController through session restore, browser sign-in, token refresh, sign-out and
 * destruction, then checks its status, the credentials left in the store and the requests the
 * server saw. Scripted HTTP answers, a fake store, a recording browser and a virtual clock let a
 * test decide when an answer arrives or a token expires. Sign-in callbacks enter through the deep
 * link service and are handled asynchronously, so tests wait for a status or turn the event loop
 * before they assert. Tests run initialize(), directly or through signIn(), before they start a
 * sign-in or ask for a token.
 */
#include "core/auth/application/auth_controller.h"

#include "core/auth/data/auth_api.h"
#include "core/auth/data/auth_token_storage.h"
#include "core/auth/domain/auth_api_exception.h"
#include "core/auth/domain/system_browser.h"
#include "core/deep_links/application/deep_link_service.h"
#include "core/net/http_client.h"
#include "support/recording_system_browser.h"
#include "support/qt_printers.h"
#include "support/await_task.h"
#include "support/fake_credential_store.h"
#include "support/fake_http_server.h"
#include "support/virtual_clock.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Full store keys for a storage built with "production". Tests seed and inspect the store through
// them without going through AuthTokenStorage, so they must match the keys it uses, or a seeded
// session would not be found.
const QString refreshKey = QStringLiteral("lumora.auth.refresh_token.production");
const QString verifierKey = QStringLiteral("lumora.auth.pending_desktop_verifier.production");
const QString refreshPath = QStringLiteral("/api/v1/auth/refresh");
const QString exchangePath = QStringLiteral("/api/v1/auth/exchange");
const QString logoutPath = QStringLiteral("/api/v1/auth/logout");

// Body for both refresh and exchange answers. The expiry tests count on the default of 3600
// seconds: they advance the clock relative to it.
Json tokens(const std::string &access, const std::string &refresh, int expiresIn = 3600)
{
    return Json{{"accessToken", access},
                {"refreshToken", refresh},
                {"expiresIn", expiresIn},
                {"user", {{"id", "u1"}, {"email", "ada@example.com"}, {"displayName", "Ada"}}}};
}

using RecordingBrowser = RecordingSystemBrowser;

// The failure's text form with its status for AuthApiException, or "ok".
QString tokenOutcome(QCoro::Task<QString> task)
{
    try {
        return QStringLiteral("ok:") + awaitTask(std::move(task));
    } catch (const AuthApiException &error) {
        // A missing status prints as "-"; a 401 with the message "Revoked" prints as
        // "AuthApiException(401): Revoked".
        return QStringLiteral("AuthApiException(%1): %2")
            .arg(error.statusCode() ? QString::number(*error.statusCode()) : QStringLiteral("-"), error.message());
    } catch (const std::exception &error) {
        // Other failures, such as a broken connection, get a text without the AuthApiException
        // prefix, which is how a test tells them from an answer of the server.
        return exceptionText(error);
    }
}

// An account session as the program frees it after an environment switch
// or at exit: the controller first, then the token storage and the sign-in
// client it works on.
struct OwnedAuthSession {
    OwnedAuthSession(const QString &apiUrl, FakeCredentialStore &store, DeepLinkService &deepLinks,
                     SystemBrowser &browser, Clock &clock)
        : api(apiUrl), storage(store, "production"), controller(api, deepLinks, storage, browser, clock)
    {
    }
    // Members are built in this order and destroyed in reverse, so the controller goes first, then
    // the storage, then the client. Reordering them would change the teardown that the lifetime
    // tests exercise.
    AuthApi api;
    AuthTokenStorage storage;
    AuthController controller;
};

// GoogleTest builds a new fixture object for each test, so no session, request or clock time
// carries over from one test to the next.
class AuthControllerTest : public ::testing::Test {
protected:
    ~AuthControllerTest() override
    {
        // Runs before any member is destroyed. A test may have called dispose() already, so a
        // second call has to be harmless.
        controller.dispose();
        // What dispose() cut short resumes on the next turns: let it end
        // while everything it refers to still exists.
        for (int turn = 0; turn < 5; ++turn)
            QCoreApplication::processEvents();
    }

    // Restores a saved session that the server accepts: signed in with
    // "access-1", a token that expires in an hour.
    void signIn()
    {
        // The saved token must be in place before initialize() looks for it. The answer then
        // replaces it, so tests that call signIn() go on with "refresh-1" in the store.
        store.setValue(refreshKey, "refresh-0");
        // One queued answer covers the single refresh that restoring makes; tests set their own
        // answers for later refreshes.
        server.enqueue("POST", refreshPath, FakeResponse::json(200, tokens("access-1", "refresh-1")));
        awaitTask(controller.initialize());
        // A failed ASSERT leaves this helper only, not the test that called it.
        ASSERT_EQ(controller.status(), AuthStatus::signedIn);
        // Drops the restore's own request, so that tests count requests from zero.
        server.clearRequests();
    }

    // Starts the browser sign-in and returns the verifier it stored.
    QString startSignIn()
    {
        awaitTask(controller.startGoogleSignIn());
        // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in
        // a function that returns one.
        EXPECT_EQ(controller.status(), AuthStatus::waitingForBrowser);
        return store.value(verifierKey).value_or(QString());
    }

    // Only hands the link over. The exchange it may start finishes on later turns of the event
    // loop.
    void deliver(const QString &url) { deepLinks.acceptExternalUri(QUrl(url)); }
    bool waitForStatus(AuthStatus status) { return waitUntil([&] { return controller.status() == status; }); }

    // Declaration order matters: the server must exist before the client takes its address from
    // it, and the controller comes last so that it is built after everything it works on and
    // destroyed before it.
    VirtualClock clock;
    FakeHttpServer server;
    FakeCredentialStore store;
    RecordingBrowser browser;
    AuthApi api{server.url("/api/v1").toString()};
    AuthTokenStorage storage{store, "production"};
    DeepLinkService deepLinks;
    AuthController controller{api, deepLinks, storage, browser, clock};
};

} // namespace

// --- restoring the saved session ---------------------------------------------

TEST_F(AuthControllerTest, WithoutASavedSessionRestoresToSignedOutWithoutRequests)
{
    QSignalSpy changes(&controller, &AuthController::changed);
    // The status is already restoring before initialize() is called, so the first of the two
    // signals below announces a status that was there from the start.
    EXPECT_EQ(controller.status(), AuthStatus::restoring);
    awaitTask(controller.initialize());
    EXPECT_EQ(controller.status(), AuthStatus::signedOut);
    EXPECT_EQ(changes.count(), 2); // restoring, signedOut
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(AuthControllerTest, RestoresTheSavedSessionAndKeepsTheNewRefreshToken)
{
    signIn();
    EXPECT_EQ(controller.user()->bestName(), "Ada");
    EXPECT_EQ(controller.errorMessage(), std::nullopt);
    // The server replaced "refresh-0", so the new token has to be saved for the next restore to
    // use.
    EXPECT_EQ(store.value(refreshKey), "refresh-1");
    EXPECT_EQ(tokenOutcome(controller.requireAccessToken()), "ok:access-1");
    // signIn() cleared the requests, so an empty list shows that the access token came from memory
    // and not from another refresh.
    EXPECT_TRUE(server.requests().isEmpty());
}

namespace {
struct RestoreFailure {
    // Also the suffix of the generated test name, so it has to be unique and made of characters
    // GoogleTest accepts there.
    const char *name;
    // GoogleTest finds this by argument-dependent lookup and prints the row's name in failure
    // messages instead of its raw bytes.
    friend void PrintTo(const RestoreFailure &row, std::ostream *out) { *out << row.name; }
    FakeResponse answer;
    AuthStatus status;
    const char *error; // a regular expression; empty for none
    // Applies to the refresh token and the pending verifier alike: both stay or both go.
    bool tokenKept;
};
class AuthControllerRestoreTest : public AuthControllerTest,
                                  public ::testing::WithParamInterface<RestoreFailure> {};
} // namespace

TEST_P(AuthControllerRestoreTest, AFailedRestoreKeepsTheSessionUnlessTheServerRefusedIt)
{
    store.setValue(refreshKey, "refresh-0");
    store.setValue(verifierKey, "pending");
    server.route("POST", refreshPath, GetParam().answer);
    awaitTask(controller.initialize());
    EXPECT_EQ(controller.status(), GetParam().status);
    const QString error = controller.errorMessage().value_or(QString());
    // An empty pattern would match any message, so rows without an error check for a missing
    // message instead.
    if (QString(GetParam().error).isEmpty())
        EXPECT_EQ(controller.errorMessage(), std::nullopt);
    else
        EXPECT_TRUE(QRegularExpression(GetParam().error).match(error).hasMatch()) << error.toStdString();
    // The AnswerNotJson row puts "refresh-0" into the unreadable body, so this fails if the parse
    // error quoted that body to the user.
    EXPECT_FALSE(error.contains("refresh-0"));
    EXPECT_EQ(store.contains(refreshKey), GetParam().tokenKept);
    EXPECT_EQ(store.contains(verifierKey), GetParam().tokenKept);
    EXPECT_EQ(controller.user(), std::nullopt);
}

// Only the 401 row ends signed out with nothing kept. The 503 row passes on the server's message,
// while a missing answer and a 200 that is not JSON both count as not reaching the API. The last
// two patterns have no end anchor because the detail that follows is not fixed.
INSTANTIATE_TEST_SUITE_P(
    Failures, AuthControllerRestoreTest,
    ::testing::Values(
        RestoreFailure{"Unauthorized", FakeResponse::json(401, Json{{"message", "Revoked"}}), AuthStatus::signedOut,
                       "", false},
        RestoreFailure{"ServerError", FakeResponse::json(503, Json{{"message", "Maintenance"}}), AuthStatus::error,
                       "^Could not restore your Lumora session\\. Your saved session was kept\\. Maintenance$",
                       true},
        RestoreFailure{"NoNetwork", FakeResponse::noAnswer(), AuthStatus::error,
                       "^Could not reach Lumora API\\. Your saved session was kept\\. .+", true},
        RestoreFailure{"AnswerNotJson", FakeResponse::text(200, "{accessToken: refresh-0"), AuthStatus::error,
                       "^Could not reach Lumora API\\. Your saved session was kept\\. FormatException: ", true}),
    [](const auto &row) { return std::string(row.param.name); });

TEST_F(AuthControllerTest, AStoreThatCannotBeReadShowsAnErrorAndKeepsTheSession)
{
    store.setValue(refreshKey, "refresh-0");
    // A failing read must not be taken for an empty store, which would end in signedOut without a
    // message.
    store.failNext(FakeCredentialStore::Operation::read, "Locked");
    awaitTask(controller.initialize());
    EXPECT_EQ(controller.status(), AuthStatus::error);
    EXPECT_EQ(controller.errorMessage(), "Could not read your saved Lumora session. Locked");
    EXPECT_TRUE(store.contains(refreshKey));
}

// --- browser sign-in ---------------------------------------------------------

TEST_F(AuthControllerTest, BrowserSignInExchangesTheCallbackCodeWithThePendingVerifier)
{
    awaitTask(controller.initialize());
    const QString verifier = startSignIn();
    // This is the form of 32 bytes in base64url without padding: 256 bits at 6 bits per character
    // round up to 43 characters.
    EXPECT_TRUE(QRegularExpression("^[A-Za-z0-9_-]{43}$").match(verifier).hasMatch()) << verifier.toStdString();
    ASSERT_EQ(browser.opened.size(), 1);
    const QUrl start = browser.opened.first();
    EXPECT_EQ(start.path(), "/api/v1/auth/google/start");
    // The browser address carries the hex SHA-256 of the verifier. The verifier itself travels
    // later, in the body of the exchange request, where the server can hash it and compare.
    EXPECT_EQ(QUrlQuery(start).queryItemValue("desktop_challenge"),
              QCryptographicHash::hash(verifier.toUtf8(), QCryptographicHash::Sha256).toHex());
    EXPECT_FALSE(start.toString().contains(verifier));

    server.route("POST", exchangePath, FakeResponse::json(200, tokens("access-9", "refresh-9")));
    // The code is percent-encoded in the link: "abc%2B1" must reach the server as "abc+1", with
    // the plus sign neither left encoded nor turned into a space.
    deliver("lumora://auth/callback?code=abc%2B1");
    ASSERT_TRUE(waitForStatus(AuthStatus::signedIn));
    ASSERT_EQ(server.requests().size(), 1);
    // Compares the whole body, so an extra or missing field fails as well as a wrong value.
    EXPECT_EQ(server.requests().first().json(),
              (Json{{"code", "abc+1"}, {"desktopVerifier", toJsonString(verifier)}, {"deviceName", "Windows Desktop"}}));
    EXPECT_EQ(store.value(refreshKey), "refresh-9");
    // A verifier serves one successful sign-in. If it stayed, a later callback would still find a
    // pending sign-in.
    EXPECT_FALSE(store.contains(verifierKey));
    EXPECT_EQ(deepLinks.takeLatestUri(), std::nullopt) << "the callback was consumed";
    EXPECT_EQ(tokenOutcome(controller.requireAccessToken()), "ok:access-9");
}

TEST_F(AuthControllerTest, ABrowserThatDoesNotOpenEndsInAnErrorWithoutAPendingVerifier)
{
    awaitTask(controller.initialize());
    browser.opens = false;
    awaitTask(controller.startGoogleSignIn());
    EXPECT_EQ(controller.status(), AuthStatus::error);
    EXPECT_EQ(controller.errorMessage(), "Could not open your browser for Google sign in.");
    EXPECT_FALSE(store.contains(verifierKey));

    // Now the browser would open but the verifier cannot be saved, so the retry has to stop before
    // it reaches the browser.
    store.failNext(FakeCredentialStore::Operation::write, "Store locked");
    browser.opens = true;
    awaitTask(controller.retryGoogleSignIn());
    EXPECT_EQ(controller.errorMessage(), "Could not open your browser: Store locked");
    // The one entry is the failed attempt above, which the recorder lists too; the retry added
    // none.
    EXPECT_EQ(browser.opened.size(), 1);
}

TEST_F(AuthControllerTest, TheSameCallbackDeliveredTwiceIsExchangedOnce)
{
    // A callback that started the program arrives both on the broadcast
    // (while the session restores) and as the buffered latest link.
    store.setValue(verifierKey, "verifier-1");
    // No refresh token is saved, so signedIn can be reached here only through the exchange, with
    // the verifier seeded as if an earlier run had started the sign-in.
    server.route("POST", exchangePath, FakeResponse::json(200, tokens("a", "r")));
    deliver("lumora://auth/callback?code=once");
    awaitTask(controller.initialize());
    ASSERT_TRUE(waitForStatus(AuthStatus::signedIn));

    // A second launch forwards it again, twice in a row.
    deepLinks.acceptArguments({"/usr/bin/lumora_desk", "lumora://auth/callback?code=once"});
    // The link before this one arrives among program arguments, this one directly; neither may
    // start another exchange.
    deliver("lumora://auth/callback?code=once");
    // Two turns give an unwanted exchange the chance to start before the requests are counted.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(server.requestCount("POST", exchangePath), 1);
    EXPECT_EQ(controller.status(), AuthStatus::signedIn);
}

TEST_F(AuthControllerTest, DuplicateDeliveriesWhileWaitingStartOneExchange)
{
    awaitTask(controller.initialize());
    startSignIn();
    server.route("POST", exchangePath, FakeResponse::json(200, tokens("a", "r")));
    // The three links arrive without an event loop turn in between. The first one wins, and even
    // the different code "other" is dropped while "c1" is being handled.
    deliver("lumora://auth/callback?code=c1");
    deliver("lumora://auth/callback?code=c1");
    deliver("lumora://auth/callback?code=other");
    ASSERT_TRUE(waitForStatus(AuthStatus::signedIn));
    QCoreApplication::processEvents();
    EXPECT_EQ(server.requestCount("POST", exchangePath), 1);
    EXPECT_EQ(server.requests().first().json()["code"], "c1");
}

TEST_F(AuthControllerTest, ACallbackWhileSignedInChangesNothing)
{
    signIn();
    QSignalSpy changes(&controller, &AuthController::changed);
    // With a verifier in the store, a missing pending sign-in cannot be the reason the callbacks
    // are dropped; the signed-in status has to be.
    store.setValue(verifierKey, "planted");
    deliver("lumora://auth/callback?code=attacker");
    deliver("lumora://auth/callback?error=Your%20account%20was%20locked");
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    // No signal at all: the error callback must not put its text before a signed-in user.
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(controller.status(), AuthStatus::signedIn);
    EXPECT_EQ(controller.errorMessage(), std::nullopt);
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_EQ(tokenOutcome(controller.requireAccessToken()), "ok:access-1");
}

TEST_F(AuthControllerTest, ACallbackWhileExchangingIsIgnored)
{
    awaitTask(controller.initialize());
    startSignIn();
    // The held answer keeps the controller in exchanging until releaseHeld(), which leaves time to
    // deliver a second callback.
    server.route("POST", exchangePath, FakeResponse::json(200, tokens("a", "r")).heldBack());
    deliver("lumora://auth/callback?code=mine");
    ASSERT_TRUE(waitForStatus(AuthStatus::exchanging));
    deliver("lumora://auth/callback?error=denied");
    QCoreApplication::processEvents();
    EXPECT_EQ(controller.status(), AuthStatus::exchanging);
    // The status can change before the request reaches the server, so the test waits until there
    // is an answer to release.
    ASSERT_TRUE(server.waitForRequests(1));
    server.releaseHeld();
    EXPECT_TRUE(waitForStatus(AuthStatus::signedIn));
    EXPECT_EQ(server.requestCount("POST", exchangePath), 1);
}

TEST_F(AuthControllerTest, AnErrorCallbackIsKeptAsBoundedPlainText)
{
    awaitTask(controller.initialize());
    startSignIn();
    const QString longText(500, QLatin1Char('x'));
    // Mixes a right-to-left override character, a line break with a tab, markup and 500 filler
    // characters. The override must vanish and the whitespace run become one space, while the tags
    // stay as literal text.
    deliver("lumora://auth/callback?error=" + QUrl::toPercentEncoding("Access\u202E denied\n\t<b>now</b> " + longText));
    ASSERT_TRUE(waitForStatus(AuthStatus::error));
    const QString message = *controller.errorMessage();
    EXPECT_TRUE(message.startsWith("Access denied <b>now</b> xxx")) << message.toStdString();
    // The tidied text would be 525 characters, 25 before the filler and 500 of it, so reaching
    // exactly the limit shows that it was cut.
    EXPECT_EQ(message.size(), AuthController::maxCallbackErrorLength);
    EXPECT_TRUE(store.contains(verifierKey)) << "the pending sign-in can still complete";
}

TEST_F(AuthControllerTest, ACallbackAfterCancellingFindsNoPendingSignIn)
{
    awaitTask(controller.initialize());
    startSignIn();
    controller.cancelBrowserWait();
    EXPECT_EQ(controller.status(), AuthStatus::signedOut);
    // Cancelling changes the status at once but the verifier is removed later. A callback
    // delivered before that could still find it.
    ASSERT_TRUE(waitUntil([&] { return !store.contains(verifierKey); }));
    deliver("lumora://auth/callback?code=late");
    ASSERT_TRUE(waitForStatus(AuthStatus::error));
    EXPECT_EQ(controller.errorMessage(),
              "This sign-in request is no longer available on this Lumora installation. Start Google sign in again.");
    // Without a verifier the code is not sent at all.
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(AuthControllerTest, AFailedExchangeKeepsTheVerifierAndNeverRetriesTheCode)
{
    awaitTask(controller.initialize());
    const QString verifier = startSignIn();
    server.route("POST", exchangePath, FakeResponse::json(400, Json{{"message", "Code expired"}}));
    deliver("lumora://auth/callback?code=c1");
    ASSERT_TRUE(waitForStatus(AuthStatus::error));
    EXPECT_EQ(controller.errorMessage(), "Code expired");
    // The verifier survives a refused code, so a callback with a new code can still complete this
    // sign-in.
    EXPECT_EQ(store.value(verifierKey), verifier);

    // The status is error and the verifier is still there, yet this code is dropped because it was
    // already tried.
    deliver("lumora://auth/callback?code=c1");
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(server.requestCount("POST", exchangePath), 1);

    server.route("POST", exchangePath, FakeResponse::noAnswer());
    // A code not seen before is exchanged, which makes the second request.
    deliver("lumora://auth/callback?code=c2");
    ASSERT_TRUE(waitUntil([&] { return server.requestCount("POST", exchangePath) == 2; }));
    // Waits for the new message, because the error status from the first failure could satisfy a
    // wait for the status too early.
    ASSERT_TRUE(waitUntil([&] { return controller.errorMessage().value_or("").startsWith("Could not finish sign in: "); }));
    EXPECT_FALSE(controller.errorMessage()->contains(verifier));
}

// --- the access-token provider -----------------------------------------------

TEST_F(AuthControllerTest, NoTokenWithoutASignedInAccount)
{
    awaitTask(controller.initialize());
    EXPECT_EQ(tokenOutcome(controller.requireAccessToken()), "AuthApiException(401): Lumora account is not signed in.");
    // The function handed out by accessTokenProvider() fails in the same way as the direct call,
    // even when called with true.
    EXPECT_EQ(tokenOutcome(controller.accessTokenProvider()(true)),
              "AuthApiException(401): Lumora account is not signed in.");
}

TEST_F(AuthControllerTest, TenConcurrentCallersWithAnExpiredTokenShareOneRefresh)
{
    signIn();
    // One second past the 3600 that the token from signIn() lasts.
    clock.advance(3601s);
    server.route("POST", refreshPath, FakeResponse::json(200, tokens("access-2", "refresh-2")).heldBack());
    // QCoro tasks start running when they are called, so all ten callers are already under way
    // before the first one is awaited.
    std::vector<QCoro::Task<QString>> callers;
    for (int i = 0; i < 10; ++i)
        callers.push_back(controller.requireAccessToken());
    ASSERT_TRUE(server.waitForRequests(1));
    // One more turn lets a second refresh, if one was started, show up in the held count.
    QCoreApplication::processEvents();
    EXPECT_EQ(server.heldCount(), 1);
    server.releaseHeld();
    for (auto &caller : callers)
        EXPECT_EQ(tokenOutcome(std::move(caller)), "ok:access-2");
    EXPECT_EQ(server.requestCount("POST", refreshPath), 1);
    EXPECT_EQ(server.requests().first().json(), (Json{{"refreshToken", "refresh-1"}}));
    EXPECT_EQ(store.value(refreshKey), "refresh-2");
    // The new token's hour counts from the advanced clock, so this call is served without another
    // request.
    EXPECT_EQ(tokenOutcome(controller.requireAccessToken()), "ok:access-2");
    EXPECT_EQ(server.requestCount("POST", refreshPath), 1);
}

namespace {
struct Expiry {
    const char *name;
    friend void PrintTo(const Expiry &row, std::ostream *out) { *out << row.name; }
    // Time left on the token when it is asked for.
    std::chrono::seconds remaining;
    bool forceRefresh;
    bool refreshes;
};
class AuthControllerExpiryTest : public AuthControllerTest, public ::testing::WithParamInterface<Expiry> {};
} // namespace

TEST_P(AuthControllerExpiryTest, RefreshesWithinAMinuteOfExpiryOrWhenForced)
{
    signIn();
    // Turns the time left into elapsed time: 59 seconds left means advancing 3541, 61 means 3539,
    // and 3600 leaves the clock where it is.
    clock.advance(3600s - GetParam().remaining);
    server.route("POST", refreshPath, FakeResponse::json(200, tokens("access-2", "refresh-2")));
    const QString token = tokenOutcome(controller.requireAccessToken(GetParam().forceRefresh));
    EXPECT_EQ(token, GetParam().refreshes ? "ok:access-2" : "ok:access-1");
    EXPECT_EQ(server.requestCount("POST", refreshPath), GetParam().refreshes ? 1 : 0);
}

// The first two rows lie on either side of the one-minute margin; the third refreshes a token with
// its full hour left, because it is forced.
INSTANTIATE_TEST_SUITE_P(Expiries, AuthControllerExpiryTest,
                         ::testing::Values(Expiry{"In59Seconds", 59s, false, true},
                                           Expiry{"In61Seconds", 61s, false, false},
                                           Expiry{"ForcedWhileFresh", 3600s, true, true}),
                         [](const auto &row) { return std::string(row.param.name); });

TEST_F(AuthControllerTest, ARefusedRefreshSignsOutAndRemovesTheSavedToken)
{
    signIn();
    QSignalSpy changes(&controller, &AuthController::changed);
    server.route("POST", refreshPath, FakeResponse::json(401, Json{{"message", "Session revoked"}}).heldBack());
    // Both callers are waiting when the 401 arrives, and each has to receive the server's message
    // rather than only the first.
    QCoro::Task<QString> first = controller.requireAccessToken(true);
    QCoro::Task<QString> second = controller.requireAccessToken(true);
    ASSERT_TRUE(server.waitForRequests(1));
    server.releaseHeld();
    EXPECT_EQ(tokenOutcome(std::move(first)), "AuthApiException(401): Session revoked");
    EXPECT_EQ(tokenOutcome(std::move(second)), "AuthApiException(401): Session revoked");
    EXPECT_EQ(controller.status(), AuthStatus::signedOut);
    EXPECT_EQ(controller.user(), std::nullopt);
    EXPECT_FALSE(store.contains(refreshKey));
    EXPECT_GE(changes.count(), 1);
    // Once signed out, the answer is the controller's own message, no longer the server's.
    EXPECT_EQ(tokenOutcome(controller.requireAccessToken()), "AuthApiException(401): Lumora account is not signed in.");
}

TEST_F(AuthControllerTest, ARefreshWithoutNetworkKeepsTheAccountSignedIn)
{
    signIn();
    // One queued answer per forced call, in this order: a connection broken off inside the body, a
    // server error, then success.
    server.enqueue("POST", refreshPath, FakeResponse::closeMidBody(dumpJsonBytes(tokens("x", "y")), 8));
    server.enqueue("POST", refreshPath, FakeResponse::json(500, Json{{"message", "Busy"}}));
    server.enqueue("POST", refreshPath, FakeResponse::json(200, tokens("access-3", "refresh-3")));
    const QString offline = tokenOutcome(controller.requireAccessToken(true));
    EXPECT_FALSE(offline.startsWith("AuthApiException")) << offline.toStdString();
    EXPECT_FALSE(offline.startsWith("ok")) << offline.toStdString();
    EXPECT_EQ(tokenOutcome(controller.requireAccessToken(true)), "AuthApiException(500): Busy");
    // Neither failure says that the session was refused, so the account stays signed in and
    // "refresh-1" stays saved for the third attempt.
    EXPECT_EQ(controller.status(), AuthStatus::signedIn);
    EXPECT_EQ(store.value(refreshKey), "refresh-1");
    EXPECT_EQ(tokenOutcome(controller.requireAccessToken(true)), "ok:access-3");
    EXPECT_EQ(server.requestCount("POST", refreshPath), 3);
}

TEST_F(AuthControllerTest, ARefreshWithNoSavedTokenSignsOut)
{
    signIn();
    // Empties the store while the controller still counts as signed in. A forced refresh takes its
    // token from the store, finds none and ends the session.
    store.clearValues();
    EXPECT_EQ(tokenOutcome(controller.requireAccessToken(true)),
              "AuthApiException(401): Lumora session is no longer available.");
    EXPECT_EQ(controller.status(), AuthStatus::signedOut);
}

TEST_F(AuthControllerTest, ASignOutDuringARefreshIsNotUndoneByIt)
{
    signIn();
    server.route("POST", refreshPath, FakeResponse::json(200, tokens("access-2", "refresh-2")).heldBack());
    server.route("POST", logoutPath, FakeResponse::empty(204));
    QCoro::Task<QString> waiting = controller.requireAccessToken(true);
    ASSERT_TRUE(server.waitForRequests(1));
    // Sign-out completes while the refresh is still held. The good answer released afterwards
    // comes too late: its tokens must be neither saved nor handed to the waiting caller.
    awaitTask(controller.logout());
    server.releaseHeld();
    EXPECT_EQ(tokenOutcome(std::move(waiting)), "AuthApiException(401): Lumora account is not signed in.");
    QCoreApplication::processEvents();
    EXPECT_EQ(controller.status(), AuthStatus::signedOut);
    EXPECT_FALSE(store.contains(refreshKey));
}

// --- signing out -------------------------------------------------------------

TEST_F(AuthControllerTest, SignOutRevokesTheTokenAndWorksWithoutNetwork)
{
    signIn();
    store.setValue(verifierKey, "v");
    // The logout answer breaks off halfway, and signing out locally has to succeed all the same.
    server.route("POST", logoutPath, FakeResponse::closeMidBody("{\"ok\":true}", 3));
    QSignalSpy changes(&controller, &AuthController::changed);
    awaitTask(controller.logout());
    EXPECT_EQ(controller.status(), AuthStatus::signedOut);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_TRUE(store.values().isEmpty());
    ASSERT_EQ(server.requestCount("POST", logoutPath), 1);
    // The revoke request still carries the saved token, so that token has to be read before the
    // local copy is removed.
    EXPECT_EQ(server.requests().first().json(), (Json{{"refreshToken", "refresh-1"}}));

    // The same controller can restore a session again after signing out. This also clears the
    // request list for the check below.
    signIn();
    awaitTask(controller.clearLocalSessionForDebug());
    EXPECT_EQ(controller.status(), AuthStatus::signedOut);
    EXPECT_TRUE(store.values().isEmpty());
    // The debug variant drops the session locally and does not tell the server.
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(AuthControllerTest, DisposeStopsListeningAndClosesTheApi)
{
    awaitTask(controller.initialize());
    startSignIn();
    QSignalSpy changes(&controller, &AuthController::changed);
    controller.dispose();
    deliver("lumora://auth/callback?code=after");
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    // dispose() leaves the status as it was, and the callback no longer moves it.
    EXPECT_EQ(controller.status(), AuthStatus::waitingForBrowser);
    EXPECT_TRUE(server.requests().isEmpty());
    // The client is closed along with the controller, so even a direct call on it throws.
    EXPECT_THROW(awaitTask(api.refresh("r")), StateError);
}

// Lifetime: a controller deleted while the exchanged sign-in's pending
// verifier is being removed accepts no tokens afterwards (run under the
// sanitizer build: it must not touch the deleted controller).
TEST_F(AuthControllerTest, DeletedWhileClearingTheVerifierItAcceptsNoTokens)
{
    // A second controller held by pointer, so that it can be deleted in the middle of its work.
    // The fixture's own controller is not initialized in this test.
    auto owned = std::make_unique<AuthController>(api, deepLinks, storage, browser, clock);
    awaitTask(owned->initialize());
    awaitTask(owned->startGoogleSignIn());
    ASSERT_TRUE(store.contains(verifierKey));
    server.route("POST", exchangePath, FakeResponse::json(200, tokens("access-9", "refresh-9")));
    // Starting the sign-in wrote the verifier. Clearing the log makes the write count at the end
    // cover the callback alone.
    store.clearLog();
    // Deleted on the turn before the removal completes.
    store.setOnOperation([&](FakeCredentialStore::Operation operation, const QString &key) {
        // The queued call postpones the deletion to a later turn. Deleting directly here would
        // destroy the controller while its own removal call is still running.
        if (operation == FakeCredentialStore::Operation::remove && key == verifierKey)
            QMetaObject::invokeMethod(QCoreApplication::instance(), [&] { owned.reset(); }, Qt::QueuedConnection);
    });
    deliver("lumora://auth/callback?code=abc");
    // Needs both: the controller gone and the removal finished, the point where the sign-in would
    // go on to save its tokens.
    ASSERT_TRUE(waitUntil([&] { return !owned && !store.contains(verifierKey); }));
    // The hook refers to locals of this test, while the store belongs to the fixture and outlives
    // them.
    store.setOnOperation({});
    for (int turn = 0; turn < 5; ++turn)
        QCoreApplication::processEvents();
    EXPECT_FALSE(store.contains(refreshKey)) << "no tokens accepted after the controller was gone";
    // No write at all, which also rules out a token that was saved and then removed again.
    EXPECT_EQ(store.count(FakeCredentialStore::Operation::write), 0);
}

// Lifetime: a session freed while a callback's sign-in waits for the pending
// verifier or for the code exchange ends that sign-in without touching the
// freed controller, storage or client (run under the sanitizer build), and
// keeps nothing of it.
class AuthControllerFreedSessionTest : public AuthControllerTest {
protected:
    // The session has its own client, storage and controller but shares the fixture's store,
    // links, browser and clock, so these can still be inspected after it is freed.
    void startSession()
    {
        session = std::make_unique<OwnedAuthSession>(server.url("/api/v1").toString(), store, deepLinks, browser,
                                                     clock);
        awaitTask(session->controller.initialize());
        awaitTask(session->controller.startGoogleSignIn());
        ASSERT_TRUE(store.contains(verifierKey));
    }
    // Ends the controller's work first and then frees the objects, as OwnedAuthSession describes.
    void freeSession()
    {
        session->controller.dispose();
        session.reset();
    }
    // Expects the store's log to have been cleared after startSession(), which itself writes the
    // verifier. The turns come first, so that a resumed sign-in shows up in the checks.
    void expectNothingKept()
    {
        for (int turn = 0; turn < 5; ++turn)
            QCoreApplication::processEvents();
        EXPECT_FALSE(store.contains(refreshKey)) << "no tokens accepted after the session was gone";
        EXPECT_EQ(store.count(FakeCredentialStore::Operation::write), 0);
    }

    std::unique_ptr<OwnedAuthSession> session;
};

TEST_F(AuthControllerFreedSessionTest, WhileReadingThePendingVerifier)
{
    startSession();
    server.route("POST", exchangePath, FakeResponse::json(200, tokens("access-9", "refresh-9")));
    store.clearLog();
    // Freed on the turn before the read completes.
    store.setOnOperation([&](FakeCredentialStore::Operation operation, const QString &key) {
        // Queued so that the session is freed after the read has begun, not from inside the call
        // that started it.
        if (operation == FakeCredentialStore::Operation::read && key == verifierKey)
            QMetaObject::invokeMethod(QCoreApplication::instance(), [&] { freeSession(); }, Qt::QueuedConnection);
    });
    deliver("lumora://auth/callback?code=abc");
    ASSERT_TRUE(waitUntil([&] { return !session; }));
    store.setOnOperation({});
    // Also turns the event loop, so it has to come before the check that no request was sent.
    expectNothingKept();
    EXPECT_TRUE(server.requests().isEmpty()) << "the code is not exchanged by a freed session";
}

TEST_F(AuthControllerFreedSessionTest, WhileExchangingTheCode)
{
    startSession();
    server.route("POST", exchangePath, FakeResponse::json(200, tokens("access-9", "refresh-9")).heldBack());
    store.clearLog();
    deliver("lumora://auth/callback?code=abc");
    ASSERT_TRUE(waitUntil([&] { return session->controller.status() == AuthStatus::exchanging; }));
    // Waits until the server holds the request, so that the session is freed in the middle of the
    // exchange and not before it.
    ASSERT_TRUE(waitUntil([&] { return server.requests().size() == 1; }));
    freeSession();
    // The successful answer now finds its client gone, and its tokens must go nowhere.
    server.releaseHeld();
    expectNothingKept();
}
