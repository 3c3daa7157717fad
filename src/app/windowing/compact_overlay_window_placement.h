#pragma once

#include "app/windowing/window_management.h"
#include "core/common/json.h"
#include "core/common/json_preference_file.h"

#include <QList>
#include <QRectF>

#include <QCoroTask>

#include <memory>
#include <optional>

// Where the overlay window was last: its bounds in logical screen pixels, or none.
struct CompactOverlayWindowPlacement {
    static constexpr double minimumSavedWidth = 280;
    static constexpr double minimumSavedHeight = 180;

    std::optional<QRectF> bounds;

    // Only bounds with four numbers, at least 280 x 180; anything else is none.
    static CompactOverlayWindowPlacement fromJson(const Json &object);
    Json toJson() const;
    bool operator==(const CompactOverlayWindowPlacement &) const = default;
};

// The overlay's placement rules over the displays the window manager reports.
class CompactOverlayPlacementRules {
public:
    static constexpr QSizeF minimumSize{320, 240};
    static constexpr QSizeF defaultSize{540, 680};

    // The saved bounds brought onto a display that is attached now: the one
    // holding their centre, else the one overlapping them most (the first
    // when none does), else the primary one; then clamped into its visible
    // area. Unchanged when there is no display.
    static QRectF visibleRestoredBounds(const QRectF &saved, const QList<DisplayInfo> &displays,
                                        const std::optional<DisplayInfo> &primary);
    // At least the minimum size, at most the area; inside the area. An area
    // smaller than the minimum leaves the bounds as they are.
    static QRectF clamp(const QRectF &bounds, const QRectF &area);
};

// "compact_overlay_window_placement.json" in the application support folder.
// Reads never fail (no placement on any problem); writes replace the file
// atomically in the order they were started; failures are swallowed.
class CompactOverlayWindowPlacementStore {
public:
    static QString fileName() { return QStringLiteral("compact_overlay_window_placement.json"); }

    explicit CompactOverlayWindowPlacementStore(QString directory, FileSaves *saves = nullptr);

    QString filePath() const;
    CompactOverlayWindowPlacement read() const;
    QCoro::Task<void> write(CompactOverlayWindowPlacement placement);
    // Removes the file once the writes started before have ended.
    QCoro::Task<void> clear();
    QCoro::Task<void> idle() const;

private:
    std::shared_ptr<JsonPreferenceFile> _file;
};
