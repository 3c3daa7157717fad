/*
 * Adds up the width the workspace needs for its enabled parts and bounds a side panel's width;
 * both functions depend on nothing but their arguments.
 */
#include "features/stream/domain/stream_panel_layout.h"

#include <algorithm>

double StreamPanelLayout::minimumWorkspaceWidth(const Needs &needs)
{
    const double important =
        needs.importantSplitShown ? std::clamp(needs.importantWidth, sideMinimum, sideMaximum) + divider : 0;
    double sides = 0;
    if (needs.rankingsColumnVisible)
        sides += needs.rankingsWidth + divider;
    if (needs.liveColumnVisible)
        sides += needs.liveColumnWidth + divider;
    if (needs.musicPanelEnabled)
        sides += needs.musicWidth + divider;
    if (needs.notesPanelEnabled)
        sides += needs.notesWidth + divider;
    const double required = important + chatMinimum + sides;
    // The important split does not count as a side: alone at 248 it gives 256 + 500 = 756, while a
    // music panel of 248 is raised from 756 to 760.
    return sides > 0 ? std::max(minimumWorkspace, required) : required;
}

double StreamPanelLayout::clampSidePanelWidth(double width, double maximum)
{
    // Bounding the maximum first keeps the upper limit from falling below the lower one, which
    // std::clamp does not allow: a maximum of 100 becomes 248.
    const double upper = std::clamp(maximum, sideMinimum, sideMaximum);
    return std::clamp(width, sideMinimum, upper);
}
