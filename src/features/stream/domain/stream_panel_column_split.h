#pragma once

#include <optional>

// The split between the two panels of one side column: where it sits for a
// column height, and how a drag moves it, snapping to the other column's
// split within 8 px so that the two columns line up. Pure state, no widgets.
class StreamPanelColumnSplit {
public:
    static constexpr double gap = 8;
    static constexpr double minimumPanel = 118;
    static constexpr double snapDistance = 8;

    struct Heights {
        double top = 0;
        double bottom = 0;
        double minimum = 0; // the least the top may be
        double maximum = 0; // the most the top may be
        double otherSplit = 0; // the other column's split, clamped alike
    };

    // `storedTop`: the column's stored top-slot height, taken as the current one.
    explicit StreamPanelColumnSplit(std::optional<double> storedTop = std::nullopt) : _currentTop(storedTop) {}

    // The two slots for a finite column height.
    Heights heights(double columnHeight, std::optional<double> otherStoredTop) const;

    void beginDrag(double columnHeight, std::optional<double> otherStoredTop, bool otherHasTwoPanels);
    void dragBy(double dy, double columnHeight, std::optional<double> otherStoredTop, bool otherHasTwoPanels);
    // The top height to store (once, at the end of a drag), if any.
    std::optional<double> endDrag();

    // A changed stored height replaces the current one unless a drag runs.
    void storedTopChanged(std::optional<double> storedTop);
    std::optional<double> currentTop() const { return _currentTop; }
    bool isDragging() const { return _rawDrag.has_value(); }

private:
    std::optional<double> _currentTop;
    std::optional<double> _rawDrag;
    bool _snapSuspended = false;
};
