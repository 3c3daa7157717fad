#include "app/presentation/debug/debug_overlay_host.h"

#include "app/distribution/desktop_update_controller.h"
#include "app/presentation/debug/dev_tools_panel.h"
#include "app/presentation/debug/dev_tools_visibility.h"
#include "app/presentation/debug/widgets/desktop_update_dev_tools.h"
#include "app/presentation/debug/widgets/general_dev_tools.h"
#include "app/presentation/debug/widgets/music_dev_tools.h"
#include "app/presentation/debug/widgets/tts_dev_tools.h"
#include "app/presentation/shell_context.h"
#include "app/runtime/desktop_core_facade.h"
#include "core/auth/application/auth_controller.h"
#include "core/auth/credential_store.h"
#include "features/debug/domain/dev_tools_accent_tap_notification.h"
#include "ui/design_system/controls/lumora_button.h"
#include "ui/design_system/controls/lumora_focus_return.h"
#include "ui/design_system/controls/lumora_text.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcut>

namespace {

// Distances of the developer tools from the window's edges.
constexpr int devToolsLauncherMargin = 10;
constexpr int devToolsPanelMargin = 18;
constexpr int devToolsPanelWidth = 420;

// The dimmed layer between the page and the open panel; a click on it
// closes the panel.
class DevToolsScrim final : public QWidget {
public:
    DevToolsScrim(std::function<void()> onClick, QWidget *parent) : QWidget(parent), _onClick(std::move(onClick)) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QColor dim(Qt::black);
        dim.setAlphaF(0.24f);
        QPainter(this).fillRect(rect(), dim);
    }
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        event->accept();
        if (rect().contains(event->position().toPoint()) && _onClick)
            _onClick();
    }

private:
    std::function<void()> _onClick;
};

} // namespace

DebugOverlayHost::DebugOverlayHost(const ShellContext &context, CredentialStore *credentials, QWidget *page,
                                   AuthController &auth, DesktopUpdateController &updates,
                                   AppEnvironmentController *environment, bool switchingEnvironment,
                                   SwitchAction onSwitchEnvironment, DesktopCoreFacade *core, QWidget *parent)
    : QWidget(parent), _context(context), _credentials(credentials), _environment(environment), _core(core),
      _switching(switchingEnvironment), _onSwitch(std::move(onSwitchEnvironment))
{
    // It draws nothing of its own, so it is no Tab stop either: its
    // shortcut works in the whole window without it.
    setFocusPolicy(Qt::NoFocus);
    _launcher = new LumoraButton(context.theme, context.text("ui.dev_2fada4"), LumoraButtonVariant::secondary,
                                 LumoraButtonSize::small, this);
    _launcher->setObjectName(QStringLiteral("devToolsLauncher"));
    connect(_launcher, &LumoraButton::clicked, this, [this] { togglePanel(); });
    _scrim = new DevToolsScrim([this] { togglePanel(); }, this);
    _panel = buildPanel();

    // Held keys repeat the toggle, as a held shortcut does everywhere. It
    // works wherever the focus is in the window, or with none, but not in a
    // layer above the overlay (a dialog).
    _shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D), this);
    _shortcut->setContext(Qt::WindowShortcut);
    _shortcut->setAutoRepeat(true);
    _shortcut->setEnabled(false);
    connect(_shortcut, &QShortcut::activated, this, [this] {
        const QWidget *focused = QApplication::focusWidget();
        if (!focused || isAncestorOf(focused))
            togglePanel();
    });

    if (environment)
        connect(environment, &AppEnvironmentController::changed, this, [this] { refreshGeneralTab(); });
    if (context.devTools)
        connect(context.devTools, &DevToolsVisibility::changed, this, [this] { applyVisibility(); });
    setControllers(auth, updates);
    setPage(page);
    applyVisibility();
    restoreDeveloperMode();
    // It holds the keys while nothing in the window does (given in code,
    // never by Tab), so the window's activation does not hand them to the
    // first field of the page; Tab from it goes to the first stop.
    setFocus(Qt::OtherFocusReason);
}

DebugOverlayHost::~DebugOverlayHost() { _lifetime.dispose(); }

DevToolsPanel *DebugOverlayHost::buildPanel()
{
    QStringList labels;
    for (const QString &key : tabLabelKeys())
        labels.append(_context.translator.text(key));
    return new DevToolsPanel(
        _context, labels, [this](int index) { selectTab(static_cast<Tab>(index)); }, [this] { togglePanel(); }, this);
}

void DebugOverlayHost::retranslate()
{
    _launcher->setLabel(_context.text("ui.dev_2fada4"));
    // The old panel may hold the click that changed the language.
    DevToolsPanel *old = _panel;
    old->hide();
    old->deleteLater();
    _panel = buildPanel();
    _panel->hide();
    place();
    applyVisibility();
}

QStringList DebugOverlayHost::tabLabelKeys()
{
    return {QStringLiteral("ui.general_9239ee"), QStringLiteral("ui.tts_eacaf3"), QStringLiteral("ui.music_131260"),
            QStringLiteral("ui.updates_c76d18")};
}

void DebugOverlayHost::setPage(QWidget *page)
{
    if (_page == page)
        return;
    _page = page;
    if (page) {
        page->setParent(this);
        page->setGeometry(rect());
        page->setVisible(_pushed.isNull());
        page->lower();
    }
}

void DebugOverlayHost::setControllers(AuthController &auth, DesktopUpdateController &updates)
{
    for (const QMetaObject::Connection &connection : std::as_const(_sessionConnections))
        disconnect(connection);
    _sessionConnections.clear();
    const bool updatesChanged = _updates != &updates;
    _auth = &auth;
    _updates = &updates;
    _sessionConnections.append(connect(&auth, &AuthController::changed, this, [this] { refreshGeneralTab(); }));
    if (updatesChanged && _selectedTab == Tab::updates)
        rebuildTab();
    else
        refreshGeneralTab();
}

void DebugOverlayHost::setSwitchingEnvironment(bool switching)
{
    if (_switching == switching)
        return;
    _switching = switching;
    refreshGeneralTab();
}

void DebugOverlayHost::setCore(DesktopCoreFacade *core)
{
    if (_core == core)
        return;
    if (_core)
        disconnect(_core, &QObject::destroyed, this, nullptr);
    _core = core;
    if (core)
        connect(core, &QObject::destroyed, this, [this] {
            if (_selectedTab != Tab::general && _selectedTab != Tab::updates)
                rebuildTab();
        });
    // The speech and music tabs belong to one core: a new one builds them anew.
    if (_selectedTab == Tab::general || _selectedTab == Tab::updates)
        refreshGeneralTab();
    else
        rebuildTab();
}

bool DebugOverlayHost::developerModeOn() const { return _context.devTools && _context.devTools->isEnabled(); }

void DebugOverlayHost::togglePanel()
{
    if (!developerModeOn())
        return;
    _panelOpen = !_panelOpen;
    applyVisibility();
}

void DebugOverlayHost::closePanel()
{
    if (!_panelOpen)
        return;
    _panelOpen = false;
    applyVisibility();
}

void DebugOverlayHost::selectTab(Tab tab)
{
    _selectedTab = tab;
    _panel->setSelectedIndex(static_cast<int>(tab));
    rebuildTab();
}

LumoraButton *DebugOverlayHost::launcher() const { return _launcher->isHidden() ? nullptr : _launcher; }
DevToolsPanel *DebugOverlayHost::panel() const { return _panel->isHidden() ? nullptr : _panel; }
QWidget *DebugOverlayHost::scrim() const { return _scrim->isHidden() ? nullptr : _scrim; }
QWidget *DebugOverlayHost::tabContent() const { return _panel->isHidden() ? nullptr : _panel->content(); }

GeneralDevTools *DebugOverlayHost::generalTab() const { return qobject_cast<GeneralDevTools *>(tabContent()); }

int DebugOverlayHost::panelWidthFor(int windowWidth)
{
    return windowWidth >= devToolsPanelWidth + 2 * devToolsPanelMargin ? devToolsPanelWidth : windowWidth - 32;
}

void DebugOverlayHost::applyVisibility()
{
    const bool on = developerModeOn();
    if (!on)
        _panelOpen = false;
    const bool covered = !_pushed.isNull();
    const bool wasOpen = !_panel->isHidden();
    const bool opens = on && _panelOpen && !covered;
    // (A panel built anew while open, after a language change, keeps where
    // the keys came from.)
    if (opens && !wasOpen && !_focusBeforePanel)
        _focusBeforePanel = QApplication::focusWidget();
    // What a pushed page covers is not there for the keyboard (nor seen).
    if (_page)
        _page->setVisible(!covered);
    _launcher->setVisible(on && !covered);
    // The keys go back before the panel hides: hiding the focused panel
    // would first pass them on to the next stop of the window.
    if (wasOpen && !opens && !covered)
        restoreFocus(_focusBeforePanel);
    _scrim->setVisible(opens);
    _panel->setVisible(opens);
    _shortcut->setEnabled(on && !covered);
    if (_panelOpen && !wasOpen)
        rebuildTab(); // which gives the opened panel the keys
    else if (!_panelOpen && _panel->content())
        _panel->setContent(nullptr); // closing the panel drops the tab's state
    if (on && !covered) {
        // The tools lie over the page, the panel over its scrim and launcher.
        _launcher->raise();
        _scrim->raise();
        _panel->raise();
    }
    if (_pushed)
        _pushed->raise();
    place();
}

void DebugOverlayHost::rebuildTab()
{
    if (_panel->isHidden())
        return;
    QWidget *content = nullptr;
    auto unavailable = [this] {
        auto *message = new LumoraText(
            _context.theme, _context.text("ui.desktopCoreIsNotAvailableInThis_8734a4"),
            [](const LumoraTextTheme &t) { return t.bodyMedium; }, LumoraTextColor::muted);
        message->setWrap(true);
        return message;
    };
    switch (_selectedTab) {
    case Tab::general:
        content = new GeneralDevTools(_context, {});
        break;
    case Tab::tts:
        content = _core ? static_cast<QWidget *>(new TtsDevTools(_context, *_core)) : unavailable();
        break;
    case Tab::music:
        content = _core ? static_cast<QWidget *>(new MusicDevTools(_context, *_core)) : unavailable();
        break;
    case Tab::updates:
        content = _updates ? static_cast<QWidget *>(new DesktopUpdateDevTools(_context, *_updates)) : unavailable();
        break;
    }
    _panel->setSelectedIndex(static_cast<int>(_selectedTab));
    _panel->setContent(content);
    refreshGeneralTab();
    keepFocusInPanel();
}

void DebugOverlayHost::keepFocusInPanel()
{
    // The page lies under the scrim: the keys go to the panel (a tab built
    // anew took the focus of the old one's field with it).
    if (_panel->isHidden())
        return;
    const QWidget *focused = QApplication::focusWidget();
    if (!focused || !_panel->isAncestorOf(focused))
        _panel->setFocus(Qt::OtherFocusReason);
}

void DebugOverlayHost::restoreFocus(QPointer<QWidget> &kept)
{
    QWidget *back = kept;
    kept = nullptr;
    if (back && back->isVisible() && isAncestorOf(back))
        back->setFocus(Qt::OtherFocusReason);
    else if (QWidget *focused = QApplication::focusWidget(); !focused || isAncestorOf(focused))
        setFocus(Qt::OtherFocusReason);
}

bool DebugOverlayHost::focusNextPrevChild(bool next)
{
    // Tab goes round the open panel only, as it does round a dialog.
    QWidget *within = _panel->isHidden() ? nullptr : _panel;
    if (!within)
        return QWidget::focusNextPrevChild(next);
    return lumoraFocusNextWithin(within, next);
}

void DebugOverlayHost::refreshGeneralTab()
{
    GeneralDevTools *general = generalTab();
    if (!general)
        return;
    GeneralDevTools::Fields fields;
    fields.auth = _auth;
    fields.core = _core;
    fields.environment = _environment;
    fields.switchingEnvironment = _switching;
    fields.onSwitchEnvironment = _onSwitch;
    fields.onClose = [this] { closePanel(); };
    fields.onOpenPlayground = [this] { openPlayground(); };
    general->setFields(std::move(fields));
}

void DebugOverlayHost::openPlayground()
{
    if (!_playgroundFactory)
        return;
    QPointer<DebugOverlayHost> self(this);
    QWidget *page = _playgroundFactory([self] {
        if (self)
            self->popPage();
    });
    if (page)
        pushPage(page);
}

LumoraAccessibleFacts DebugOverlayHost::accessibleFacts() const
{
    LumoraAccessibleFacts facts;
    facts.role = QAccessible::Pane;
    const QString title = window()->windowTitle();
    facts.name = title.isEmpty() ? QStringLiteral("Lumora Desk") : title;
    return facts;
}

void DebugOverlayHost::pushPage(QWidget *page)
{
    popPage();
    // The panel that opened the page is closing: the focus it took from the
    // page beneath comes back there when the pushed page goes.
    QWidget *focused = QApplication::focusWidget();
    _focusBeforePush = _focusBeforePanel ? _focusBeforePanel.data() : (_panel->isAncestorOf(focused) ? nullptr : focused);
    _focusBeforePanel = nullptr;
    _pushed = page;
    page->setParent(this);
    page->setGeometry(rect());
    page->show();
    page->setFocus();
    applyVisibility();
}

void DebugOverlayHost::popPage()
{
    if (!_pushed)
        return;
    QWidget *page = _pushed;
    _pushed = nullptr;
    applyVisibility();
    // The keys go back before the page hides (see applyVisibility).
    if (_panel->isHidden()) {
        restoreFocus(_focusBeforePush);
    } else {
        // The panel is open again: it keeps the keys, and gives them back there.
        _focusBeforePanel = _focusBeforePush;
        _focusBeforePush = nullptr;
        keepFocusInPanel();
    }
    page->hide();
    page->deleteLater();
}

bool DebugOverlayHost::event(QEvent *event)
{
    if (event->type() == DevToolsAccentTapNotification::eventType()) {
        const auto *tap = static_cast<DevToolsAccentTapNotification *>(event);
        if (_accentSequence.registerTap(tap->presetIndex()))
            setDeveloperMode(!developerModeOn());
        event->accept(); // the notification goes no further up
        return true;
    }
    return QWidget::event(event);
}

QCoro::Task<void> DebugOverlayHost::setDeveloperMode(bool on)
{
    _visibilityChangedByUser = true;
    _accentSequence.reset();
    if (_context.devTools)
        _context.devTools->setEnabled(on);
    applyVisibility();
    if (!_credentials)
        co_return;
    CredentialStore &store = *_credentials;
    try {
        QString key = QString::fromLatin1(visibilityKey);
        QString value = QString::fromLatin1(on ? "true" : "false");
        co_await store.write(std::move(key), std::move(value));
    } catch (...) {
        // The switch stays changed for this run.
    }
}

void DebugOverlayHost::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

void DebugOverlayHost::place()
{
    if (_page)
        _page->setGeometry(rect());
    if (_pushed)
        _pushed->setGeometry(rect());
    const QSize launcherSize = _launcher->sizeHint();
    _launcher->setGeometry(width() - devToolsLauncherMargin - launcherSize.width(),
                           height() - devToolsLauncherMargin - launcherSize.height(), launcherSize.width(),
                           launcherSize.height());
    _scrim->setGeometry(rect());
    const int panelWidth = panelWidthFor(width());
    _panel->setGeometry(width() - devToolsPanelMargin - panelWidth, devToolsPanelMargin, panelWidth,
                        std::max(0, height() - 2 * devToolsPanelMargin));
}

QCoro::Task<void> DebugOverlayHost::restoreDeveloperMode()
{
    if (!_credentials || !_context.devTools)
        co_return;
    const LifetimeToken alive = _lifetime.token();
    CredentialStore &store = *_credentials;
    std::optional<QString> stored;
    try {
        stored = co_await store.read(QString::fromLatin1(visibilityKey));
    } catch (...) {
        // An unreadable store leaves developer mode off for this run.
        co_return;
    }
    try {
        co_await store.remove(QString::fromLatin1(legacyVisibilityKey));
    } catch (...) {
    }
    // A change through the hidden sequence meanwhile wins over the stored value.
    if (!alive || _visibilityChangedByUser)
        co_return;
    _context.devTools->setEnabled(stored && *stored == QLatin1String("true"));
    applyVisibility();
}

#include "moc_debug_overlay_host.cpp"
