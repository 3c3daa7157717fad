/*
 * Lays out one or two slot widgets in a column by hand, without a QLayout. The split object holds
 * the top height: the strip's drag callbacks change it, setStoredHeights() feeds it new settings,
 * and place() turns its answer into geometry after a resize, a drag step or new settings. Only the
 * end of a drag reports a height to the owner.
 */
#include "features/stream/presentation/stream_workspace_panel_column.h"

#include "features/stream/presentation/stream_themed_surface.h"
#include "features/stream/presentation/stream_workspace_context.h"
#include "features/stream/presentation/stream_resize_divider.h"

StreamWorkspacePanelColumn::StreamWorkspacePanelColumn(const StreamWorkspaceContext &context, Config config,
                                                       QWidget *parent)
    : QWidget(parent), _context(context), _config(std::move(config)), _split(_config.storedTopHeight)
{
    // setParent() hides a widget, so a slot has to be shown again explicitly after it moves into
    // this column.
    for (QWidget *slot : {_config.topSlot, _config.bottomSlot}) {
        if (slot) {
            slot->setParent(this);
            slot->show();
        }
    }
    if (hasTwoPanels()) {
        _strip = new StreamResizeDivider(context.theme, Qt::Horizontal, StreamWorkspaceColor::raisedSurface, this);
        _strip->onDragStart = [this] {
            _split.beginDrag(height(), _config.otherStoredTopHeight, _config.otherHasTwoPanels);
        };
        _strip->onDragUpdate = [this](double dy) {
            _split.dragBy(dy, height(), _config.otherStoredTopHeight, _config.otherHasTwoPanels);
            place();
        };
        _strip->onDragEnd = [this] {
            const std::optional<double> top = _split.endDrag();
            if (top && _config.topHeightChanged)
                _config.topHeightChanged(*top);
        };
    }
    place();
}

void StreamWorkspacePanelColumn::setStoredHeights(std::optional<double> storedTopHeight, bool otherHasTwoPanels,
                                                  std::optional<double> otherStoredTopHeight)
{
    _split.storedTopChanged(storedTopHeight);
    _config.storedTopHeight = storedTopHeight;
    _config.otherHasTwoPanels = otherHasTwoPanels;
    _config.otherStoredTopHeight = otherStoredTopHeight;
    place();
}

StreamPanelColumnSplit::Heights StreamWorkspacePanelColumn::heights() const
{
    return _split.heights(height(), _config.otherStoredTopHeight);
}

void StreamWorkspacePanelColumn::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

void StreamWorkspacePanelColumn::place()
{
    if (!hasTwoPanels()) {
        // A single slot fills the column whichever position it holds; with neither slot there is
        // nothing to place.
        if (QWidget *only = _config.topSlot ? _config.topSlot : _config.bottomSlot)
            only->setGeometry(rect());
        return;
    }
    const StreamPanelColumnSplit::Heights h = heights();
    const int top = static_cast<int>(std::round(h.top));
    const int gap = static_cast<int>(StreamPanelColumnSplit::gap);
    _config.topSlot->setGeometry(0, 0, width(), top);
    _strip->setGeometry(0, top, width(), gap);
    // The bottom slot takes what is left: in a column 400 high with a top of 150 it gets 250 less
    // the gap. A column too short for the top and the gap gives it 0, not a negative height.
    _config.bottomSlot->setGeometry(0, top + gap, width(), std::max(0, height() - top - gap));
}

#include "moc_stream_workspace_panel_column.cpp"
