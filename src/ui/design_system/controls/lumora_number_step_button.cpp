/*
 * Draws one themed icon in a fixed square and turns the control's activation into pressed(). It
 * knows nothing of the number: the owner connects the signal and enables or disables the button at
 * the bounds.
 */
#include "ui/design_system/controls/lumora_number_step_button.h"

#include "ui/design_system/controls/lumora_icon_painter.h"
#include "ui/design_system/theme/lumora_color_values.h"
#include "ui/design_system/theme/lumora_theme_scope.h"

#include <QPainter>

LumoraNumberStepButton::LumoraNumberStepButton(LumoraThemeScope &theme, const QString &icon, const QString &tooltip,
                                               QWidget *parent)
    : LumoraControl(theme, parent), _icon(icon)
{
    setFixedSize(40, 40);
    setToolTipText(tooltip);
}

QColor LumoraNumberStepButton::iconColor() const
{
    const LumoraPalette &palette = themeScope().palette();
    return isEnabled() ? withAlpha(palette.textPrimary, 0.84) : withAlpha(palette.textMuted, 0.4);
}

void LumoraNumberStepButton::activate()
{
    // A disabled button stays silent even if activation is called in code.
    if (isEnabled())
        emit pressed();
}

void LumoraNumberStepButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Centred by fixed numbers, 12 + 16 + 12 = 40, so a change of the button's size must change
    // this rectangle too.
    paintLumoraIcon(painter, QRectF(12, 12, 16, 16), _icon, iconColor());
}

#include "moc_lumora_number_step_button.cpp"
