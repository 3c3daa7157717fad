#pragma once

#include <optional>

// Which side elements the workspace body lays out beside the chat, and how
// wide each may be dragged, from the body's width and the live widths.
// Pure arithmetic, recomputed on every rebuild and every drag update.
struct StreamWorkspaceSideElements {
    enum class Element { rankings, live, notes, music };

    struct Input {
        double availableWidth = 0;
        double rankingsWidth = 248;
        double liveColumnWidth = 248;
        double notesWidth = 320;
        double musicWidth = 248;
        double importantWidth = 248;
        bool rankingsColumnVisible = false;
        bool liveColumnVisible = false;
        bool importantSplitShown = false;
        bool notesEnabled = false;
        bool musicEnabled = false;
        // A growth kept from before (a drag keeps the other elements where
        // they are): used in place of the body's, within the chat's minimum.
        std::optional<double> heldGrowth;
    };

    bool wide = false;
    bool rankingsColumn = false;
    bool liveColumn = false;
    bool notesShown = false;
    bool musicShown = false;
    // The chat's minimum: 500, plus the important split and its divider while shown.
    double chatMinimum = 0;
    // How much wider than its width an element is laid out: 1 up to a body of
    // `StreamPanelLayout::growthReference`, then in proportion to the body,
    // at most as far as the chat keeps its minimum grown by the same factor.
    double growth = 1;
    // The total width of the side elements as laid out with their dividers,
    // 0 when narrow.
    double sideWidth = 0;
    // 8 when at least one side element is laid out, else 0.
    double sideGap = 0;

    static StreamWorkspaceSideElements compute(const Input &input);

    // The element's width as laid out: its width in the input times the growth.
    double laidOutWidth(Element element, const Input &input) const;

    // The most an element's width may be dragged to: the body minus the
    // chat's minimum, minus every other laid-out side element with its
    // divider, minus the element's own divider, taken back by the growth.
    double maximumFor(Element element, const Input &input) const;

    // The body width the important split needs before it opens: the
    // important width, the chat's 500 and their divider, plus each side
    // element laid out now with its divider.
    double widthForImportantSplit(const Input &input) const;
};
