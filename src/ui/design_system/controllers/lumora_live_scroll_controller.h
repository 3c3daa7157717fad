#pragma once

#include <QObject>

#include <optional>

// The scroll controller of a live list. It carries whether the view follows
// the live end ("followTail") and owns the one scroll position of the list
// that uses it: the offset, the scroll extents and the viewport height, all in
// logical pixels measured from the top of the list's anchor entry (so the
// minimum is negative when entries lie above the anchor).
//
// The list attaches itself while it shows; owners read followTail() and
// isAtTail() and call jumpToTail() for a "back to the newest" control.
class LumoraLiveScrollController : public QObject {
    Q_OBJECT

public:
    // Distance from the maximum offset that still counts as "at the tail".
    static constexpr double tailTolerance = 2.0;
    // Offsets and heights closer than this are the same (rounding noise).
    static constexpr double precisionErrorTolerance = 1e-10;

    explicit LumoraLiveScrollController(QObject *parent = nullptr);

    bool followTail() const { return _followTail; }
    void setFollowTail(bool follow);

    // Follows the tail again and, with a position attached, jumps to the
    // maximum scroll offset.
    void jumpToTail();
    // True without a position, or within tailTolerance of the maximum offset.
    bool isAtTail() const;

    bool hasPosition() const { return _attached; }
    double pixels() const { return _pixels; }
    double minScrollExtent() const { return _min; }
    double maxScrollExtent() const { return _max; }
    double viewportExtent() const { return _viewport; }

    // Moves the position (limited to the extents) and reports a scroll change
    // when the offset moved. Does nothing without a position.
    void jumpTo(double pixels);

    // For the list that owns the position. ------------------------------
    void attach(double pixels, double viewportExtent);
    void detach();
    void setViewportExtent(double extent) { _viewport = extent; }
    // New content extents. While following, the offset moves by the change
    // of the maximum, so the view stays at the end as content grows or
    // shrinks; otherwise it only stays within the extents. Silent (no scroll
    // change); returns whether the offset was corrected.
    bool applyContentDimensions(double minExtent, double maxExtent);
    // Sets the offset without reporting a scroll change (layout corrections).
    void correctPixels(double pixels);

signals:
    // The offset moved through jumpTo() or jumpToTail().
    void scrolled();
    void followTailChanged(bool followTail);

private:
    bool _followTail = true;
    bool _attached = false;
    double _pixels = 0;
    double _min = 0;
    double _max = 0;
    double _viewport = 0;
    std::optional<double> _lastMaxSeen;
};
