#include "ui/webview/webview_environment_bootstrap.h"

#include "core/common/completion.h"
#include "core/common/lumora_exception.h"
#include "core/common/private_files.h"
#include "ui/webview/web_engine_memory_trim.h"
#include "ui/webview/web_engine_process.h"
#include "ui/webview/web_engine_profile_cookies.h"
#include "ui/webview/webview_page_scheme_handler.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QGuiApplication>
#include <QOpenGLContext>
#include <QPointer>
#include <QQuickWindow>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <QWebEngineUrlScheme>

#include <optional>
#include <utility>


namespace {

struct EnvironmentState {
    QString storageDirectory;
    std::optional<Completion> preparation;
    QPointer<QWebEngineProfile> profile;
    QPointer<WebviewPageSchemeHandler> pages;
    QPointer<WebEngineProfileCookies> cookies;
    bool schemeRegistered = false;
    int preparations = 0;
    // Held as plain objects: a view's destroyed() comes when it is no
    // longer a QWebEngineView, and a guarded pointer of that type would
    // hand it out as one.
    QList<QPointer<QObject>> released;
    WebEngineMemoryTrim memoryTrim;
};

EnvironmentState &state()
{
    static EnvironmentState instance;
    return instance;
}

void prepare(EnvironmentState &environment)
{
    ++environment.preparations;
    if (!QCoreApplication::instance())
        throw StateError(QStringLiteral("The web engine needs the application to exist first"));
    // The engine starts on Qt's shared GL context (made or only reserved)
    // and ends the process without one.
    if (!QOpenGLContext::globalShareContext())
        throw StateError(QStringLiteral("The web engine needs the process prepared before the application"));
    if (WebEngineProcess::drawsInSoftware())
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    else
        WebEngineProcess::makeSharedGraphicsContext();
    if (environment.storageDirectory.isEmpty())
        throw StateError(QStringLiteral("No folder was given for the web view profile"));
    const QString root = QDir(environment.storageDirectory).filePath(QStringLiteral("webview"));
    ensurePrivateDirectory(root, FolderPlace::usersOwn);
    const QString storage = QDir(root).filePath(QStringLiteral("storage"));
    // Before the profile exists, so the engine has not opened its cookie file.
    auto *cookies = new WebEngineProfileCookies(storage, QCoreApplication::instance());
    // Named, so cookies and site storage (music services' sign-ins) persist.
    auto *profile = new QWebEngineProfile(QString::fromLatin1(WebviewEnvironmentBootstrap::profileName),
                                          QCoreApplication::instance());
    profile->setPersistentStoragePath(storage);
    profile->setCachePath(QDir(root).filePath(QStringLiteral("cache")));
    profile->setPersistentCookiesPolicy(QWebEngineProfile::AllowPersistentCookies);
    profile->settings()->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
    environment.profile = profile;
    cookies->follow(*profile->cookieStore());
    environment.cookies = cookies;
    if (environment.schemeRegistered) {
        auto *pages = new WebviewPageSchemeHandler(profile);
        profile->installUrlSchemeHandler(WebviewPageSchemeHandler::scheme, pages);
        environment.pages = pages;
    }
}

} // namespace

void WebviewEnvironmentBootstrap::prepareProcess()
{
    WebEngineProcess::prepare();
    registerPageScheme();
}

void WebviewEnvironmentBootstrap::registerPageScheme()
{
    // The engine reads its schemes once, when it starts.
    EnvironmentState &environment = state();
    if (environment.schemeRegistered || environment.preparations > 0)
        return;
    WebviewPageSchemeHandler::registerScheme();
    environment.schemeRegistered = true;
}

void WebviewEnvironmentBootstrap::setStorageDirectory(const QString &applicationDataDirectory)
{
    state().storageDirectory = applicationDataDirectory;
}

QCoro::Task<void> WebviewEnvironmentBootstrap::ensureReady()
{
    EnvironmentState &environment = state();
    if (!environment.preparation) {
        environment.preparation.emplace();
        try {
            prepare(environment);
            environment.memoryTrim.engineStarted();
        } catch (const std::exception &error) {
            // The web views then run on the engine's default profile.
            qWarning().noquote() << "Could not prepare the web view environment:" << exceptionText(error);
        }
        environment.preparation->complete();
    }
    const Completion preparation = *environment.preparation;
    co_await preparation.wait();
}

QWebEngineProfile *WebviewEnvironmentBootstrap::profile() { return state().profile; }

WebviewPageSchemeHandler *WebviewEnvironmentBootstrap::pages() { return state().pages; }

WebEngineProfileCookies *WebviewEnvironmentBootstrap::profileCookies() { return state().cookies; }

int WebviewEnvironmentBootstrap::preparationCount() { return state().preparations; }

void WebviewEnvironmentBootstrap::releaseView(QWebEngineView *view)
{
    if (!view)
        return;
    view->hide();
    // Out of its window: the window may be deleted before the event loop
    // turns, and the view must not go with it then, in the middle of a call.
    if (view->parentWidget())
        view->setParent(nullptr);
    // The page goes with the view, whoever created it.
    if (QWebEnginePage *page = view->page(); page && page->parent() != view)
        page->setParent(view);
    EnvironmentState &environment = state();
    environment.released.removeAll(nullptr);
    if (!environment.released.contains(view)) {
        environment.released.append(view);
        environment.memoryTrim.viewReleased();
        // What the page held in this process is freed once the last
        // released view is gone and the engine has settled.
        QObject::connect(view, &QObject::destroyed, [](QObject *gone) {
            // A widget says it is destroyed before its guarded pointers
            // clear; only the object given is compared, never used.
            QList<QPointer<QObject>> &waiting = state().released;
            waiting.removeIf([gone](const QPointer<QObject> &other) { return other.isNull() || other.data() == gone; });
            state().memoryTrim.viewDeleted(int(waiting.size()));
        });
    }
    view->deleteLater();
}

void WebviewEnvironmentBootstrap::deleteReleasedViews()
{
    // The application ends: no clock may time a trim any more.
    state().memoryTrim.setClock(nullptr);
    const QList<QPointer<QObject>> waiting = std::exchange(state().released, {});
    for (const QPointer<QObject> &view : waiting)
        delete view.data();
}

int WebviewEnvironmentBootstrap::releasedViewsWaiting()
{
    EnvironmentState &environment = state();
    environment.released.removeAll(nullptr);
    return int(environment.released.size());
}

WebEngineMemoryTrim &WebviewEnvironmentBootstrap::memoryTrim() { return state().memoryTrim; }
