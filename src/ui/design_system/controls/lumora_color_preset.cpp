/*
 * Draws one colour as a round swatch with a ring around it and emits tapped() when the base
 * control activates it. A tap does not select the swatch; the owner does that through
 * setSelected().
 */
#include "ui/design_system/controls/lumora_color_preset.h"

#include "ui/design_system/theme/lumora_color_values.h"
#include "ui/design_system/theme/lumora_theme_scope.h"

#include <QPainter>

namespace {
constexpr int presetDiameter = 32;
constexpr int ringWidth = 2;
} // namespace

LumoraColorPreset::LumoraColorPreset(LumoraThemeScope &theme, const QColor &color, QWidget *parent)
    : LumoraControl(theme, parent), _color(color)
{
    setFixedSize(40, 40);
    setToolTipText(cssHexColor(color).left(7));
}

void LumoraColorPreset::setSelected(bool selected)
{
    _selected = selected;
    update();
}

void LumoraColorPreset::activate()
{
    // Desktop systems give no selection feedback for a swatch.
    emit tapped();
}

void LumoraColorPreset::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = QRectF(rect()).center();
    const qreal swatch = presetDiameter / 2.0;
    const qreal gap = _selected ? 2 : 0;
    // The radius runs to the middle of the pen. Unselected it is 16 + 0 + 1 = 17, so the ring
    // touches the swatch; selected it is 16 + 2 + 1 = 19, and the outer edge at 20 just fits the
    // 40 px widget.
    const qreal ringRadius = swatch + gap + ringWidth / 2.0;
    painter.setPen(QPen(_selected ? themeScope().accent() : themeScope().palette().borderStrong, ringWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(centre, ringRadius, ringRadius);
    // Without this the ring's pen would also outline the swatch and eat into the gap.
    painter.setPen(Qt::NoPen);
    painter.setBrush(_color);
    painter.drawEllipse(centre, swatch, swatch);
}

#include "moc_lumora_color_preset.cpp"
