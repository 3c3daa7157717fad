/*
 * Shows a row of equal segments and reports which one was tapped, without changing the selection
 * itself. A mouse release or an accessible press emits changed() with the segment's value; the
 * mark moves only when setValue() is called. Each segment has a tween running between 0 and 1,
 * held in a list parallel to the segments, and the fill, label colour and label weight are all
 * derived from it. Geometry comes from segmentRect(), which painting and hit testing share.
 */
#include "ui/design_system/controls/lumora_segmented_control.h"

#include "ui/design_system/controls/lumora_tween.h"
#include "ui/design_system/theme/lumora_color_values.h"
#include "ui/design_system/theme/lumora_theme_scope.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

using namespace std::chrono_literals;

namespace {
constexpr qreal outerPadding = 2;
constexpr qreal borderWidth = 1;
constexpr qreal inset = outerPadding + borderWidth;
constexpr qreal segmentPaddingX = 12;
constexpr qreal segmentPaddingY = 8;
constexpr qreal segmentRadius = 4;
} // namespace

LumoraSegmentedControl::LumoraSegmentedControl(LumoraThemeScope &theme, QWidget *parent)
    : LumoraControl(theme, parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The size hint depends on the theme's font and line height, so layouts must ask for it again.
    connect(&theme, &LumoraThemeScope::changed, this, &QWidget::updateGeometry);
}

// Replaces the segments and rebuilds the tweens, so both lists keep the same length and order. The
// value is kept and matched against the new segments; new tweens start at their final place, so
// nothing animates. No signal is emitted.
void LumoraSegmentedControl::setSegments(const QList<LumoraSegment> &segments)
{
    _segments = segments;
    qDeleteAll(_marks);
    _marks.clear();
    const int selected = selectedIndex();
    for (qsizetype i = 0; i < _segments.size(); ++i)
        _marks.append(new LumoraTween(*this, themeScope(), 180ms, QEasingCurve::OutCubic, i == selected ? 1 : 0));
    updateGeometry();
    update();
}

void LumoraSegmentedControl::setLabels(const QStringList &labels)
{
    QList<LumoraSegment> segments;
    // The values are stored as int, so setValue(1) marks the second label.
    for (qsizetype i = 0; i < labels.size(); ++i)
        segments.append({labels[i], QVariant(static_cast<int>(i))});
    setSegments(segments);
}

// Moves the mark to the first segment with this value, without emitting changed(). Accessibility
// hears of it only when the index moves, for instance from 0 to 2: one notice for the segment that
// lost the mark and one for the segment that gained it.
void LumoraSegmentedControl::setValue(const QVariant &value)
{
    const int before = selectedIndex();
    _value = value;
    retarget();
    const int after = selectedIndex();
    if (before == after)
        return;
    // In a state change notice a set flag means that this state changed, not that it is now on, so
    // the same object serves both segments.
    QAccessible::State changed;
    changed.checked = true;
    if (before >= 0)
        announceLumoraItemStateChange(this, before, changed);
    if (after >= 0)
        announceLumoraItemStateChange(this, after, changed);
}

LumoraAccessibleFacts LumoraSegmentedControl::accessibleFacts() const
{
    LumoraAccessibleFacts facts = LumoraControl::accessibleFacts();
    facts.role = QAccessible::Grouping;
    facts.itemRole = QAccessible::RadioButton;
    const int selected = selectedIndex();
    for (qsizetype i = 0; i < _segments.size(); ++i) {
        LumoraAccessibleFacts::Item segment;
        segment.name = _segments[i].label;
        segment.checked = i == selected;
        facts.items.append(segment);
    }
    return facts;
}

// Has an index already, so it emits directly instead of going through activate(), which relies on
// a mouse position.
void LumoraSegmentedControl::accessiblePress(int item)
{
    if (isEnabled() && item >= 0 && item < _segments.size())
        emit changed(_segments[item].value);
}

int LumoraSegmentedControl::selectedIndex() const
{
    for (qsizetype i = 0; i < _segments.size(); ++i) {
        // An invalid value means no selection, even if a segment holds an invalid value too. With
        // duplicate values the first segment is the marked one.
        if (_value.isValid() && _segments[i].value == _value)
            return static_cast<int>(i);
    }
    return -1;
}

void LumoraSegmentedControl::retarget()
{
    const int selected = selectedIndex();
    for (qsizetype i = 0; i < _marks.size(); ++i)
        _marks[i]->setTarget(i == selected);
    update();
}

// Splits the space inside the 3 px rim evenly. At a width of 306 with three segments the inner
// width is 300, so segment 1 runs from 103 to 203. The index check also rules out a division by
// zero when there are no segments.
QRectF LumoraSegmentedControl::segmentRect(int index) const
{
    if (index < 0 || index >= _segments.size())
        return {};
    const QRectF inner = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    const qreal width = inner.width() / static_cast<qreal>(_segments.size());
    return QRectF(inner.left() + width * index, inner.top(), width, inner.height());
}

// QRectF::contains() includes the edges, so a point exactly on a shared edge belongs to the left
// segment. The rim belongs to none.
int LumoraSegmentedControl::segmentAt(const QPointF &pos) const
{
    for (int i = 0; i < _segments.size(); ++i) {
        if (segmentRect(i).contains(pos))
            return i;
    }
    return -1;
}

QSize LumoraSegmentedControl::sizeHint() const
{
    // Measured at weight 600, the heavier weight a marked label is drawn with, so marking a
    // segment does not make its label outgrow the hint. With two segments, a widest label of 50
    // and a line height of 16, the hint is 2 * (50 + 24) + 6 = 154 by 16 + 16 + 6 = 38.
    const LumoraTextStyle style = themeScope().textTheme().labelMedium.withWeight(600);
    const QFontMetricsF metrics(themeScope().font(style));
    qreal widest = 0;
    for (const auto &segment : _segments)
        widest = std::max(widest, metrics.horizontalAdvance(segment.label));
    const qreal width = static_cast<qreal>(_segments.size()) * (widest + 2 * segmentPaddingX) + 2 * inset;
    const qreal height = style.lineHeight() + 2 * segmentPaddingY + 2 * inset;
    return QSize(static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height)));
}

void LumoraSegmentedControl::mouseReleaseEvent(QMouseEvent *event)
{
    // activate() receives no position, so the segment under the release is stored while the base
    // class handles the event. It is reset afterwards, so an activate() arriving by another way
    // emits nothing.
    _activationSegment = segmentAt(event->position());
    LumoraControl::mouseReleaseEvent(event);
    _activationSegment = -1;
}

void LumoraSegmentedControl::activate()
{
    if (_activationSegment >= 0 && _activationSegment < _segments.size())
        emit changed(_segments[_activationSegment].value);
}

QColor LumoraSegmentedControl::frameFill() const
{
    const LumoraThemeScope &scope = themeScope();
    const QColor fill = scope.palette().surfaceHover;
    return isEnabled() ? fill : withAlpha(fill, scope.components().disabledOpacity);
}

QColor LumoraSegmentedControl::segmentFill(int index) const
{
    const LumoraThemeScope &scope = themeScope();
    const QColor selected = alphaBlend(withAlpha(scope.accent(), 0.12), scope.palette().surfacePressed);
    // value() on the list gives null for an index out of range, which ends in a fully transparent
    // fill. Otherwise the mark's progress becomes the opacity, so two segments cross-fade when the
    // mark moves.
    const qreal mark = _marks.value(index) ? _marks[index]->value() : 0;
    return withAlpha(selected, mark * (isEnabled() ? 1.0 : scope.components().disabledOpacity));
}

QColor LumoraSegmentedControl::labelColor(int index) const
{
    const LumoraThemeScope &scope = themeScope();
    const LumoraPalette &p = scope.palette();
    if (!isEnabled())
        return withAlpha(p.textMuted, scope.components().disabledOpacity);
    const qreal mark = _marks.value(index) ? _marks[index]->value() : 0;
    // The label switches colour halfway through the fade, at the same threshold that paintEvent()
    // uses for its weight.
    return mark >= 0.5 ? p.textPrimary : p.textMuted;
}

void LumoraSegmentedControl::paintEvent(QPaintEvent *)
{
    const LumoraThemeScope &scope = themeScope();
    const LumoraPalette &p = scope.palette();
    const qreal radius = scope.components().controlRadius;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame(rect());
    painter.setPen(QPen(withAlpha(p.border, 0.72), borderWidth));
    painter.setBrush(frameFill());
    // Half a pixel inwards, a 1 px pen covers whole pixels and the border stays sharp; the radius
    // shrinks by the same half.
    painter.drawRoundedRect(frame.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);

    const LumoraTextStyle style = scope.textTheme().labelMedium;
    for (int i = 0; i < _segments.size(); ++i) {
        const QRectF segment = segmentRect(i);
        const QColor fill = segmentFill(i);
        if (fill.alpha() > 0) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(fill);
            painter.drawRoundedRect(segment, segmentRadius, segmentRadius);
        }
        const bool selected = (_marks.value(i) ? _marks[i]->value() : 0) >= 0.5;
        const QFont font = scope.font(style.withWeight(selected ? 600 : 500));
        painter.setFont(font);
        painter.setPen(labelColor(i));
        const QRectF textRect = segment.adjusted(segmentPaddingX, 0, -segmentPaddingX, 0);
        // Elided with the very font it is drawn in, as the two weights differ in width.
        const QString text = QFontMetricsF(font).elidedText(_segments[i].label, Qt::ElideRight, textRect.width());
        painter.drawText(textRect, Qt::AlignCenter, text);
    }
}

#include "moc_lumora_segmented_control.cpp"
