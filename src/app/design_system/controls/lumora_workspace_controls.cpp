/*
 * Paints the small controls of workspace panels: divider, icon button, action button, toggle and
 * count badge. The interactive ones follow one pattern: stateChanged() hands hover or press to
 * tweens, and the colour, scale and knob getters turn the tween values into what paintEvent()
 * draws. Colours are looked up in the theme at paint time, so none is stored here. Buttons report
 * pressed(); the toggle only requests a value and waits for its owner to call setValue().
 */
#include "app/design_system/controls/lumora_workspace_controls.h"

#include "app/design_system/controls/lumora_icon_painter.h"
#include "app/design_system/controls/lumora_tween.h"
#include "app/design_system/theme/lumora_color_values.h"
#include "app/design_system/theme/lumora_palette.h"
#include "app/design_system/theme/lumora_theme_scope.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

using namespace std::chrono_literals;

namespace {
// Resolves the palette afresh on each call, so callers get the colours of the theme in force at
// that moment.
LumoraWorkspacePalette workspaceColors(const LumoraThemeScope &scope)
{
    return LumoraWorkspacePalette::resolve(scope.theme());
}
} // namespace

// ---- Divider -------------------------------------------------------------------

LumoraWorkspaceDivider::LumoraWorkspaceDivider(LumoraThemeScope &theme, bool vertical, qreal indent, QWidget *parent)
    : QWidget(parent), _theme(theme), _vertical(vertical), _indent(indent)
{
    if (vertical) {
        setFixedWidth(1);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    } else {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    // The zero-argument overload has to be picked because QWidget::update() has several. The size
    // does not depend on the theme, so a repaint is enough.
    connect(&_theme, &LumoraThemeScope::changed, this, qOverload<>(&QWidget::update));
}

QColor LumoraWorkspaceDivider::lineColor() const
{
    const QColor divider = workspaceColors(_theme).divider;
    return _theme.workspaceTheme().separatedPanels ? withAlpha(divider, 0.24) : divider;
}

void LumoraWorkspaceDivider::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The indent is rounded to a whole pixel: 12.4 becomes 12, and a vertical divider 100 high
    // then draws 88 pixels from y = 12.
    const int start = qRound(_indent);
    const QRect line = _vertical ? QRect(0, start, 1, height() - start) : QRect(start, 0, width() - start, 1);
    painter.fillRect(line, lineColor());
}

// ---- Icon button -------------------------------------------------------------

LumoraWorkspaceIconButton::LumoraWorkspaceIconButton(LumoraThemeScope &theme, const QString &icon,
                                                     const QString &tooltip, QWidget *parent)
    : LumoraControl(theme, parent), _icon(icon)
{
    setFixedSize(32, 32);
    setToolTipText(tooltip);
    setAccessibleName(tooltip);
    _hover = new LumoraTween(*this, theme, 120ms);
    _press = new LumoraTween(*this, theme, 120ms);
}

void LumoraWorkspaceIconButton::setActive(bool active)
{
    _active = active;
    update();
}

void LumoraWorkspaceIconButton::setIcon(const QString &icon)
{
    _icon = icon;
    update();
}

void LumoraWorkspaceIconButton::activate()
{
    // With _fireOnPress the press has already emitted, so the completed tap stays silent;
    // otherwise one click would emit twice.
    if (!_fireOnPress && isEnabled())
        emit pressed();
}

void LumoraWorkspaceIconButton::mousePressEvent(QMouseEvent *event)
{
    // The base class handles the press first. The signal comes last, so no member is touched after
    // its slots have run.
    LumoraControl::mousePressEvent(event);
    if (_fireOnPress && isEnabled() && event->button() == Qt::LeftButton)
        emit pressed();
}

void LumoraWorkspaceIconButton::stateChanged()
{
    // The two states act as the ends 0 and 1 of the tweens that the getters below read.
    _hover->setTarget(isHovered());
    _press->setTarget(isPressed());
}

QColor LumoraWorkspaceIconButton::fillColor() const
{
    const LumoraWorkspacePalette colors = workspaceColors(themeScope());
    if (_active) {
        // The accent's alpha goes from 0.16 at rest to 0.24 under the pointer; halfway through the
        // hover it is 0.20.
        const qreal alpha = 0.16 + 0.08 * _hover->value();
        return alphaBlend(withAlpha(themeScope().accent(), alpha), colors.panelSurface);
    }
    // The fade starts from the same colour at alpha 0, so only the opacity changes and no other
    // tint shows on the way. A disabled button stays at that start.
    return lerpColor(withAlpha(colors.pressedSurface, 0), colors.pressedSurface, isEnabled() ? _hover->value() : 0);
}

QColor LumoraWorkspaceIconButton::iconColor() const
{
    const LumoraWorkspacePalette colors = workspaceColors(themeScope());
    // Tested before _active, so a disabled active button has a muted icon even though fillColor()
    // still gives it the accent.
    if (!isEnabled())
        return withAlpha(colors.mutedForeground, 0.4);
    if (_active)
        return themeScope().accent();
    return lerpColor(colors.mutedForeground, themeScope().palette().textPrimary, _hover->value());
}

qreal LumoraWorkspaceIconButton::drawnScale() const
{
    // Fully pressed gives 0.96, which draws the 32 px circle 30.72 px wide.
    return 1 - 0.04 * _press->value();
}

void LumoraWorkspaceIconButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame(rect());
    // Moving the origin to the centre and back makes the button shrink around its middle; scaling
    // alone would pull it towards the top left corner. The icon and focus ring are drawn under the
    // same transform.
    painter.translate(frame.center());
    painter.scale(drawnScale(), drawnScale());
    painter.translate(-frame.center());
    painter.setPen(Qt::NoPen);
    painter.setBrush(fillColor());
    painter.drawEllipse(frame);
    paintLumoraIcon(painter, QRectF(8, 8, 16, 16), _icon, iconColor());
    paintFocusRing(painter, frame, 16);
}

// ---- Action button -------------------------------------------------------------

LumoraWorkspaceActionButton::LumoraWorkspaceActionButton(LumoraThemeScope &theme, const QString &label,
                                                         const QString &icon, QWidget *parent)
    : LumoraControl(theme, parent), _label(label), _icon(icon)
{
    setFixedHeight(32);
    setAccessibleName(label);
    _hover = new LumoraTween(*this, theme, 120ms);
    _press = new LumoraTween(*this, theme, 120ms);
}

void LumoraWorkspaceActionButton::setActive(bool active)
{
    _active = active;
    update();
}

void LumoraWorkspaceActionButton::activate()
{
    if (isEnabled())
        emit pressed();
}

void LumoraWorkspaceActionButton::stateChanged()
{
    _hover->setTarget(isHovered());
    _press->setTarget(isPressed());
}

QColor LumoraWorkspaceActionButton::fillColor() const
{
    const LumoraWorkspacePalette colors = workspaceColors(themeScope());
    // Disabled wins over active here, unlike in the icon button's fill.
    if (!isEnabled())
        return withAlpha(colors.pressedSurface, 0.4);
    if (_active)
        return alphaBlend(withAlpha(themeScope().accent(), 0.72 + 0.12 * _hover->value()), colors.raisedSurface);
    return lerpColor(withAlpha(colors.pressedSurface, 0), colors.pressedSurface, _hover->value());
}

QColor LumoraWorkspaceActionButton::foregroundColor() const
{
    const LumoraWorkspacePalette colors = workspaceColors(themeScope());
    if (!isEnabled())
        return withAlpha(colors.mutedForeground, 0.4);
    if (_active)
        return themeScope().palette().textPrimary;
    return lerpColor(colors.mutedForeground, themeScope().palette().textPrimary, _hover->value());
}

QSize LumoraWorkspaceActionButton::sizeHint() const
{
    const LumoraThemeScope &scope = themeScope();
    const QFontMetricsF metrics(scope.font(scope.textTheme().labelSmall.withWeight(600)));
    // Padding, icon, gap and padding add up to 48 around the label: a label 60.2 wide gives 108.2,
    // rounded up to 109. Rounding down could leave too little room and elide it.
    return QSize(static_cast<int>(std::ceil(12 + 16 + 8 + metrics.horizontalAdvance(_label) + 12)), 32);
}

void LumoraWorkspaceActionButton::paintEvent(QPaintEvent *)
{
    const LumoraThemeScope &scope = themeScope();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame(rect());
    const qreal scale = 1 - 0.04 * _press->value();
    painter.translate(frame.center());
    painter.scale(scale, scale);
    painter.translate(-frame.center());
    const qreal radius = scope.components().tileRadius;
    painter.setPen(Qt::NoPen);
    painter.setBrush(fillColor());
    painter.drawRoundedRect(frame, radius, radius);
    const QColor foreground = foregroundColor();
    paintLumoraIcon(painter, QRectF(12, 8, 16, 16), _icon, foreground);
    const QFont font = scope.font(scope.textTheme().labelSmall.withWeight(600));
    painter.setFont(font);
    painter.setPen(foreground);
    // Uses the same 48 px as sizeHint(). At a width of 109 the label gets 61, so text 60.2 wide is
    // not elided.
    const QRectF text(12 + 16 + 8, 0, width() - 12 - 16 - 8 - 12, height());
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     QFontMetricsF(font).elidedText(_label, Qt::ElideRight, text.width()));
    paintFocusRing(painter, frame, radius);
}

// ---- Toggle --------------------------------------------------------------------

LumoraWorkspaceToggle::LumoraWorkspaceToggle(LumoraThemeScope &theme, QWidget *parent) : LumoraControl(theme, parent)
{
    setFixedSize(32, 20);
    // setValue() starts the knob and the track colour together; the colour settles first, after
    // 120 ms.
    _knob = new LumoraTween(*this, theme, 180ms, QEasingCurve::OutCubic);
    _on = new LumoraTween(*this, theme, 120ms);
    _hover = new LumoraTween(*this, theme, 120ms);
    // A virtual call from the base constructor cannot reach this class's showsClickCursor(), so
    // the cursor is refreshed here.
    updateCursor();
}

void LumoraWorkspaceToggle::setValue(bool value)
{
    // Does not emit changed(), so an owner can call this from its changed() handler without
    // looping.
    _value = value;
    _knob->setTarget(value);
    _on->setTarget(value);
    setAccessibleDescription(value ? QStringLiteral("on") : QStringLiteral("off"));
}

void LumoraWorkspaceToggle::activate()
{
    // _value stays as it is until the owner answers, so a second tap before that requests the same
    // value again.
    emit changed(!_value);
}

void LumoraWorkspaceToggle::stateChanged()
{
    _hover->setTarget(isHovered());
}

qreal LumoraWorkspaceToggle::knobPosition() const
{
    return _knob->value();
}

QColor LumoraWorkspaceToggle::trackColor() const
{
    const LumoraWorkspacePalette colors = workspaceColors(themeScope());
    const qreal h = _hover->value();
    // Hover is applied to the on and off colours first, then _on blends between them, so hovering
    // during a switch causes no jump.
    const QColor on = withAlpha(themeScope().accent(), 0.72 + 0.12 * h);
    const QColor off = lerpColor(withAlpha(colors.dividerStrong, 0.72), colors.pressedSurface, h);
    return lerpColor(off, on, _on->value());
}

void LumoraWorkspaceToggle::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track(rect());
    painter.setPen(Qt::NoPen);
    painter.setBrush(trackColor());
    painter.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    // The knob travels 32 - 4 - 16 = 12 px: x is 2 when off, 8 halfway and 14 when on, leaving a 2
    // px margin at either end.
    const qreal x = 2 + (width() - 4 - 16) * knobPosition();
    painter.setBrush(themeScope().palette().textPrimary);
    painter.drawEllipse(QRectF(x, 2, 16, 16));
    paintFocusRing(painter, track, track.height() / 2);
}

// ---- Count badge ---------------------------------------------------------------

LumoraWorkspaceCountBadge::LumoraWorkspaceCountBadge(LumoraThemeScope &theme, int count, QWidget *parent)
    : QWidget(parent), _theme(theme), _count(count)
{
    // With a fixed policy the layout takes sizeHint() as the size, so whatever changes the text or
    // font must also call updateGeometry().
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // A theme change can alter the font metrics, so the size is renewed along with the paint.
    // Passing this as context ends the connection with the badge.
    connect(&_theme, &LumoraThemeScope::changed, this, [this] {
        updateGeometry();
        update();
    });
}

void LumoraWorkspaceCountBadge::setCount(int count)
{
    _count = count;
    // Going from 9 to 10 adds a digit and widens the pill.
    updateGeometry();
    update();
}

QSize LumoraWorkspaceCountBadge::sizeHint() const
{
    const LumoraTextStyle style = _theme.textTheme().labelSmall.withWeight(600);
    const QFontMetricsF metrics(_theme.font(style));
    // Adds 8 px on either side and 4 px above and below; text 7.3 wide gives 23.3, rounded up to
    // 24.
    return QSize(static_cast<int>(std::ceil(metrics.horizontalAdvance(text()) + 16)),
                 static_cast<int>(std::ceil(style.lineHeight() + 8)));
}

void LumoraWorkspaceCountBadge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF pill(rect());
    painter.setPen(Qt::NoPen);
    painter.setBrush(workspaceColors(_theme).pressedSurface);
    // A radius of half the height makes the ends semicircles.
    painter.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
    painter.setFont(_theme.font(_theme.textTheme().labelSmall.withWeight(600)));
    painter.setPen(workspaceColors(_theme).mutedForeground);
    painter.drawText(pill, Qt::AlignCenter, text());
}
