#pragma once

#include "app/windowing/window_management.h"

#include <QList>
#include <QRectF>
#include <QSizeF>

#include <optional>

// Where the main window goes among the connected displays, and how small it
// may get there. Pure rules over the displays the window manager reports.
class WindowPlacementRules {
public:
    static constexpr QSizeF baseMinimumSize{720, 700};

    // The display for a window of these bounds: the saved display, else the
    // one whose visible area holds the bounds' centre, else the primary one,
    // else the first; none when there are no displays.
    static std::optional<DisplayInfo> targetDisplay(const QList<DisplayInfo> &displays,
                                                    const std::optional<QString> &monitorId, const QRectF &bounds,
                                                    const std::optional<QString> &primaryId);
    // The display holding the bounds' centre, else the one overlapping them
    // most (the earlier on a tie, the first when none overlaps).
    static std::optional<QString> monitorIdForBounds(const QList<DisplayInfo> &displays, const QRectF &bounds);
    // Bounds inside the area, never smaller than the base minimum the area allows.
    static QRectF clampBounds(const QRectF &bounds, const QRectF &area);
    static QSizeF baseMinimumForDisplay(const std::optional<DisplayInfo> &display);
    static bool holdsCentre(const QRectF &area, const QRectF &bounds);
};
