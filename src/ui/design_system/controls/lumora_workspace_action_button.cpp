/*
 * Draws an icon and a label on a rounded tile whose look follows hover, press, active and enabled
 * state. The base control reports state changes, which stateChanged() turns into targets for two
 * tweens; their steps repaint the button, and paintEvent() mixes colours and scale from their
 * current values. Activation comes back as pressed(), and the active flag is left to the caller.
 */
#include "ui/design_system/controls/lumora_workspace_action_button.h"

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

LumoraWorkspaceActionButton::LumoraWorkspaceActionButton(LumoraThemeScope &theme, const QString &label,
                                                         const QString &icon, QWidget *parent)
    : LumoraControl(theme, parent), _label(label), _icon(icon)
{
    setFixedHeight(32);
    // Both tweens are QObject children of the button and are deleted with it.
    _hover = new LumoraTween(*this, theme, 120ms);
    _press = new LumoraTween(*this, theme, 120ms);
}

LumoraAccessibleFacts LumoraWorkspaceActionButton::accessibleFacts() const
{
    LumoraAccessibleFacts facts = LumoraControl::accessibleFacts();
    // Without a label the base control's name stays.
    if (!_label.isEmpty())
        facts.name = _label;
    return facts;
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
    const LumoraWorkspacePalette colors = LumoraWorkspacePalette::resolve(themeScope().theme());
    // Disabled is tested first, so it hides the active look here and in foregroundColor().
    if (!isEnabled())
        return withAlpha(colors.pressedSurface, 0.4);
    // The accent goes from 0.72 opaque at rest to 0.84 at full hover, blended over the raised
    // surface.
    if (_active)
        return alphaBlend(withAlpha(themeScope().accent(), 0.72 + 0.12 * _hover->value()), colors.raisedSurface);
    // Starts from the same colour at alpha 0, so the fade changes only the opacity and not the
    // hue.
    return lerpColor(withAlpha(colors.pressedSurface, 0), colors.pressedSurface, _hover->value());
}

QColor LumoraWorkspaceActionButton::foregroundColor() const
{
    const LumoraWorkspacePalette colors = LumoraWorkspacePalette::resolve(themeScope().theme());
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
    // Padding, icon, gap, label, padding: a label 50.3 wide gives 98.3, rounded up to 99 so that
    // it is not elided. Keep these numbers and the font in step with paintEvent().
    return QSize(static_cast<int>(std::ceil(12 + 16 + 8 + metrics.horizontalAdvance(_label) + 12)), 32);
}

void LumoraWorkspaceActionButton::paintEvent(QPaintEvent *)
{
    const LumoraThemeScope &scope = themeScope();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame(rect());
    const qreal scale = 1 - 0.04 * _press->value();
    // Moves the origin to the centre for the scaling; otherwise a press would shrink the button
    // towards its top-left corner. At full press it is drawn at 0.96.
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
    const QRectF text(12 + 16 + 8, 0, width() - 12 - 16 - 8 - 12, height());
    // A layout may make the button narrower than its hint; the label then ends in an ellipsis.
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     QFontMetricsF(font).elidedText(_label, Qt::ElideRight, text.width()));
}

#include "moc_lumora_workspace_action_button.cpp"
