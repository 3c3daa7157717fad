/*
 * Arranges the header's items at the positions that WorkspaceHeaderLayout::compute returns. The
 * size hint asks it without a width limit, while heightForWidth() and setGeometry() pass a width,
 * so the height announced and the placement made come from the same calculation. Items stay in the
 * order they were added, which decides which of them count as chips.
 */
#include "features/stream/presentation/workspace_header_responsive_layout.h"

#include "features/stream/domain/workspace_header_layout.h"

#include <QWidget>

WorkspaceHeaderResponsiveLayout::WorkspaceHeaderResponsiveLayout(int statusCount, QWidget *parent)
    : QLayout(parent), _statusCount(statusCount)
{
    setContentsMargins(0, 0, 0, 0);
}

WorkspaceHeaderResponsiveLayout::~WorkspaceHeaderResponsiveLayout()
{
    // A QLayout subclass must delete its own items; this does not delete the widgets they manage.
    qDeleteAll(_items);
}

void WorkspaceHeaderResponsiveLayout::addItem(QLayoutItem *item)
{
    _items.append(item);
}

QLayoutItem *WorkspaceHeaderResponsiveLayout::takeAt(int index)
{
    // Null tells a caller that empties the layout to stop. A returned item belongs to the caller.
    if (index < 0 || index >= _items.size())
        return nullptr;
    return _items.takeAt(index);
}

QList<QSizeF> WorkspaceHeaderResponsiveLayout::itemSizes() const
{
    QList<QSizeF> sizes;
    // An empty item, such as a hidden widget, keeps a zero-sized entry so that indexes still match
    // _items and the chip count.
    for (QLayoutItem *item : _items)
        sizes.append(item->isEmpty() ? QSizeF(0, 0) : QSizeF(item->sizeHint()));
    return sizes;
}

QSize WorkspaceHeaderResponsiveLayout::sizeHint() const
{
    const WorkspaceHeaderLayout layout = WorkspaceHeaderLayout::compute(itemSizes(), _statusCount, std::nullopt);
    return layout.size.toSize();
}

QSize WorkspaceHeaderResponsiveLayout::minimumSize() const
{
    // It can always wrap: only the widest child bounds the width.
    int width = 0;
    for (const QSizeF &size : itemSizes())
        width = std::max(width, static_cast<int>(std::ceil(size.width())));
    return QSize(std::min(width, 120), heightForWidth(width));
}

int WorkspaceHeaderResponsiveLayout::heightForWidth(int width) const
{
    const WorkspaceHeaderLayout layout = WorkspaceHeaderLayout::compute(itemSizes(), _statusCount, double(width));
    // Rounded up so that no fraction is cut off: 40.2 becomes 41.
    return static_cast<int>(std::ceil(layout.size.height()));
}

void WorkspaceHeaderResponsiveLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    const QList<QSizeF> sizes = itemSizes();
    const WorkspaceHeaderLayout layout =
        WorkspaceHeaderLayout::compute(sizes, _statusCount, static_cast<double>(rect.width()));
    _singleLine = layout.singleLine;
    for (qsizetype i = 0; i < _items.size() && i < layout.offsets.size(); ++i) {
        const QPointF at = layout.offsets[i];
        _items[i]->setGeometry(QRect(QPoint(rect.x() + qRound(at.x()), rect.y() + qRound(at.y())),
                                     sizes[i].toSize()));
    }
}
