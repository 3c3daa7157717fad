/*
 * Gives scroll bars a thin rounded thumb on a clear track and sets which scrolling surfaces take
 * keyboard focus. useLumoraScrollBars() is the entry: it attaches a focus policy keeper to the
 * area, turns on focus following for a QScrollArea, and installs a style object on each of the two
 * bars. Qt then asks that style for sizes and part rectangles and has it paint. Painting and mouse
 * hits both rest on subControlRect(), so what is drawn along the bar is what can be grabbed.
 */
#include "ui/design_system/controls/lumora_scroll_bar_style.h"

#include "ui/design_system/controls/lumora_banded_fill.h"
#include "ui/design_system/controls/lumora_scroll_area.h"
#include "ui/design_system/theme/lumora_color_values.h"
#include "ui/design_system/theme/lumora_theme_scope.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QTextEdit>

#include <algorithm>

// The style keeps only a reference to the theme scope, so the scope must outlive each bar that
// uses it. Colours are read at paint time and need no refresh here.
LumoraScrollBarStyle::LumoraScrollBarStyle(LumoraThemeScope &theme) : _theme(theme) {}

QColor LumoraScrollBarStyle::thumbColor(bool hovered, bool dragged) const
{
    // Dragging wins: during a drag the pointer is usually over the bar too, so both flags are
    // true.
    const qreal alpha = dragged ? 0.72 : hovered ? _theme.components().hoverOpacity : 0.32;
    return withAlpha(_theme.palette().textMuted, alpha);
}

int LumoraScrollBarStyle::pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const
{
    switch (metric) {
    case PM_ScrollBarExtent: return extent;
    case PM_ScrollBarSliderMin: return minimumThumbLength;
    default: return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

int LumoraScrollBarStyle::styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                                    QStyleHintReturn *returnData) const
{
    switch (hint) {
    // A transient bar would overlay the content and fade out; 0 keeps it in place with room of its
    // own.
    case SH_ScrollBar_Transient: return 0;
    case SH_ScrollBar_ContextMenu: return 0;
    default: return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
}

// Divides the bar lengthwise into page-up area, thumb and page-down area, which meet without gaps
// or overlap. A 200 px bar has a groove of 200 - 16 = 184. With values 0 to 600 and a page step of
// 200, the thumb is 184 * 200 / 800 = 46 long. At position 300 it starts at 8 + 69 = 77, leaving
// 69 px of groove on each side.
QRect LumoraScrollBarStyle::subControlRect(ComplexControl control, const QStyleOptionComplex *option,
                                           SubControl subControl, const QWidget *widget) const
{
    const auto *bar = qstyleoption_cast<const QStyleOptionSlider *>(option);
    if (control != CC_ScrollBar || !bar)
        return QProxyStyle::subControlRect(control, option, subControl, widget);

    const bool horizontal = bar->orientation == Qt::Horizontal;
    const QRect area = bar->rect;
    const int length = horizontal ? area.width() : area.height();
    const int grooveLength = std::max(0, length - 2 * endInset);
    // Widened to 64 bits, because the difference of two ints, and the groove length times the page
    // step below, can exceed an int.
    const qint64 range = qint64(bar->maximum) - bar->minimum;
    // With nothing to scroll the thumb fills the whole groove.
    int thumb = grooveLength;
    if (range > 0) {
        const qint64 share = qint64(grooveLength) * bar->pageStep / (range + std::max(1, bar->pageStep));
        thumb = static_cast<int>(std::clamp<qint64>(share, minimumThumbLength, grooveLength));
    }
    thumb = std::min(thumb, grooveLength);
    // Uses sliderPosition, not the value, so the thumb stays under the pointer during a drag even
    // when tracking is off and the value lags behind.
    const int offset = endInset + sliderPositionFromValue(bar->minimum, bar->maximum, bar->sliderPosition,
                                                          grooveLength - thumb, bar->upsideDown);
    // Along the bar: [start, start + size).
    const auto along = [&](int start, int size) {
        return horizontal ? QRect(area.left() + start, area.top(), size, area.height())
                          : QRect(area.left(), area.top() + start, area.width(), size);
    };
    QRect rect;
    switch (subControl) {
    case SC_ScrollBarGroove: rect = along(endInset, grooveLength); break;
    case SC_ScrollBarSlider: rect = along(offset, thumb); break;
    case SC_ScrollBarSubPage: rect = along(endInset, offset - endInset); break;
    case SC_ScrollBarAddPage: rect = along(offset + thumb, endInset + grooveLength - offset - thumb); break;
    default: return QRect(); // no arrow buttons
    }
    // Mirrors a horizontal bar in right-to-left layouts. A vertical part spans the full width, so
    // it comes back unchanged.
    return visualRect(bar->direction, area, rect);
}

void LumoraScrollBarStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex *option,
                                              QPainter *painter, const QWidget *widget) const
{
    const auto *bar = qstyleoption_cast<const QStyleOptionSlider *>(option);
    if (control != CC_ScrollBar || !bar) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    if (bar->maximum <= bar->minimum)
        return; // nothing to scroll: the track stays clear
    // A press on the track can make the bar sunken as well, so the slider must also be the active
    // part.
    const bool dragged = (bar->activeSubControls & SC_ScrollBarSlider) && (bar->state & State_Sunken);
    const bool hovered = bar->state & State_MouseOver;
    const int thickness = hovered || dragged ? activeThickness : restingThickness;
    const QRect slider = subControlRect(control, option, SC_ScrollBarSlider, widget);
    // The thumb is narrower than the slider rectangle, which covers the bar's full thickness and
    // so is easier to hit. The outer edge stays fixed and the thumb grows inwards: on a 10 px bar
    // it covers 4 to 8 at rest and 2 to 8 when active. The + 1 is there because QRect's right()
    // and bottom() lie one pixel inside the true edge.
    QRectF thumb;
    if (bar->orientation == Qt::Horizontal)
        thumb = QRectF(slider.left(), bar->rect.bottom() + 1 - edgeMargin - thickness, slider.width(), thickness);
    else if (bar->direction == Qt::RightToLeft)
        thumb = QRectF(bar->rect.left() + edgeMargin, slider.top(), thickness, slider.height());
    else
        thumb = QRectF(bar->rect.right() + 1 - edgeMargin - thickness, slider.top(), thickness, slider.height());
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // Through bands: a long rounded thumb painted whole wakes Qt's painting
    // threads.
    const QColor color = thumbColor(hovered, dragged);
    paintLumoraInBands(*painter, thumb.toAlignedRect(), 8, [&](QPainter &band) {
        band.setPen(Qt::NoPen);
        band.setBrush(color);
        band.drawRoundedRect(thumb, thickness / 2.0, thickness / 2.0);
    });
    painter->restore();
}

namespace {

// Whether the streamer types into the area itself: a text editor that is not
// read-only.
bool editsText(const QAbstractScrollArea &area)
{
    // QPlainTextEdit and QTextEdit do not derive from one another, so each needs its own test.
    if (const auto *plain = qobject_cast<const QPlainTextEdit *>(&area))
        return !plain->isReadOnly();
    if (const auto *rich = qobject_cast<const QTextEdit *>(&area))
        return !rich->isReadOnly();
    return false;
}

// Like the kit's controls, a scrolling surface that edits nothing takes no
// keyboard focus of its own (what it holds still does): Tab and a screen
// reader's focus pass by the frame to the controls inside. A text editor
// keeps the focus policy it came with, so a click or Tab puts the caret in
// it; the policy follows a later change of its read-only state.
class LumoraScrollAreaFocus final : public QObject {
public:
    static constexpr auto name = "lumora-scroll-area-focus";

    // The area's policy is stored before apply() can replace it with NoFocus; this is the only
    // copy from which an editor gets it back. As a child of the area, the object lives as long as
    // the reference it holds.
    explicit LumoraScrollAreaFocus(QAbstractScrollArea &area)
        : QObject(&area), _area(area), _editorPolicy(area.focusPolicy())
    {
        setObjectName(QLatin1String(name));
        area.installEventFilter(this);
        apply();
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Qt sends this event after the read-only flag has changed, so apply() sees the new state.
        // The event is passed on, not consumed.
        if (watched == &_area && event->type() == QEvent::ReadOnlyChange)
            apply();
        return QObject::eventFilter(watched, event);
    }

private:
    void apply() { _area.setFocusPolicy(editsText(_area) ? _editorPolicy : Qt::NoFocus); }

    QAbstractScrollArea &_area;
    const Qt::FocusPolicy _editorPolicy;
};

} // namespace

void useLumoraScrollBars(QAbstractScrollArea &area, LumoraThemeScope &theme)
{
    // Once per area: a second one would take the policy the first had set.
    if (!area.findChild<QObject *>(QLatin1String(LumoraScrollAreaFocus::name), Qt::FindDirectChildrenOnly))
        new LumoraScrollAreaFocus(area);
    if (auto *scroll = qobject_cast<QScrollArea *>(&area))
        followLumoraScrollAreaFocus(*scroll);
    for (QScrollBar *bar : {area.verticalScrollBar(), area.horizontalScrollBar()}) {
        auto *style = new LumoraScrollBarStyle(theme);
        // QWidget::setStyle() does not take ownership, so the bar is made the parent and the style
        // is deleted with it.
        style->setParent(bar);
        bar->setStyle(style);
        // Repaints the bar when the pointer enters or leaves; without it the hovered thickness and
        // colour could lag.
        bar->setAttribute(Qt::WA_Hover);
        // QScrollBar declares that it paints every pixel. This style leaves the track bare, so
        // that promise must be withdrawn or stale pixels would remain there.
        bar->setAttribute(Qt::WA_OpaquePaintEvent, false);
        bar->setAutoFillBackground(false);
        QObject::connect(&theme, &LumoraThemeScope::changed, bar, qOverload<>(&QWidget::update));
    }
}
