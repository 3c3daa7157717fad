/*
 * Draws a square button with a centred icon and animates its hover, press and enabled states. A
 * state change sets the targets of three tweens, and paintEvent() reads their current values:
 * hover and enabled go into the colours of the look, press into the scale. The setters store a
 * value and ask for a repaint, and a new size also has the layout ask for the hint again.
 */
#include "ui/design_system/controls/lumora_icon_button.h"

#include "ui/design_system/controls/lumora_button_look.h"
#include "ui/design_system/controls/lumora_icon_painter.h"
#include "ui/design_system/controls/lumora_tween.h"
#include "ui/design_system/theme/lumora_theme_scope.h"

#include <QPainter>

using namespace std::chrono_literals;

LumoraIconButton::LumoraIconButton(LumoraThemeScope &theme, QWidget *parent) : LumoraControl(theme, parent)
{
    _hover = new LumoraTween(*this, theme, 120ms);
    _press = new LumoraTween(*this, theme, 120ms);
    // Starts at 1, so a new button is drawn enabled at once instead of fading in.
    _enabled = new LumoraTween(*this, theme, 120ms, QEasingCurve::Linear, 1);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

LumoraIconButton::LumoraIconButton(LumoraThemeScope &theme, const QString &icon, const QString &tooltip,
                                   LumoraButtonVariant variant, LumoraButtonSize size, QWidget *parent)
    : LumoraIconButton(theme, parent)
{
    _icon = icon;
    _variant = variant;
    _size = size;
    setTooltip(tooltip);
}

qreal LumoraIconButton::drawnScale() const
{
    // A press value of 0.5 gives 0.98, a full press 0.96.
    return 1 - 0.04 * _press->value();
}

void LumoraIconButton::setIcon(const QString &asset)
{
    _icon = asset;
    update();
}

void LumoraIconButton::setTooltip(const QString &text)
{
    setToolTipText(text);
}

void LumoraIconButton::setVariant(LumoraButtonVariant variant)
{
    _variant = variant;
    update();
}

void LumoraIconButton::setSize(LumoraButtonSize size)
{
    _size = size;
    updateGeometry();
    update();
}

void LumoraIconButton::setIconRotation(qreal degrees)
{
    _rotation = degrees;
    update();
}

QSize LumoraIconButton::sizeHint() const
{
    // The button height serves as both sides, so the icon button lines up with text buttons of the
    // same size.
    const int side = static_cast<int>(lumoraButtonMetrics(_size, themeScope().textTheme()).height);
    return QSize(side, side);
}

void LumoraIconButton::activate()
{
    emit clicked();
}

void LumoraIconButton::stateChanged()
{
    _hover->setTarget(isHovered());
    _enabled->setTarget(isEnabled());
    _press->setTarget(isPressed());
}

void LumoraIconButton::paintEvent(QPaintEvent *)
{
    const LumoraThemeScope &scope = themeScope();
    const auto m = lumoraButtonMetrics(_size, scope.textTheme());
    const qreal radius = scope.components().controlRadius;
    const LumoraButtonLook look =
        LumoraButtonLook::iconButton(scope.theme(), _variant, _hover->value(), _enabled->value());

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The frame stays square in any widget shape: at 60 by 40 the side is 40 and the frame starts
    // at x = 10.
    const qreal side = std::min(width(), height());
    const QRectF frame((width() - side) / 2.0, (height() - side) / 2.0, side, side);
    const qreal scale = drawnScale();
    // Scales about the centre of the frame; without the two moves a pressed button would shrink
    // towards its top left corner.
    painter.translate(frame.center());
    painter.scale(scale, scale);
    painter.translate(-frame.center());
    look.paintFrame(painter, frame, radius);
    const QRectF iconRect(frame.center().x() - m.iconSize / 2, frame.center().y() - m.iconSize / 2, m.iconSize,
                          m.iconSize);
    paintLumoraIcon(painter, iconRect, _icon, look.foreground, _rotation);
}

#include "moc_lumora_icon_button.cpp"
