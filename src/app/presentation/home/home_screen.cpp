/*
 * Runs the signed-in home screen: HomeScreen makes the account's runtime and frames the content
 * with rail and top bar, while HomeContent builds and swaps the pages. Selecting a section changes
 * HomeScreen's stored section and then calls refresh(), which hands section, runtime, overlay and
 * error to the chrome and the content. initializeCore() is a coroutine started at the end of the
 * constructor; until it delivers a runtime, a loading page stands in, or an error page if that
 * fails. Pages hold references to the runtime and are rebuilt when it changes, and coroutines
 * check lifetime tokens or guarded pointers after waiting.
 */
#include "app/presentation/home/home_screen.h"

#include "ui/design_system/controls/lumora_overlay.h"

#include "ui/localization/core_message_text.h"
#include "features/music/presentation/spotify_screen.h"

#include "app/presentation/connections/connections_screen.h"
#include "app/presentation/history/history_screen_dialog.h"
#include "app/presentation/home/home_music_section.h"
#include "app/presentation/home/home_stream_section.h"
#include "app/presentation/debug/dev_tools_visibility.h"
#include "app/presentation/home/links_platform_source.h"
#include "app/presentation/settings/settings_account_adapter.h"
#include "app/presentation/settings/settings_core_adapter.h"
#include "app/presentation/settings/settings_speech_adapter.h"
#include "app/web_engine/web_engine_module.h"
#include "app/presentation/settings/settings_summary_adapter.h"
#include "app/presentation/settings/settings_overlay_adapter.h"
#include "app/presentation/settings/settings_update_adapter.h"
#include "app/presentation/settings/settings_window_adapter.h"
#include "features/settings/presentation/settings_screen.h"
#include "features/youtube/data/youtube_temporary_diagnostics.h"
#include "ui/design_system/theme/lumora_theme_controller.h"
#include "ui/localization/lumora_localization.h"
#include "features/links/data/lumora_links_draft_store.h"
#include "features/links/presentation/lumora_links_screen.h"
#include "features/moderation/presentation/moderation_screen.h"
#include "features/widgets/data/mpv_widget_media_player.h"
#include "features/widgets/presentation/widget_studio_dialogs.h"
#include "features/widgets/presentation/editors/lumora_widget_detail_editors.h"
#include "ui/design_system/fonts/lumora_font_catalog.h"
#include "features/widgets/presentation/widgets_screen.h"

#include "app/windowing/compact_overlay_controller.h"
#include "app/windowing/window_dialog_watch.h"

#include "ui/design_system/controls/lumora_page_shell.h"
#include "ui/design_system/controls/lumora_spinner.h"
#include "ui/design_system/controls/lumora_svg_icon.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/theme/lumora_palette.h"
#include "ui/design_system/theme/lumora_theme_scope.h"
#include "ui/design_system/toast/lumora_toast_controller.h"
#include "app/presentation/home/home_navigation.h"
#include "app/presentation/home/home_top_bar.h"
#include "app/windowing/desktop_window_controller.h"
#include "core/auth/application/auth_controller.h"
#include "core/common/clock.h"
#include "core/common/lumora_exception.h"
#include "app/presentation/stream_markers/stream_marker_editor_dialog.h"

#include <QBoxLayout>
#include <QFileDialog>
#include <QPainter>
#include <QStackedLayout>

#include <tuple>

namespace {

QString sectionTitle(const ShellContext &context, HomeSection section)
{
    const char *key = homeSectionTitleKey(section);
    return key ? context.text(key) : QStringLiteral("LumoraLinks");
}

// Exit and sign-out take the compact overlay down before the core it mirrors;
// the links page's pending change is written first.
QCoro::Task<void> shutdownCore(QPointer<CompactOverlayController> overlay, QPointer<DesktopCoreFacade> core,
                               QPointer<HomeContent> content = {})
{
    // A guarded pointer turns null when its object is destroyed, so each is tested again right
    // before use; any of them may go while an earlier step is waited for.
    if (content)
        co_await content->flushLinks();
    if (overlay)
        co_await overlay->shutdown();
    if (core)
        co_await core->shutdown();
    // A sign-out may have started the shutdown already: the program goes
    // on only once its last step has run.
    if (core)
        co_await core->shutdownEnded();
}

// The canvas colour behind the home screen's pages.
class CanvasBackground final : public QWidget {
public:
    explicit CanvasBackground(LumoraThemeScope &theme) : _theme(theme)
    {
        connect(&theme, &LumoraThemeScope::changed, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(rect(), LumoraWorkspacePalette::resolve(_theme.theme()).canvas);
    }

private:
    LumoraThemeScope &_theme;
};

} // namespace

HomeCoreLoading::HomeCoreLoading(const ShellContext &context, std::optional<QString> error, QWidget *parent)
    : QWidget(parent), _error(std::move(error))
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(32, 32, 32, 32);
    outer->addStretch();
    // No error means that the runtime is still being made, so only the spinner is shown.
    if (!_error) {
        outer->addWidget(new LumoraSpinner(context.theme, 32), 0, Qt::AlignHCenter);
    } else {
        auto *box = new QWidget;
        box->setMaximumWidth(520);
        auto *column = new QVBoxLayout(box);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(12);
        column->addWidget(new LumoraSvgIcon(QStringLiteral("assets/svg/error.svg"), 32, context.theme.palette().danger), 0,
                          Qt::AlignHCenter);
        auto *title = new LumoraText(context.theme, context.text("ui.couldNotInitializeLumoraCore_06d1af"),
                                     [](const LumoraTextTheme &t) { return t.titleMedium; }, LumoraTextColor::primary);
        title->setAlignment(Qt::AlignCenter);
        column->addWidget(title);
        // The failure in the streamer's language where it is one the
        // program knows (a full disk, a data folder that cannot be written).
        auto *detail = new LumoraText(context.theme, coreMessageText(context.translator, *_error),
                                      [](const LumoraTextTheme &t) { return t.bodySmall; }, LumoraTextColor::muted);
        detail->setWrap(true);
        detail->setMinimumWidth(1);
        detail->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        column->addWidget(detail);
        // Centred by stretches rather than an alignment: an aligned widget
        // gets its one-line height, and a long detail would be cut.
        auto *row = new QHBoxLayout;
        row->addStretch();
        // The box takes the width first, up to its limit of 520, and the two stretches share the
        // rest: of 636 between the margins, 58 goes to each side.
        row->addWidget(box, 1);
        row->addStretch();
        outer->addLayout(row);
    }
    outer->addStretch();
}

HomeContent::HomeContent(const ShellContext &context, QWidget *parent)
    : QWidget(parent), _context(context), _stack(new QStackedLayout(this))
{
    _stack->setContentsMargins(0, 0, 0, 0);
}

// Makes a new page on each call and caches nothing; show() and retranslatePage() decide when one
// is needed and put it in the stack. A section gets its real page only if the runtime and all else
// it needs are there, otherwise control falls through to the titled frame at the end. The
// accessible name is set on each page because visiblePageTitle() reads the title from it.
QWidget *HomeContent::sectionPage(HomeSection section, DesktopCoreFacade *core)
{
    if (section == HomeSection::stream && core && _streamSectionFactory) {
        QWidget *stream = _streamSectionFactory(*core);
        stream->setAccessibleName(sectionTitle(_context, section));
        return stream;
    }
    if (section == HomeSection::lumora_links && core && _linksSectionFactory) {
        // The factory gives null when no user is signed in or there is no support folder; the
        // frame below then takes the page's place.
        if (QWidget *links = _linksSectionFactory(*core)) {
            links->setAccessibleName(sectionTitle(_context, section));
            return links;
        }
    }
    if (section == HomeSection::widgets && core && core->widgetStudio() && _widgetsSectionFactory) {
        QWidget *widgets = _widgetsSectionFactory(*core);
        widgets->setAccessibleName(sectionTitle(_context, section));
        return widgets;
    }
    if (section == HomeSection::moderation && core && core->moderationScreen()) {
        ModerationViewContext moderation{_context.theme, _context.translator, _context.toasts, &copyToSystemClipboard};
        auto *screen = new ModerationScreen(std::move(moderation), *core->moderationScreen());
        screen->setAccessibleName(sectionTitle(_context, section));
        return screen;
    }
    if (section == HomeSection::music && core && core->musicScreen()) {
        std::function<QWidget *()> spotify;
        // The closure copies the factory, so it does not depend on this object, but it keeps a
        // bare pointer to the runtime; show() replaces the page when the runtime changes.
        if (_spotifyPageFactory)
            spotify = [factory = _spotifyPageFactory, core] { return factory(*core); };
        QWidget *music = buildHomeMusicSection(_context, *core->musicScreen(), std::move(spotify));
        music->setAccessibleName(sectionTitle(_context, section));
        return music;
    }
    if (section == HomeSection::settings && core && _settingsSectionFactory) {
        QWidget *settings = _settingsSectionFactory(*core);
        settings->setAccessibleName(sectionTitle(_context, section));
        return settings;
    }
    if (section == HomeSection::connections && core && core->platformScreen() && _context.devTools) {
        auto *screen = new ConnectionsScreen(_context, *core->platformScreen(), *_context.devTools);
        screen->setAccessibleName(sectionTitle(_context, section));
        return screen;
    }
    // Sections whose screens are not part of this build show their frame
    // with the title; their screens take this place as they arrive.
    LumoraPageShell::Options options;
    options.title = sectionTitle(_context, section);
    options.body = new QWidget;
    options.scrollable = true;
    auto *page = new LumoraPageShell(_context.theme, std::move(options));
    page->setObjectName(options.title);
    page->setAccessibleName(sectionTitle(_context, section));
    return page;
}

// Does nothing unless the links page is the one now built: the cast gives null for the other pages
// and for the frame that can stand in for it.
QCoro::Task<void> HomeContent::flushLinks()
{
    const QPointer<LumoraLinksScreen> links(qobject_cast<LumoraLinksScreen *>(_sectionPage.data()));
    if (links)
        co_await links->flush();
}

void HomeContent::replacePage(QWidget *old, QWidget *fresh)
{
    // Noted before the swap, because removing the current widget makes the layout pick another
    // one.
    const bool inFront = _stack->currentWidget() == old;
    _stack->insertWidget(_stack->indexOf(old), fresh);
    _stack->removeWidget(old);
    // The old page stays a child of this widget until the deferred delete, so it is hidden at
    // once. Deleting it right here could destroy a page whose own click handler led to this call.
    old->hide();
    old->deleteLater();
    if (inFront)
        _stack->setCurrentWidget(fresh);
}

QWidget *HomeContent::retranslatePage(QWidget *page, HomeSection section)
{
    // A page with its own retranslate() stays in place as the same object; any other is built anew
    // below. The method has to be a slot or Q_INVOKABLE to be found, and asking the meta object
    // first avoids Qt's warning about a missing method.
    if (page->metaObject()->indexOfMethod("retranslate()") >= 0 &&
        QMetaObject::invokeMethod(page, "retranslate", Qt::DirectConnection)) {
        page->setAccessibleName(sectionTitle(_context, section));
        return page;
    }
    QWidget *fresh = sectionPage(section, _shownCore);
    replacePage(page, fresh);
    return fresh;
}

void HomeContent::retranslate()
{
    if (_loading) {
        // The stored error is the raw message, so the new page translates it into the language now
        // set.
        auto *fresh = new HomeCoreLoading(_context, _shownError);
        replacePage(_loading, fresh);
        _loading = fresh;
    }
    if (_workspace)
        _workspace = retranslatePage(_workspace, HomeSection::stream);
    if (_sectionPage && _builtSection)
        _sectionPage = retranslatePage(_sectionPage, *_builtSection);
}

QString HomeContent::visiblePageTitle() const
{
    QWidget *front = _stack->currentWidget();
    return front ? front->accessibleName() : QString();
}

// Brings the stack in line with the given runtime, error and section; a repeated call with the
// same values only raises the page again. Without a runtime there is just the loading or error
// page. With one there is the stream workspace, kept as long as that runtime is shown, and at most
// one other section page.
void HomeContent::show(DesktopCoreFacade *core, const std::optional<QString> &error, HomeSection section)
{
    if (!core) {
        if (_loading && _shownError == error && !_shownCore) {
            _stack->setCurrentWidget(_loading);
            return;
        }
        // Pages built from the former runtime go with it. The deferred delete lets a page whose
        // own handler led here finish that handler first.
        for (QWidget *old : std::initializer_list<QWidget *>{_loading, _workspace, _sectionPage}) {
            if (old) {
                _stack->removeWidget(old);
                old->deleteLater();
            }
        }
        _workspace = nullptr;
        _sectionPage = nullptr;
        _builtSection.reset();
        _loading = new HomeCoreLoading(_context, error);
        _stack->addWidget(_loading);
        _stack->setCurrentWidget(_loading);
        _shownCore = nullptr;
        _shownError = error;
        return;
    }
    if (_loading) {
        _stack->removeWidget(_loading);
        _loading->deleteLater();
        _loading = nullptr;
    }
    if (!_workspace || _shownCore != core) {
        if (_workspace) {
            _stack->removeWidget(_workspace);
            _workspace->deleteLater();
        }
        _workspace = sectionPage(HomeSection::stream, core);
        _stack->addWidget(_workspace);
        // A section page still standing was built from the former runtime. An empty _builtSection
        // equals no section, so the comparison below replaces that page even if the same section
        // is asked for.
        _builtSection.reset();
    }
    _shownCore = core;
    _shownError.reset();
    if (section == HomeSection::stream) {
        // Putting the workspace in front first keeps the stack from choosing a page by itself when
        // the section page is removed. Section pages are not kept: coming back to one builds it
        // anew.
        _stack->setCurrentWidget(_workspace);
        if (_sectionPage) {
            _stack->removeWidget(_sectionPage);
            _sectionPage->deleteLater();
            _sectionPage = nullptr;
            _builtSection.reset();
        }
        return;
    }
    if (_builtSection != section) {
        if (_sectionPage) {
            _stack->removeWidget(_sectionPage);
            _sectionPage->deleteLater();
        }
        _sectionPage = sectionPage(section, core);
        _stack->addWidget(_sectionPage);
        _builtSection = section;
    }
    _stack->setCurrentWidget(_sectionPage);
}

HomeScreen::HomeScreen(const ShellContext &context, AuthController &auth, DesktopWindowController &window,
                       DesktopUpdateController &updates, DesktopCoreFactory coreFactory, QString languageCode,
                       CoreChanged onCoreChanged, QWidget *parent)
    : QWidget(parent), _context(context), _auth(auth), _window(window), _updates(updates),
      _coreFactory(std::move(coreFactory)), _onCoreChanged(std::move(onCoreChanged)), _languageCode(languageCode)
{
    // The factories are set before refresh() and the start of the runtime, because the content
    // looks for them at the moment it builds a page.
    _content = new HomeContent(context);
    // Without an image loader the factory stays unset and the content shows the titled frame for
    // the stream.
    if (context.images)
        _content->setStreamSectionFactory([this](DesktopCoreFacade &core) -> QWidget * {
            HomeStreamSection::Actions streamActions;
            streamActions.openConnections = [this] { selectSection(HomeSection::connections); };
            streamActions.openSpeechSettings = [this] { openSettings(SettingsSection::voiceTts); };
            streamActions.openSummarySettings = [this] { openSettings(SettingsSection::aiAssistant); };
            streamActions.openModeration = [this] { selectSection(HomeSection::moderation); };
            streamActions.window = &_window;
            return new HomeStreamSection(_context, core, _overlay.get(), std::move(streamActions));
        });

    _content->setSettingsSectionFactory([this](DesktopCoreFacade &core) { return buildSettingsScreen(core); });

    _content->setWidgetsSectionFactory([this](DesktopCoreFacade &core) -> QWidget * {
        WebEngineModule *pages = _context.webEngine;
        // The dialogs are made on first use and kept across rebuilt pages, while the media library
        // is set each time because the runtime may be another one.
        if (!_widgetDialogs)
            _widgetDialogs = std::make_unique<LumoraWidgetStudioDialogs>(_context.theme, _context.translator);
        _widgetDialogs->setMediaLibrary(core.widgetStudio(), [](const QString &title) -> std::unique_ptr<WidgetMediaPlayer> {
            return std::make_unique<MpvWidgetMediaPlayer>(title);
        });
        WidgetStudioContext studio{_context.theme,
                                   _context.translator,
                                   _context.toasts,
                                   _context.clock,
                                   *_widgetDialogs,
                                   &copyToSystemClipboard,
                                   WidgetPreviewWebViews{[pages] { return pages->ensureReady(); },
                                                         [pages] { return pages->createWidgetPreviewView(); }},
                                   [](const QString &line) { qInfo().noquote() << line; },
                                   nullptr,
                                   LumoraFontCatalog::createDefault()};
        // The editors are made from the context itself, so it has to be filled first; afterwards
        // it is moved into the screen.
        studio.editors = makeLumoraWidgetDetailEditors(studio);
        auto *screen = new WidgetsScreen(std::move(studio), *core.widgetStudio());
        // The runtime's status has no notification of its own.
        connect(&core, &DesktopCoreFacade::changed, screen, &WidgetsScreen::refresh);
        return screen;
    });

    if (context.images)
        _content->setSpotifyPageFactory([this](DesktopCoreFacade &core) -> QWidget * {
            SpotifySongRequestController *spotify = core.spotifySongRequests();
            MusicRequestCoordinator *coordinator = core.musicRequestCoordinator();
            if (!spotify || !coordinator)
                return nullptr;
            auto *page = new SpotifyScreen(
                SpotifyScreenContext{_context.theme, _context.translator, *_context.images, _context.browser,
                                     _context.clock},
                *spotify, *coordinator, [devTools = _context.devTools] { return devTools && devTools->isEnabled(); });
            if (_context.devTools)
                connect(_context.devTools, &DevToolsVisibility::changed, page, &SpotifyScreen::developerModeChanged);
            return page;
        });

    _content->setLinksSectionFactory([this](DesktopCoreFacade &core) -> QWidget * {
        const auto &user = _auth.user();
        // The draft lives in the application support folder of a signed-in account.
        if (!user || _context.supportDirectory.isEmpty())
            return nullptr;
        LumoraLinksViewContext links{_context.theme, _context.translator, _context.toasts, _context.clock,
                                     &lumoraLinksPickImageWithDialog};
        auto *source = core.platformScreen() ? new LinksPlatformSource(*core.platformScreen()) : nullptr;
        // The draft's refused writes are the program's to keep, as every
        // file of the streamer's is.
        auto makeStore = [userId = user->id, folder = _context.supportDirectory, &clock = _context.clock,
                          saves = _context.saves] {
            return std::make_shared<LumoraLinksDraftStore>(userId, folder, clock, saves);
        };
        auto *screen = new LumoraLinksScreen(std::move(links), user->id, _context.supportDirectory, source,
                                             LumoraLinksSettings(), std::move(makeStore));
        screen->setObjectName(QStringLiteral("lumora_links-") + user->id);
        if (source)
            source->setParent(screen); // read by the screen for its whole life
        return screen;
    });

    // A row of rail and canvas, the canvas holding a column of top bar and content. buildChrome()
    // inserts the rail and the top bar at index 0, so they come before what is added here.
    _row = new QHBoxLayout(this);
    _row->setContentsMargins(0, 0, 0, 0);
    _row->setSpacing(0);
    auto *canvas = new CanvasBackground(context.theme);
    _column = new QVBoxLayout(canvas);
    _column->setContentsMargins(0, 0, 0, 0);
    _column->setSpacing(0);
    _column->addWidget(_content, 1);
    _row->addWidget(canvas, 1);
    buildChrome();
    refresh();
    _dialogWatch = new WindowDialogWatch(this);
    // Last, because the coroutine runs in place up to its first real wait: the chrome and
    // _dialogWatch, which it uses, have to exist by then.
    initializeCore(std::move(languageCode));
}

HomeScreen::~HomeScreen()
{
    // Comes first, so that coroutines still waiting find the screen gone when they resume and
    // leave its members alone.
    _lifetime.dispose();
    closeDialogs();
    _window.resetMinimumSize();
    if (_registerBeforeSwitch)
        _registerBeforeSwitch({});
    // The callback is told that there is no runtime while the old one still exists, so a holder
    // can let go of it in time.
    if (_onCoreChanged && _core)
        _onCoreChanged(nullptr);
    _window.setShutdownHook({});
    if (_overlay) {
        if (_core)
            _core->setToggleOverlayHook({});
        _overlay->dispose();
        // Ownership passes to the event loop, so that calls still running in the overlay can end
        // before it is deleted.
        _overlay.release()->deleteLater();
    }
    if (_core) {
        // From here on no signal of the runtime may reach handleStatus(), since the screen is
        // already half taken down.
        disconnect(_core.get(), nullptr, this, nullptr);
        DesktopCoreFacade::release(std::move(_core));
    }
}

void HomeScreen::closeDialogs()
{
    QWidget *top = window();
    if (!top || top == this)
        return;
    // Every dialog open over the window (and one closed but not yet gone)
    // holds this screen's contexts or its account's runtime, which go with
    // the screen: the dialogs go first, the topmost first.
    const QList<LumoraOverlay *> overlays = top->findChildren<LumoraOverlay *>(Qt::FindDirectChildrenOnly);
    for (auto it = overlays.crbegin(); it != overlays.crend(); ++it) {
        (*it)->close();
        // Deleted at once and not with deleteLater(), which would run after the contexts are gone.
        delete *it;
    }
}

// Serves the first build and each language change, since the rail takes its texts when it is
// constructed. The new rail starts on the stream section and the new top bar has no title or
// runtime yet, so a refresh() must follow.
void HomeScreen::buildChrome()
{
    const auto &user = _auth.user();
    auto *navigation =
        new HomeNavigation(_context, user ? user->bestName() : QString(), user ? user->avatarUrl : std::nullopt);
    connect(navigation, &HomeNavigation::sectionSelected, this, [this](HomeSection s) { selectSection(s); });
    connect(navigation, &HomeNavigation::profileRequested, this, [this] { openProfile(); });
    HomeDesktopMenu::Actions actions{[this](HomeSection s) { selectSection(s); },
                                     [this](SettingsSection s) { openSettings(s); }};
    auto *topBar = new HomeTopBar(_context, _window, _updates, std::move(actions));
    if (!_navigation) {
        _row->insertWidget(0, navigation);
        _column->insertWidget(0, topBar);
    } else {
        // The old chrome may be inside the click that changed the language:
        // it goes after this turn. Its open menu closes with it.
        _topBar->menu()->closeMenu();
        for (auto [layout, old, fresh] : {std::tuple<QBoxLayout *, QWidget *, QWidget *>{_row, _navigation, navigation},
                                          std::tuple<QBoxLayout *, QWidget *, QWidget *>{_column, _topBar, topBar}}) {
            // replaceWidget() hands back the layout item of the old widget, which the caller owns;
            // deleting it leaves the widget itself, which goes later.
            delete layout->replaceWidget(old, fresh);
            old->hide();
            old->deleteLater();
        }
    }
    _navigation = navigation;
    _topBar = topBar;
}

void HomeScreen::retranslate()
{
    buildChrome();
    _content->retranslate();
    refresh();
}

void HomeScreen::setInterfaceLanguage(const QString &languageCode)
{
    // Kept even without a runtime: initializeCore() compares it with the code it started with and
    // passes on a change made in between.
    _languageCode = languageCode;
    if (_core)
        _core->setInterfaceLanguageCode(languageCode);
    // The compact overlay is a window of its own: it hears the change over its link.
    if (_overlay)
        _overlay->setInterfaceLanguage(languageCode);
}

void HomeScreen::setBeforeSwitchRegistration(BeforeSwitchRegistration registration)
{
    _registerBeforeSwitch = std::move(registration);
    registerBeforeSwitch();
}

// Called both when the registration arrives and when the runtime is ready; whichever comes second
// finds both parts and does the registering.
void HomeScreen::registerBeforeSwitch()
{
    if (!_registerBeforeSwitch || !_core)
        return;
    // Guarded, so the holder of the hook can still run it after the overlay or the runtime has
    // gone.
    QPointer<CompactOverlayController> overlay(_overlay.get());
    QPointer<DesktopCoreFacade> core(_core.get());
    _registerBeforeSwitch([overlay, core] { return shutdownCore(overlay, core); });
}

void HomeScreen::selectSection(HomeSection section)
{
    // Settings takes its own way, even when it is already open, so that choosing it on the rail
    // leads back to the application section.
    if (section == HomeSection::settings) {
        openSettings(SettingsSection::application);
        return;
    }
    if (section == _section)
        return;
    _section = section;
    refresh();
}

void HomeScreen::openSettings(SettingsSection section)
{
    // Stored before refresh(), because a settings page built there starts on it. If the page
    // already stands, refresh() keeps it and the call below moves it; without a runtime the cast
    // gives null and the stored value waits for the page.
    _settingsSection = section;
    _section = HomeSection::settings;
    refresh();
    if (auto *settings = qobject_cast<SettingsScreen *>(_content->sectionLayer()))
        settings->setSection(section);
}

QWidget *HomeScreen::buildSettingsScreen(DesktopCoreFacade &core)
{
    SettingsViewContext view{_context.theme, _context.translator, &_context.toasts, _context.images,
                             [](QWidget *parent, QString suggestedName) -> QCoro::Task<std::optional<QString>> {
                                 const QString path =
                                     QFileDialog::getSaveFileName(parent, QString(), suggestedName);
                                 co_return path.isEmpty() ? std::nullopt : std::optional<QString>(path);
                             },
                             &_settingsDrafts};
    SettingsScreenServices services;
    services.themes = _context.themes;
    services.localization = _context.localization;
    services.diagnostics = core.youtubeDiagnostics();
    services.onOpenStream = [this] { selectSection(HomeSection::stream); };
    services.buildHistoryPage = [this, guardedCore = QPointer<DesktopCoreFacade>(&core)]() -> QWidget * {
        // The closure may be called after the runtime has gone; it then gives an empty widget and
        // not null.
        if (!guardedCore)
            return new QWidget;
        return HistoryScreenDialog::page(_context, *guardedCore, [this] { selectSection(HomeSection::stream); });
    };
    // The adapters take the screen as their parent, so the screen is made first with part of the
    // services and gets the full set through setServices().
    auto *screen = new SettingsScreen(
        view, services, _settingsSection, [this](SettingsSection section) { settingsSectionChanged(section); },
        _context.devTools && _context.devTools->isEnabled());
    // The adapters live as long as the screen that shows them.
    services.core = new SettingsCoreAdapter(core, screen);
    services.speech = new SettingsSpeechAdapter(core, screen);
    services.summary = new SettingsSummaryAdapter(core, screen);
    services.window = new SettingsWindowAdapter(_window, _context.translator, screen);
    services.updates = new SettingsUpdateAdapter(_updates, screen);
    services.account = new SettingsAccountAdapter(_auth, screen);
    if (_overlay)
        services.overlay = new SettingsOverlayAdapter(*_overlay, screen);
    screen->setServices(std::move(services));
    if (_context.devTools)
        connect(_context.devTools, &DevToolsVisibility::changed, screen,
                [screen](bool enabled) { screen->setDeveloperToolsVisible(enabled); });
    return screen;
}

void HomeScreen::settingsSectionChanged(SettingsSection section)
{
    if (section != _settingsSection)
        _settingsSection = section;
}

// Hands the stored section, runtime, overlay and error to the rail, the top bar with its menu and
// the content. Callers change the members first and then call this.
void HomeScreen::refresh()
{
    // Away from settings nothing unsaved of theirs is kept: the page built on
    // the way back starts from the stored values.
    if (_section != HomeSection::settings)
        _settingsDrafts.clearAll();
    _navigation->setSection(_section);
    _topBar->setTitle(sectionTitle(_context, _section));
    _topBar->menu()->setCore(_core.get());
    _topBar->menu()->setOverlay(_overlay.get());
    _content->show(_core.get(), _error, _section);
}

// Makes the runtime, then the overlay over it, and only then ties both to the window, the owner
// and the background start. A failure to make the runtime ends on the error page. The language
// code is taken by value, so it stays the one the runtime was asked for while _languageCode may
// move on.
QCoro::Task<void> HomeScreen::initializeCore(QString languageCode)
{
    const LifetimeToken alive = _lifetime.token();
    std::unique_ptr<DesktopCoreFacade> built;
    try {
        if (!_coreFactory)
            throw StateError(QStringLiteral("No runtime is available for the signed-in account."));
        // Copied into the coroutine's frame, because the screen with its _coreFactory may be
        // destroyed while the call is waited for.
        DesktopCoreFactory factory = _coreFactory;
        AuthController &auth = _auth;
        built = co_await factory(auth, languageCode);
        // With the screen gone no member may be touched; the new runtime has no other owner yet
        // and is released here.
        if (!alive) {
            DesktopCoreFacade::release(std::move(built));
            co_return;
        }
        if (!built)
            throw StateError(QStringLiteral("The runtime of the signed-in account could not be created."));
        QPointer<DesktopCoreFacade> core(built.get());
        connect(built.get(), &DesktopCoreFacade::changed, this, [this] { handleStatus(); });
        _core = std::move(built);
        // The language may have changed while the runtime was being made.
        if (_languageCode != languageCode)
            _core->setInterfaceLanguageCode(_languageCode);
        _settingsDrafts = SettingsDraftStore();
        if (!_context.supportDirectory.isEmpty()) {
            std::unique_ptr<CompactOverlayController> overlay =
                co_await CompactOverlayController::create(*core, _context.translator, _context.clock, _context.supportDirectory,
                                                          _window.secondaryWindows(), _context.saves);
            // The screen or the runtime may have gone while the overlay was being made. The
            // runtime belonged to _core by then, so only the overlay is left to dispose of.
            if (!alive || !core) {
                overlay->dispose();
                co_return;
            }
            _overlay = std::move(overlay);
            _overlay->setInterfaceLanguage(_languageCode);
            // Drawn inside this window, a dialog is nothing the overlay's
            // window could make way for by itself: it is told.
            _overlay->followDialogsOf(*_dialogWatch);
            // On top, the overlay goes back above this window whenever it
            // is put anew in the stacking ("Always on top" switched).
            connect(&_window, &DesktopWindowController::stackingChanged, _overlay.get(),
                    &CompactOverlayController::keepAboveMainWindow);
            if (const std::optional<QString> &kept = _overlay->preferencesSetAside())
                _context.toasts.warning(_context.translator.text(QStringLiteral("ui.settingsFilesSetAside"),
                                                                 {{QStringLiteral("files"), *kept}}));
            QPointer<CompactOverlayController> hooked(_overlay.get());
            _core->setToggleOverlayHook([hooked]() -> QCoro::Task<void> {
                if (hooked)
                    co_await hooked->toggleVisible();
            });
        }
        QPointer<CompactOverlayController> overlay(_overlay.get());
        QPointer<HomeContent> content(_content);
        // Set once runtime and overlay are known, since the hook captures both as they are now.
        // The content goes along so that a pending change on the links page is written before
        // exit.
        _window.setShutdownHook([overlay, core, content] { return shutdownCore(overlay, core, content); });
        refresh();
        if (_onCoreChanged)
            _onCoreChanged(_core.get());
        registerBeforeSwitch();
        // The runtime may have set a status before its changed signal was connected.
        handleStatus();
        startBackground(core);
    } catch (const std::exception &error) {
        if (!alive)
            co_return;
        DesktopCoreFacade::release(std::move(built));
        _error = failureMessage(error);
        refresh();
    }
}

QCoro::Task<void> HomeScreen::startBackground(QPointer<DesktopCoreFacade> core)
{
    const LifetimeToken alive = _lifetime.token();
    // Taken as a local because the second sleep starts before the lifetime check, when the screen
    // may already be gone.
    Clock &clock = _context.clock;
    // Let the first frames reach the screen before the heavy services start.
    co_await clock.sleep(std::chrono::milliseconds(16));
    co_await clock.sleep(std::chrono::milliseconds(32));
    if (!alive || !core || core != _core.get())
        co_return;
    DesktopWindowController &window = _window;
    co_await window.refreshVisibleSurface();
    // The checks are repeated after the wait, and _backgroundStarted is set right before the
    // start, so the services are started at most once per screen.
    if (!alive || !core || core != _core.get() || _backgroundStarted)
        co_return;
    _backgroundStarted = true;
    core->startBackgroundServices();
}

// Runs at each change of the runtime and shows a new status once. A message brings a toast and is
// remembered, the same text again is skipped, an empty status forgets it, and the same text after
// that brings a toast again.
void HomeScreen::handleStatus()
{
    if (!_core)
        return;
    handleQuickMarkerRequest();
    const QString message = _core->statusMessage().value_or(QString()).trimmed();
    if (message.isEmpty()) {
        _lastToast.reset();
        return;
    }
    if (_lastToast == message)
        return;
    _lastToast = message;
    _context.toasts.warning(coreMessageText(_context.translator, message));
    QPointer<DesktopCoreFacade> core(_core.get());
    QPointer<HomeScreen> self(this);
    // The status is cleared on a later turn of the event loop and not inside the change being
    // handled; screen and runtime are checked again then, because either may have gone.
    QMetaObject::invokeMethod(
        this,
        [self, core] {
            if (self && core && self->_core.get() == core)
                core->clearStatusMessage();
        },
        Qt::QueuedConnection);
}

void HomeScreen::handleQuickMarkerRequest()
{
    // While an editor is open the request is left unrecorded, so the call at the editor's end can
    // still find it.
    if (!_core || _markerDialogOpen)
        return;
    const std::optional<StreamMarkerQuickAddRequest> request = _core->quickStreamMarkerRequest();
    // Sequence numbers are expected to grow, and each is served once: after 3, a further change
    // still carrying 3 is ignored and 4 opens an editor.
    if (!request || request->sequence <= _lastMarkerSequence)
        return;
    _lastMarkerSequence = request->sequence;
    // Dropping the task at the end of the function does not stop the coroutine, which runs on by
    // itself.
    QCoro::Task<void> detached = openQuickMarkerEditor(QPointer<DesktopCoreFacade>(_core.get()), *request);
}

QCoro::Task<void> HomeScreen::openQuickMarkerEditor(QPointer<DesktopCoreFacade> core,
                                                    StreamMarkerQuickAddRequest request)
{
    const LifetimeToken alive = _lifetime.token();
    // Held as a reference of its own, since a failure is reported even when the screen has gone in
    // the meantime.
    LumoraToastController &toasts = _context.toasts;
    // Set before the first wait, so a change arriving during it cannot open a second editor.
    _markerDialogOpen = true;
    std::optional<QString> failure;
    try {
        DesktopWindowController &window = _window;
        co_await window.showAndFocus();
        if (alive && core && core == _core.get()) {
            // The editor's views hold the context: it lives as long as the editor.
            const auto dialog = std::make_shared<HistoryDialogContext>(
                HistoryDialogContext{_context.theme, _context.translator, _context.toasts});
            const StreamMarkerEditorDialog::Parts editor =
                StreamMarkerEditorDialog::open(this, *dialog, *core, request.capturedAt, request.sessionId);
            if (editor.route) {
                // The connected closure holds a share of the context until the route is destroyed,
                // which may be later than the end of the wait below.
                connect(editor.route, &QObject::destroyed, [dialog] { Q_UNUSED(dialog); });
                co_await editor.route->finished();
            }
        }
    } catch (...) {
        // The failure is kept and not passed on, because _markerDialogOpen has to be cleared on
        // this path too.
        failure = failureMessage(std::current_exception());
    }
    if (failure)
        toasts.error(*failure);
    if (!alive)
        co_return;
    _markerDialogOpen = false;
    // A request that came while the editor was open opens the next one.
    if (core && core == _core.get())
        handleQuickMarkerRequest();
}
