/*
 * Draws a small button and the popup menu it toggles. activate() opens or closes the menu;
 * openMenu() builds a Menu and hands it to a popup overlay, whose closed signal clears both
 * pointers again. The menu keeps no copy of the items: it reads the button's list by index, so the
 * list must not change while it is open. Mouse, keyboard and assistive technology all end in
 * select(), which closes the menu before it runs the action.
 */
#include "ui/design_system/controls/lumora_action_menu.h"

#include "ui/design_system/controls/lumora_box_shadow.h"
#include "ui/design_system/controls/lumora_icon_painter.h"
#include "ui/design_system/controls/lumora_popup_overlay.h"
#include "ui/design_system/controls/lumora_tween.h"
#include "ui/design_system/theme/lumora_color_values.h"
#include "ui/design_system/theme/lumora_theme_scope.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

using namespace std::chrono_literals;

namespace {
constexpr int entryHeight = 40;
constexpr int dividerHeight = 8;
constexpr int menuVerticalPadding = 8;
constexpr int entryInset = 4;
constexpr int entryPadding = 12;
// Room around the visible box for its shadow; it is part of the widget, so positions and sizes
// have to allow for it.
constexpr int menuShadowMargin = 16;
// The box is a whole number of these steps wide, from two (112 px) to five (280 px).
constexpr int widthStep = 56;
constexpr int minMenuWidth = 2 * widthStep;
constexpr int maxMenuWidth = 5 * widthStep;
} // namespace

// The open menu: one line per item (with its divider line above when asked),
// hover tracked on enabled entries only (a disabled entry or the padding
// takes it away), the keyboard highlight on the same look; the fill glides
// in and out over 120 ms. Nothing is highlighted when it opens: the first
// Down reaches the first enabled entry.
// Assistive technology reads it as a menu named after its button, one menu
// item per entry (disabled without an action); pressing one chooses it.
class LumoraActionMenuButton::Menu final : public QWidget, public LumoraAccessibleSubject {
public:
    // Works out the layout once, from the items as they are now. With three items and a divider
    // before the second, the tops are 24, 72 and 112 and the widget is 176 px high.
    explicit Menu(LumoraActionMenuButton &button) : _button(button)
    {
        setMouseTracking(true);
        setFocusPolicy(Qt::StrongFocus);
        const LumoraThemeScope &scope = button.themeScope();
        const QFont font = scope.font(scope.textTheme().bodySmall.withWeight(500));
        const QFontMetricsF metrics(font);
        qreal widest = 0;
        int y = menuShadowMargin + menuVerticalPadding;
        for (qsizetype i = 0; i < button._items.size(); ++i) {
            const LumoraActionMenuItem &item = button._items[i];
            // A divider before the first entry would separate nothing, so it takes no room here;
            // paintEvent() has the same condition and the two must agree.
            if (item.dividerBefore && i > 0)
                y += dividerHeight;
            _tops.append(y);
            y += entryHeight;
            widest = std::max(widest, metrics.horizontalAdvance(item.label));
        }
        // The 16 and 8 are the icon and the gap after it, as paintEvent() places them.
        const int natural = static_cast<int>(std::ceil(widest)) + 2 * entryInset + 2 * entryPadding + 16 + 8;
        // Rounded up to the next step: a widest label of 100 px needs 156 px and gets 168. At the
        // 280 px limit 224 px remain for the label, and longer ones are elided.
        const int width = std::clamp((natural + widthStep - 1) / widthStep * widthStep, minMenuWidth, maxMenuWidth);
        resize(width + 2 * menuShadowMargin, y + menuVerticalPadding + menuShadowMargin);
        // One tween per item, in the same order, so an entry's index also finds its fill.
        for (qsizetype i = 0; i < button._items.size(); ++i)
            _hovers.append(new LumoraClockTween(*this, scope, 120ms));
    }

    QRect box() const
    {
        return rect().marginsRemoved(QMargins(menuShadowMargin, menuShadowMargin, menuShadowMargin, menuShadowMargin));
    }
    QRect entryRect(int index) const
    {
        return QRect(menuShadowMargin + entryInset, _tops[index], box().width() - 2 * entryInset, entryHeight);
    }
    int highlighted() const { return _highlight; }
    qreal hoverOf(int index) const { return index >= 0 && index < _hovers.size() ? _hovers[index]->value() : 0; }

    // Lists every entry, disabled ones too, so that a position in this list is the index
    // accessiblePress() expects.
    LumoraAccessibleFacts accessibleFacts() const override
    {
        LumoraAccessibleFacts facts;
        facts.role = QAccessible::PopupMenu;
        facts.name = lumoraAccessibleName(_button, _button.accessibleFacts());
        facts.itemRole = QAccessible::MenuItem;
        for (int i = 0; i < _button._items.size(); ++i) {
            LumoraAccessibleFacts::Item entry;
            entry.name = _button._items[i].label;
            entry.checkable = false;
            entry.enabled = static_cast<bool>(_button._items[i].onSelected);
            entry.area = entryRect(i);
            facts.items.append(entry);
        }
        return facts;
    }
    // An index out of range or an entry without an action is ignored, and the menu stays open.
    void accessiblePress(int item) override
    {
        if (item >= 0 && item < _button._items.size() && _button._items[item].onSelected)
            _button.select(item);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const LumoraThemeScope &scope = _button.themeScope();
        const LumoraPalette &palette = scope.palette();
        const LumoraComponentTheme &metrics = scope.components();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Inset by half a pixel, so that the 1 px outline fills whole pixels instead of blurring
        // over two.
        const QRectF frame = QRectF(box()).adjusted(0.5, 0.5, -0.5, -0.5);
        const qreal radius = metrics.popoverRadius;
        paintLumoraBoxShadow(painter, frame, radius, withAlpha(palette.shadow, 0.24), metrics.menuElevation * 1.5,
                             -4, QPointF(0, metrics.menuElevation / 2));
        painter.setPen(QPen(withAlpha(palette.border, metrics.emphasisOpacity), 1));
        painter.setBrush(palette.surfaceRaised);
        painter.drawRoundedRect(frame, radius, radius);

        const QFont font = scope.font(scope.textTheme().bodySmall.withWeight(500));
        painter.setFont(font);
        for (int i = 0; i < _button._items.size(); ++i) {
            const LumoraActionMenuItem &item = _button._items[i];
            if (item.dividerBefore && i > 0) {
                // The line runs through the middle of the 8 px gap, 4 px above the entry's top,
                // and spans the whole box, unlike the inset entries.
                const int y = _tops[i] - dividerHeight / 2;
                painter.fillRect(QRect(box().left(), y, box().width(), 1), palette.border);
            }
            const QRectF entry = entryRect(i);
            const bool enabled = static_cast<bool>(item.onSelected);
            if (const qreal hover = _hovers[i]->value(); enabled && hover > 0) {
                QColor fill = item.destructive ? withAlpha(palette.danger, 0.08) : palette.surfacePressed;
                // Scales the fill's own alpha, so a destructive entry's 0.08 is 0.04 halfway
                // through the glide.
                fill.setAlphaF(fill.alphaF() * hover);
                painter.setPen(Qt::NoPen);
                painter.setBrush(fill);
                painter.drawRoundedRect(entry, metrics.controlRadius, metrics.controlRadius);
            }
            const QColor color = _button.entryColor(item);
            const QRectF icon(entry.left() + entryPadding, entry.center().y() - 8, 16, 16);
            paintLumoraIcon(painter, icon, item.icon, color);
            const QRectF label(icon.right() + 8, entry.top(), entry.right() - entryPadding - icon.right() - 8,
                               entry.height());
            painter.setPen(color);
            painter.drawText(label, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                             QFontMetricsF(font).elidedText(item.label, Qt::ElideRight, label.width()));
        }
    }

    void mouseMoveEvent(QMouseEvent *event) override
    {
        const int at = entryAt(event->position().toPoint());
        const bool enabled = at >= 0 && static_cast<bool>(_button._items[at].onSelected);
        setCursor(enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
        // The disabled entries and the padding clear the highlight, including one set by the
        // keyboard.
        move(enabled ? at : -1);
    }
    void leaveEvent(QEvent *) override { move(-1); }
    void mousePressEvent(QMouseEvent *event) override
    {
        // Disabled entries are remembered too; the release checks for an action.
        _pressed = entryAt(event->position().toPoint());
        event->accept();
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        const int at = entryAt(event->position().toPoint());
        event->accept();
        // An entry is chosen only when press and release fall on the same one, so dragging off it
        // before letting go calls the choice off.
        if (at >= 0 && at == std::exchange(_pressed, -1) && _button._items[at].onSelected)
            _button.select(at);
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        switch (event->key()) {
        case Qt::Key_Down: move(nextEnabled(_highlight, 1)); break;
        // Without a highlight the search starts one past the end, so the first Up reaches the last
        // enabled entry.
        case Qt::Key_Up: move(nextEnabled(_highlight < 0 ? static_cast<int>(_tops.size()) : _highlight, -1)); break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            if (_highlight >= 0 && _button._items[_highlight].onSelected)
                _button.select(_highlight);
            break;
        default:
            event->ignore(); // Escape reaches the overlay
            return;
        }
        event->accept();
    }

private:
    int entryAt(QPoint at) const
    {
        for (int i = 0; i < _tops.size(); ++i) {
            if (entryRect(i).contains(at))
                return i;
        }
        return -1;
    }
    // Skips disabled entries and does not wrap round: with nothing enabled further on it returns
    // where it started, so the highlight stays put.
    int nextEnabled(int from, int step) const
    {
        for (int i = from + step; i >= 0 && i < _button._items.size(); i += step) {
            if (_button._items[i].onSelected)
                return i;
        }
        return from;
    }
    // Moves the highlight, not the widget: within this class the name hides QWidget::move(). Every
    // tween gets a target, so the old entry's fill glides out while the new one's glides in.
    void move(int to)
    {
        _highlight = to;
        for (int i = 0; i < _hovers.size(); ++i)
            _hovers[i]->setTarget(i == _highlight);
    }

    // The menu uses the button throughout its life, which is why the button closes it when it is
    // destroyed.
    LumoraActionMenuButton &_button;
    QList<int> _tops;
    QList<LumoraClockTween *> _hovers;
    // Shared by pointer and keyboard: Down continues from the entry the pointer last highlighted.
    int _highlight = -1;
    int _pressed = -1;
};

LumoraActionMenuButton::LumoraActionMenuButton(LumoraThemeScope &theme, QList<LumoraActionMenuItem> items,
                                               const std::optional<QString> &tooltip,
                                               QWidget *parent)
    : LumoraControl(theme, parent)
{
    setFixedSize(32, 32);
    // Made before setItems(), which sets the enabled state: stateChanged() uses the tween without
    // a check.
    _hover = new LumoraTween(*this, theme, 120ms);
    // Only a missing tooltip gets the default text; an empty one is passed on as given.
    setToolTipText(tooltip.value_or(theme.kitTexts().moreActions()));
    setAccessibleName(toolTipText());
    setItems(std::move(items));
}

LumoraActionMenuButton::~LumoraActionMenuButton()
{
    closeMenu();
}

void LumoraActionMenuButton::setItems(QList<LumoraActionMenuItem> items)
{
    // An open menu has its tops and tweens laid out for the old list and would index the new one
    // with them.
    closeMenu();
    _items = std::move(items);
    const bool any = std::any_of(_items.begin(), _items.end(), [](const auto &item) { return bool(item.onSelected); });
    // Without any action the button is disabled, and openMenu() then refuses to open.
    setEnabled(any);
    update();
}

void LumoraActionMenuButton::setIcon(const QString &icon)
{
    _icon = icon;
    update();
}

QWidget *LumoraActionMenuButton::menuWidget() const
{
    return _menu;
}

int LumoraActionMenuButton::highlightedEntry() const
{
    return _menu ? _menu->highlighted() : -1;
}

qreal LumoraActionMenuButton::entryHover(int index) const
{
    return _menu ? _menu->hoverOf(index) : 0;
}

QColor LumoraActionMenuButton::entryColor(const LumoraActionMenuItem &item) const
{
    const LumoraPalette &palette = themeScope().palette();
    if (item.destructive)
        return palette.danger;
    return item.onSelected ? palette.textPrimary : withAlpha(palette.textMuted, themeScope().components().disabledOpacity);
}

void LumoraActionMenuButton::openMenu()
{
    if (_popup || !isEnabled() || !isVisible())
        return;
    auto *menu = new Menu(*this);
    _menu = menu;
    // Moved back by the shadow margin, so that the visible box, not the widget, lines up with the
    // button's left edge and starts 4 px below it: with a height of 32 the offset is (-16, 20) and
    // the box begins at (0, 36).
    _popup = new LumoraPopupOverlay(this, QPoint(-menuShadowMargin, height() + 4 - menuShadowMargin), menu);
    connect(_popup, &LumoraOverlay::closed, this, [this] {
        // The closing is announced while the menu pointer is still set; the pointer is empty if
        // the widget has already gone.
        if (_menu)
            announceLumoraPopup(_menu, false);
        _popup = nullptr;
        _menu = nullptr;
        // Comes after _popup is cleared, because accessibleFacts() derives the expanded state from
        // it.
        announceExpanded();
    });
    menu->setFocus(Qt::PopupFocusReason);
    announceExpanded();
    announceLumoraPopup(menu, true);
}

void LumoraActionMenuButton::announceExpanded()
{
    // These flags name the states that changed, not their new values, so both are set on opening
    // and on closing.
    QAccessible::State changed;
    changed.expanded = true;
    changed.collapsed = true;
    announceLumoraStateChange(this, changed);
}

LumoraAccessibleFacts LumoraActionMenuButton::accessibleFacts() const
{
    LumoraAccessibleFacts facts = LumoraControl::accessibleFacts();
    facts.role = QAccessible::ButtonMenu;
    facts.hasPopup = true;
    facts.expanded = isMenuOpen();
    return facts;
}

// Does nothing without an open menu. The pointers are cleared by the closed handler in openMenu(),
// not here.
void LumoraActionMenuButton::closeMenu()
{
    if (_popup)
        _popup->close(std::nullopt);
}

// The action is copied out of the list, so it stays callable even if it replaces the items while
// it runs. An index out of range gives an empty action: the menu closes and nothing runs.
void LumoraActionMenuButton::select(int index)
{
    // Close first: the action may open a dialog of its own.
    const std::function<void()> action = _items.value(index).onSelected;
    closeMenu();
    if (action)
        action();
}

void LumoraActionMenuButton::activate()
{
    if (isMenuOpen())
        closeMenu();
    else
        openMenu();
}

void LumoraActionMenuButton::stateChanged()
{
    _hover->setTarget(isHovered());
}

QColor LumoraActionMenuButton::buttonFill() const
{
    const LumoraPalette &palette = themeScope().palette();
    // Blends from a faint fill at rest to the pressed surface under the pointer, following the
    // hover tween.
    return lerpColor(withAlpha(palette.surfaceHover, 0.08), palette.surfacePressed, _hover->value());
}

QColor LumoraActionMenuButton::iconColor() const
{
    const LumoraPalette &palette = themeScope().palette();
    return isEnabled() ? palette.textMuted : withAlpha(palette.textMuted, themeScope().components().disabledOpacity);
}

void LumoraActionMenuButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal radius = themeScope().components().controlRadius;
    painter.setPen(Qt::NoPen);
    painter.setBrush(buttonFill());
    painter.drawRoundedRect(QRectF(rect()), radius, radius);
    // A 20 px icon with 6 px on each side fills the fixed 32 px button.
    paintLumoraIcon(painter, QRectF(6, 6, 20, 20), _icon, iconColor());
}

#include "moc_lumora_action_menu.cpp"
