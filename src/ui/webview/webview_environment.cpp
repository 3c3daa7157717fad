/*
 * Sets up one persistent web engine profile for the whole process and lets callers wait until that
 * is done. The calls have an order: prepareProcess() before the application object exists, then
 * the storage folder, then ensureReady(), whose first call does the work. These steps share one
 * process-wide state, which the accessors for the profile, page handler and counter read. A failed
 * preparation is logged, not thrown to the caller, and is not tried again.
 */
#include "ui/webview/webview_environment.h"

#include "core/common/completion.h"
#include "core/common/lumora_exception.h"
#include "core/common/private_files.h"
#include "ui/webview/webview_page_scheme_handler.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QPointer>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlScheme>

#include <optional>

#include <unistd.h>

namespace {

struct EnvironmentState {
    QString storageDirectory;
    std::optional<Completion> preparation;
    // Guarded pointers: the application owns the profile and the profile owns the handler, so both
    // read as null once their owner has deleted them.
    QPointer<QWebEngineProfile> profile;
    QPointer<WebviewPageSchemeHandler> pages;
    bool schemeRegistered = false;
    int preparations = 0;
};

EnvironmentState &state()
{
    static EnvironmentState instance;
    return instance;
}

void prepare(EnvironmentState &environment)
{
    // Counted before the checks, so a failed attempt counts too.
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
    // Without a scheme registered by prepareProcess() no handler is installed, and pages() stays
    // null.
    if (environment.schemeRegistered) {
        auto *pages = new WebviewPageSchemeHandler(profile);
        profile->installUrlSchemeHandler(WebviewPageSchemeHandler::scheme, pages);
        environment.pages = pages;
    }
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
    // Custom schemes must be registered before the application object exists; called later, this
    // step is skipped and schemeRegistered is left as it was.
    if (!QCoreApplication::instance()) {
        WebviewPageSchemeHandler::registerScheme();
        state().schemeRegistered = true;
    }
}

void WebviewEnvironment::setStorageDirectory(const QString &applicationDataDirectory)
{
    // Read only by the first ensureReady(); a folder set after that changes nothing.
    state().storageDirectory = applicationDataDirectory;
}

QCoro::Task<void> WebviewEnvironment::ensureReady()
{
    EnvironmentState &environment = state();
    if (!environment.preparation) {
        // Set before the work starts and never cleared, so later callers skip this block and only
        // wait.
        environment.preparation.emplace();
        try {
            prepare(environment);
        } catch (const std::exception &error) {
            // The web views then run on the engine's default profile.
            qWarning().noquote() << "Could not prepare the web view environment:" << exceptionText(error);
        }
        // Completed after a failure too, or callers would wait forever; when a check in prepare()
        // failed, profile() is null.
        environment.preparation->complete();
    }
    const Completion preparation = *environment.preparation;
    co_await preparation.wait();
}

QWebEngineProfile *WebviewEnvironment::profile() { return state().profile; }

WebviewPageSchemeHandler *WebviewEnvironment::pages() { return state().pages; }

int WebviewEnvironment::preparationCount() { return state().preparations; }
