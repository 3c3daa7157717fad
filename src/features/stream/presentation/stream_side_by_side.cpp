/*
 * Lays out two child widgets by hand, without a QLayout: on one line while their widths and the
 * gap fit, else one above the other. The width helpers count a null or hidden part as 0 wide, and
 * stacksAt() decides from those numbers. heightForWidth() and place() both follow its answer with
 * the same arithmetic, so a change to one belongs in the other too. Resize and layout-request
 * events end in place(). A separate helper measures the widest unbreakable run of a text.
 */
#include "features/stream/presentation/stream_side_by_side.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>

StreamSideBySide::StreamSideBySide(QWidget *first, QWidget *second, int spacing, int lineSpacing, QWidget *parent)
    : QWidget(parent), _first(first), _second(second), _spacing(spacing), _lineSpacing(lineSpacing)
{
    if (_first)
        _first->setParent(this);
    if (_second)
        _second->setParent(this);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// Alignment only moves the second part sideways when stacked and changes no size hint, so placing
// again is enough.
void StreamSideBySide::setStackedAlignment(Qt::Alignment alignment)
{
    _stackedAlignment = alignment;
    place();
}

// Both functions are called anew at each measurement; an empty one falls back to the first part's
// own hint. The size hints depend on them, hence updateGeometry().
void StreamSideBySide::setFirstWidths(std::function<int()> beside, std::function<int()> least)
{
    _firstBeside = std::move(beside);
    _firstLeast = std::move(least);
    updateGeometry();
    place();
}

int StreamSideBySide::firstBeside() const
{
    if (!_first || _first->isHidden())
        return 0;
    return std::min(_first->maximumWidth(), _firstBeside ? _firstBeside() : _first->sizeHint().width());
}

int StreamSideBySide::firstLeast() const
{
    if (!_first || _first->isHidden())
        return 0;
    return _firstLeast ? _firstLeast() : _first->minimumSizeHint().width();
}

int StreamSideBySide::secondWidth() const
{
    if (!_second || _second->isHidden())
        return 0;
    return std::max(_second->sizeHint().width(), _second->minimumWidth());
}

// An exact fit stays on one line: 80 and 40 with a gap of 12 need 132, so 132 does not stack and
// 131 does. A part alone never stacks.
bool StreamSideBySide::stacksAt(int width) const
{
    const int first = firstBeside();
    const int second = secondWidth();
    if (first == 0 || second == 0)
        return false;
    return first + _spacing + second > width;
}

int StreamSideBySide::heightAt(const QWidget *widget, int width)
{
    if (!widget || widget->isHidden())
        return 0;
    const int height = widget->hasHeightForWidth() ? widget->heightForWidth(width) : widget->sizeHint().height();
    return std::clamp(height, widget->minimumHeight(), widget->maximumHeight());
}

int StreamSideBySide::preferredWidth() const
{
    const int first = firstBeside();
    const int second = secondWidth();
    return first + (first > 0 && second > 0 ? _spacing : 0) + second;
}

int StreamSideBySide::leastWidth() const
{
    return std::max(firstLeast(), secondWidth());
}

QSize StreamSideBySide::sizeHint() const
{
    const int width = preferredWidth();
    return {width, heightForWidth(width)};
}

QSize StreamSideBySide::minimumSizeHint() const
{
    const int width = leastWidth();
    return {width, heightForWidth(width)};
}

int StreamSideBySide::heightForWidth(int width) const
{
    const int second = secondWidth();
    if (stacksAt(width)) {
        const int firstWidth = std::min(firstBeside(), width);
        return heightAt(_first, firstWidth) + _lineSpacing + heightAt(_second, std::min(second, width));
    }
    // A first part alone gets the width up to what it asks for: asking 300 at a width of 200 gives
    // 200, where it may wrap.
    const int firstWidth = std::max(0, width - (second > 0 ? second + _spacing : 0));
    return std::max(heightAt(_first, std::min(firstBeside(), firstWidth)), heightAt(_second, second));
}

bool StreamSideBySide::event(QEvent *event)
{
    // A part asked for another size (a new text, a new theme): so does the pair.
    if (event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        // The parent may leave this widget's size as it is, and then no resize event would place
        // the parts.
        place();
    }
    return QWidget::event(event);
}

void StreamSideBySide::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

void StreamSideBySide::place()
{
    const int available = width();
    const int second = std::min(secondWidth(), available);
    const int secondHeight = heightAt(_second, second);
    if (stacksAt(available)) {
        const int firstWidth = std::min(firstBeside(), available);
        const int firstHeight = heightAt(_first, firstWidth);
        if (_first)
            _first->setGeometry(0, 0, firstWidth, firstHeight);
        // Any alignment without the right flag means the left edge. Both parts exist here, as
        // stacksAt() is false when either is null or hidden.
        const int x = _stackedAlignment & Qt::AlignRight ? available - second : 0;
        _second->setGeometry(x, firstHeight + _lineSpacing, second, secondHeight);
        return;
    }
    const int firstWidth = std::min(firstBeside(), std::max(0, available - (second > 0 ? second + _spacing : 0)));
    const int firstHeight = heightAt(_first, firstWidth);
    // The shorter part is centred on the taller: heights 40 and 16 put the second at y = 12.
    const int line = std::max(firstHeight, secondHeight);
    if (_first)
        _first->setGeometry(0, (line - firstHeight) / 2, firstWidth, firstHeight);
    if (_second)
        _second->setGeometry(available - second, (line - secondHeight) / 2, second, secondHeight);
}

int streamWidestWord(const QFontMetricsF &metrics, const QString &text)
{
    // The runs between the places where a line may break: spaces in most
    // scripts, between characters in Japanese and Chinese.
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text);
    qreal widest = 0;
    qsizetype start = 0;
    // Each run is trimmed, so the space after a word adds no width. Empty text has no further
    // boundary and gives 0.
    while (breaks.toNextBoundary() >= 0) {
        const qsizetype end = breaks.position();
        widest = std::max(widest, metrics.horizontalAdvance(text.mid(start, end - start).trimmed()));
        start = end;
    }
    return static_cast<int>(std::ceil(widest));
}

#include "moc_stream_side_by_side.cpp"
