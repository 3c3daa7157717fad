/*
 * Checks, restores and stores the overlay window's last bounds. A stored object becomes a
 * placement only if its bounds pass every check; the rules then choose an attached display and fit
 * the bounds into its visible area. The store reads and writes through one shared preference file,
 * and clearing waits for the writes queued there.
 */
#include "app/windowing/compact_overlay_window_placement.h"

#include <QFile>

#include <algorithm>
#include <cmath>

CompactOverlayWindowPlacement CompactOverlayWindowPlacement::fromJson(const Json &object)
{
    CompactOverlayWindowPlacement placement;
    if (!object.is_object())
        return placement;
    const auto bounds = object.find("bounds");
    if (bounds == object.end() || !bounds->is_object())
        return placement;
    double values[4] = {};
    const char *keys[4] = {"left", "top", "width", "height"};
    for (int i = 0; i < 4; ++i) {
        const auto value = bounds->find(keys[i]);
        if (value == bounds->end() || !value->is_number())
            return placement;
        values[i] = value->get<double>();
        // NaN compares false with any number, so without this check it would pass the size test
        // below.
        if (!std::isfinite(values[i]))
            return placement;
    }
    // Looser than the window's own minimum: a saved 300 x 200 is accepted here, and clamp later
    // grows it to 320 x 240.
    if (values[2] < minimumSavedWidth || values[3] < minimumSavedHeight)
        return placement;
    placement.bounds = QRectF(values[0], values[1], values[2], values[3]);
    return placement;
}

Json CompactOverlayWindowPlacement::toJson() const
{
    Json json = Json::object();
    json["schemaVersion"] = 1;
    // With no bounds the key is left out, which fromJson reads back as no placement.
    if (bounds)
        json["bounds"] = Json{{"left", bounds->left()},
                              {"top", bounds->top()},
                              {"width", bounds->width()},
                              {"height", bounds->height()}};
    return json;
}

QRectF CompactOverlayPlacementRules::clamp(const QRectF &bounds, const QRectF &area)
{
    // std::clamp is undefined when its lower limit is above the upper one; this check rules that
    // out for the size.
    if (area.width() < minimumSize.width() || area.height() < minimumSize.height())
        return bounds;
    const double width = std::clamp(bounds.width(), minimumSize.width(), area.width());
    const double height = std::clamp(bounds.height(), minimumSize.height(), area.height());
    // Uses the width already clamped, so the right edge stays inside: in an area from 0 to 1920, a
    // 540 wide window at 1800 moves to 1380.
    const double left = std::clamp(bounds.left(), area.left(), area.left() + area.width() - width);
    const double top = std::clamp(bounds.top(), area.top(), area.top() + area.height() - height);
    return QRectF(left, top, width, height);
}

QRectF CompactOverlayPlacementRules::visibleRestoredBounds(const QRectF &saved, const QList<DisplayInfo> &displays,
                                                           const std::optional<DisplayInfo> &primary)
{
    if (displays.isEmpty())
        return saved;
    // The centre decides before any overlap: bounds at left 1700, 540 wide, have their centre at
    // 1970, so they go to a display spanning 1920 to 3840 if the height matches, and clamp moves
    // them to 1920.
    const QPointF centre = saved.center();
    std::optional<DisplayInfo> target;
    for (const DisplayInfo &display : displays) {
        const QRectF area = display.visibleBounds();
        // Half-open, as a point inside a display is everywhere else here.
        if (centre.x() >= area.left() && centre.x() < area.left() + area.width() && centre.y() >= area.top() &&
            centre.y() < area.top() + area.height()) {
            target = display;
            break;
        }
    }
    if (!target) {
        // Below zero, so the first display is taken even with no overlap; the strict comparison
        // then keeps the earlier one on a tie.
        double best = -1;
        for (const DisplayInfo &display : displays) {
            const QRectF overlap = display.visibleBounds().intersected(saved);
            const double area = overlap.isValid() ? overlap.width() * overlap.height() : 0;
            if (area > best) {
                best = area;
                target = display;
            }
        }
    }
    if (!target)
        target = primary;
    if (!target)
        return saved;
    return clamp(saved, target->visibleBounds());
}

CompactOverlayWindowPlacementStore::CompactOverlayWindowPlacementStore(QString directory, FileSaves *saves)
    : _file(std::make_shared<JsonPreferenceFile>([directory] { return directory; }, fileName(), saves))
{
}

QString CompactOverlayWindowPlacementStore::filePath() const { return _file->path(); }

CompactOverlayWindowPlacement CompactOverlayWindowPlacementStore::read() const
{
    try {
        const std::optional<Json> object = _file->readObject();
        return object ? CompactOverlayWindowPlacement::fromJson(*object) : CompactOverlayWindowPlacement();
    } catch (...) {
        return {};
    }
}

QCoro::Task<void> CompactOverlayWindowPlacementStore::write(CompactOverlayWindowPlacement placement)
{
    // The coroutine's own share of the file: the store, and `_file` with it, may be destroyed
    // while the write waits.
    std::shared_ptr<JsonPreferenceFile> file = _file;
    try {
        co_await file->write(placement.toJson());
    } catch (...) {
    }
}

QCoro::Task<void> CompactOverlayWindowPlacementStore::clear()
{
    std::shared_ptr<JsonPreferenceFile> file = _file;
    try {
        // An empty placement replaces a write still waiting for room, so a
        // later try of it never brings the old place back; after the writes
        // already queued, the file goes.
        if (file->keepsRefusedWrites())
            co_await file->write(Json::object());
        co_await file->idle();
        // Removed only after the idle wait, since a queued write would create the file again. With
        // no file there, remove returns false and does not throw.
        QFile::remove(file->path());
    } catch (...) {
    }
}

QCoro::Task<void> CompactOverlayWindowPlacementStore::idle() const { return _file->idle(); }
