/*
 * Paints a rounded box whose fill and border colours come from callbacks evaluated against the
 * current theme at paint time, so a theme change needs only a repaint.
 */
#include "features/settings/presentation/rows/settings_box.h"

#include "ui/design_system/theme/lumora_theme_scope.h"

#include <QPainter>
#include <QPainterPath>

SettingsBox::SettingsBox(LumoraThemeScope &theme, Color fill, Color border, qreal radius, QWidget *parent)
    : QWidget(parent), _theme(theme), _fill(std::move(fill)), _border(std::move(border)), _radius(radius)
{
    connect(&theme, &LumoraThemeScope::changed, this, [this] { update(); });
}

QColor SettingsBox::fillColor() const
{
    // An empty callback gives a fully transparent colour, so the box shows no fill.
    return _fill ? _fill(_theme.theme()) : QColor(Qt::transparent);
}

QColor SettingsBox::borderColor() const
{
    return _border ? _border(_theme.theme()) : QColor(Qt::transparent);
}

void SettingsBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The half-pixel inset centres the 1 px pen on the outermost pixels: a box 100 px wide is
    // outlined from 0.5 to 99.5 and is not clipped.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), _radius, _radius);
    painter.fillPath(path, fillColor());
    const QColor border = borderColor();
    if (border.alpha() > 0) {
        painter.setPen(QPen(border, 1));
        painter.drawPath(path);
    }
}

#include "moc_settings_box.cpp"
