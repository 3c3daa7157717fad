#pragma once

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
    };

    bool wide = false;
    bool rankingsColumn = false;
    bool liveColumn = false;
    bool notesShown = false;
    bool musicShown = false;
    // The chat's minimum: 500, plus the important split and its divider while shown.
    double chatMinimum = 0;
    // The total width of the side elements with their dividers, 0 when narrow.
    double sideWidth = 0;
    // 8 when at least one side element is laid out, else 0.
    double sideGap = 0;

    static StreamWorkspaceSideElements compute(const Input &input);

    // The most an element may be dragged to: the body minus the chat's
    // minimum, minus every other laid-out side element with its divider,
    // minus the element's own divider.
    double maximumFor(Element element, const Input &input) const;

    // The body width the important split needs before it opens: the
    // important width, the chat's 500 and their divider, plus each side
    // element laid out now with its divider.
    double widthForImportantSplit(const Input &input) const;
};
