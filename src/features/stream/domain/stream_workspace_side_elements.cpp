/*
 * Works out which side elements fit beside the chat and how far each can grow. The compute
 * function fills the visibility fields and the chat's minimum; the two member functions then read
 * those fields together with the widths of an input, so they need a computed result.
 */
#include "features/stream/domain/stream_workspace_side_elements.h"

#include "features/stream/domain/stream_panel_layout.h"

StreamWorkspaceSideElements StreamWorkspaceSideElements::compute(const Input &input)
{
    constexpr double divider = StreamPanelLayout::divider;
    StreamWorkspaceSideElements result;
    result.wide = input.availableWidth >= StreamPanelLayout::sideThreshold;
    // Each width carries its own divider. The two columns are taken as visible without a test for
    // room; only notes and music have to fit.
    const double columns = (input.rankingsColumnVisible ? input.rankingsWidth + divider : 0)
                           + (input.liveColumnVisible ? input.liveColumnWidth + divider : 0);
    result.chatMinimum =
        StreamPanelLayout::chatMinimum + (input.importantSplitShown ? input.importantWidth + divider : 0);
    // A narrow body keeps just the chat's minimum, with no side element and zero side width.
    if (!result.wide)
        return result;
    result.rankingsColumn = input.rankingsColumnVisible;
    result.liveColumn = input.liveColumnVisible;
    // The notes test counts the music panel whenever it is enabled, the music
    // test counts the notes only when shown: with room for one, music wins.
    result.notesShown = input.notesEnabled
                        && input.availableWidth >= columns + (input.musicEnabled ? input.musicWidth + divider : 0)
                                                       + input.notesWidth + divider + result.chatMinimum;
    // With the default widths, no columns and no important split, both panels need 256 + 328 + 500
    // = 1084. At 1000 the notes test fails, then music needs only 756 and is shown.
    result.musicShown = input.musicEnabled
                        && input.availableWidth >= columns + (result.notesShown ? input.notesWidth + divider : 0)
                                                       + input.musicWidth + divider + result.chatMinimum;
    result.sideWidth = columns + (result.notesShown ? input.notesWidth + divider : 0)
                       + (result.musicShown ? input.musicWidth + divider : 0);
    result.sideGap = result.sideWidth > 0 ? divider : 0;
    return result;
}

double StreamWorkspaceSideElements::maximumFor(Element element, const Input &input) const
{
    constexpr double divider = StreamPanelLayout::divider;
    double others = 0;
    if (rankingsColumn && element != Element::rankings)
        others += input.rankingsWidth + divider;
    if (liveColumn && element != Element::live)
        others += input.liveColumnWidth + divider;
    if (notesShown && element != Element::notes)
        others += input.notesWidth + divider;
    if (musicShown && element != Element::music)
        others += input.musicWidth + divider;
    // Not clamped: the result can be below the element's present width, or negative, when the body
    // is too small.
    return input.availableWidth - chatMinimum - others - divider;
}

double StreamWorkspaceSideElements::widthForImportantSplit(const Input &input) const
{
    constexpr double divider = StreamPanelLayout::divider;
    // Uses the constant, not the chatMinimum member, which already holds the split's width while
    // it is shown and would count it twice.
    return input.importantWidth + StreamPanelLayout::chatMinimum + divider
           + (rankingsColumn ? input.rankingsWidth + divider : 0) + (liveColumn ? input.liveColumnWidth + divider : 0)
           + (musicShown ? input.musicWidth + divider : 0) + (notesShown ? input.notesWidth + divider : 0);
}
