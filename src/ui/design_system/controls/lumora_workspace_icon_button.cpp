/*
 * Draws an icon on a round fill and reports presses at one of two moments. Normally activate()
 * emits pressed(); with fire-on-press set, mousePressEvent() does so and activate() stays silent,
 * so one click is not reported twice. Hover and press states feed two tweens, whose values
 * paintEvent() reads through the colour and scale getters.
 */
#include "ui/design_system/controls/lumora_workspace_icon_button.h"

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

LumoraWorkspaceIconButton::LumoraWorkspaceIconButton(LumoraThemeScope &theme, const QString &icon,
                                                     const QString &tooltip, QWidget *parent)
    : LumoraControl(theme, parent), _icon(icon)
{
    setFixedSize(32, 32);
    setToolTipText(tooltip);
    _hover = new LumoraTween(*this, theme, 120ms);
    _press = new LumoraTween(*this, theme, 120ms);
}

void LumoraWorkspaceIconButton::setActive(bool active)
{
    if (active == _active)
        return;
    _active = active;
    update();
}

void LumoraWorkspaceIconButton::setIcon(const QString &icon)
{
    if (icon == _icon)
        return;
    _icon = icon;
    update();
}

void LumoraWorkspaceIconButton::activate()
{
    // With fire-on-press this path is closed to every activation the base control sends, whatever
    // its source.
    if (!_fireOnPress && isEnabled())
        emit pressed();
}

void LumoraWorkspaceIconButton::mousePressEvent(QMouseEvent *event)
{
    // The base control handles the press first, so its own state is up to date before a slot runs.
    LumoraControl::mousePressEvent(event);
    if (_fireOnPress && isEnabled() && event->button() == Qt::LeftButton)
        emit pressed();
}

void LumoraWorkspaceIconButton::stateChanged()
{
    _hover->setTarget(isHovered());
    _press->setTarget(isPressed());
}

QColor LumoraWorkspaceIconButton::fillColor() const
{
    const LumoraWorkspacePalette colors = LumoraWorkspacePalette::resolve(themeScope().theme());
    // Tested before the enabled state, so a disabled active button keeps its accent fill while
    // iconColor() mutes the icon.
    if (_active) {
        // From 0.16 at rest to 0.24 at full hover, so an active button still answers the pointer.
        const qreal alpha = 0.16 + 0.08 * _hover->value();
        return alphaBlend(withAlpha(themeScope().accent(), alpha), colors.panelSurface);
    }
    // Disabled counts as no hover, even if the tween still holds a value, and the fill is fully
    // transparent.
    return lerpColor(withAlpha(colors.pressedSurface, 0), colors.pressedSurface, isEnabled() ? _hover->value() : 0);
}

QColor LumoraWorkspaceIconButton::iconColor() const
{
    const LumoraWorkspacePalette colors = LumoraWorkspacePalette::resolve(themeScope().theme());
    if (!isEnabled())
        return withAlpha(colors.mutedForeground, 0.4);
    if (_active)
        return themeScope().accent();
    return lerpColor(colors.mutedForeground, themeScope().palette().textPrimary, _hover->value());
}

qreal LumoraWorkspaceIconButton::drawnScale() const
{
    // 1 at rest and 0.96 at full press, which draws the 32 px circle about 30.7 px wide.
    return 1 - 0.04 * _press->value();
}

void LumoraWorkspaceIconButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame(rect());
    // Scales about the centre, so circle and icon shrink together in place.
    painter.translate(frame.center());
    painter.scale(drawnScale(), drawnScale());
    painter.translate(-frame.center());
    painter.setPen(Qt::NoPen);
    painter.setBrush(fillColor());
    painter.drawEllipse(frame);
    paintLumoraIcon(painter, QRectF(8, 8, 16, 16), _icon, iconColor());
}

#include "moc_lumora_workspace_icon_button.cpp"
