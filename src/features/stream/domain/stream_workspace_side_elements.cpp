#include "features/stream/domain/stream_workspace_side_elements.h"

#include "features/stream/domain/stream_panel_layout.h"

#include <algorithm>

StreamWorkspaceSideElements StreamWorkspaceSideElements::compute(const Input &input)
{
    constexpr double divider = StreamPanelLayout::divider;
    StreamWorkspaceSideElements result;
    result.wide = input.availableWidth >= StreamPanelLayout::sideThreshold;
    const double columns = (input.rankingsColumnVisible ? input.rankingsWidth + divider : 0)
                           + (input.liveColumnVisible ? input.liveColumnWidth + divider : 0);
    result.chatMinimum =
        StreamPanelLayout::chatMinimum + (input.importantSplitShown ? input.importantWidth + divider : 0);
    if (!result.wide)
        return result;
    result.rankingsColumn = input.rankingsColumnVisible;
    result.liveColumn = input.liveColumnVisible;
    // The notes test counts the music panel whenever it is enabled, the music
    // test counts the notes only when shown: with room for one, music wins.
    result.notesShown = input.notesEnabled
                        && input.availableWidth >= columns + (input.musicEnabled ? input.musicWidth + divider : 0)
                                                       + input.notesWidth + divider + result.chatMinimum;
    result.musicShown = input.musicEnabled
                        && input.availableWidth >= columns + (result.notesShown ? input.notesWidth + divider : 0)
                                                       + input.musicWidth + divider + result.chatMinimum;
    const double widths = (result.rankingsColumn ? input.rankingsWidth : 0) + (result.liveColumn ? input.liveColumnWidth : 0)
                          + (result.notesShown ? input.notesWidth : 0) + (result.musicShown ? input.musicWidth : 0);
    const double dividers = divider * ((result.rankingsColumn ? 1 : 0) + (result.liveColumn ? 1 : 0)
                                       + (result.notesShown ? 1 : 0) + (result.musicShown ? 1 : 0));
    if (widths > 0) {
        // Everything grows by one factor, the chat's minimum with the rest.
        const double byBody = input.availableWidth / StreamPanelLayout::growthReference;
        const double byRoom = (input.availableWidth - dividers) / (result.chatMinimum + widths);
        const double chatKept = (input.availableWidth - dividers - result.chatMinimum) / widths;
        result.growth = input.heldGrowth ? std::max(1.0, std::min(*input.heldGrowth, chatKept))
                                         : std::max(1.0, std::min(byBody, byRoom));
    }
    result.sideWidth = widths * result.growth + dividers;
    result.sideGap = result.sideWidth > 0 ? divider : 0;
    return result;
}

double StreamWorkspaceSideElements::laidOutWidth(Element element, const Input &input) const
{
    switch (element) {
    case Element::rankings: return input.rankingsWidth * growth;
    case Element::live: return input.liveColumnWidth * growth;
    case Element::notes: return input.notesWidth * growth;
    case Element::music: return input.musicWidth * growth;
    }
    return 0;
}

double StreamWorkspaceSideElements::maximumFor(Element element, const Input &input) const
{
    constexpr double divider = StreamPanelLayout::divider;
    double others = 0;
    if (rankingsColumn && element != Element::rankings)
        others += input.rankingsWidth * growth + divider;
    if (liveColumn && element != Element::live)
        others += input.liveColumnWidth * growth + divider;
    if (notesShown && element != Element::notes)
        others += input.notesWidth * growth + divider;
    if (musicShown && element != Element::music)
        others += input.musicWidth * growth + divider;
    return (input.availableWidth - chatMinimum - others - divider) / growth;
}

double StreamWorkspaceSideElements::widthForImportantSplit(const Input &input) const
{
    constexpr double divider = StreamPanelLayout::divider;
    return input.importantWidth + StreamPanelLayout::chatMinimum + divider
           + (rankingsColumn ? input.rankingsWidth + divider : 0) + (liveColumn ? input.liveColumnWidth + divider : 0)
           + (musicShown ? input.musicWidth + divider : 0) + (notesShown ? input.notesWidth + divider : 0);
}
