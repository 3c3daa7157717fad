#pragma once

#include "core/auth/application/auth_status.h"
#include "core/auth/domain/access_token_provider.h"
#include "core/auth/domain/auth_tokens.h"
#include "core/auth/domain/auth_user.h"
#include "core/common/lifetime_guard.h"
#include "core/common/utc_time.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <cstdint>
#include <memory>
#include <optional>

class AuthApi;
class AuthTokenStorage;
class Clock;
class DeepLinkService;
class SystemBrowser;

// The streamer's signed-in account with the product service: restores the
// saved account at start, runs the browser sign-in that returns through the
// "lumora://auth/callback" deep link, signs out, and provides the access
// token of every product-API client of the account.
//
// The access token lives in memory only; the refresh token and the pending
// sign-in verifier live in the AuthTokenStorage. No token or verifier ever
// appears in an error text or a diagnostic line.
//
// A sign-in callback can be opened by any local program or web page, so one
// is acted on only while no account is signed in (waiting for the browser,
// signed out, or in error) and one at a time; its code is exchanged together
// with the pending verifier, which the server matches against the challenge
// the browser sign-in started with. An "error" callback's text is kept as
// plain text (control and direction-override characters removed, bounded in
// length); show it as plain text only.
//
// Every change of status, user or error text emits changed(). Operations
// that finish after a newer one began (a sign-out during a refresh, say)
// drop their result.
class AuthController : public QObject {
    Q_OBJECT
public:
    // Refreshed this long before the token expires.
    static constexpr std::chrono::seconds refreshMargin{60};
    // Longest error text kept from a callback.
    static constexpr qsizetype maxCallbackErrorLength = 300;

    AuthController(AuthApi &api, DeepLinkService &deepLinks, AuthTokenStorage &storage, SystemBrowser &browser,
                   Clock &clock, QObject *parent = nullptr);
    ~AuthController() override;

    AuthStatus status() const { return _status; }
    const std::optional<AuthUser> &user() const { return _user; }
    const std::optional<QString> &errorMessage() const { return _errorMessage; }
    // While waiting for the browser: the system has opened the sign-in page
    // in it. Until then (the pending sign-in is still being stored) nothing
    // may say that a browser window opened; a browser that does not open
    // ends the wait with the error instead.
    bool browserOpened() const { return _status == AuthStatus::waitingForBrowser && _browserOpened; }

    // Subscribes to deep links, restores the saved account, then handles a
    // callback that arrived before.
    QCoro::Task<void> initialize();
    QCoro::Task<void> startGoogleSignIn();
    QCoro::Task<void> retryGoogleSignIn() { return startGoogleSignIn(); }
    void cancelBrowserWait();

    // The access token, refreshed first when it expires within a minute (or
    // always with forceRefresh). Concurrent callers share one refresh.
    // Throws AuthApiException (401: sign in again) or a transient error that
    // leaves the account signed in.
    QCoro::Task<QString> requireAccessToken(bool forceRefresh = false);
    // requireAccessToken for API clients; safe to call after the controller
    // is gone (it then fails with 401).
    AccessTokenProvider accessTokenProvider();

    // Signs out locally (memory and storage) even when the server cannot be
    // reached, then revokes the refresh token on the server. Rethrows a
    // failure to clear the storage after signing out in memory.
    QCoro::Task<void> logout();
    // Developer tool: forgets the session locally, without any request.
    QCoro::Task<void> clearLocalSessionForDebug();

    // Stops listening to deep links, closes the API client and drops every
    // observer. Work still running finishes without touching the state.
    void dispose();

signals:
    void changed();

private:
    struct RefreshOperation;

    QCoro::Task<void> restoreSession();
    QCoro::Task<void> handleDeepLink(QUrl url);
    void handleDeepLinkDetached(const QUrl &url);
    QCoro::Task<void> runRefresh(std::shared_ptr<RefreshOperation> operation);
    QCoro::Task<QString> refreshAccessToken();
    // Stores the refresh token, then signs in. False when a newer operation
    // began meanwhile (nothing is then kept).
    QCoro::Task<bool> acceptTokens(AuthTokens tokens, std::uint64_t generation);
    void clearInMemory();
    void setError(const QString &message);
    // Whether the controller is still there and no newer operation began.
    // Static, and `self` is read only once `alive` holds: after an await the
    // controller may be gone, and calling a member of it then is already
    // undefined, even one that would look at `alive` first.
    static bool isCurrent(const AuthController *self, const LifetimeToken &alive, std::uint64_t generation);
    bool acceptsCallbacks() const;
    bool isTokenDue() const;

    AuthApi &_api;
    DeepLinkService &_deepLinks;
    AuthTokenStorage &_storage;
    SystemBrowser &_browser;
    Clock &_clock;

    AuthStatus _status = AuthStatus::restoring;
    bool _browserOpened = false;
    std::optional<AuthUser> _user;
    std::optional<QString> _errorMessage;
    QString _accessToken;
    std::optional<UtcTime> _accessTokenExpiry;
    std::shared_ptr<RefreshOperation> _runningRefresh;
    QString _lastExchangedCode;
    bool _callbackInProgress = false;
    // Bumped by every operation that replaces the account session
    // (restore, sign-in, callback exchange, cancel, sign-out).
    std::uint64_t _generation = 0;
    QMetaObject::Connection _deepLinkSubscription;
    LifetimeGuard _lifetime;
};
