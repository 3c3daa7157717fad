/*
 * Works out a button's colours from its variant and its hover and enabled progress, and paints its
 * frame with them. composeLook() mixes the resting and hovered looks first, then mixes the result
 * with the disabled look, so both animations can run at once. Nothing is stored between calls: the
 * colours come from the theme passed in each time. Text and icon buttons share this path and
 * differ in the primary fill, the borders and the disabled border.
 */
#include "ui/design_system/controls/lumora_button_look.h"

#include "ui/design_system/theme/lumora_color_values.h"
#include "ui/design_system/theme/lumora_theme.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {

QColor none()
{
    // Alpha 0 marks a part as absent: paintFrame() skips it, and lumoraMixColor() replaces its
    // black with the other end's colour.
    return QColor(0, 0, 0, 0);
}

LumoraButtonLook plain(const QColor &fill, const QColor &border, const QColor &foreground)
{
    // Equal stops make paintFrame() fill with a plain colour instead of a gradient.
    return {fill, fill, border, foreground};
}

// The enabled look of a variant, hovered or at rest.
LumoraButtonLook enabledLook(const LumoraTheme &theme, LumoraButtonVariant variant, bool hovered, bool iconButton)
{
    const LumoraPalette &p = theme.palette();
    const LumoraComponentTheme &c = theme.components();
    switch (variant) {
    case LumoraButtonVariant::primary:
        if (iconButton)
            return plain(withAlpha(theme.accent(), hovered ? 0.96 : 0.84), none(), theme.colorScheme().onPrimary);
        else {
            // The only look with two different stops; a primary icon button gets a flat, slightly
            // translucent accent instead.
            const auto stops = lumoraPrimaryGradient(theme.accent(), hovered);
            return {stops.start, stops.end, none(), QColor(Qt::white)};
        }
    case LumoraButtonVariant::secondary: {
        // On hover an icon button brings the same border colour to full opacity, while a text
        // button switches to the stronger border colour.
        const QColor border = iconButton ? withAlpha(p.border, hovered ? 1.0 : c.controlBorderOpacity)
                                         : (hovered ? p.borderStrong : withAlpha(p.border, c.controlBorderOpacity));
        return plain(hovered ? p.surfacePressed : p.surfaceHover, border, hovered ? p.textPrimary : p.textMuted);
    }
    case LumoraButtonVariant::ghost:
        return plain(hovered ? withAlpha(p.surfacePressed, c.hoverOpacity) : none(), none(),
                     hovered ? p.textPrimary : p.textMuted);
    case LumoraButtonVariant::danger:
        return plain(withAlpha(p.danger, hovered ? 0.12 : 0.08), withAlpha(p.danger, 0.24), p.danger);
    }
    // Reached only by a value outside the enumerators; it gives bare text with no fill or border.
    return plain(none(), none(), p.textPrimary);
}

} // namespace

QColor lumoraMixColor(const QColor &a, const QColor &b, qreal t)
{
    // The ends return their colour untouched, so a finished animation shows exactly the look it
    // was heading for.
    if (t <= 0)
        return a;
    if (t >= 1)
        return b;
    QColor from = a;
    QColor to = b;
    // A ghost button's fill fading in from none() thus has the hovered fill's colour from the
    // start, and only the alpha has to change.
    if (from.alpha() == 0)
        from = withAlpha(to, 0);
    if (to.alpha() == 0)
        to = withAlpha(from, 0);
    return lerpColor(from, to, t);
}

LumoraButtonLook LumoraButtonLook::mix(const LumoraButtonLook &a, const LumoraButtonLook &b, qreal t)
{
    // Each stop is mixed on its own, so a flat fill can turn gradually into a gradient and back.
    return {lumoraMixColor(a.fillStart, b.fillStart, t), lumoraMixColor(a.fillEnd, b.fillEnd, t),
            lumoraMixColor(a.border, b.border, t), lumoraMixColor(a.foreground, b.foreground, t)};
}

namespace {

// Disabled, a text button drops its border; an icon button keeps its
// variant's border rule.
LumoraButtonLook composeLook(const LumoraTheme &theme, LumoraButtonVariant variant, qreal hovered, qreal enabled,
                             bool iconButton)
{
    const LumoraPalette &p = theme.palette();
    const qreal dim = theme.components().disabledOpacity;
    const LumoraButtonLook on = LumoraButtonLook::mix(enabledLook(theme, variant, false, iconButton),
                                                      enabledLook(theme, variant, true, iconButton), hovered);
    // For an icon button the border is the already hover-mixed one, so it is the same on both
    // sides of the mix below and does not change with the enabled progress.
    const LumoraButtonLook off =
        plain(withAlpha(p.surfaceHover, dim), iconButton ? on.border : none(), withAlpha(p.textMuted, dim));
    return LumoraButtonLook::mix(off, on, enabled);
}

} // namespace

LumoraButtonLook LumoraButtonLook::textButton(const LumoraTheme &theme, LumoraButtonVariant variant, qreal hovered,
                                              qreal enabled)
{
    return composeLook(theme, variant, hovered, enabled, false);
}

LumoraButtonLook LumoraButtonLook::iconButton(const LumoraTheme &theme, LumoraButtonVariant variant, qreal hovered,
                                              qreal enabled)
{
    return composeLook(theme, variant, hovered, enabled, true);
}

void LumoraButtonLook::paintFrame(QPainter &painter, const QRectF &frame, qreal radius) const
{
    QPainterPath path;
    path.addRoundedRect(frame, radius, radius);
    if (fillStart.alpha() > 0 || fillEnd.alpha() > 0) {
        if (fillStart == fillEnd) {
            painter.fillPath(path, fillStart);
        } else {
            QLinearGradient gradient(frame.bottomLeft(), frame.topRight());
            gradient.setColorAt(0, fillStart);
            gradient.setColorAt(1, fillEnd);
            painter.fillPath(path, gradient);
        }
    }
    if (border.alpha() > 0) {
        painter.save();
        painter.setPen(QPen(border, 1));
        painter.setBrush(Qt::NoBrush);
        // A 1 px pen is centred on its line, so moving the line in by half a pixel keeps the whole
        // border inside the frame. The radius shrinks by the same half pixel to stay concentric
        // with the fill's corners.
        const QRectF line = frame.adjusted(0.5, 0.5, -0.5, -0.5);
        painter.drawRoundedRect(line, std::max<qreal>(0, radius - 0.5), std::max<qreal>(0, radius - 0.5));
        painter.restore();
    }
}
