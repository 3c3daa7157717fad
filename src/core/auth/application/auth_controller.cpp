/*
 * Holds the account's sign-in state and moves it through restoring a saved session, signing in by
 * browser, refreshing tokens and signing out. A browser sign-in saves a verifier, sends its hash
 * with the start address, and exchanges the code that comes back by deep link together with the
 * verifier. Tokens from each of these paths pass through acceptTokens(), which saves before it
 * announces. The flows are coroutines that can overlap, so after a wait they compare their
 * lifetime token and generation number and give up when the controller is gone or a newer flow has
 * begun.
 */
#include "core/auth/application/auth_controller.h"

#include "core/auth/data/auth_api.h"
#include "core/auth/data/auth_token_storage.h"
#include "core/auth/domain/auth_api_exception.h"
#include "core/auth/domain/auth_callback_route.h"
#include "core/auth/domain/system_browser.h"
#include "core/common/clock.h"
#include "core/common/well_formed_unicode.h"
#include "core/deep_links/application/deep_link_service.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDebug>
#include <QPointer>
#include <QRandomGenerator>
#include <QUrlQuery>

#include <coroutine>
#include <vector>

namespace {

const QString notSignedIn = QStringLiteral("Lumora account is not signed in.");

// 32 bytes from the system's secure random source, base64url without "="
// (43 characters).
QString createDesktopVerifier()
{
    QByteArray bytes(32, Qt::Uninitialized);
    QRandomGenerator::system()->generate(bytes.begin(), bytes.end());
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// The SHA-256 of the verifier's UTF-8 bytes as 64 lower-case hex digits.
QString challengeOf(const QString &verifier)
{
    return QString::fromLatin1(QCryptographicHash::hash(verifier.toUtf8(), QCryptographicHash::Sha256).toHex());
}

bool isDirectionControl(char16_t c)
{
    // Unicode files these under format characters, not control characters, so the category test in
    // plainCallbackText() does not catch them.
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0x200E || c == 0x200F;
}

// A callback's error text as plain text: no control or direction-override
// characters, whitespace collapsed, bounded in length.
QString plainCallbackText(const QString &text)
{
    QString plain;
    const QString repaired = ensureWellFormedUnicode(text);
    plain.reserve(repaired.size());
    for (const QChar c : repaired) {
        // A control character becomes a space instead of vanishing, so words on two lines do not
        // run together; simplified() then collapses the spaces.
        if (c.category() == QChar::Other_Control)
            plain += QLatin1Char(' ');
        else if (!isDirectionControl(c.unicode()))
            plain += c;
    }
    plain = plain.simplified();
    if (plain.size() > AuthController::maxCallbackErrorLength) {
        // One place is kept for the ellipsis, and a cut never splits a surrogate pair: a limit of
        // 10 would give 9 units and the ellipsis, or 8 when the ninth is a high surrogate.
        qsizetype cut = AuthController::maxCallbackErrorLength - 1;
        if (plain.at(cut - 1).isHighSurrogate())
            --cut;
        plain = plain.left(cut) + QChar(0x2026);
    }
    return plain;
}

// Only an AuthApiException can mean that the session was refused. Any other exception gives false,
// and the callers then keep the saved session.
bool isUnauthorized(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const AuthApiException &authError) {
        return authError.isUnauthorized();
    } catch (...) {
        return false;
    }
}

// The exception is copied into the caller's holder, and the returned pointer is valid only as long
// as that holder.
const AuthApiException *asAuthApiException(const std::exception_ptr &error, std::optional<AuthApiException> &holder)
{
    try {
        std::rethrow_exception(error);
    } catch (const AuthApiException &authError) {
        holder.emplace(authError);
        return &*holder;
    } catch (...) {
        return nullptr;
    }
}

} // namespace

// One refresh that every caller of requireAccessToken waiting at the same
// time shares. Waiters resume on a later turn of the event loop.
struct AuthController::RefreshOperation {
    bool done = false;
    QString token;
    std::exception_ptr error;
    std::vector<std::coroutine_handle<>> waiters;

    // Marks the operation done first, so a late awaiter does not suspend, and empties the list, so
    // each waiter is resumed once. The calls are queued on the application object and not on the
    // controller: waiters must be resumed even when the controller is gone, or their callers would
    // wait for ever.
    void complete()
    {
        done = true;
        for (const std::coroutine_handle<> waiter : std::exchange(waiters, {}))
            QMetaObject::invokeMethod(QCoreApplication::instance(), [waiter] { waiter.resume(); },
                                      Qt::QueuedConnection);
    }

    struct Awaiter {
        std::shared_ptr<RefreshOperation> operation;
        bool await_ready() const noexcept { return operation->done; }
        void await_suspend(std::coroutine_handle<> handle) { operation->waiters.push_back(handle); }
        void await_resume() const noexcept {}
    };
};

AuthController::AuthController(AuthApi &api, DeepLinkService &deepLinks, AuthTokenStorage &storage,
                               SystemBrowser &browser, Clock &clock, QObject *parent)
    : QObject(parent), _api(api), _deepLinks(deepLinks), _storage(storage), _browser(browser), _clock(clock)
{
}

AuthController::~AuthController()
{
    _lifetime.dispose();
    disconnect(_deepLinkSubscription);
}

// Static, and the token is tested first, so a coroutine may call it after the controller's
// destruction: self is read only while alive. The generation rises whenever a flow begins or ends
// a session, which makes the numbers held by earlier flows stale.
bool AuthController::isCurrent(const AuthController *self, const LifetimeToken &alive, std::uint64_t generation)
{
    return alive && generation == self->_generation;
}

// Touches memory only. Emitting changed(), raising the generation and clearing the storage are
// left to the caller, as each needs them at a different point.
void AuthController::clearInMemory()
{
    _accessToken.clear();
    _accessTokenExpiry.reset();
    _user.reset();
    _errorMessage.reset();
    _status = AuthStatus::signedOut;
}

void AuthController::setError(const QString &message)
{
    _status = AuthStatus::error;
    _errorMessage = message;
    emit changed();
}

bool AuthController::acceptsCallbacks() const
{
    if (_callbackInProgress)
        return false;
    // Signed out and error are accepted as well, because a callback may reach a program started
    // after the browser was opened. The saved verifier still decides whether the code can be
    // exchanged.
    return _status == AuthStatus::waitingForBrowser || _status == AuthStatus::signedOut
           || _status == AuthStatus::error;
}

bool AuthController::isTokenDue() const
{
    // An unknown expiry counts as due. The margin renews a token before it runs out: with a margin
    // of 60 seconds, one with 59 seconds left is due and one with exactly 60 is not.
    return !_accessTokenExpiry || *_accessTokenExpiry < _clock.now() + refreshMargin;
}

QCoro::Task<void> AuthController::initialize()
{
    const LifetimeToken alive = _lifetime.token();
    // A repeated call must not connect again, or each link would be handled twice.
    if (!_deepLinkSubscription) {
        _deepLinkSubscription = connect(&_deepLinks, &DeepLinkService::linkReceived, this,
                                        &AuthController::handleDeepLinkDetached);
    }
    co_await restoreSession();
    if (!alive)
        co_return;
    // A link that arrives during the restore is turned down by handleDeepLink() before it is
    // consumed, so the service is asked for the latest one now that callbacks are accepted.
    if (const std::optional<QUrl> latest = _deepLinks.takeLatestUri())
        co_await handleDeepLink(*latest);
}

QCoro::Task<void> AuthController::restoreSession()
{
    const LifetimeToken alive = _lifetime.token();
    const std::uint64_t generation = ++_generation;
    _status = AuthStatus::restoring;
    emit changed();

    std::exception_ptr failure;
    bool readFailed = false;
    try {
        std::optional<QString> refreshToken;
        try {
            refreshToken = co_await _storage.readRefreshToken();
        } catch (...) {
            // Tells a failed read of the storage from a failed request, as the two get different
            // messages below.
            readFailed = true;
            throw;
        }
        if (!isCurrent(this, alive, generation))
            co_return;
        if (!refreshToken || refreshToken->isEmpty()) {
            _status = AuthStatus::signedOut;
            emit changed();
            co_return;
        }
        AuthTokens tokens = co_await _api.refresh(*refreshToken);
        if (!isCurrent(this, alive, generation))
            co_return;
        co_await acceptTokens(std::move(tokens), generation);
        co_return;
    } catch (...) {
        // C++ allows no co_await inside a catch block, so the exception is carried out and handled
        // below, where the storage can be awaited.
        failure = std::current_exception();
    }
    if (!isCurrent(this, alive, generation))
        co_return;

    // Only a refusal by the server removes the saved token. After any other failure it stays for a
    // later attempt.
    if (isUnauthorized(failure)) {
        try {
            co_await _storage.clear();
        } catch (const std::exception &error) {
            qWarning().noquote() << "[Auth] Could not remove the saved session:" << exceptionText(error);
        }
        if (!isCurrent(this, alive, generation))
            co_return;
        clearInMemory();
        emit changed();
        co_return;
    }
    // Must come before setError(), since it resets the status and the message.
    clearInMemory();
    std::optional<AuthApiException> holder;
    if (const AuthApiException *authError = asAuthApiException(failure, holder)) {
        setError(QStringLiteral("Could not restore your Lumora session. Your saved session was kept. ")
                 + authError->message());
    } else if (readFailed) {
        setError(QStringLiteral("Could not read your saved Lumora session. ") + exceptionText(failure));
    } else {
        setError(QStringLiteral("Could not reach Lumora API. Your saved session was kept. ")
                 + exceptionText(failure));
    }
}

QCoro::Task<bool> AuthController::acceptTokens(AuthTokens tokens, std::uint64_t generation)
{
    const LifetimeToken alive = _lifetime.token();
    if (!isCurrent(this, alive, generation))
        co_return false;
    // Saved before anything changes in memory: if the write throws, the state is as it was and the
    // caller deals with the error.
    co_await _storage.writeRefreshToken(tokens.refreshToken);
    if (!alive)
        co_return false;
    if (generation != _generation) {
        // Signed out (or restarted) while the token was being written: the
        // write may have landed after the storage was cleared.
        if (_status != AuthStatus::signedIn) {
            // Only the token written by this call is taken back. A different one in the storage
            // was put there by another flow and is kept.
            const std::optional<QString> stored = co_await _storage.readRefreshToken();
            if (alive && _status != AuthStatus::signedIn && stored == tokens.refreshToken)
                co_await _storage.clearRefreshToken();
        }
        co_return false;
    }
    _accessToken = tokens.accessToken;
    // The server gives a lifetime, not a time of day: 3600 received at 12:00 expires at 13:00.
    _accessTokenExpiry = _clock.now() + std::chrono::seconds(tokens.expiresIn);
    _user = tokens.user;
    _errorMessage.reset();
    _status = AuthStatus::signedIn;
    emit changed();
    co_return true;
}

QCoro::Task<void> AuthController::startGoogleSignIn()
{
    const LifetimeToken alive = _lifetime.token();
    const std::uint64_t generation = ++_generation;
    _errorMessage.reset();
    // "Open browser again" keeps the page that says the browser opened.
    if (_status != AuthStatus::waitingForBrowser)
        _browserOpened = false;
    _status = AuthStatus::waitingForBrowser;
    emit changed();

    std::exception_ptr failure;
    bool opened = false;
    try {
        const QString verifier = createDesktopVerifier();
        const QString challenge = challengeOf(verifier);
        // Saved before the browser opens, because the callback needs it and may be handled by a
        // later run of the program. The browser's address carries only the challenge.
        co_await _storage.writePendingDesktopVerifier(verifier);
        // A cancel during the write ends the flow here, before a browser page appears.
        if (!isCurrent(this, alive, generation))
            co_return;
        opened = _browser.open(_api.googleStartUri(challenge));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!isCurrent(this, alive, generation))
        co_return;
    if (opened && !failure) {
        if (!_browserOpened) {
            _browserOpened = true;
            emit changed();
        }
        co_return;
    }
    // No callback can follow a page that did not open, so the verifier is removed. A failure to do
    // so is only logged, and the user still sees the error about the browser.
    try {
        co_await _storage.clearPendingDesktopVerifier();
    } catch (const std::exception &error) {
        qWarning().noquote() << "[Auth] Could not remove the pending sign-in:" << exceptionText(error);
    }
    if (!isCurrent(this, alive, generation))
        co_return;
    setError(failure ? QStringLiteral("Could not open your browser: ") + exceptionText(failure)
                     : QStringLiteral("Could not open your browser for Google sign in."));
}

void AuthController::cancelBrowserWait()
{
    if (_status != AuthStatus::waitingForBrowser)
        return;
    // Makes a sign-in that is still writing its verifier stale, so it opens no browser afterwards.
    ++_generation;
    // Runs on its own while the state changes at once. The storage is a parameter and not a
    // capture, because a coroutine keeps its parameters in its frame while captures die with the
    // temporary lambda.
    [](AuthTokenStorage &storage) -> QCoro::Task<void> {
        try {
            co_await storage.clearPendingDesktopVerifier();
        } catch (const std::exception &error) {
            qWarning().noquote() << "[Auth] Could not remove the pending sign-in:" << exceptionText(error);
        }
    }(_storage);
    _status = AuthStatus::signedOut;
    _errorMessage.reset();
    emit changed();
}

void AuthController::handleDeepLinkDetached(const QUrl &url)
{
    // Runs on its own; handleDeepLink reports every failure in the state.
    QCoro::Task<void> detached = handleDeepLink(url);
}

// The address is taken by value, as the caller's reference may be gone once the coroutine has
// suspended.
QCoro::Task<void> AuthController::handleDeepLink(QUrl url)
{
    if (!AuthCallbackRoute::matches(url) || !acceptsCallbacks())
        co_return;
    // Consumed only after the test above, so a link refused for now is left with the service.
    _deepLinks.consume(url);
    const QUrlQuery query(url);
    const QString error = query.queryItemValue(QStringLiteral("error"), QUrl::FullyDecoded);
    if (!error.isEmpty()) {
        setError(plainCallbackText(error));
        co_return;
    }
    const QString code = query.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
    if (code.isEmpty() || code == _lastExchangedCode)
        co_return;

    // From here until the exchange ends, other callbacks are ignored and this
    // code counts as exchanged, so a second delivery never exchanges it again.
    const LifetimeToken alive = _lifetime.token();
    const std::uint64_t generation = ++_generation;
    _lastExchangedCode = code;
    _callbackInProgress = true;
    // Every exit below with the controller still alive must call this, or acceptsCallbacks() would
    // refuse all later callbacks.
    const auto done = [this, &alive] {
        if (alive)
            _callbackInProgress = false;
    };

    std::optional<QString> verifier;
    std::exception_ptr failure;
    try {
        verifier = co_await _storage.readPendingDesktopVerifier();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!isCurrent(this, alive, generation)) {
        done();
        co_return;
    }
    if (failure) {
        // Called before setError() emits changed(), so a listener already finds callbacks accepted
        // again.
        done();
        setError(QStringLiteral("Could not finish sign in: ") + exceptionText(failure));
        co_return;
    }
    if (!verifier || verifier->isEmpty()) {
        done();
        setError(QStringLiteral("This sign-in request is no longer available on this Lumora installation. "
                                "Start Google sign in again."));
        co_return;
    }
    _status = AuthStatus::exchanging;
    _errorMessage.reset();
    emit changed();

    try {
        AuthTokens tokens = co_await _api.exchangeCode(code, *verifier);
        if (!isCurrent(this, alive, generation)) {
            done();
            co_return;
        }
        // The code is spent and the tokens are in hand, so a verifier that cannot be removed does
        // not stop the sign-in.
        try {
            co_await _storage.clearPendingDesktopVerifier();
        } catch (const std::exception &clearError) {
            qWarning().noquote() << "[Auth] Could not remove the pending sign-in:" << exceptionText(clearError);
        }
        // The controller may be gone: nothing of it is touched then.
        if (!alive)
            co_return;
        if (generation != _generation) {
            done();
            co_return;
        }
        // The result is not needed: false means that another flow now owns the state. A failed
        // write throws and is reported below.
        co_await acceptTokens(std::move(tokens), generation);
    } catch (...) {
        failure = std::current_exception();
    }
    done();
    if (!failure || !isCurrent(this, alive, generation))
        co_return;
    std::optional<AuthApiException> holder;
    if (const AuthApiException *authError = asAuthApiException(failure, holder))
        setError(authError->message());
    else
        setError(QStringLiteral("Could not finish sign in: ") + exceptionText(failure));
}

// Gives the token in memory while it is fresh. Otherwise the caller joins the running refresh or
// starts one, so callers at the same time cause a single request and share its token or its error.
QCoro::Task<QString> AuthController::requireAccessToken(bool forceRefresh)
{
    if (_status != AuthStatus::signedIn || !_user)
        throw AuthApiException(notSignedIn, 401);
    // Returned as copies: QCoro 0.8's co_return moves from a non-const lvalue.
    if (!forceRefresh && !_accessToken.isEmpty() && !isTokenDue())
        co_return QString(_accessToken);

    std::shared_ptr<RefreshOperation> operation = _runningRefresh;
    if (!operation) {
        operation = std::make_shared<RefreshOperation>();
        // Stored before runRefresh() starts, since a QCoro task runs at once up to its first
        // suspension. Stored afterwards, a refresh that had already ended would stay here as the
        // running one.
        _runningRefresh = operation;
        QCoro::Task<void> detached = runRefresh(operation);
    }
    // A named awaiter: g++ 12 destroys a brace-initialised awaiter temporary
    // twice, which would release the shared operation early.
    RefreshOperation::Awaiter shared{operation};
    co_await shared;
    // Only the shared operation is read from here on: the controller may be gone.
    if (operation->error)
        std::rethrow_exception(operation->error);
    if (operation->token.isEmpty())
        throw AuthApiException(QStringLiteral("Lumora session refresh failed."), 401);
    co_return QString(operation->token);
}

QCoro::Task<void> AuthController::runRefresh(std::shared_ptr<RefreshOperation> operation)
{
    const LifetimeToken alive = _lifetime.token();
    try {
        operation->token = co_await refreshAccessToken();
    } catch (...) {
        operation->error = std::current_exception();
    }
    // Released before the waiters are resumed, so a caller that comes later starts a new refresh
    // instead of getting this one's old result.
    if (alive && _runningRefresh == operation)
        _runningRefresh.reset();
    operation->complete();
}

QCoro::Task<QString> AuthController::refreshAccessToken()
{
    const LifetimeToken alive = _lifetime.token();
    // Read but not raised: a refresh carries on the present session and must not make other flows
    // stale.
    const std::uint64_t generation = _generation;
    const std::optional<QString> refreshToken = co_await _storage.readRefreshToken();
    if (!isCurrent(this, alive, generation))
        throw AuthApiException(notSignedIn, 401);
    if (!refreshToken || refreshToken->isEmpty()) {
        clearInMemory();
        emit changed();
        throw AuthApiException(QStringLiteral("Lumora session is no longer available."), 401);
    }

    std::exception_ptr failure;
    std::optional<AuthTokens> tokens;
    try {
        tokens = co_await _api.refresh(*refreshToken);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!isCurrent(this, alive, generation))
        throw AuthApiException(notSignedIn, 401);
    if (failure) {
        if (isUnauthorized(failure)) {
            // From here this call's own number is stale too, which is why only the lifetime is
            // tested after the wait. Memory is cleared before that wait, so requireAccessToken()
            // refuses callers in the meantime.
            ++_generation;
            clearInMemory();
            try {
                co_await _storage.clear();
            } catch (const std::exception &error) {
                qWarning().noquote() << "[Auth] Could not remove the saved session:" << exceptionText(error);
            }
            if (alive)
                emit changed();
        }
        // Any other failure is transient: the account stays signed in.
        std::rethrow_exception(failure);
    }
    // Also saves the refresh token that came with the answer, which the next refresh reads from
    // the storage.
    const bool accepted = co_await acceptTokens(std::move(*tokens), generation);
    if (!accepted || !alive)
        throw AuthApiException(notSignedIn, 401);
    co_return QString(_accessToken);
}

AccessTokenProvider AuthController::accessTokenProvider()
{
    // The provider may be kept longer than the controller; a call after its end throws the same
    // 401 error as a signed-out account.
    QPointer<AuthController> self(this);
    return [self](bool forceRefresh) -> QCoro::Task<QString> {
        if (!self)
            throw AuthApiException(notSignedIn, 401);
        co_return co_await self->requireAccessToken(forceRefresh);
    };
}

QCoro::Task<void> AuthController::logout()
{
    const LifetimeToken alive = _lifetime.token();
    ++_generation;
    // Done before the first wait, so no caller gets the old token while the storage is at work.
    clearInMemory();
    std::optional<QString> refreshToken;
    try {
        // Read before the storage is cleared, since the server needs this token to end the
        // session.
        refreshToken = co_await _storage.readRefreshToken();
    } catch (const std::exception &error) {
        qWarning().noquote() << "[Auth] Could not read the saved session to revoke it:" << exceptionText(error);
    }
    if (!alive)
        co_return;
    std::exception_ptr clearFailure;
    try {
        co_await _storage.clear();
    } catch (...) {
        clearFailure = std::current_exception();
    }
    if (!alive)
        co_return;
    // Announced before the request to the server, so a slow or absent network does not delay the
    // signed-out state.
    emit changed();
    if (refreshToken && !refreshToken->isEmpty()) {
        try {
            co_await _api.logout(*refreshToken);
        } catch (const std::exception &error) {
            qInfo().noquote() << "[Auth] The server did not confirm the sign-out:" << exceptionText(error);
        }
    }
    // The caller learns of a failed clear only after the server was asked, so the session can be
    // ended there even if its token is still stored here.
    if (clearFailure)
        std::rethrow_exception(clearFailure);
}

// Unlike logout(), this sends nothing to the server, and a failure of the storage goes straight to
// the caller before changed() is emitted.
QCoro::Task<void> AuthController::clearLocalSessionForDebug()
{
    const LifetimeToken alive = _lifetime.token();
    ++_generation;
    clearInMemory();
    co_await _storage.clear();
    if (alive)
        emit changed();
}

void AuthController::dispose()
{
    // Comes first, so a flow that resumes during or after the steps below finds its lifetime over
    // and leaves the state alone.
    _lifetime.dispose();
    disconnect(_deepLinkSubscription);
    _api.dispose();
    // Removes every listener of this object's signals, so none hears of changes after this point.
    disconnect(this, nullptr, nullptr, nullptr);
}

#include "moc_auth_controller.cpp"
