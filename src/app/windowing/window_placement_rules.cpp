/*
 * Chooses a display for a window and fits the window's bounds into it by plain geometry on the
 * visible areas, with no state kept between calls. Both searches try the display that holds the
 * window's centre before their fallbacks, and the size limits shrink with a display smaller than
 * the base minimum.
 */
#include "app/windowing/window_placement_rules.h"

#include <algorithm>

QRectF DisplayInfo::visibleBounds() const
{
    return QRectF(visiblePosition.value_or(QPointF(0, 0)), visibleSize.value_or(size));
}

bool WindowPlacementRules::holdsCentre(const QRectF &area, const QRectF &bounds)
{
    const double x = bounds.left() + bounds.width() / 2;
    const double y = bounds.top() + bounds.height() / 2;
    // The left and top edges belong to the area, the right and bottom ones do not, so side-by-side
    // displays never both claim a centre: with areas 0 to 1920 and 1920 to 3840, x = 1920 lies in
    // the second.
    return area.left() <= x && x < area.right() && area.top() <= y && y < area.bottom();
}

std::optional<DisplayInfo> WindowPlacementRules::targetDisplay(const QList<DisplayInfo> &displays,
                                                               const std::optional<QString> &monitorId,
                                                               const QRectF &bounds,
                                                               const std::optional<QString> &primaryId)
{
    if (displays.isEmpty())
        return std::nullopt;
    // The id of a display that is no longer connected matches nothing, and the search goes on by
    // the centre.
    if (monitorId)
        for (const DisplayInfo &display : displays)
            if (display.id == *monitorId)
                return display;
    for (const DisplayInfo &display : displays)
        if (holdsCentre(display.visibleBounds(), bounds))
            return display;
    if (primaryId)
        for (const DisplayInfo &display : displays)
            if (display.id == *primaryId)
                return display;
    return displays.first();
}

std::optional<QString> WindowPlacementRules::monitorIdForBounds(const QList<DisplayInfo> &displays,
                                                                const QRectF &bounds)
{
    if (displays.isEmpty())
        return std::nullopt;
    for (const DisplayInfo &display : displays)
        if (holdsCentre(display.visibleBounds(), bounds))
            return display.id;
    const DisplayInfo *best = &displays.first();
    double bestArea = -1;
    for (const DisplayInfo &display : displays) {
        const QRectF area = display.visibleBounds();
        const double width = std::min(area.right(), bounds.right()) - std::max(area.left(), bounds.left());
        const double height = std::min(area.bottom(), bounds.bottom()) - std::max(area.top(), bounds.top());
        // Both sides are tested because areas apart in both directions give two negative lengths,
        // and -10 times -20 would count as an overlap of 200.
        const double overlap = width > 0 && height > 0 ? width * height : 0;
        if (overlap > bestArea) {
            bestArea = overlap;
            best = &display;
        }
    }
    return best->id;
}

QRectF WindowPlacementRules::clampBounds(const QRectF &bounds, const QRectF &area)
{
    // std::clamp needs a lower bound no greater than the upper one: an area 600 wide lowers the
    // minimum from 720 to 600.
    const double minimumWidth = std::min(baseMinimumSize.width(), area.width());
    const double minimumHeight = std::min(baseMinimumSize.height(), area.height());
    const double width = std::clamp(bounds.width(), minimumWidth, area.width());
    const double height = std::clamp(bounds.height(), minimumHeight, area.height());
    // Uses the width already clamped: a window 800 wide at 1800 in an area from 0 to 1920 moves to
    // 1120.
    const double left = std::clamp(bounds.left(), area.left(), area.right() - width);
    const double top = std::clamp(bounds.top(), area.top(), area.bottom() - height);
    return QRectF(left, top, width, height);
}

QSizeF WindowPlacementRules::baseMinimumForDisplay(const std::optional<DisplayInfo> &display)
{
    if (!display)
        return baseMinimumSize;
    const QRectF area = display->visibleBounds();
    return QSizeF(std::min(baseMinimumSize.width(), area.width()), std::min(baseMinimumSize.height(), area.height()));
}
