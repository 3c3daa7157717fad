/*
 * Draws a rounded track and an accent fill whose width follows a tween. setValue stores the value
 * and moves the tween's target, and painting reads the tween's current value, so the drawn fill
 * can lag behind value() while it glides.
 */
#include "ui/design_system/controls/lumora_progress_bar.h"

#include "ui/design_system/controls/lumora_tween.h"
#include "ui/design_system/theme/lumora_color_values.h"
#include "ui/design_system/theme/lumora_theme_scope.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

using namespace std::chrono_literals;

LumoraProgressBar::LumoraProgressBar(LumoraThemeScope &theme, qreal barHeight, QWidget *parent)
    : QWidget(parent), _theme(theme), _barHeight(barHeight)
{
    _fill = new LumoraTween(*this, theme, 260ms, QEasingCurve::OutCubic);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(&_theme, &LumoraThemeScope::changed, this, qOverload<>(&QWidget::update));
}

void LumoraProgressBar::setValue(qreal value)
{
    // Kept as given, before clamping: after setValue(1.4), value() returns 1.4 while the fill
    // heads for 1.0.
    _value = value;
    _fill->setTarget(std::clamp(value, 0.0, 1.0));
}

void LumoraProgressBar::setBarHeight(qreal height)
{
    _barHeight = height;
    // The size hint depends on the bar height and the vertical policy is fixed, so the layout has
    // to ask again.
    updateGeometry();
    update();
}

qreal LumoraProgressBar::drawnFraction() const
{
    return _fill->value();
}

QSize LumoraProgressBar::sizeHint() const
{
    // Rounded up so a fractional bar fits: 4.5 asks for 5 px, and painting centres the bar with
    // 0.25 px above and below.
    return QSize(160, static_cast<int>(std::ceil(_barHeight)));
}

void LumoraProgressBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bar(0, (height() - _barHeight) / 2, width(), _barHeight);
    const qreal radius = _barHeight / 2;
    QPainterPath shape;
    shape.addRoundedRect(bar, radius, radius);
    painter.fillPath(shape, _theme.palette().surfacePressed);
    const qreal fraction = drawnFraction();
    if (fraction > 0) {
        // A fill narrower than the bar's rounded end would stick out past the track's curve, so
        // the track's shape clips it.
        painter.setClipPath(shape);
        QPainterPath fill;
        fill.addRoundedRect(QRectF(bar.left(), bar.top(), bar.width() * fraction, bar.height()), radius, radius);
        painter.fillPath(fill, withAlpha(_theme.accent(), 0.84));
    }
}

#include "moc_lumora_progress_bar.cpp"
