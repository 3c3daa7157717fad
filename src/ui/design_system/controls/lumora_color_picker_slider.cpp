/*
 * Paints a labelled gradient track and turns pointer positions into values. A drag or an assistive
 * request only emits changed(); the stored value changes through setValue() alone, so the owner
 * has to feed the accepted value back for the thumb to follow. The value text, gradient and thumb
 * colour are set separately by the owner too. thumbCentre() and report() map value to position and
 * back over the same span, so they must be changed together.
 */
#include "ui/design_system/controls/lumora_color_picker_slider.h"

#include "ui/design_system/controls/lumora_transparency_pattern.h"
#include "ui/design_system/theme/lumora_theme_scope.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {
constexpr qreal thumbRadius = 8;
constexpr qreal pickerTrackHeight = 8;
constexpr qreal areaHeight = 32;
} // namespace

LumoraColorPickerSlider::LumoraColorPickerSlider(LumoraThemeScope &theme, const QString &label, qreal max,
                                                 QWidget *parent)
    : QWidget(parent), _theme(theme), _label(label), _max(max)
{
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(static_cast<int>(areaTop() + areaHeight));
    connect(&_theme, &LumoraThemeScope::changed, this, qOverload<>(&QWidget::update));
}

qreal LumoraColorPickerSlider::areaTop() const
{
    return _theme.textTheme().labelSmall.lineHeight() + 4;
}

QSize LumoraColorPickerSlider::sizeHint() const
{
    return QSize(300, static_cast<int>(areaTop() + areaHeight));
}

void LumoraColorPickerSlider::setValue(qreal value)
{
    // An equal value still repaints but is not announced. changed() is not emitted here, so an
    // owner can call this from its changed() handler without a loop.
    const bool moved = value != _value;
    _value = value;
    update();
    if (moved)
        announceLumoraValueChange(this, _value);
}

void LumoraColorPickerSlider::setValueText(const QString &text)
{
    _valueText = text;
    update();
}

LumoraAccessibleFacts LumoraColorPickerSlider::accessibleFacts() const
{
    LumoraAccessibleFacts facts;
    facts.role = QAccessible::Slider;
    facts.name = _label;
    facts.value = _valueText;
    facts.range = LumoraAccessibleFacts::Range{_value, 0, _max};
    return facts;
}

void LumoraColorPickerSlider::accessibleRequestValue(double value)
{
    // A request beyond the range is pulled to its nearer end. std::clamp needs ordered bounds, so
    // the maximum must not be negative.
    emit changed(std::clamp(value, 0.0, static_cast<double>(_max)));
}

void LumoraColorPickerSlider::setGradient(const QList<QColor> &stops)
{
    _stops = stops;
    update();
}

void LumoraColorPickerSlider::setThumbColor(const QColor &color)
{
    _thumb = color;
    update();
}

QPointF LumoraColorPickerSlider::thumbCentre() const
{
    // The thumb's centre stays one radius inside both edges so the circle is not cut off. At width
    // 316, value 90 of 360 gives t = 0.25 and x = 8 + 0.25 * 300 = 83. A maximum of 0 puts the
    // thumb at the left end instead of dividing by zero.
    const qreal t = _max > 0 ? std::clamp(_value, 0.0, _max) / _max : 0;
    return QPointF(thumbRadius + t * (width() - 2 * thumbRadius), areaTop() + areaHeight / 2);
}

void LumoraColorPickerSlider::report(qreal x)
{
    const qreal span = width() - 2 * thumbRadius;
    // At 16 px or narrower the thumb has no travel, and the division below would fail.
    if (span <= 0)
        return;
    // Positions beyond the ends clamp, so a drag that leaves the widget reports 0 or the maximum.
    const qreal t = std::clamp((x - thumbRadius) / span, 0.0, 1.0);
    emit changed(t * _max);
}

void LumoraColorPickerSlider::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    _dragging = true;
    // The press itself reports, so a click on the track picks a value without a drag.
    report(event->position().x());
}

void LumoraColorPickerSlider::mouseMoveEvent(QMouseEvent *event)
{
    if (_dragging)
        report(event->position().x());
}

void LumoraColorPickerSlider::mouseReleaseEvent(QMouseEvent *)
{
    _dragging = false;
}

void LumoraColorPickerSlider::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const LumoraTextTheme &text = _theme.textTheme();
    const qreal lineHeight = text.labelSmall.lineHeight();
    painter.setFont(_theme.font(text.labelSmall.withWeight(600)));
    painter.setPen(_theme.palette().textPrimary);
    painter.drawText(QRectF(0, 0, width(), lineHeight), Qt::AlignLeft | Qt::AlignVCenter, _label);
    painter.setFont(_theme.font(text.labelSmall.withWeight(700)));
    painter.setPen(_theme.palette().textMuted);
    painter.drawText(QRectF(0, 0, width(), lineHeight), Qt::AlignRight | Qt::AlignVCenter, _valueText);

    // The half-pixel inset keeps the 1 px outline inside the widget and on whole pixels.
    const QRectF track(0.5, areaTop() + (areaHeight - pickerTrackHeight) / 2, width() - 1, pickerTrackHeight);
    // One stop would make the division by size - 1 below a division by zero; with fewer than two,
    // only the outline is drawn.
    if (_stops.size() > 1 && track.left() < track.right()) {
        // The opacity track shows its translucent end over the pattern.
        QPainterPath path;
        path.addRoundedRect(track, pickerTrackHeight / 2, pickerTrackHeight / 2);
        // The clip must end with the pattern, or the thumb, twice as tall as the track, would be
        // cut to it.
        painter.save();
        painter.setClipPath(path);
        LumoraTransparencyPattern::paint(painter, track);
        painter.restore();
        QLinearGradient gradient(track.topLeft(), track.topRight());
        // Stops are spread evenly: three of them land at 0, 0.5 and 1.
        for (qsizetype i = 0; i < _stops.size(); ++i)
            gradient.setColorAt(static_cast<qreal>(i) / static_cast<qreal>(_stops.size() - 1), _stops[i]);
        painter.setBrush(gradient);
    } else {
        painter.setBrush(Qt::NoBrush);
    }
    painter.setPen(QPen(_theme.palette().borderStrong, 1));
    painter.drawRoundedRect(track, pickerTrackHeight / 2, pickerTrackHeight / 2);

    painter.setPen(QPen(_theme.palette().borderStrong, 1));
    painter.setBrush(_thumb);
    painter.drawEllipse(thumbCentre(), thumbRadius, thumbRadius);
}

#include "moc_lumora_color_picker_slider.cpp"
