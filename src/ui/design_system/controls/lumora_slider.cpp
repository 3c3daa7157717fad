/*
 * Turns pointer position into requested values and draws the track, its accent fill and the thumb.
 * A press or drag goes through report, which only emits changed; the stored value moves when the
 * owner answers with setValue, which repaints and announces it. Painting reads the value back
 * through fraction, so the thumb stays where it is if the owner ignores a request. Hover and
 * dragging share one tween that sizes the thumb.
 */
#include "ui/design_system/controls/lumora_slider.h"

#include "ui/design_system/controls/lumora_tween.h"
#include "ui/design_system/theme/lumora_color_values.h"
#include "ui/design_system/theme/lumora_theme_scope.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

using namespace std::chrono_literals;

namespace {
constexpr qreal bandHeight = 24;
constexpr qreal sliderTrackHeight = 4;
constexpr qreal thumbSize = 16;
constexpr qreal restingThumbScale = 0.84;
} // namespace

LumoraSlider::LumoraSlider(LumoraThemeScope &theme, QWidget *parent) : LumoraControl(theme, parent)
{
    _thumb = new LumoraTween(*this, theme, 120ms, QEasingCurve::OutCubic, restingThumbScale);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void LumoraSlider::setValue(qreal value)
{
    // An owner that echoes the same value back causes no repaint and no repeated announcement.
    if (value == _value)
        return;
    _value = value;
    update();
    announceLumoraValueChange(this, _value);
}

void LumoraSlider::setRange(qreal min, qreal max)
{
    _min = min;
    _max = max;
    // The cursor depends on isInteractive, which an empty range turns off, so it has to be
    // refreshed with the limits. The value is left as it is, even outside the new range; fraction
    // clamps it for drawing.
    updateCursor();
    update();
}

qreal LumoraSlider::fraction() const
{
    // Guards the division below: equal or inverted limits give 0.
    if (!(_max > _min))
        return 0;
    return std::clamp((_value - _min) / (_max - _min), 0.0, 1.0);
}

qreal LumoraSlider::thumbScale() const
{
    return _thumb->value();
}

bool LumoraSlider::isInteractive() const
{
    return isEnabled() && _max > _min;
}

LumoraAccessibleFacts LumoraSlider::accessibleFacts() const
{
    LumoraAccessibleFacts facts = LumoraControl::accessibleFacts();
    facts.role = QAccessible::Slider;
    // An inverted range is reported as an empty one: limits 5 and 2 become 5 to 5.
    facts.range = LumoraAccessibleFacts::Range{_value, _min, std::max(_min, _max)};
    return facts;
}

void LumoraSlider::accessibleRequestValue(double value)
{
    // Besides refusing requests while disabled, this check ensures min is below max, which
    // std::clamp needs.
    if (isInteractive())
        emit changed(std::clamp(value, _min, _max));
}

QSize LumoraSlider::sizeHint() const
{
    return QSize(160, static_cast<int>(bandHeight));
}

void LumoraSlider::stateChanged()
{
    // Disabling in mid-drag ends the drag, so later moves report nothing. The field is written
    // directly because setDragging would call back into this method.
    if (!isEnabled())
        _dragging = false;
    _thumb->setTarget(isHovered() || _dragging ? 1.0 : restingThumbScale);
}

void LumoraSlider::setDragging(bool dragging)
{
    if (dragging == _dragging)
        return;
    _dragging = dragging;
    stateChanged();
}

void LumoraSlider::report(qreal x)
{
    if (width() <= 0)
        return;
    // A drag can leave the widget, so x is clamped to its ends. With a width of 200 and a range of
    // 0 to 10, x = 50 requests 2.5 and x = -30 requests 0.
    const qreal t = std::clamp(x / width(), 0.0, 1.0);
    emit changed(_min + (_max - _min) * t);
}

void LumoraSlider::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !isInteractive()) {
        event->ignore();
        return;
    }
    event->accept();
    setDragging(true);
    report(event->position().x());
}

void LumoraSlider::mouseMoveEvent(QMouseEvent *event)
{
    if (_dragging && isInteractive())
        report(event->position().x());
    event->accept();
}

void LumoraSlider::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    setDragging(false);
}

void LumoraSlider::paintEvent(QPaintEvent *)
{
    const LumoraThemeScope &scope = themeScope();
    const LumoraPalette &p = scope.palette();
    const bool enabled = isInteractive();
    const qreal f = fraction();

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal centreY = height() / 2.0;
    const QRectF track(0, centreY - sliderTrackHeight / 2, width(), sliderTrackHeight);
    painter.setPen(Qt::NoPen);
    painter.setBrush(p.surfacePressed);
    painter.drawRoundedRect(track, sliderTrackHeight / 2, sliderTrackHeight / 2);
    if (f > 0) {
        painter.setBrush(withAlpha(scope.accent(), enabled ? 0.84 : 0.24));
        painter.drawRoundedRect(QRectF(track.left(), track.top(), track.width() * f, sliderTrackHeight),
                                sliderTrackHeight / 2, sliderTrackHeight / 2);
    }
    const qreal side = thumbSize * thumbScale();
    // The centre travels from 8 px to width - 8, so a full-size thumb is not cut off at either
    // end.
    const QPointF centre((width() - thumbSize) * f + thumbSize / 2, centreY);
    painter.setPen(QPen(withAlpha(p.textPrimary, 0.24), 1));
    painter.setBrush(enabled ? scope.accent() : p.textMuted);
    // The radius gives up half the 1 px outline: at scale 1 it is 7.5, and the outline's outer
    // edge lands on 8.
    painter.drawEllipse(centre, side / 2 - 0.5, side / 2 - 0.5);
}

#include "moc_lumora_slider.cpp"
