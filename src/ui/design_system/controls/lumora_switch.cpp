/*
 * Draws an on/off switch from three animated amounts: how far on, how far hovered and how far
 * enabled. State changes only set tween targets; paintEvent and knobColor read the current amounts
 * and mix colours from them, so overlapping changes blend instead of jumping. Both mix off with on
 * first and then fade the result towards the disabled look.
 */
#include "ui/design_system/controls/lumora_switch.h"

#include "ui/design_system/controls/lumora_button_look.h"
#include "ui/design_system/controls/lumora_tween.h"
#include "ui/design_system/theme/lumora_color_values.h"
#include "ui/design_system/theme/lumora_theme_scope.h"

#include <QPainter>

using namespace std::chrono_literals;

namespace {
constexpr qreal trackWidth = 40;
constexpr qreal switchTrackHeight = 24;
constexpr qreal trackPadding = 4;
constexpr qreal knobSize = 16;
constexpr qreal offOutlineWidth = 1.5;
} // namespace

LumoraSwitch::LumoraSwitch(LumoraThemeScope &theme, QWidget *parent) : LumoraToggleControl(theme, parent)
{
    _on = new LumoraTween(*this, theme, 180ms, QEasingCurve::OutCubic);
    _hover = new LumoraTween(*this, theme, 180ms, QEasingCurve::OutCubic);
    // Starts at 1, so a new switch appears enabled at once instead of fading in.
    _enabled = new LumoraTween(*this, theme, 180ms, QEasingCurve::OutCubic, 1);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void LumoraSwitch::valueChanged(bool value)
{
    // The bool becomes a target of 0 or 1, which places the knob and also weights the colours.
    _on->setTarget(value);
}

qreal LumoraSwitch::knobPosition() const
{
    return _on->value();
}

QSize LumoraSwitch::sizeHint() const
{
    return QSize(static_cast<int>(trackWidth), static_cast<int>(switchTrackHeight));
}

void LumoraSwitch::stateChanged()
{
    _hover->setTarget(isHovered());
    _enabled->setTarget(isEnabled());
}

void LumoraSwitch::paintEvent(QPaintEvent *)
{
    const LumoraThemeScope &scope = themeScope();
    const LumoraPalette &p = scope.palette();
    const qreal hover = _hover->value();
    const qreal on = _on->value();

    const QColor offTrack = lumoraMixColor(p.surfaceHover, p.surfacePressed, hover);
    const QColor onTrack = alphaBlend(withAlpha(scope.accent(), lerpReal(0.72, 0.84, hover)), p.surfaceHover);
    const QColor enabledTrack = lumoraMixColor(offTrack, onTrack, on);
    // Disabled is mixed in last, so a disabled switch ends on the same faint track whether it is
    // on or off; only the knob's position and the outline still differ.
    const QColor track = lumoraMixColor(withAlpha(p.surfaceHover, 0.56), enabledTrack, _enabled->value());
    const QColor knob = knobColor();

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame((width() - trackWidth) / 2, (height() - switchTrackHeight) / 2, trackWidth, switchTrackHeight);
    // The off track is barely lighter or darker than the card under it: an
    // outline in the muted text colour shows where the switch is (fading
    // out as the accent fills the track, dimmed while disabled).
    const qreal outlineAlpha = (1 - on) * lerpReal(0.4, 1, _enabled->value());
    // Off and enabled the outline has alpha 1, off and disabled 0.4, and halfway on while enabled
    // 0.5. Fully on it reaches 0 and no pen is used.
    painter.setPen(outlineAlpha > 0 ? QPen(withAlpha(p.textMuted, outlineAlpha), offOutlineWidth) : QPen(Qt::NoPen));
    painter.setBrush(track);
    // The pen straddles the shape's edge, so the shape shrinks by 0.75 px per side to keep the
    // outline within the 40 by 24 frame. Without an outline the fill takes the whole frame.
    const qreal inset = outlineAlpha > 0 ? offOutlineWidth / 2 : 0;
    const QRectF trackShape = frame.adjusted(inset, inset, -inset, -inset);
    painter.drawRoundedRect(trackShape, trackShape.height() / 2, trackShape.height() / 2);
    painter.setPen(Qt::NoPen);
    // The travel is 40 - 8 - 16 = 16 px: the knob's left edge goes from 4 to 20, leaving 4 px of
    // padding at either end.
    const qreal travel = trackWidth - 2 * trackPadding - knobSize;
    const QRectF knobRect(frame.left() + trackPadding + travel * on, frame.top() + trackPadding, knobSize, knobSize);
    painter.setBrush(knob);
    painter.drawEllipse(knobRect);
}

QColor LumoraSwitch::knobColor() const
{
    // Off, the knob takes the outline's muted colour, so it stands out from
    // the pale track; on, it is white on the accent.
    const QColor &muted = themeScope().palette().textMuted;
    const QColor enabledKnob = lumoraMixColor(muted, QColor(Qt::white), _on->value());
    // Mixed in the same order as the track, so knob and track fade together when the switch is
    // disabled.
    return lumoraMixColor(withAlpha(muted, 0.56), enabledKnob, _enabled->value());
}

#include "moc_lumora_switch.cpp"
