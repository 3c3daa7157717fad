/*
 * Draws a progress ring whose arc is placed by a looping animation. Each animation step stores a
 * phase from 0 to 1 and requests a repaint, and paintEvent turns that phase into the arc's start
 * angle. Show, hide and theme changes all lead to updateRunning, the one place that starts or
 * stops the animation, so a hidden ring uses no timer.
 */
#include "ui/design_system/controls/lumora_spinner.h"

#include "ui/design_system/theme/lumora_color_values.h"
#include "ui/design_system/theme/lumora_theme_scope.h"

#include <QPainter>

#include <cmath>

LumoraSpinner::LumoraSpinner(LumoraThemeScope &theme, qreal size, qreal strokeWidth, QWidget *parent)
    : QWidget(parent), _theme(theme), _size(size), _strokeWidth(strokeWidth)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    _animation.setStartValue(0.0);
    _animation.setEndValue(1.0);
    _animation.setDuration(900);
    // A loop count of -1 repeats until stop is called.
    _animation.setLoopCount(-1);
    connect(&_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        _phase = value.toReal();
        update();
    });
    connect(&_theme, &LumoraThemeScope::changed, this, [this] {
        // A theme change may switch animations on or off, so the running state is checked again
        // before the repaint.
        updateRunning();
        update();
    });
}

void LumoraSpinner::setSpinnerSize(qreal size)
{
    _size = size;
    // The size hint follows the size, so the layout has to ask for it again.
    updateGeometry();
    update();
}

QRectF LumoraSpinner::ringRect() const
{
    const qreal side = std::min<qreal>(std::min(width(), height()), _size);
    // The pen straddles the circle, so one stroke width is taken off: size 20 with stroke 2 gives
    // a diameter of 18 and an outer edge of 20.
    const qreal diameter = side - _strokeWidth;
    const QPointF centre(width() / 2.0, height() / 2.0);
    return QRectF(centre.x() - diameter / 2, centre.y() - diameter / 2, diameter, diameter);
}

QSize LumoraSpinner::sizeHint() const
{
    const int side = static_cast<int>(std::ceil(_size));
    return QSize(side, side);
}

void LumoraSpinner::showEvent(QShowEvent *)
{
    updateRunning();
}

void LumoraSpinner::hideEvent(QHideEvent *)
{
    updateRunning();
}

void LumoraSpinner::updateRunning()
{
    const bool run = isVisible() && _theme.animationsEnabled();
    // Comparing with the current state lets a theme change pass without disturbing a ring that
    // already turns.
    if (run && _animation.state() != QAbstractAnimation::Running) {
        _animation.start();
    } else if (!run && _animation.state() == QAbstractAnimation::Running) {
        _animation.stop();
        // Stopping leaves the last phase in place; resetting it makes the arc rest at 12 o'clock.
        _phase = 0;
    }
}

void LumoraSpinner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF ring = ringRect();
    QPen pen(withAlpha(_theme.theme().colorScheme().outlineVariant, 0.56), _strokeWidth);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    painter.drawEllipse(ring);
    pen.setColor(_theme.theme().colorScheme().primary);
    painter.setPen(pen);
    // Qt measures from 3 o'clock counter-clockwise in 1/16 degrees; the arc
    // starts at phase * 360 degrees clockwise from 12 o'clock.
    const int start = static_cast<int>(std::lround((90.0 - _phase * 360.0) * 16));
    // A negative span runs clockwise. At phase 0.25 the start is (90 - 90) * 16 = 0, which is 3
    // o'clock, a quarter turn from the top.
    painter.drawArc(ring, start, -207 * 16);
}

#include "moc_lumora_spinner.cpp"
