#include "app/module/desktop_startup_steps.h"

#include "core/config/app_environment.h"
#include "core/config/build_settings.h"
#include "ui/design_system/theme/lumora_theme_binding.h"
#include "ui/design_system/theme/lumora_theme_controller.h"
#include "ui/design_system/theme/lumora_theme_preferences_store.h"
#include "app/distribution/app_build_info.h"
#include "app/distribution/desktop_release_api.h"
#include "app/distribution/desktop_update_controller.h"
#include "ui/localization/lumora_localization.h"
#include "app/presentation/environment_session_factory.h"
#include "app/presentation/file_save_notices.h"
#include "app/presentation/single_instance_lock.h"
#include "app/runtime/desktop_core_controller.h"
#include "app/windowing/desktop_window_controller.h"
#include "app/windowing/shutdown_requests.h"
#include "app/windowing/host_window_service.h"
#include "app/windowing/paint_activity_log.h"
#include "app/windowing/qt_window_management.h"
#include "app/web_engine/web_engine_module.h"
#include "core/auth/application/auth_controller.h"
#include "core/auth/data/auth_api.h"
#include "core/auth/data/auth_token_storage.h"
#include "core/auth/data/desktop_system_browser.h"
#include "core/auth/data/fallback_credential_store.h"
#include "core/auth/data/keychain_credential_store.h"
#include "core/common/clock.h"
#include "core/common/file_saves.h"
#include "core/common/lumora_exception.h"
#include "core/common/private_files.h"
#include "core/deep_links/application/deep_link_service.h"
#include "core/deep_links/domain/url_scheme_registrar.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QLocale>
#include <QMessageBox>
#include <QStandardPaths>
#include <QTextStream>
#include <QWidget>

namespace {

QUrl websitePage(const QString &path)
{
    QUrl site(BuildSettings::websiteUrl());
    if (!site.isValid() || site.isEmpty())
        return {};
    QString base = site.path();
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    site.setPath(base + path);
    return site;
}

// The runtime of the signed-in account, as the shell's facade.
QCoro::Task<std::unique_ptr<DesktopCoreFacade>> createAccountRuntime(DesktopCoreEnvironment environment,
                                                                     AuthController &auth, QString languageCode)
{
    std::unique_ptr<DesktopCoreController> core =
        co_await DesktopCoreController::create(std::move(environment), auth, std::move(languageCode));
    co_return std::unique_ptr<DesktopCoreFacade>(std::move(core));
}

} // namespace

DesktopStartupSteps::DesktopStartupSteps(QStringList arguments, Host host)
    : _arguments(std::move(arguments)), _host(std::move(host)),
      _dataDirectory(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)),
      _clock(std::make_unique<SystemClock>()), _saves(std::make_unique<FileSaves>(*_clock)),
      _browser(std::make_unique<DesktopSystemBrowser>())
{
}

DesktopStartupSteps::~DesktopStartupSteps()
{
    // The clock goes with the steps; the web engine outlives them.
    if (_host.webEngine)
        _host.webEngine->setClock(nullptr);
    // The view goes first: it watches everything below it.
    _app.reset();
    if (_auth)
        _auth->dispose();
    if (_updates)
        _updates->dispose();
}

bool DesktopStartupSteps::claimSingleInstance(const QStringList &arguments, LaterLaunchHandler onLaterLaunch)
{
    _lock = std::make_unique<SingleInstanceLock>(QStringLiteral("lumora_desk"), SingleInstanceLock::defaultDirectory());
    if (_lock->claim(arguments) == SingleInstanceLock::Claim::handedOver) {
        // Said once on the terminal, so a launch from a shell does not look
        // as if it did nothing.
        QTextStream(stdout) << SingleInstanceLock::handedOverNotice() << Qt::endl;
        return false;
    }
    QObject::connect(_lock.get(), &SingleInstanceLock::argumentsReceived, _lock.get(),
                     [onLaterLaunch](const QStringList &later) { onLaterLaunch(later); });
    // This process owns the profile now: its folder becomes the user's alone
    // before the first preference file is written into it. A folder that
    // cannot be made private is reported by the database when it opens.
    try {
        if (!_dataDirectory.isEmpty())
            ensurePrivateDirectory(_dataDirectory, FolderPlace::usersOwn);
    } catch (const StateError &) {
    }
    return true;
}

void DesktopStartupSteps::releaseSingleInstance()
{
    if (_lock)
        _lock->release();
}

void DesktopStartupSteps::initializeWindowManager()
{
    // Closing the last window must not end the program: the window's own
    // exit sequence does, after the account has shut down.
    QApplication::setQuitOnLastWindowClosed(false);
    // Nor may anything else end it on its own (the last event loop locker
    // going while no window shows): the exit sequence would be cut short
    // and the warning about settings not kept never seen.
    QCoreApplication::setQuitLockEnabled(false);
    // Measuring the program from outside: frames (and paints) to a file.
    const QString paintLog = qEnvironmentVariable(PaintActivityLog::fileVariable);
    if (!paintLog.isEmpty()) {
        const PaintActivityLog::Counting counting = qEnvironmentVariable(PaintActivityLog::widgetsVariable) == u"1"
                                                        ? PaintActivityLog::Counting::FramesAndPaints
                                                        : PaintActivityLog::Counting::Frames;
        _paintLog = std::make_unique<PaintActivityLog>(paintLog, *_clock, counting);
    }
}

void DesktopStartupSteps::initializeMediaPlayer()
{
    // Nothing plays media yet in this build; the player library is set up
    // by the speech and music features when they arrive.
}

void DesktopStartupSteps::initializeLocalization()
{
    _localization = std::make_unique<LumoraLocalization>(
        _dataDirectory, QLocale::system().name().section(QLatin1Char('_'), 0, 0), nullptr, _saves.get());
    _localization->initialize();
}

QCoro::Task<DeepLinkService *> DesktopStartupSteps::createDeepLinkService()
{
    _deepLinks = std::make_unique<DeepLinkService>();
    co_await _deepLinks->initialize();
    // A link on this launch's own command line is the first one.
    _deepLinks->acceptArguments(_arguments);
    co_return _deepLinks.get();
}

QCoro::Task<void> DesktopStartupSteps::registerUrlScheme()
{
    std::unique_ptr<UrlSchemeRegistrar> registrar = UrlSchemeRegistrar::forThisPlatform();
    co_await registrar->registerScheme();
}

void DesktopStartupSteps::createWindowController()
{
    DesktopWindowPlatform platform = DesktopWindowPlatform::forThisDesktop(_dataDirectory);
    // The controller drives the window the program created for it.
    if (_host.window)
        platform.window = std::make_unique<QtManagedWindow>(_host.window.data());
    // The compact overlay opens in a window of the program's, with an
    // application engine of its own.
    if (_host.createWindow)
        platform.secondaryWindows = std::make_unique<HostWindowService>(_host.createWindow);
    _window = std::make_unique<DesktopWindowController>(DesktopWindowPreferencesStore(_dataDirectory, _saves.get()),
                                                        std::move(platform), *_clock, [this](int code) {
                                                            tellSettingsNotKept();
                                                            QCoreApplication::exit(code);
                                                        });
    // Logout, shutdown, Ctrl+C and a closing terminal end the program the
    // way Close does, so nothing typed is lost.
    _shutdownRequests = std::make_unique<ShutdownRequests>();
    _shutdownRequests->exitThrough(*_window);
}

QCoro::Task<void> DesktopStartupSteps::initializeWindowController() { return _window->initialize(); }

QCoro::Task<void> DesktopStartupSteps::showAndFocusWindow()
{
    if (!_window)
        return []() -> QCoro::Task<void> { co_return; }();
    return _window->showAndFocus();
}

void DesktopStartupSteps::initializeTheme()
{
    _theme = std::make_unique<LumoraThemeController>(LumoraThemePreferencesStore(_dataDirectory, _saves.get()));
    _theme->initialize();
}

QCoro::Task<void> DesktopStartupSteps::initializeEnvironment()
{
    _credentials = std::make_unique<FallbackCredentialStore>(std::make_unique<KeychainCredentialStore>());
    _environment = std::make_unique<AppEnvironmentController>(*_credentials);
    // A developer's request for the product service on this machine; the
    // controller decides whether it holds.
    _environment->requestLocalService(qEnvironmentVariable(AppEnvironmentController::localServiceVariable));
    co_await _environment->initialize();
}

QCoro::Task<void> DesktopStartupSteps::initializeUpdates()
{
    auto api = std::make_unique<DesktopReleaseApi>(_environment->profile().apiBaseUrl, *_clock,
                                                   userTemporaryDirectoryPath());
    _updates = std::make_unique<DesktopUpdateController>(std::move(api), AppBuildInfo::resolve(),
                                                         DesktopUpdatePreferencesStore(_dataDirectory, _saves.get()), *_browser,
                                                         QUrl(BuildSettings::websiteUrl()));
    co_await _updates->initialize();
    // Start-up never waits for the release service.
    _updates->checkForUpdates();
}

QCoro::Task<void> DesktopStartupSteps::initializeAccount()
{
    _authApi = std::make_unique<AuthApi>(_environment->profile().apiBaseUrl);
    _tokenStorage = DesktopEnvironmentSessionFactory::tokenStorageFor(*_credentials,
                                                                      _environment->selectedEnvironment());
    _auth = std::make_unique<AuthController>(*_authApi, *_deepLinks, *_tokenStorage, *_browser, *_clock);
    co_await _auth->initialize();
}

void DesktopStartupSteps::buildApplicationView()
{
    // The developer tools' environment switch builds its clients the way
    // the steps above do, on the other environment's address.
    _environmentSessions = std::make_unique<DesktopEnvironmentSessionFactory>(DesktopEnvironmentSessionFactory::Services{
        *_clock, *_browser, *_credentials, userTemporaryDirectoryPath(), _dataDirectory,
        QUrl(BuildSettings::websiteUrl()), _saves.get()});
    _app = std::make_unique<LumoraApp>(LumoraApp::Services{
        *_auth, *_theme, *_window, *_updates, *_environment, *_deepLinks, *_localization, *_clock, *_browser,
        ShellLinks{QUrl(BuildSettings::websiteUrl()), websitePage(QStringLiteral("terms/")),
                   websitePage(QStringLiteral("privacy/"))},
        [this](AuthController &auth, QString languageCode) {
            DesktopCoreEnvironment environment =
                DesktopCoreEnvironment::production(*_clock, *_browser, *_credentials, *_localization,
                                                   _environment->profile());
            environment.supportDirectory = _dataDirectory;
            environment.saves = _saves.get();
            environment.settingsSetAside = takeSettingsSetAside();
            // The account's song requests follow the shell's developer mode.
            environment.developerMode = [this] { return _app && _app->developerMode(); };
            return createAccountRuntime(std::move(environment), auth, std::move(languageCode));
        },
        _dataDirectory, _environmentSessions.get(), _credentials.get(), _host.webEngine, _saves.get()});
}

void DesktopStartupSteps::tellSettingsNotKept()
{
    _saves->finish();
    const QList<FileSaves::NotKept> waiting = _saves->notKept();
    if (waiting.isEmpty() || !_localization)
        return;
    // In the appearance the streamer chose.
    const LumoraTheme theme =
        _theme ? LumoraThemeBinding::resolve(_theme->themeMode(), _theme->accentColor(),
                                             LumoraThemeBinding::desktopPrefersDark(), _theme->profile())
               : LumoraTheme::light(accentPresetColor(LumoraAccentPreset::lavender));
    // Without a screen (the session's display already gone) only the log
    // above tells it.
    const QString platform = QGuiApplication::platformName();
    if (!QGuiApplication::primaryScreen() || platform == u"offscreen" || platform == u"minimal")
        return;
    // Writers go on retrying while the box waits: what they get onto disk
    // meanwhile is no longer named.
    const std::unique_ptr<QMessageBox> box = settingsNotKeptBox(*_localization, waiting, theme);
    const SettingsNotKeptFollower following(*box, *_saves, *_localization);
    waitForAnswer(*box);
}

QStringList DesktopStartupSteps::takeSettingsSetAside()
{
    if (_settingsSetAsideTaken)
        return {};
    _settingsSetAsideTaken = true;
    QStringList setAside;
    for (const std::optional<QString> &name :
         {_window ? _window->preferencesSetAside() : std::nullopt, _theme ? _theme->store().setAside() : std::nullopt,
          _updates ? _updates->preferencesSetAside() : std::nullopt,
          _localization ? _localization->preferencesSetAside() : std::nullopt})
        if (name)
            setAside << *name;
    return setAside;
}

QCoro::Task<void> DesktopStartupSteps::activateAfterFirstFrame()
{
    DesktopWindowController &window = *_window;
    try {
        co_await window.activateAfterFirstFrame();
    } catch (...) {
    }
    if (QWidget *main = window.window(); main && !main->isVisible())
        main->show();
    // The web engine is loaded and prepared after the first frame, not awaited.
    if (WebEngineModule *webEngine = _host.webEngine) {
        webEngine->setStorageDirectory(_dataDirectory);
        webEngine->setClock(_clock.get());
        QCoro::Task<void> webviews = webEngine->ensureReady();
    }
}
