/*
 * Computes the two panel heights of a column and tracks a drag of the split between them.
 * beginDrag() sets the raw position, dragBy() moves it and derives the shown one, and endDrag()
 * returns the height to store.
 */
#include "features/stream/domain/stream_panel_column_split.h"

#include <algorithm>
#include <cmath>

StreamPanelColumnSplit::Heights StreamPanelColumnSplit::heights(double columnHeight, std::optional<double> otherStoredTop) const
{
    Heights h;
    const double available = std::max(columnHeight - gap, 0.0);
    const double half = available / 2;
    // A height of 600 leaves 592 to share, so the top ranges from 118 to 474; at 200, half is 96
    // and both limits meet there.
    h.minimum = std::min(minimumPanel, half);
    h.maximum = std::max(h.minimum, available - h.minimum);
    const double fallback = std::floor(half);
    h.top = std::clamp(_currentTop.value_or(fallback), h.minimum, h.maximum);
    h.bottom = std::max(available - h.top, 0.0);
    h.otherSplit = std::clamp(otherStoredTop.value_or(fallback), h.minimum, h.maximum);
    return h;
}

void StreamPanelColumnSplit::beginDrag(double columnHeight, std::optional<double> otherStoredTop, bool otherHasTwoPanels)
{
    const Heights h = heights(columnHeight, otherStoredTop);
    _rawDrag = std::clamp(_currentTop.value_or(h.top), h.minimum, h.maximum);
    // A drag starting near the other split would otherwise snap straight back; snapping resumes
    // once the raw position has left that range.
    _snapSuspended = otherHasTwoPanels && std::abs(*_rawDrag - h.otherSplit) <= snapDistance;
}

void StreamPanelColumnSplit::dragBy(double dy, double columnHeight, std::optional<double> otherStoredTop,
                                    bool otherHasTwoPanels)
{
    const Heights h = heights(columnHeight, otherStoredTop);
    // Movement adds to the raw position, not the snapped one, so small steps can add up and leave
    // the snap range.
    const double from = _rawDrag ? *_rawDrag : _currentTop.value_or(h.top);
    const double raw = std::clamp(from + dy, h.minimum, h.maximum);
    _rawDrag = raw;
    const bool near = std::abs(raw - h.otherSplit) <= snapDistance;
    if (_snapSuspended) {
        if (!near)
            _snapSuspended = false;
        _currentTop = raw;
    } else {
        _currentTop = otherHasTwoPanels && near ? h.otherSplit : raw;
    }
}

std::optional<double> StreamPanelColumnSplit::endDrag()
{
    _rawDrag.reset();
    _snapSuspended = false;
    return _currentTop;
}

void StreamPanelColumnSplit::storedTopChanged(std::optional<double> storedTop)
{
    if (!isDragging())
        _currentTop = storedTop;
}
