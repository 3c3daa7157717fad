/*
 * Draws the home window's menu bar and runs what its entries do, from settings and dialogs to the
 * update check and the about dialog. The state of the window, the account and the overlay is
 * turned into plain entries each time a menu opens; a panel in a popup overlay shows them and
 * reports the chosen index, and the popup is closed before the entry's action runs. Title buttons,
 * menus and the open index share one numbering, so the menus must keep their count and order.
 * Actions hold guarded pointers and test them again when they run, because the account or the
 * overlay may be gone by then.
 */
#include "app/presentation/home/home_desktop_menu.h"

#include "ui/design_system/accessibility/lumora_accessible.h"
#include "ui/design_system/theme/lumora_color_values.h"
#include "ui/design_system/controls/lumora_button.h"
#include "ui/design_system/controls/lumora_dialog_actions.h"
#include "ui/design_system/controls/lumora_dialog_shell.h"
#include "ui/design_system/controls/lumora_icon_painter.h"
#include "ui/design_system/controls/lumora_popup_overlay.h"
#include "app/presentation/debug/dev_tools_visibility.h"
#include "app/presentation/home/tts_queue_dialog.h"
#include "app/runtime/desktop_core_facade.h"
#include "app/windowing/compact_overlay_controller.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/controls/lumora_tween.h"
#include "ui/design_system/theme/lumora_palette.h"
#include "ui/design_system/theme/lumora_theme_scope.h"
#include "ui/design_system/toast/lumora_toast_controller.h"
#include "app/distribution/app_build_info.h"
#include "app/distribution/desktop_update_controller.h"
#include "app/distribution/desktop_update_text_keys.h"
#include "app/runtime/desktop_core_facade.h"
#include "app/windowing/desktop_window_controller.h"
#include "core/auth/domain/system_browser.h"
#include "features/notes/presentation/lumora_notes_dialog.h"
#include "app/presentation/onboarding/onboarding_art.h"
#include "features/stream/presentation/stream_blacklist_dialog.h"
#include "features/stream/presentation/stream_view_context.h"
#include "app/presentation/history/history_screen_dialog.h"
#include "app/presentation/stream_markers/stream_markers_dialog.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

// A top-level menu title: muted text, a soft fill while hovered or open.
class MenuTitleButton final : public QWidget, public LumoraAccessibleSubject {
public:
    MenuTitleButton(LumoraThemeScope &theme, QString label, std::function<void()> onPress)
        : _theme(theme), _label(std::move(label)), _onPress(std::move(onPress))
    {
        setAttribute(Qt::WA_Hover);
        setAccessibleName(_label);
        const QFont font = theme.font(theme.textTheme().labelMedium.withWeight(500));
        // The label's width plus 8 pixels on both sides, measured once here: a text 40 pixels wide
        // gives a button of 56 by 30.
        setFixedSize(QFontMetrics(font).horizontalAdvance(_label) + 16, 30);
        connect(&theme, &LumoraThemeScope::changed, this, qOverload<>(&QWidget::update));
    }
    // Repaints on every call but tells assistive technology about real turns only, so repeating
    // the same value stays silent.
    void setOpen(bool open)
    {
        const bool turned = open != _open;
        _open = open;
        update();
        if (turned) {
            // These bits name the states that changed, not their new values. Expanded and
            // collapsed flip together, so both are set; accessibleFacts() already gives the new
            // value because _open was stored first.
            QAccessible::State changed;
            changed.expanded = true;
            changed.collapsed = true;
            announceLumoraStateChange(this, changed);
        }
    }

    // A menu button named by its title, expanded while its menu is open.
    LumoraAccessibleFacts accessibleFacts() const override
    {
        LumoraAccessibleFacts facts;
        facts.role = QAccessible::ButtonMenu;
        facts.hasPopup = true;
        facts.expanded = _open;
        return facts;
    }
    void accessiblePress(int item) override
    {
        // A negative item means the button itself. It lists no items of its own, so other indexes
        // are ignored.
        if (item < 0 && _onPress)
            _onPress();
    }

protected:
    void enterEvent(QEnterEvent *) override
    {
        _hovered = true;
        update();
    }
    void leaveEvent(QEvent *) override
    {
        _hovered = false;
        update();
    }
    // Acts on the press, not the release. Other mouse buttons are accepted too, which keeps them
    // from travelling on to the widget behind the menu bar.
    void mousePressEvent(QMouseEvent *event) override
    {
        event->accept();
        if (event->button() == Qt::LeftButton && _onPress)
            _onPress();
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const auto workspace = LumoraWorkspacePalette::resolve(_theme.theme());
        // An open menu keeps its title highlighted after the pointer has moved down into the
        // panel.
        const bool active = _hovered || _open;
        if (active) {
            QPainterPath path;
            const qreal r = _theme.components().controlRadius;
            path.addRoundedRect(QRectF(rect()), r, r);
            painter.fillPath(path, scaleAlpha(workspace.pressedSurface, 0.56));
        }
        painter.setFont(_theme.font(_theme.textTheme().labelMedium.withWeight(500)));
        painter.setPen(active ? _theme.theme().colorScheme().onSurface : workspace.mutedForeground);
        painter.drawText(rect(), Qt::AlignCenter, _label);
    }

private:
    LumoraThemeScope &_theme;
    QString _label;
    std::function<void()> _onPress;
    bool _hovered = false;
    bool _open = false;
};

// The drop-down panel of one menu. Assistive technology reads it as a menu
// named by its title, one menu item per entry with its mark (checked or not)
// and disabled without an action; pressing an item chooses it.
class MenuPanel final : public QWidget, public LumoraAccessibleSubject {
public:
    // The height must add up to the same steps that entryRect() and paintEvent() walk: 4 pixels
    // above and below, 36 per entry and 9 more for a rule. Six entries with one rule give 8 + 6 *
    // 36 + 9 = 233.
    MenuPanel(LumoraThemeScope &theme, QString title, QList<HomeMenuEntry> entries, std::function<void(int)> onChoose)
        : _theme(theme), _title(std::move(title)), _entries(std::move(entries)), _onChoose(std::move(onChoose))
    {
        // Without tracking, Qt sends move events only while a mouse button is held, and the hover
        // fill would not follow the pointer.
        setMouseTracking(true);
        int height = 8;
        for (const HomeMenuEntry &entry : _entries)
            height += (entry.ruleBefore ? 9 : 0) + 36;
        setFixedSize(220, height);
    }

    // Items are listed in entry order, so the index that comes back in accessiblePress() picks the
    // same entry. A mark that is present but false still makes the item checkable, just not
    // checked.
    LumoraAccessibleFacts accessibleFacts() const override
    {
        LumoraAccessibleFacts facts;
        facts.role = QAccessible::PopupMenu;
        facts.name = _title;
        facts.itemRole = QAccessible::MenuItem;
        for (int i = 0; i < _entries.size(); ++i) {
            LumoraAccessibleFacts::Item item;
            item.name = _entries[i].label;
            item.checkable = _entries[i].checked.has_value();
            item.checked = _entries[i].checked.value_or(false);
            item.enabled = static_cast<bool>(_entries[i].action);
            item.area = entryRect(i).toAlignedRect();
            facts.items.append(item);
        }
        return facts;
    }
    void accessiblePress(int item) override
    {
        // Leaves out the panel itself (a negative item), indexes past the end and disabled
        // entries, the same choices a mouse release refuses.
        if (item >= 0 && item < _entries.size() && _entries[item].action && _onChoose)
            _onChoose(item);
    }

protected:
    // Adds up the rows from the top. The 9 pixels of a rule are added before the entry, so they
    // belong to no row: a second entry with a rule starts at 4 + 36 + 9 = 49. An index outside the
    // list gives an empty rectangle.
    QRectF entryRect(int index) const
    {
        qreal y = 4;
        for (int i = 0; i < _entries.size(); ++i) {
            y += _entries[i].ruleBefore ? 9 : 0;
            if (i == index)
                return QRectF(4, y, width() - 8, 36);
            y += 36;
        }
        return {};
    }
    // Compares the height only, so the 4 pixel margins left and right still count as the row. The
    // bottom edge is excluded: the first row covers 4 up to but not including 40, and 40 belongs
    // to the next row if no rule lies between. Rules and the outer padding give -1.
    int entryAt(QPointF point) const
    {
        for (int i = 0; i < _entries.size(); ++i)
            if (const QRectF entry = entryRect(i); point.y() >= entry.top() && point.y() < entry.bottom())
                return i;
        return -1;
    }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        const int hovered = entryAt(event->position());
        // Repaints only when the pointer crosses into another row, not on every move.
        if (hovered != _hovered) {
            _hovered = hovered;
            update();
        }
    }
    void leaveEvent(QEvent *) override
    {
        _hovered = -1;
        update();
    }
    // The press is taken here so it does not reach the parent; the choice itself waits for the
    // release.
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        event->accept();
        // The row under the pointer at release counts, so pressing one entry and dragging to
        // another chooses the second.
        const int index = entryAt(event->position());
        // The callback closes the popup that holds this panel, so it stays the last statement and
        // no member is used after it.
        if (index >= 0 && _entries[index].action && _onChoose)
            _onChoose(index);
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const auto workspace = LumoraWorkspacePalette::resolve(_theme.theme());
        const auto &components = _theme.components();
        QPainterPath panel;
        // The half pixel inset puts the centre of the 1 pixel outline in the middle of the edge
        // pixels. On the bare rectangle half of the line would fall outside the widget and be cut
        // off.
        panel.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), components.popoverRadius, components.popoverRadius);
        painter.fillPath(panel, workspace.raisedSurface);
        painter.strokePath(panel, QPen(workspace.divider, 1));
        const QFont font = _theme.font(_theme.textTheme().bodySmall.withWeight(500));
        painter.setFont(font);
        // Walks the same steps as entryRect(). If a height changes in one place but not the other,
        // the drawn rows and the clickable rows drift apart.
        qreal y = 4;
        for (int i = 0; i < _entries.size(); ++i) {
            const HomeMenuEntry &entry = _entries[i];
            if (entry.ruleBefore) {
                // The line sits 4 pixels into the 9 pixel gap, which leaves 4 pixels free on
                // either side of it.
                painter.fillRect(QRectF(12, y + 4, width() - 24, 1), workspace.dividerStrong);
                y += 9;
            }
            const QRectF row(4, y, width() - 8, 36);
            const bool enabled = static_cast<bool>(entry.action);
            // A disabled entry gets no hover fill, although _hovered still records it.
            if (enabled && i == _hovered) {
                QPainterPath fill;
                fill.addRoundedRect(row, components.controlRadius, components.controlRadius);
                painter.fillPath(fill, workspace.pressedSurface);
            }
            const QColor ink = enabled ? _theme.theme().colorScheme().onSurface
                                       : scaleAlpha(workspace.mutedForeground, components.disabledOpacity);
            // The mark's place is kept free even without a mark, so the labels of one panel line
            // up: the slot covers 12 to 28 and the text starts at 36.
            const QRectF slot(row.left() + 8, row.center().y() - 8, 16, 16);
            if (entry.checked.value_or(false))
                paintLumoraIcon(painter, slot.adjusted(1, 1, -1, -1), QStringLiteral("assets/svg/check.svg"), ink);
            painter.setPen(ink);
            // With a panel 220 wide the row is 212, and 32 on the left and 8 on the right leave
            // 172 pixels; a longer label ends in an ellipsis.
            const QRectF label = row.adjusted(8 + 16 + 8, 0, -8, 0);
            painter.drawText(label, Qt::AlignLeft | Qt::AlignVCenter,
                             QFontMetrics(font).elidedText(entry.label, Qt::ElideRight, qRound(label.width())));
            y += 36;
        }
    }

private:
    LumoraThemeScope &_theme;
    QString _title;
    QList<HomeMenuEntry> _entries;
    std::function<void(int)> _onChoose;
    int _hovered = -1;
};

// Keeps a dialog's context alive as long as its route: the dialog's views
// hold it by reference, and the menu may go away before the dialog closes.
template<typename Context>
void keepDialogContext(QObject *route, std::shared_ptr<Context> context)
{
    // The slot does nothing; what matters is its capture. The connection owns a copy of the shared
    // pointer and lets go of it when the route is destroyed. Without a route nothing is kept, and
    // the context ends with the caller's copy.
    if (route)
        QObject::connect(route, &QObject::destroyed, [context] {});
}

} // namespace

// The context, window and update controller are kept by reference and must outlive the menu bar.
// Only the titles of menus() are used here, so it does not matter that neither the account nor the
// overlay is set yet.
HomeDesktopMenu::HomeDesktopMenu(const ShellContext &context, DesktopWindowController &window,
                                 DesktopUpdateController &updates, Actions actions, QWidget *parent)
    : QWidget(parent), _context(context), _window(window), _updates(updates), _actions(std::move(actions))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    const QList<HomeMenu> current = menus();
    for (int i = 0; i < current.size(); ++i) {
        // The button keeps its index, not its menu: the entries are looked up again on opening. A
        // press on the title of the open menu closes it.
        auto *button = new MenuTitleButton(context.theme, current[i].title, [this, i] {
            if (_openIndex == i)
                closeMenu();
            else
                openMenu(i);
        });
        row->addWidget(button);
        _buttons.append(button);
    }
}

// Defined here because the header only forward-declares the controller, while assigning to a
// QPointer needs the complete type.
void HomeDesktopMenu::setOverlay(CompactOverlayController *overlay) { _overlay = overlay; }

// Values such as the marks are read once per call and captured, so an entry switches to the
// opposite of what it showed. Nothing is cached between calls.
QList<HomeMenu> HomeDesktopMenu::menus() const
{
    const ShellContext &c = _context;
    // Decides which entries are enabled now. The guarded pointer below is tested again when an
    // action runs, since the account can go away while the menu is open.
    const bool hasCore = _core != nullptr;
    QPointer<DesktopWindowController> window(&_window);
    // The callbacks are copied into the action, so it can run without the menu bar.
    const auto select = [this](HomeSection section) -> std::function<void()> {
        return [actions = _actions, section] {
            if (actions.selectSection)
                actions.selectSection(section);
        };
    };
    const auto settings = [this](SettingsSection section) -> std::function<void()> {
        return [actions = _actions, section] {
            if (actions.openSettings)
                actions.openSettings(section);
        };
    };
    const bool onTop = _window.preferences().alwaysOnTop;
    // No value for the mark means a plain entry, false an unticked check entry. Leaving out the
    // action makes the entry disabled.
    const auto entry = [&c](const char *key, std::function<void()> action = {}, std::optional<bool> checked = std::nullopt,
                            bool ruleBefore = false) {
        return HomeMenuEntry{c.text(key), std::move(action), checked, ruleBefore};
    };
    // This method is const, so the pointer is too. The dialogs need a changeable parent widget,
    // which is why the actions cast the const away.
    QPointer<const HomeDesktopMenu> self(this);
    QPointer<DesktopCoreFacade> core(_core);
    QPointer<CompactOverlayController> overlay(_overlay);
    // An action on the running account; none (a disabled entry) while it loads.
    const auto onCore = [hasCore, core](std::function<void(DesktopCoreFacade &)> act) -> std::function<void()> {
        if (!hasCore)
            return {};
        return [core, act] {
            if (core)
                act(*core);
        };
    };
    QList<HomeMenu> result;
    // Stays empty without an overlay, which leaves the entry disabled and unticked.
    std::function<void()> toggleOverlay;
    if (overlay)
        toggleOverlay = [overlay] {
            // A QCoro task starts at once and runs on after its Task object is destroyed, so
            // dropping the object only means that nobody waits for it.
            if (overlay)
                QCoro::Task<void> detached = overlay->toggleVisible();
        };
    result.append(HomeMenu{c.text("ui.view_69bd4e"),
                           {entry("ui.compactOverlay_91b467", toggleOverlay, overlay && overlay->isVisible()),
                            entry(
                                "ui.alwaysOnTop_78c57e",
                                [window, onTop] {
                                    if (window)
                                        window->setAlwaysOnTop(!onTop);
                                },
                                onTop)}});
    std::function<void()> openQueue;
    if (hasCore)
        openQueue = [self, core] {
            if (self && core)
                TtsQueueDialog::show(const_cast<HomeDesktopMenu *>(self.data()), self->_context, *core);
        };
    std::function<void()> openBlacklist;
    // The blacklist's views draw with the shared picture cache.
    if (hasCore && c.images)
        openBlacklist = [self, core] {
            if (!self || !core)
                return;
            const ShellContext &shell = self->_context;
            // The image cache can be dereferenced because this action exists only when the cache
            // was there. The context is created on the heap since the dialog goes on using it
            // after this function returns.
            auto view = std::make_shared<StreamViewContext>(StreamViewContext{
                *core, shell.theme, shell.translator, *shell.images, shell.toasts, shell.clock,
                shell.supportDirectory, {}, {}});
            keepDialogContext(StreamBlacklistDialog::open(const_cast<HomeDesktopMenu *>(self.data()), *view), view);
        };
    std::function<void()> openNotes;
    // The controller is looked up twice: now, to decide whether the entry is enabled, and again on
    // the click, when it may be gone.
    if (hasCore && _core->notesController())
        openNotes = [self, core] {
            if (!self || !core || !core->notesController())
                return;
            const ShellContext &shell = self->_context;
            auto dialog = std::make_shared<HistoryDialogContext>(
                HistoryDialogContext{shell.theme, shell.translator, shell.toasts});
            auto parts = LumoraNotesDialog::open(const_cast<HomeDesktopMenu *>(self.data()), *dialog,
                                                 *core->notesController());
            keepDialogContext(parts.route, dialog);
        };
    const auto openTimestamps = onCore([self](DesktopCoreFacade &target) {
        if (!self)
            return;
        // Looked up on the click, not when the menu was built, so the dialog gets the session of
        // that moment. Without a session nothing opens.
        const std::optional<LumoraSession> session = target.workspaceSession();
        if (!session)
            return;
        const ShellContext &shell = self->_context;
        auto dialog = std::make_shared<HistoryDialogContext>(
            HistoryDialogContext{shell.theme, shell.translator, shell.toasts});
        auto parts = StreamMarkersDialog::open(const_cast<HomeDesktopMenu *>(self.data()), *dialog, target,
                                               session->sessionId());
        keepDialogContext(parts.route, dialog);
    });
    // The resume callback takes its own copy of the actions, because a session may be resumed long
    // after the menu has closed.
    const auto openHistory = onCore([self, actions = _actions](DesktopCoreFacade &target) {
        if (!self)
            return;
        // A resumed session is shown in the live workspace.
        HistoryScreenDialog::open(const_cast<HomeDesktopMenu *>(self.data()), self->_context, target, [actions] {
            if (actions.selectSection)
                actions.selectSection(HomeSection::stream);
        });
    });
    // Connections does not depend on the account, so it stays enabled while the account loads,
    // unlike the entries above it.
    result.append(HomeMenu{c.text("ui.tools_4fa8cc"),
                           {entry("ui.blacklist_8402e8", openBlacklist), entry("ui.notes_aefe50", openNotes),
                            entry("ui.timestamps_b80622", openTimestamps),
                            entry("ui.ttsQueue_acaa26", openQueue),
                            entry("ui.streamHistory_e2f126", openHistory),
                            entry("ui.connections_e67295", select(HomeSection::connections), std::nullopt, true)}});
    QList<HomeMenuEntry> settingsEntries{entry("ui.general_c202d7", settings(SettingsSection::application)),
                                         entry("ui.workspace_09cec5", settings(SettingsSection::streamWorkspace)),
                                         entry("ui.overlay_1356dc", settings(SettingsSection::overlay)),
                                         entry("ui.hotkeys_716d0f", settings(SettingsSection::hotkeys))};
    // A developer-only section of the settings, so a developer-only entry.
    if (c.devTools && c.devTools->isEnabled())
        settingsEntries.append(
            entry("ui.dataDiagnostics_465e26", settings(SettingsSection::dataDiagnostics), std::nullopt, true));
    result.append(HomeMenu{c.text("ui.settings_c7f73b"), settingsEntries});
    // The TikTok panels can be switched when the account can configure them or runs on demo data;
    // without an account neither question is asked.
    const bool tiktokPanels = hasCore && (_core->canConfigureTikTokPanels() || _core->demoData());
    // Makes a check entry for a panel from its setter. A shown panel is ticked and its action
    // calls the setter with false, a hidden one with true. When not enabled, the action is empty
    // but the tick still tells whether the panel is shown.
    const auto panelEntry = [&](const char *key, bool shown, void (DesktopCoreFacade::*set)(bool), bool ruleBefore,
                                bool enabled) {
        return entry(key, enabled ? onCore([shown, set](DesktopCoreFacade &target) { (target.*set)(!shown); })
                                  : std::function<void()>(),
                     hasCore && shown, ruleBefore);
    };
    // Built by hand, not with panelEntry, because its setter returns a task while panelEntry takes
    // setters that return nothing.
    const bool music = hasCore && _core->showMusicWorkspacePanel();
    result.append(HomeMenu{
        c.text("ui.window_41dfc0"),
        {entry("ui.music_131260", onCore([music](DesktopCoreFacade &target) {
                   QCoro::Task<void> detached = target.setShowMusicWorkspacePanel(!music);
               }),
               music),
         panelEntry("ui.events_c5497b", hasCore && _core->showEventsPanel(), &DesktopCoreFacade::setShowEventsPanel,
                    false, hasCore),
         panelEntry("ui.notes_704400", hasCore && _core->showNotesPanel(), &DesktopCoreFacade::setShowNotesPanel, false,
                    hasCore),
         panelEntry("ui.topLikersTikTok_c308bf", hasCore && _core->showTopLikersPanel(),
                    &DesktopCoreFacade::setShowTopLikersPanel, true, tiktokPanels),
         panelEntry("ui.topDonatorsTikTok_aded85", hasCore && _core->showTopDonatorsPanel(),
                    &DesktopCoreFacade::setShowTopDonatorsPanel, false, tiktokPanels),
         panelEntry("ui.liveViewersTikTok_0dc347", hasCore && _core->showLiveViewersPanel(),
                    &DesktopCoreFacade::setShowLiveViewersPanel, false, tiktokPanels)}});
    // Both entries here start tasks and drop them; they run on by themselves, and the check
    // watches for the end of the menu bar on its own.
    result.append(HomeMenu{c.text("ui.help_c47ae1"),
                           {entry("ui.checkForUpdates_e7acf7",
                                  [self] {
                                      if (self)
                                          const_cast<HomeDesktopMenu *>(self.data())->checkForUpdates();
                                  }),
                            entry(
                                "ui.aboutLumora_48e0c3",
                                [self] {
                                    if (self)
                                        HomeAboutDialog::show(const_cast<HomeDesktopMenu *>(self.data()), self->_context,
                                                              self->_updates.snapshot().buildInfo);
                                },
                                std::nullopt, true)}});
    return result;
}

// The open menu is closed before the index is tested, so an index out of range leaves no menu
// open.
void HomeDesktopMenu::openMenu(int index)
{
    closeMenu();
    const QList<HomeMenu> current = menus();
    if (index < 0 || index >= current.size())
        return;
    const QList<HomeMenuEntry> entries = current[index].entries;
    // The callback holds the entries the panel shows, so the chosen index fits them even if the
    // state has changed since.
    auto *panel = new MenuPanel(_context.theme, current[index].title, entries, [this, entries](int chosen) {
        // Copied out first, because the entries live in a callback owned by the panel, and
        // closeMenu() gives up the popup around it. Closing before the action also keeps the menu
        // from staying open over a dialog.
        const auto action = entries[chosen].action;
        closeMenu();
        if (action)
            action();
    });
    QWidget *anchor = _buttons[index];
    // The offset places the panel 4 pixels below the title: 30 + 4 = 34 from the button's top.
    _popup = new LumoraPopupOverlay(anchor, QPoint(0, anchor->height() + 4), panel);
    _openIndex = index;
    // The cast holds because the constructor puts nothing but title buttons into _buttons.
    static_cast<MenuTitleButton *>(anchor)->setOpen(true);
    // Also covers an overlay that closes without closeMenu(), so the title and both fields do not
    // stay in the open state. The panel is guarded since it may be deleted before the signal
    // arrives.
    connect(_popup, &LumoraOverlay::closed, this, [this, anchor, panel = QPointer<QWidget>(panel)] {
        announceLumoraPopup(panel, false);
        static_cast<MenuTitleButton *>(anchor)->setOpen(false);
        _openIndex = -1;
        _popup = nullptr;
    });
    // Shown before it is announced, so assistive technology finds a visible menu.
    _popup->show();
    announceLumoraPopup(panel, true);
}

// Can be called with no menu open. Both fields are cleared here as well, whenever the overlay
// sends its signal; the title's highlight is left to the handler in openMenu().
void HomeDesktopMenu::closeMenu()
{
    if (_popup)
        _popup->close();
    _popup = nullptr;
    _openIndex = -1;
}

QWidget *HomeDesktopMenu::openMenuWidget() const { return _popup ? _popup->content() : nullptr; }

QCoro::Task<void> HomeDesktopMenu::checkForUpdates()
{
    // Taken before the first wait. After it, the menu bar may be destroyed, and the token must be
    // tested before a member is touched.
    const LifetimeToken alive = _lifetime.token();
    const ShellContext &c = _context;
    LumoraToastController &toasts = c.toasts;
    // A second request during a check only gets a notice, so two checks do not overlap from here.
    if (_updates.isChecking()) {
        toasts.info(c.text("ui.anUpdateCheckIsAlreadyInProgress_70f3f3"));
        co_return;
    }
    // The id lets the result replace the text of this toast instead of adding another.
    const QString id = toasts.showTracked(c.text("ui.checkingForUpdates_281745"), std::chrono::seconds(60),
                                          LumoraToastTone::info);
    DesktopUpdateController &updates = _updates;
    co_await updates.checkForUpdates();
    if (!alive)
        co_return;
    const auto &snapshot = updates.snapshot();
    // Error is the starting tone, so the branches that set only a message report a failure.
    LumoraToastTone tone = LumoraToastTone::error;
    QString message;
    // Tested first: a message left by the check counts as a failure even if the snapshot still
    // holds a status such as optional.
    if (updates.statusMessage() || snapshot.status == DesktopUpdateStatus::unavailable) {
        message = c.text("ui.couldNotCheckForUpdates_ae0baf");
    } else if (snapshot.status == DesktopUpdateStatus::required) {
        tone = LumoraToastTone::warning;
        message = c.text("ui.aRequiredLumoraUpdateIsAvailable_ec45dd");
    } else if (snapshot.status == DesktopUpdateStatus::optional) {
        tone = LumoraToastTone::info;
        // A missing manifest or a blank version gives an empty string, and the text without a
        // number is used.
        const QString version = snapshot.manifest ? snapshot.manifest->latestVersion().trimmed() : QString();
        message = version.isEmpty() ? c.text("ui.aNewLumoraUpdateIsAvailable_7738c2")
                                    : c.text("ui.lumoraVersionAvailable", {{QStringLiteral("version"), version}});
    } else if (snapshot.status == DesktopUpdateStatus::upToDate) {
        tone = LumoraToastTone::success;
        message = c.text("ui.lumoraUpToDate");
    } else {
        message = c.text("ui.couldNotFinishTheUpdateCheck_ba4a36");
    }
    toasts.updateTracked(id, message, tone);
}

// References are not copied into a coroutine. The build is read only before the wait at the end,
// but the shell is used by the website button and must outlive the dialog. The task ends when the
// dialog has finished.
QCoro::Task<void> HomeAboutDialog::show(QWidget *context, const ShellContext &shell, const AppBuildInfo &build)
{
    LumoraThemeScope &theme = shell.theme;
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *intro = new LumoraText(theme, shell.text("ui.aDesktopWorkspaceForLiveChatStream_54f146"),
                                 [](const LumoraTextTheme &t) { return t.bodyMedium.withHeight(1.4); }, LumoraTextColor::muted);
    intro->setWrap(true);
    layout->addWidget(intro);
    layout->addSpacing(24);
    auto *table = new QGridLayout;
    table->setHorizontalSpacing(24);
    table->setVerticalSpacing(12);
    const QString website = shell.links.website.toString();
    const QList<std::pair<QString, QString>> rows{
        {shell.text("ui.version_2da600"), build.version},
        {shell.text("ui.build_bbd80c"), QString::number(build.build)},
        {shell.text("ui.architecture_b040b4"), build.architecture},
        {shell.text("ui.installSource_501555"), shell.translator.text(installSourceTextKey(build.installSource))},
        {shell.text("ui.website_2e8a57"), website},
    };
    for (int i = 0; i < rows.size(); ++i) {
        auto *label = new LumoraText(theme, rows[i].first, [](const LumoraTextTheme &t) { return t.bodySmall.withWeight(500); },
                                     LumoraTextColor::muted);
        // Values can be selected and copied.
        auto *value = new QLabel(rows[i].second.toHtmlEscaped());
        // By default a QLabel guesses whether its text is rich, so it starts with the escaped
        // form. Once the format is plain, the raw value is set: a<b is then shown as written, not
        // as markup or as a&lt;b.
        value->setTextFormat(Qt::PlainText);
        value->setText(rows[i].second);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        value->setFont(theme.font(theme.textTheme().bodySmall));
        QPalette palette = value->palette();
        palette.setColor(QPalette::WindowText, theme.palette().textPrimary);
        value->setPalette(palette);
        value->setObjectName(QStringLiteral("aboutValue"));
        table->addWidget(label, i, 0);
        table->addWidget(value, i, 1);
    }
    // The value column takes the spare width, so the labels keep their natural size.
    table->setColumnStretch(1, 1);
    layout->addLayout(table);
    layout->addSpacing(16);
    layout->addWidget(new LumoraText(theme, shell.text("ui.developedByNorvane_8aeb02"),
                                     [](const LumoraTextTheme &t) { return t.bodySmall; }, LumoraTextColor::muted));

    auto *close = new LumoraButton(theme, shell.text("ui.close_bbfa77"), LumoraButtonVariant::ghost);
    auto *open = new LumoraButton(theme, shell.text("ui.openWebsite_db5da5"), LumoraButtonVariant::primary);
    open->setLeadingIcon(QStringLiteral("assets/svg/external-link.svg"));

    LumoraDialogOptions options;
    options.title = shell.text("ui.aboutLumora_9e026b");
    options.subtitle = QStringLiteral("Lumora Desk");
    options.leading = new LumoraBrandLogo(48);
    options.content = content;
    options.actions = new LumoraDialogActions({close, open});
    options.maxWidth = 560;
    options.maxHeight = 720;
    options.showCloseButton = true;
    QPointer<LumoraDialogRoute> route = LumoraDialogShell::show(context, theme, std::move(options));
    // The route is the receiver, so the connection ends with it.
    QObject::connect(close, &LumoraButton::clicked, route, [route] {
        if (route)
            route->close();
    });
    // The shell is captured as a pointer, with no copy made, while the address is copied.
    const ShellContext *shellPtr = &shell;
    const QUrl address = shell.links.website;
    QObject::connect(open, &LumoraButton::clicked, route, [shellPtr, address] {
        bool opened = false;
        // An exception must not leave a Qt slot, so it ends in the same warning as a refused open.
        // An empty address does not reach the browser.
        try {
            opened = !address.isEmpty() && shellPtr->browser.open(address);
        } catch (...) {
            opened = false;
        }
        if (!opened)
            shellPtr->toasts.warning(shellPtr->text("ui.couldNotOpenTheLumoraWebsite_499567"));
    });
    if (!route)
        co_return;
    auto awaiter = route->finished();
    co_await awaiter;
}
