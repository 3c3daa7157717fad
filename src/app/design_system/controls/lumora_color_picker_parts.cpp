/*
 * Draws the pieces of a colour picker and turns mouse input on them into signals. Each piece keeps
 * the state its setters gave it and repaints on a change; the slider's changed() and the preset's
 * tapped() report input without altering what is shown, so the receiver has to set the new value.
 * The slider and the preview both paint the transparency pattern first and lay their colours over
 * it. The preview also hosts the hex entry and keeps its text readable on the current colour.
 */
#include "app/design_system/controls/lumora_color_picker_parts.h"

#include "app/design_system/controls/lumora_input.h"
#include "app/design_system/theme/lumora_color_values.h"
#include "app/design_system/theme/lumora_theme_scope.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {
constexpr qreal thumbRadius = 8;
constexpr qreal trackHeight = 8;
constexpr qreal areaHeight = 32;
constexpr int presetDiameter = 32;
constexpr int ringWidth = 2;

QStringList monospaceFamilies()
{
    return {QStringLiteral("Consolas"), QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Noto Sans Mono"),
            QStringLiteral("monospace")};
}
} // namespace

// ---- Transparency pattern ------------------------------------------------------

LumoraTransparencyPattern::LumoraTransparencyPattern(QWidget *child, QWidget *parent) : QWidget(parent), _child(child)
{
    // Reparenting hands the child's ownership to this widget; resizeEvent() then keeps it over the
    // whole area. Without a child only the pattern is shown.
    if (_child)
        _child->setParent(this);
}

void LumoraTransparencyPattern::paint(QPainter &painter, const QRectF &box)
{
    // The darker grey fills the whole box and two lighter quarters go on top. A 32 x 32 box gets
    // 16 x 16 quarters, one from its top left and one from its centre. Corners are not rounded
    // here, so callers that need that set a clip first.
    painter.fillRect(box, QColor(0xB7, 0xBB, 0xC5));
    const QSizeF half(box.width() / 2, box.height() / 2);
    painter.fillRect(QRectF(box.topLeft(), half), QColor(0xE4, 0xE6, 0xEB));
    painter.fillRect(QRectF(box.center(), half), QColor(0xE4, 0xE6, 0xEB));
}

void LumoraTransparencyPattern::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paint(painter, rect());
}

void LumoraTransparencyPattern::resizeEvent(QResizeEvent *)
{
    if (_child)
        _child->setGeometry(rect());
}

// ---- Slider --------------------------------------------------------------------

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
    // The label line plus a 4 px gap. The height, track and thumb build on this: a line height of
    // 16 puts the area at 20, the track at 20 + 12 = 32 and the total height at 52.
    return _theme.textTheme().labelSmall.lineHeight() + 4;
}

QSize LumoraColorPickerSlider::sizeHint() const
{
    return QSize(300, static_cast<int>(areaTop() + areaHeight));
}

void LumoraColorPickerSlider::setValue(qreal value)
{
    // Stored as given; thumbCentre() clamps it for drawing. No signal is emitted, so a handler of
    // changed() can call this without causing a loop.
    _value = value;
    update();
}

void LumoraColorPickerSlider::setValueText(const QString &text)
{
    _valueText = text;
    update();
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
    // The thumb's centre travels between points one radius inside each edge, so the thumb is not
    // cut off at the ends. With a width of 316, a maximum of 360 and a value of 90, t is 0.25 and
    // x is 8 + 0.25 * 300 = 83. A maximum of zero puts the thumb at the left end.
    const qreal t = _max > 0 ? std::clamp(_value, 0.0, _max) / _max : 0;
    return QPointF(thumbRadius + t * (width() - 2 * thumbRadius), areaTop() + areaHeight / 2);
}

void LumoraColorPickerSlider::report(qreal x)
{
    // The inverse of thumbCentre(): at a width of 316, x = 83 gives 75 / 300 = 0.25 of the
    // maximum. A slider no wider than its thumb has no travel, and returning early avoids dividing
    // by zero.
    const qreal span = width() - 2 * thumbRadius;
    if (span <= 0)
        return;
    // Positions beyond either end give 0 or the maximum, so a drag that leaves the widget stays in
    // range.
    const qreal t = std::clamp((x - thumbRadius) / span, 0.0, 1.0);
    emit changed(t * _max);
}

void LumoraColorPickerSlider::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Set before reporting, so the press itself jumps to the clicked position and later moves
    // continue from there.
    _dragging = true;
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

    const QRectF track(0.5, areaTop() + (areaHeight - trackHeight) / 2, width() - 1, trackHeight);
    // Stop positions divide by the stop count less one, so a gradient needs at least two stops.
    // With fewer, or with no width to fill, just the outline is drawn.
    if (_stops.size() > 1 && track.left() < track.right()) {
        // The opacity track shows its translucent end over the pattern.
        QPainterPath path;
        path.addRoundedRect(track, trackHeight / 2, trackHeight / 2);
        painter.save();
        painter.setClipPath(path);
        LumoraTransparencyPattern::paint(painter, track);
        painter.restore();
        QLinearGradient gradient(track.topLeft(), track.topRight());
        // Stops are spread evenly: three of them sit at 0, 0.5 and 1.
        for (qsizetype i = 0; i < _stops.size(); ++i)
            gradient.setColorAt(static_cast<qreal>(i) / static_cast<qreal>(_stops.size() - 1), _stops[i]);
        painter.setBrush(gradient);
    } else {
        painter.setBrush(Qt::NoBrush);
    }
    painter.setPen(QPen(_theme.palette().borderStrong, 1));
    // Runs for both branches; the brush chosen above decides whether this also fills the track.
    painter.drawRoundedRect(track, trackHeight / 2, trackHeight / 2);

    painter.setPen(QPen(_theme.palette().borderStrong, 1));
    painter.setBrush(_thumb);
    painter.drawEllipse(thumbCentre(), thumbRadius, thumbRadius);
}

// ---- Preset --------------------------------------------------------------------

LumoraColorPreset::LumoraColorPreset(LumoraThemeScope &theme, const QColor &color, QWidget *parent)
    : LumoraControl(theme, parent), _color(color)
{
    setFixedSize(40, 40);
    // Seven characters hold the "#" and six digits, so a trailing alpha pair is left out of the
    // tip.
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
    // The radius runs to the middle of the ring's stroke. Selected, it is 16 + 2 + 1 = 19 with the
    // outer edge at 20, which just fills the 40 px control; otherwise it is 17 with no gap.
    const qreal ringRadius = swatch + gap + ringWidth / 2.0;
    painter.setPen(QPen(_selected ? themeScope().accent() : themeScope().palette().borderStrong, ringWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(centre, ringRadius, ringRadius);
    painter.setPen(Qt::NoPen);
    painter.setBrush(_color);
    painter.drawEllipse(centre, swatch, swatch);
    paintFocusRing(painter, QRectF(rect()), 20);
}

// ---- Preview -------------------------------------------------------------------

LumoraColorPickerPreview::LumoraColorPickerPreview(LumoraThemeScope &theme, QWidget *parent)
    : QWidget(parent), _theme(theme)
{
    setFixedHeight(48);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    _hex = new LumoraInput(theme, 1, this);
    _hex->setFramed(false);
    _hex->setHorizontalPadding(0);
    _hex->setPrefixText(QStringLiteral("#"));
    // Eight characters leave room for six colour digits and two for alpha; the "#" is a prefix and
    // not part of the text.
    _hex->setMaxLength(8);
    _hex->setFontFamilies(monospaceFamilies());
    // Drops everything but digits and the letters a to f in either case, so pasting "#12ab" leaves
    // "12ab".
    _hex->setInputFilter([](const QString &text) {
        QString kept;
        for (const QChar c : text) {
            if (c.isDigit() || (c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f')))
                kept.append(c);
        }
        return kept;
    });
    const auto style = [](const LumoraTextTheme &t) { return t.labelMedium.withWeight(700); };
    // The colours are passed as functions that read _color when called, not as fixed values.
    _hex->setTextStyle(style, [this] { return entryColor(); });
    _hex->setPrefixStyle(style, [this] { return entryColor(); });
    _hex->setPlaceholderStyle(style, [this] { return withAlpha(entryColor(), 0.56); });
    _hex->setCursorColor([this] { return entryColor(); });
    connect(&_theme, &LumoraThemeScope::changed, this, qOverload<>(&QWidget::update));
}

QColor LumoraColorPickerPreview::entryColor() const
{
    // Contrast is judged on the colour as blended over the surface, not on its raw channels. Black
    // at 10 % opacity on a white surface blends to a light grey, so the entry's text is black.
    return isDarkColor(alphaBlend(_color, _theme.palette().surface)) ? QColor(Qt::white) : QColor(Qt::black);
}

void LumoraColorPickerPreview::setColor(const QColor &color)
{
    // Must be stored before the style is set again below, because the style's colour function
    // reads it through entryColor(). The text typed in the entry is left alone; the placeholder
    // alone follows the colour, without its alpha.
    _color = color;
    QColor opaque = color;
    opaque.setAlpha(255);
    _hex->setPlaceholder(cssHexColor(opaque).mid(1));
    // Re-read the entry's colours for the new colour.
    _hex->setTextStyle([](const LumoraTextTheme &t) { return t.labelMedium.withWeight(700); },
                       [this] { return entryColor(); });
    update();
}

void LumoraColorPickerPreview::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal radius = _theme.components().popoverRadius;
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(frame, radius, radius);
    painter.save();
    painter.setClipPath(path);
    LumoraTransparencyPattern::paint(painter, frame);
    painter.fillRect(frame, _color);
    painter.restore();
    // Drawn after the clip is gone, since the clip would cut away the outer half of the border.
    painter.setPen(QPen(_theme.palette().borderStrong, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
}

void LumoraColorPickerPreview::resizeEvent(QResizeEvent *)
{
    // A 40 px entry in the 48 px strip starts at y = 4. Below a width of 24 the margins use up all
    // the space, and the width stays at 0 instead of going negative.
    _hex->setGeometry(12, (height() - 40) / 2, std::max(0, width() - 24), 40);
}
