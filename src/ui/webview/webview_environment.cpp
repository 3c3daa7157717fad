#include "ui/webview/webview_environment.h"

#include "core/common/completion.h"
#include "core/common/lumora_exception.h"
#include "core/common/private_files.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QPointer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <optional>
#include <utility>

#include <unistd.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

struct EnvironmentState {
    QString storageDirectory;
    std::optional<Completion> preparation;
    QPointer<QWebEngineProfile> profile;
    int preparations = 0;
    QList<QPointer<QWebEngineView>> released;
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
    if (environment.storageDirectory.isEmpty())
        throw StateError(QStringLiteral("No folder was given for the web view profile"));
    const QString root = QDir(environment.storageDirectory).filePath(QStringLiteral("webview"));
    ensurePrivateDirectory(root, FolderPlace::usersOwn);
    // Named, so cookies and site storage (music services' sign-ins) persist.
    auto *profile = new QWebEngineProfile(QString::fromLatin1(WebviewEnvironment::profileName),
                                          QCoreApplication::instance());
    profile->setPersistentStoragePath(QDir(root).filePath(QStringLiteral("storage")));
    profile->setCachePath(QDir(root).filePath(QStringLiteral("cache")));
    profile->setPersistentCookiesPolicy(QWebEngineProfile::AllowPersistentCookies);
    profile->settings()->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
    environment.profile = profile;
}

} // namespace

void WebviewEnvironment::prepareProcess()
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (!flags.contains(autoplayArgument)) {
        if (!flags.isEmpty())
            flags += ' ';
        flags += autoplayArgument;
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
    }
    // The engine's sandbox cannot run as root (containers, CI); an ordinary
    // user keeps it.
    if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}

void WebviewEnvironment::setStorageDirectory(const QString &applicationDataDirectory)
{
    state().storageDirectory = applicationDataDirectory;
}

QCoro::Task<void> WebviewEnvironment::ensureReady()
{
    EnvironmentState &environment = state();
    if (!environment.preparation) {
        environment.preparation.emplace();
        try {
            prepare(environment);
        } catch (const std::exception &error) {
            // The web views then run on the engine's default profile.
            qWarning().noquote() << "Could not prepare the web view environment:" << exceptionText(error);
        }
        environment.preparation->complete();
    }
    const Completion preparation = *environment.preparation;
    co_await preparation.wait();
}

QWebEngineProfile *WebviewEnvironment::profile() { return state().profile; }

int WebviewEnvironment::preparationCount() { return state().preparations; }

void WebviewEnvironment::releaseView(QWebEngineView *view)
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
        // What the page's compositing held in this process is free once the
        // last released view is gone: hand the heap's free pages back.
        QObject::connect(view, &QObject::destroyed, [] {
#if defined(__GLIBC__)
            if (WebviewEnvironment::releasedViewsWaiting() == 0)
                ::malloc_trim(0);
#endif
        });
    }
    view->deleteLater();
}

void WebviewEnvironment::deleteReleasedViews()
{
    const QList<QPointer<QWebEngineView>> waiting = std::exchange(state().released, {});
    for (const QPointer<QWebEngineView> &view : waiting)
        delete view.data();
}

int WebviewEnvironment::releasedViewsWaiting()
{
    EnvironmentState &environment = state();
    environment.released.removeAll(nullptr);
    return int(environment.released.size());
}
