/*
 * Lays out four panels by hand, without a QLayout. arrange() holds the geometry rules for both
 * uses: with place off it only adds up the height, for the size hints, and with place on it also
 * moves the panels, after a resize or a LayoutRequest. Hints and real positions therefore come
 * from the same sums.
 */
#include "features/settings/presentation/cards/summary_panel_grid.h"

#include <QEvent>

#include <algorithm>

SummaryPanelGrid::SummaryPanelGrid(QWidget *leftTop, QWidget *leftBottom, QWidget *rightTop, QWidget *rightBottom,
                                   QWidget *parent)
    : QWidget(parent), _panels{leftTop, leftBottom, rightTop, rightBottom}
{
    for (QWidget *panel : _panels)
        panel->setParent(this);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int SummaryPanelGrid::heightOf(const QWidget *child, int width)
{
    // An answer of zero or less counts as none, and the size hint is used instead.
    const int forWidth = child->hasHeightForWidth() ? child->heightForWidth(width) : -1;
    return forWidth > 0 ? forWidth : child->sizeHint().height();
}

int SummaryPanelGrid::arrange(int width, bool place)
{
    if (width >= twoColumnWidth) {
        // A width of 1001 gives columns of (1001 - 12) / 2 = 494. Each column is stacked on its
        // own, and the taller one sets the height.
        const int columnWidth = (width - gap) / 2;
        int tallest = 0;
        for (int column = 0; column < 2; ++column) {
            int y = 0;
            for (int row = 0; row < 2; ++row) {
                QWidget *panel = _panels[column * 2 + row];
                const int height = heightOf(panel, columnWidth);
                if (place)
                    panel->setGeometry(column * (columnWidth + gap), y, columnWidth, height);
                y += height + (row == 0 ? gap : 0);
            }
            tallest = std::max(tallest, y);
        }
        return tallest;
    }
    int y = 0;
    for (qsizetype i = 0; i < _panels.size(); ++i) {
        const int height = heightOf(_panels[i], width);
        if (place)
            _panels[i]->setGeometry(0, y, width, height);
        y += height + (i + 1 < _panels.size() ? gap : 0);
    }
    return y;
}

int SummaryPanelGrid::heightForWidth(int width) const
{
    // The cast is sound because arrange() moves no panel when place is false.
    return const_cast<SummaryPanelGrid *>(this)->arrange(width, false);
}

QSize SummaryPanelGrid::sizeHint() const
{
    const int width = std::max(this->width(), 320);
    return {width, heightForWidth(width)};
}

QSize SummaryPanelGrid::minimumSizeHint() const
{
    return {0, heightForWidth(std::max(width(), 320))};
}

bool SummaryPanelGrid::event(QEvent *event)
{
    // With no QLayout here, a child's changed hint must be handled by hand; updateGeometry() then
    // tells the parent's layout.
    if (event->type() == QEvent::LayoutRequest) {
        arrange(width(), true);
        updateGeometry();
    }
    return QWidget::event(event);
}

void SummaryPanelGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrange(width(), true);
    updateGeometry();
}

#include "moc_summary_panel_grid.cpp"
