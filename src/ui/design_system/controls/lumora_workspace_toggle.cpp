/*
 * Paints a pill-shaped switch from the current values of three tweens rather than from the boolean
 * itself. A value change retargets the knob and colour tweens, a state change retargets the hover
 * tween, and the next paint reads whatever values they have reached. Position and colour therefore
 * stay separate: one tween slides the knob while another blends the track.
 */
#include "ui/design_system/controls/lumora_workspace_toggle.h"

#include "ui/design_system/controls/lumora_icon_painter.h"
#include "ui/design_system/controls/lumora_tween.h"
#include "ui/design_system/theme/lumora_color_values.h"
#include "ui/design_system/theme/lumora_palette.h"
#include "ui/design_system/theme/lumora_theme_scope.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

using namespace std::chrono_literals;

LumoraWorkspaceToggle::LumoraWorkspaceToggle(LumoraThemeScope &theme, QWidget *parent) : LumoraToggleControl(theme, parent)
{
    setFixedSize(32, 20);
    _knob = new LumoraTween(*this, theme, 180ms, QEasingCurve::OutCubic);
    _on = new LumoraTween(*this, theme, 120ms);
    _hover = new LumoraTween(*this, theme, 120ms);
    updateCursor();
}

void LumoraWorkspaceToggle::valueChanged(bool value)
{
    _knob->setTarget(value);
    _on->setTarget(value);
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
    // Resolved on each call instead of being kept, so the colours follow the theme in force when
    // painting.
    const LumoraWorkspacePalette colors = LumoraWorkspacePalette::resolve(themeScope().theme());
    const qreal h = _hover->value();
    const QColor on = withAlpha(themeScope().accent(), 0.72 + 0.12 * h);
    const QColor off = lerpColor(withAlpha(colors.dividerStrong, 0.72), colors.pressedSurface, h);
    // Hover shifts both end colours before the value blend: the accent's alpha goes from 0.72 to
    // 0.84 at full hover.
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
    // The knob travels 32 - 4 - 16 = 12 px, so x runs from 2 to 14 and leaves a 2 px gap at either
    // end.
    const qreal x = 2 + (width() - 4 - 16) * knobPosition();
    painter.setBrush(knobColor());
    // On the light theme's pale off track a white knob needs a faint edge.
    const bool dark = themeScope().theme().isDark();
    if (!dark)
        painter.setPen(QPen(withAlpha(themeScope().palette().textPrimary, 0.14), 1));
    // A 1 px pen straddles the outline, so the light ellipse is inset by half a pixel: 15 px plus
    // the pen again covers 16.
    painter.drawEllipse(dark ? QRectF(x, 2, 16, 16) : QRectF(x + 0.5, 2.5, 15, 15));
}

QColor LumoraWorkspaceToggle::knobColor() const
{
    return Qt::white;
}

#include "moc_lumora_workspace_toggle.cpp"
