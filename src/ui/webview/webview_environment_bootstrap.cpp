#include "ui/webview/webview_environment_bootstrap.h"

#include "core/common/completion.h"
#include "core/common/lumora_exception.h"
#include "core/common/private_files.h"
#include "ui/webview/released_view_heap_trim.h"
#include "ui/webview/webview_page_scheme_handler.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QGuiApplication>
#include <QOpenGLContext>
#include <QPointer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <QWebEngineUrlScheme>

#include <optional>
#include <utility>

#include <unistd.h>

// Qt's own hook for the process-wide shared OpenGL context (exported by
// Qt GUI; Qt WebEngine declares it the same way).
QT_BEGIN_NAMESPACE
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext *context);
QT_END_NAMESPACE

namespace {

struct EnvironmentState {
    QString storageDirectory;
    std::optional<Completion> preparation;
    QPointer<QWebEngineProfile> profile;
    QPointer<WebviewPageSchemeHandler> pages;
    bool schemeRegistered = false;
    int preparations = 0;
    QList<QPointer<QWebEngineView>> released;
    ReleasedViewHeapTrim heapTrim;
    // The shared graphics context, made only when the engine starts.
    QOpenGLContext *sharedGraphics = nullptr;
};

EnvironmentState &state()
{
    static EnvironmentState instance;
    return instance;
}

void deleteSharedGraphicsContext()
{
    EnvironmentState &environment = state();
    if (QOpenGLContext::globalShareContext() == environment.sharedGraphics)
        qt_gl_set_global_share_context(nullptr);
    delete std::exchange(environment.sharedGraphics, nullptr);
}

// The engine hands its pages' frames to Qt through the shared context: it
// must exist before the engine starts (an engine started without it draws
// without the graphics processor).
void makeSharedGraphicsContext(EnvironmentState &environment)
{
    QOpenGLContext *context = environment.sharedGraphics;
    if (!context || context->isValid() || QOpenGLContext::globalShareContext() != context)
        return;
    context->setScreen(QGuiApplication::primaryScreen());
    context->setFormat(QSurfaceFormat::defaultFormat());
    if (!context->create())
        qWarning().noquote() << "The web views draw without the graphics processor: no OpenGL context could be made";
}

void prepare(EnvironmentState &environment)
{
    ++environment.preparations;
    if (!QCoreApplication::instance())
        throw StateError(QStringLiteral("The web engine needs the application to exist first"));
    makeSharedGraphicsContext(environment);
    if (environment.storageDirectory.isEmpty())
        throw StateError(QStringLiteral("No folder was given for the web view profile"));
    const QString root = QDir(environment.storageDirectory).filePath(QStringLiteral("webview"));
    ensurePrivateDirectory(root, FolderPlace::usersOwn);
    // Named, so cookies and site storage (music services' sign-ins) persist.
    auto *profile = new QWebEngineProfile(QString::fromLatin1(WebviewEnvironmentBootstrap::profileName),
                                          QCoreApplication::instance());
    profile->setPersistentStoragePath(QDir(root).filePath(QStringLiteral("storage")));
    profile->setCachePath(QDir(root).filePath(QStringLiteral("cache")));
    profile->setPersistentCookiesPolicy(QWebEngineProfile::AllowPersistentCookies);
    profile->settings()->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
    environment.profile = profile;
    if (environment.schemeRegistered) {
        auto *pages = new WebviewPageSchemeHandler(profile);
        profile->installUrlSchemeHandler(WebviewPageSchemeHandler::scheme, pages);
        environment.pages = pages;
    }
}

} // namespace

void WebviewEnvironmentBootstrap::prepareProcess()
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // With the attribute (or Qt WebEngine merely loaded) the application
    // would make the shared OpenGL context as it starts: with software
    // rendering that loads LLVM and costs tens of MiB and a good part of a
    // second before the first window. A context not made yet takes its
    // place until the engine starts, after the first frame.
    EnvironmentState &environment = state();
    if (!QCoreApplication::instance() && !QOpenGLContext::globalShareContext() && !environment.sharedGraphics) {
        environment.sharedGraphics = new QOpenGLContext;
        qt_gl_set_global_share_context(environment.sharedGraphics);
        qAddPostRoutine(deleteSharedGraphicsContext);
    }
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
    if (!QCoreApplication::instance()) {
        WebviewPageSchemeHandler::registerScheme();
        state().schemeRegistered = true;
    }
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
        environment.heapTrim.viewReleased();
        // What the page held in this process is freed once the last
        // released view is gone and the engine has settled.
        QObject::connect(view, &QObject::destroyed, [](QObject *gone) {
            // A widget says it is destroyed before its guarded pointers clear.
            QList<QPointer<QWebEngineView>> &waiting = state().released;
            waiting.removeIf([gone](const QPointer<QWebEngineView> &other) {
                return other.isNull() || static_cast<QObject *>(other.data()) == gone;
            });
            state().heapTrim.viewDeleted(int(waiting.size()));
        });
    }
    view->deleteLater();
}

void WebviewEnvironmentBootstrap::deleteReleasedViews()
{
    // The application ends: no clock may time a trim any more.
    state().heapTrim.setClock(nullptr);
    const QList<QPointer<QWebEngineView>> waiting = std::exchange(state().released, {});
    for (const QPointer<QWebEngineView> &view : waiting)
        delete view.data();
}

int WebviewEnvironmentBootstrap::releasedViewsWaiting()
{
    EnvironmentState &environment = state();
    environment.released.removeAll(nullptr);
    return int(environment.released.size());
}

ReleasedViewHeapTrim &WebviewEnvironmentBootstrap::releasedViewHeapTrim() { return state().heapTrim; }
