#pragma once

#include "app/presentation/environment_switch.h"
#include "app/presentation/home/home_section.h"
#include "app/presentation/shell_context.h"
#include "app/runtime/desktop_core_facade.h"
#include "core/common/lifetime_guard.h"
#include "features/settings/presentation/settings_draft_store.h"
#include "features/stream_markers/domain/stream_marker.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class AuthController;
class CompactOverlayController;
class LumoraWidgetStudioDialogs;
class DesktopUpdateController;
class DesktopWindowController;
class HomeNavigation;
class HomeTopBar;
class QBoxLayout;
class QStackedLayout;
class WindowDialogWatch;

// What fills the home screen before the account's runtime exists: a
// spinner, or the failure with its text (there is no retry: signing out
// and in again builds a new home screen).
class HomeCoreLoading final : public QWidget {
    Q_OBJECT

public:
    HomeCoreLoading(const ShellContext &context, std::optional<QString> error, QWidget *parent = nullptr);

    const std::optional<QString> &error() const { return _error; }

private:
    std::optional<QString> _error;
};

// The section pages: the live workspace stays built in the background
// while another section is shown; the page of any other section is built
// anew when it is selected.
class HomeContent final : public QWidget {
    Q_OBJECT

public:
    HomeContent(const ShellContext &context, QWidget *parent = nullptr);

    // Without a core: the loading view (with the error, if any).
    void show(DesktopCoreFacade *core, const std::optional<QString> &error, HomeSection section);
    // Shows every page in the current language: a page that keeps state
    // of its own and declares a `retranslate()` slot re-reads its texts in
    // place; any other page (and the loading view) is built anew.
    void retranslate();
    QWidget *workspaceLayer() const { return _workspace; }
    QWidget *sectionLayer() const { return _sectionPage; }
    HomeCoreLoading *loading() const { return _loading; }
    // The title of the page shown in front.
    QString visiblePageTitle() const;

private:
    QWidget *sectionPage(HomeSection section, DesktopCoreFacade *core);
    // Puts `fresh` where `old` stands in the stack (in front if it was).
    void replacePage(QWidget *old, QWidget *fresh);
    // Re-reads the page's texts in place, or builds it anew; gives the page now shown.
    QWidget *retranslatePage(QWidget *page, HomeSection section);

public:
    // Builds the stream section over a running account; without it the
    // section shows its frame.
    void setStreamSectionFactory(std::function<QWidget *(DesktopCoreFacade &)> factory)
    {
        _streamSectionFactory = std::move(factory);
    }

    // Builds the settings section over a running account.
    void setSettingsSectionFactory(std::function<QWidget *(DesktopCoreFacade &)> factory)
    {
        _settingsSectionFactory = std::move(factory);
    }

    // Builds the widgets section over a running account.
    void setWidgetsSectionFactory(std::function<QWidget *(DesktopCoreFacade &)> factory)
    {
        _widgetsSectionFactory = std::move(factory);
    }

    // Builds the links section over a running account.
    void setLinksSectionFactory(std::function<QWidget *(DesktopCoreFacade &)> factory)
    {
        _linksSectionFactory = std::move(factory);
    }
    // Builds the music screen's Spotify page over a running account; without
    // it that page shows its placeholder.
    void setSpotifyPageFactory(std::function<QWidget *(DesktopCoreFacade &)> factory)
    {
        _spotifyPageFactory = std::move(factory);
    }
    // Writes the links page's pending change, when it is shown (the
    // program closes).
    QCoro::Task<void> flushLinks();

private:
    std::function<QWidget *(DesktopCoreFacade &)> _streamSectionFactory;
    std::function<QWidget *(DesktopCoreFacade &)> _linksSectionFactory;
    std::function<QWidget *(DesktopCoreFacade &)> _widgetsSectionFactory;
    std::function<QWidget *(DesktopCoreFacade &)> _settingsSectionFactory;
    std::function<QWidget *(DesktopCoreFacade &)> _spotifyPageFactory;

    const ShellContext &_context;
    QStackedLayout *_stack;
    QPointer<HomeCoreLoading> _loading;
    QPointer<QWidget> _workspace;
    QPointer<QWidget> _sectionPage;
    std::optional<HomeSection> _builtSection;
    QPointer<DesktopCoreFacade> _shownCore;
    std::optional<QString> _shownError;
};

// The screen of a signed-in account: the rail, the top bar and the section
// content. It builds the account's runtime once through the factory, shows
// each new status message once as a warning toast, starts the background
// services once the first frames are on screen, and shuts the runtime down
// when the program exits or the screen goes away.
class HomeScreen final : public QWidget {
    Q_OBJECT

public:
    using CoreChanged = std::function<void(DesktopCoreFacade *)>;

    HomeScreen(const ShellContext &context, AuthController &auth, DesktopWindowController &window,
               DesktopUpdateController &updates, DesktopCoreFactory coreFactory, QString languageCode,
               CoreChanged onCoreChanged, QWidget *parent = nullptr);
    ~HomeScreen() override;

    // Where the screen registers its shutdown (compact overlay, then core)
    // for the application to await before an environment switch; done at
    // once when the core already runs, cleared when the screen goes away.
    void setBeforeSwitchRegistration(BeforeSwitchRegistration registration);

    HomeSection section() const { return _section; }
    SettingsSection settingsSection() const { return _settingsSection; }
    void selectSection(HomeSection section);
    void openSettings(SettingsSection section);
    void settingsSectionChanged(SettingsSection section);
    void openProfile() { openSettings(SettingsSection::profile); }
    // Shows everything in the current language without touching the
    // account's runtime: the rail and the top bar (with the desktop menu)
    // are built anew, the content re-translates its pages.
    void retranslate();
    // The interface language now in force, for what the account's runtime
    // words in it (the summary's "auto" language); call before retranslate().
    void setInterfaceLanguage(const QString &languageCode);

    DesktopCoreFacade *core() const { return _core.get(); }
    CompactOverlayController *overlay() const { return _overlay.get(); }
    const std::optional<QString> &coreError() const { return _error; }
    bool backgroundServicesStarted() const { return _backgroundStarted; }

    HomeNavigation *navigation() const { return _navigation; }
    HomeTopBar *topBar() const { return _topBar; }
    HomeContent *content() const { return _content; }

private:
    QCoro::Task<void> initializeCore(QString languageCode);
    QCoro::Task<void> startBackground(QPointer<DesktopCoreFacade> core);
    void handleStatus();
    // Opens the marker editor for the core's newest quick-marker request,
    // once per sequence number and one editor at a time.
    void handleQuickMarkerRequest();
    QCoro::Task<void> openQuickMarkerEditor(QPointer<DesktopCoreFacade> core, StreamMarkerQuickAddRequest request);
    void refresh();
    // Builds the rail and the top bar, in place of the old ones if any.
    void buildChrome();
    // Deletes the dialogs open over the window: they hold what this screen owns.
    void closeDialogs();
    void registerBeforeSwitch();
    QWidget *buildSettingsScreen(DesktopCoreFacade &core);

    const ShellContext &_context;
    AuthController &_auth;
    DesktopWindowController &_window;
    DesktopUpdateController &_updates;
    DesktopCoreFactory _coreFactory;
    CoreChanged _onCoreChanged;
    BeforeSwitchRegistration _registerBeforeSwitch;
    HomeSection _section = HomeSection::stream;
    SettingsSection _settingsSection = SettingsSection::application;
    std::unique_ptr<DesktopCoreFacade> _core;
    QString _languageCode;
    std::unique_ptr<CompactOverlayController> _overlay;
    // The compact overlay makes way for the dialogs of the window this screen is in.
    WindowDialogWatch *_dialogWatch = nullptr;
    std::unique_ptr<LumoraWidgetStudioDialogs> _widgetDialogs;
    // The settings cards' unsaved texts: they outlive a rebuild of the page
    // (language, developer tools), not a change of settings section, a visit
    // to another home section or the account's core.
    SettingsDraftStore _settingsDrafts;
    std::optional<QString> _error;
    std::optional<QString> _lastToast;
    bool _backgroundStarted = false;
    qint64 _lastMarkerSequence = 0;
    bool _markerDialogOpen = false;
    QBoxLayout *_row;
    QBoxLayout *_column;
    HomeNavigation *_navigation = nullptr;
    HomeTopBar *_topBar = nullptr;
    HomeContent *_content;
    LifetimeGuard _lifetime;
};
