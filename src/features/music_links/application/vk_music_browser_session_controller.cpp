/*
 * Works out a sign-in state from cookie names and announces it through changed(). refresh() waits
 * for cookie access and hands over to inspect(), which reads the names and settles the state;
 * disconnect() deletes cookies and settles it without a new inspection. Each coroutine takes a
 * lifetime token before its first wait and tests it before touching members again, because
 * dispose() may have run in between.
 */
#include "features/music_links/application/vk_music_browser_session_controller.h"

#include "core/common/lumora_exception.h"
#include "features/music_links/application/vk_browser_cookies.h"

VkMusicBrowserSessionController::VkMusicBrowserSessionController(VkBrowserCookies &cookies, VkMusicSite site,
                                                                 QObject *parent)
    : QObject(parent), _cookies(cookies), _site(std::move(site))
{
}

QString VkMusicBrowserSessionController::stateText() const
{
    return QStringLiteral("VkMusicBrowserSessionState.") + toName(_state);
}

// Stores the state before signalling, so a slot that reads state() sees the new value.
void VkMusicBrowserSessionController::setState(VkMusicBrowserSessionState state)
{
    if (_disposed)
        return;
    _state = state;
    Q_EMIT changed();
}

// The flag stops setState() and later refresh() or disconnect() calls; ending the lifetime stops
// the coroutines already waiting.
void VkMusicBrowserSessionController::dispose()
{
    _disposed = true;
    _lifetime.dispose();
}

QCoro::Task<bool> VkMusicBrowserSessionController::inspect()
{
    const LifetimeToken alive = _lifetime.token();
    const QList<QUrl> origins = _site.sessionOrigins;
    bool found = false;
    try {
        for (const QUrl &origin : origins) {
            const QStringList names = co_await _cookies.cookieNames(origin);
            // False here means the check was abandoned, not that no cookie exists; the state stays
            // untouched.
            if (!alive.isAlive())
                co_return false;
            // The prefix must itself be lower case: "RemixSID_a" becomes "remixsid_a" and matches.
            for (const QString &name : names)
                found = found || name.toLower().startsWith(QLatin1String(sessionCookiePrefix));
            // One match settles the answer, so the remaining origins are not queried.
            if (found)
                break;
        }
    } catch (const std::exception &error) {
        if (alive.isAlive()) {
            // Set before the state, so that listeners of changed() find the text that belongs to
            // the error.
            _errorText = exceptionText(error);
            setState(VkMusicBrowserSessionState::error);
        }
        co_return false;
    }
    _errorText.reset();
    setState(found ? VkMusicBrowserSessionState::connected : VkMusicBrowserSessionState::disconnected);
    co_return found;
}

QCoro::Task<void> VkMusicBrowserSessionController::refresh()
{
    const LifetimeToken alive = _lifetime.token();
    if (_disposed)
        co_return;
    setState(VkMusicBrowserSessionState::checking);
    try {
        co_await _cookies.ensureReady();
    } catch (const std::exception &error) {
        if (!alive.isAlive())
            co_return;
        _errorText = exceptionText(error);
        setState(VkMusicBrowserSessionState::error);
        co_return;
    }
    if (!alive.isAlive() || _disposed)
        co_return;
    // Stands outside the try block because inspect() turns its own failures into the error state.
    co_await inspect();
}

QCoro::Task<void> VkMusicBrowserSessionController::disconnect()
{
    const LifetimeToken alive = _lifetime.token();
    if (_disposed)
        co_return;
    setState(VkMusicBrowserSessionState::checking);
    try {
        co_await _cookies.ensureReady();
        if (!alive.isAlive() || _disposed)
            co_return;
        const QList<QUrl> origins = _site.signOutOrigins;
        for (const QUrl &origin : origins) {
            const QStringList names = co_await _cookies.cookieNames(origin);
            if (!alive.isAlive())
                co_return;
            // Every listed name goes, not just those with the session prefix. If a later call
            // fails, the cookies already deleted stay deleted and the state becomes error.
            for (const QString &name : names) {
                co_await _cookies.deleteCookie(name, origin);
                if (!alive.isAlive())
                    co_return;
            }
        }
    } catch (const std::exception &error) {
        if (!alive.isAlive())
            co_return;
        _errorText = exceptionText(error);
        setState(VkMusicBrowserSessionState::error);
        co_return;
    }
    _errorText.reset();
    setState(VkMusicBrowserSessionState::disconnected);
}

#include "moc_vk_music_browser_session_controller.cpp"
