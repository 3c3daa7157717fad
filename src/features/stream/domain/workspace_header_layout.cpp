/*
 * Computes positions and total size for two groups of children, chips and actions. It first
 * measures both groups as single rows; if they fit side by side it places them on one line, else
 * it wraps each group into runs and stacks the two blocks.
 */
#include "features/stream/domain/workspace_header_layout.h"

#include <algorithm>

namespace {

double rowWidth(const QList<QSizeF> &group, double gap)
{
    // Without this test an empty group would get a width of minus one gap.
    if (group.isEmpty())
        return 0;
    double width = gap * double(group.size() - 1);
    for (const QSizeF &size : group)
        width += size.width();
    return width;
}

double tallest(const QList<QSizeF> &group)
{
    double height = 0;
    for (const QSizeF &size : group)
        height = std::max(height, size.height());
    return height;
}

// Wraps a group into runs; returns the group's height and writes the
// offsets (relative to the group's top) into `offsets`.
double wrap(const QList<QSizeF> &group, double gap, bool alignRight, double layoutWidth, QList<QPointF> &offsets)
{
    if (group.isEmpty())
        return 0;
    double top = 0;
    qsizetype start = 0;
    while (start < group.size()) {
        // The first child of a run is taken without a width test, so a child wider than the layout
        // gets a run of its own and the loop still advances.
        qsizetype end = start + 1;
        double width = group[start].width();
        // With widths 60, 50 and 40, gap 8 and layout width 120, the first two take 118 and the
        // third, at 166, starts a new run. The tolerance absorbs rounding errors.
        while (end < group.size() && width + gap + group[end].width() <= layoutWidth + WorkspaceHeaderLayout::tolerance) {
            width += gap + group[end].width();
            ++end;
        }
        const QList<QSizeF> run = group.mid(start, end - start);
        const double height = tallest(run);
        // A run wider than the layout starts at 0 instead of a negative x.
        double x = alignRight ? std::max(layoutWidth - width, 0.0) : 0;
        for (const QSizeF &size : run) {
            offsets.append(QPointF(x, top + (height - size.height()) / 2));
            x += size.width() + gap;
        }
        top += height;
        start = end;
        // Spacing goes between runs only, not after the last one.
        if (start < group.size())
            top += WorkspaceHeaderLayout::runSpacing;
    }
    return top;
}

} // namespace

WorkspaceHeaderLayout WorkspaceHeaderLayout::compute(const QList<QSizeF> &sizes, qsizetype statusCount,
                                                     std::optional<double> availableWidth)
{
    // A count below zero or above the number of children is brought into range before the list is
    // split.
    const qsizetype chipCount = std::clamp<qsizetype>(statusCount, 0, sizes.size());
    const QList<QSizeF> chips = sizes.mid(0, chipCount);
    const QList<QSizeF> actions = sizes.mid(chipCount);
    const double chipRow = rowWidth(chips, statusSpacing);
    const double actionRow = rowWidth(actions, actionSpacing);
    const double between = (!chips.isEmpty() && !actions.isEmpty()) ? spacing : 0;
    const double oneLine = chipRow + actionRow + between;
    // An unbounded width becomes the one-line width, so the test below then holds.
    const double layoutWidth = availableWidth.value_or(oneLine);

    WorkspaceHeaderLayout layout;
    if (oneLine <= layoutWidth + tolerance) {
        layout.singleLine = true;
        const double line = std::max(tallest(chips), tallest(actions));
        double x = 0;
        for (const QSizeF &size : chips) {
            layout.offsets.append(QPointF(x, (line - size.height()) / 2));
            x += size.width() + statusSpacing;
        }
        // Actions end at the right edge: with width 400 and an action row of 100 they start at
        // 300.
        x = layoutWidth - actionRow;
        for (const QSizeF &size : actions) {
            layout.offsets.append(QPointF(x, (line - size.height()) / 2));
            x += size.width() + actionSpacing;
        }
        layout.size = QSizeF(layoutWidth, line);
        return layout;
    }
    const double chipsHeight = wrap(chips, statusSpacing, false, layoutWidth, layout.offsets);
    const double gap = between > 0 ? runSpacing : 0;
    // Collected apart because wrap starts each group at 0; the actions must then move below the
    // chips and the gap. Chips go first, which keeps the offsets in child order.
    QList<QPointF> actionOffsets;
    const double actionsHeight = wrap(actions, actionSpacing, true, layoutWidth, actionOffsets);
    for (QPointF offset : actionOffsets)
        layout.offsets.append(offset + QPointF(0, chipsHeight + gap));
    layout.size = QSizeF(layoutWidth, chipsHeight + gap + actionsHeight);
    return layout;
}
