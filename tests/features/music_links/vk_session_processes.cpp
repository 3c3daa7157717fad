/*
 * Carries out the steps of a browser session test that spans several processes, and starts those
 * processes. One step signs in on a fixture page and leaves the cookie in the storage folder;
 * another opens the same folder in a fresh process, asks the session controller for its state and
 * may sign out. Results travel back as lines on standard output, so the steps share nothing but
 * the folder.
 */
#include "vk_session_processes.h"

#include "features/music_links/application/vk_music_browser_session_controller.h"
#include "features/music_links/domain/vk_music_site.h"
#include "features/music_links/presentation/web_engine_browser_cookies.h"
#include "support/await_task.h"
#include "support/fake_music_link_pages.h"
#include "ui/webview/webview_environment_bootstrap.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTextStream>
#include <QWebEngineCookieStore>
#include <QWebEnginePage>
#include <QWebEngineProfile>

#include <memory>

namespace vk_session_processes {

namespace {

// Bounds each engine wait by itself, not a whole step.
constexpr int engineLimitMs = 90'000;

// The folder is set before the engine is prepared, as the profile is made once per process.
// Callers check the result for null.
QWebEngineProfile *startEngine(const QString &storage)
{
    WebviewEnvironmentBootstrap::setStorageDirectory(storage);
    awaitTask(WebviewEnvironmentBootstrap::ensureReady(), engineLimitMs);
    return WebviewEnvironmentBootstrap::profile();
}

// Loads an address of the fixture site in the profile; whether it loaded.
bool visit(QWebEngineProfile *profile, const QUrl &address)
{
    // The page lives only for this visit; cookies stay with the profile.
    auto page = std::make_unique<QWebEnginePage>(profile);
    std::optional<bool> loaded;
    QObject::connect(page.get(), &QWebEnginePage::loadFinished, page.get(), [&loaded](bool ok) { loaded = ok; });
    page->load(address);
    // A wait that runs out gives false before the empty optional is read.
    return waitUntil([&] { return loaded.has_value(); }, engineLimitMs) && *loaded;
}

VkMusicSite fixtureSite(const FakeMusicLinkPages &pages)
{
    VkMusicSite site;
    // The .invalid domain never resolves, so only the fixture origin can hold a session.
    site.sessionOrigins = {QUrl(QStringLiteral("https://vk.invalid")), pages.url(QStringLiteral("/"))};
    site.signOutOrigins = {pages.url(QStringLiteral("/"))};
    return site;
}

} // namespace

int write(const QString &storage)
{
    QWebEngineProfile *profile = startEngine(storage);
    if (!profile)
        return 2;
    bool set = false;
    // Connected before the visit so that an early cookie is not missed; once seen, later cookies
    // cannot clear the flag.
    QObject::connect(profile->cookieStore(), &QWebEngineCookieStore::cookieAdded, profile,
                     [&set](const QNetworkCookie &cookie) { set = set || cookie.name().startsWith("REMIXSID"); });
    FakeMusicLinkPages pages;
    if (!visit(profile, pages.url(QStringLiteral("/session/set"))) || !waitUntil([&] { return set; }, engineLimitMs))
        return 1;
    WebviewEnvironmentBootstrap::deleteReleasedViews();
    QTextStream(stdout) << "signed in\n";
    return 0;
}

int check(const QString &storage, bool signOut)
{
    QTextStream out(stdout);
    QWebEngineProfile *profile = startEngine(storage);
    if (!profile) {
        out << "no engine\n";
        return 0;
    }
    // A new site on another port: a cookie belongs to the host, not the port.
    FakeMusicLinkPages pages;
    // A page first, as the link player shows one: the engine holds its
    // cookie file by the time the session is asked.
    if (!visit(profile, pages.url(QStringLiteral("/stranger")))) {
        out << "no page\n";
        return 0;
    }
    WebEngineBrowserCookies cookies;
    VkMusicBrowserSessionController session(cookies, fixtureSite(pages));
    awaitTask(session.refresh(), engineLimitMs);
    out << "session: " << session.stateText() << "\n";
    if (signOut) {
        awaitTask(session.disconnect(), engineLimitMs);
        out << "signed out: " << session.stateText() << "\n";
        const bool loaded = visit(profile, pages.url(QStringLiteral("/after-sign-out")));
        const QList<RecordedRequest> requests = pages.server().requestsTo("GET", QStringLiteral("/after-sign-out"));
        const QByteArray sent = requests.isEmpty() ? QByteArray() : requests.first().header("cookie");
        // A failed load without a recorded request reads "no request"; a request without cookies
        // reads "none".
        out << "sent: " << (!loaded && requests.isEmpty() ? QByteArray("no request") : sent.isEmpty() ? QByteArray("none") : sent)
            << "\n";
    }
    out.flush();
    session.dispose();
    return 0;
}

QStringList run(const QStringList &arguments)
{
    QProcess child;
    // Errors pass to this process's own error stream, leaving only result lines to read.
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), arguments);
    if (!child.waitForFinished(120'000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
        // Ends a child that ran out of time, then waits until it is gone.
        child.kill();
        child.waitForFinished();
        return {};
    }
    QStringList lines;
    for (const QByteArray &line : child.readAllStandardOutput().split('\n'))
        if (!line.trimmed().isEmpty())
            lines << QString::fromUtf8(line.trimmed());
    return lines;
}

} // namespace vk_session_processes
