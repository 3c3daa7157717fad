/*
 * Breaks items into lines by their size hints, then either places them or only measures the
 * result. heightForWidth() and setGeometry() both go through arrange(), so the height reported for
 * a width fits the lines later placed at that width. Items that report themselves empty, such as
 * hidden widgets, take neither room nor spacing. The layout owns its items until takeAt() hands
 * them out, and the destructor deletes those that remain.
 */
#include "ui/design_system/controls/lumora_wrap_layout.h"

#include <QWidget>

#include <algorithm>

LumoraWrapLayout::LumoraWrapLayout(Qt::Alignment lineAlignment, int horizontalSpacing, int verticalSpacing,
                                   QWidget *parent)
    : QLayout(parent), _lineAlignment(lineAlignment), _horizontalSpacing(horizontalSpacing),
      _verticalSpacing(verticalSpacing)
{
    setContentsMargins(0, 0, 0, 0);
}

LumoraWrapLayout::~LumoraWrapLayout()
{
    // takeAt(0) returns null once the list is empty, which ends the loop.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void LumoraWrapLayout::addItem(QLayoutItem *item)
{
    _items.append(item);
}

int LumoraWrapLayout::count() const
{
    return static_cast<int>(_items.size());
}

QLayoutItem *LumoraWrapLayout::itemAt(int index) const
{
    // Qt walks a layout by raising the index until it gets null, so an index out of range must be
    // answered and not asserted on.
    return index >= 0 && index < _items.size() ? _items.at(index) : nullptr;
}

QLayoutItem *LumoraWrapLayout::takeAt(int index)
{
    return index >= 0 && index < _items.size() ? _items.takeAt(index) : nullptr;
}

Qt::Orientations LumoraWrapLayout::expandingDirections() const
{
    return {};
}

bool LumoraWrapLayout::hasHeightForWidth() const
{
    return true;
}

int LumoraWrapLayout::heightForWidth(int width) const
{
    // Only the width matters here: arrange() returns a distance from the top, so the zero height
    // has no effect.
    return arrange(QRect(0, 0, width, 0), false);
}

QSize LumoraWrapLayout::minimumSize() const
{
    // The widest single item sets the minimum width, because each item can stand on a line of its
    // own. The height covers one line only; the height for a real width comes from
    // heightForWidth().
    QSize size;
    for (const QLayoutItem *item : _items) {
        if (!item->isEmpty())
            size = size.expandedTo(item->minimumSize());
    }
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize LumoraWrapLayout::sizeHint() const
{
    // All on one line.
    int width = 0;
    int height = 0;
    int visible = 0;
    for (const QLayoutItem *item : _items) {
        if (item->isEmpty())
            continue;
        const QSize hint = item->sizeHint();
        width += hint.width();
        height = std::max(height, hint.height());
        ++visible;
    }
    // Spacing goes between visible items only: three items of 40 with a spacing of 8 give 120 + 16
    // = 136. The max() keeps an empty layout from subtracting a gap.
    width += std::max(0, visible - 1) * _horizontalSpacing;
    const QMargins m = contentsMargins();
    return QSize(width + m.left() + m.right(), height + m.top() + m.bottom());
}

void LumoraWrapLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int LumoraWrapLayout::arrange(const QRect &rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    struct Line {
        QList<QLayoutItem *> items;
        int width = 0;
        int height = 0;
    };
    QList<Line> lines;
    Line current;
    for (QLayoutItem *item : _items) {
        if (item->isEmpty())
            continue;
        const QSize hint = item->sizeHint();
        const int needed = current.items.isEmpty() ? hint.width() : current.width + _horizontalSpacing + hint.width();
        // The first item of a line is accepted even when it is too wide, otherwise an empty line
        // would be added before it. With a width of 100 and a spacing of 8, items of 40 reach 40,
        // then 88; the third would need 136 and starts a new line.
        if (!current.items.isEmpty() && needed > area.width()) {
            lines.append(current);
            current = Line();
        }
        current.width = current.items.isEmpty() ? hint.width() : current.width + _horizontalSpacing + hint.width();
        current.height = std::max(current.height, hint.height());
        current.items.append(item);
    }
    if (!current.items.isEmpty())
        lines.append(current);

    int y = area.top();
    for (qsizetype l = 0; l < lines.size(); ++l) {
        const Line &line = lines[l];
        if (apply) {
            int x = area.left();
            // QRect::right() is left + width - 1, hence the + 1 below. A line of 88 in an area
            // from 0 to 99 starts at 12 when right-aligned and at 6 when centred.
            if (_lineAlignment & Qt::AlignRight)
                x = area.right() + 1 - line.width;
            else if (_lineAlignment & Qt::AlignHCenter)
                x = area.left() + (area.width() - line.width) / 2;
            for (QLayoutItem *item : line.items) {
                const QSize hint = item->sizeHint();
                // An item wider than the area is cut to it. Such an item is alone on its line, so
                // advancing x by the full hint afterwards displaces nothing.
                const int width = std::min(hint.width(), area.width());
                item->setGeometry(QRect(x, y + (line.height - hint.height()) / 2, width, hint.height()));
                x += hint.width() + _horizontalSpacing;
            }
        }
        // The gap is added between lines but not after the last: two lines of 32 with a spacing of
        // 8 make 72.
        y += line.height + (l + 1 < lines.size() ? _verticalSpacing : 0);
    }
    const QMargins m = contentsMargins();
    return y - area.top() + m.top() + m.bottom();
}
