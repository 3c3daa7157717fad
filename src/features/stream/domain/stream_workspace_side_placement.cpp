/*
 * Finds the new panel order for a drop on a left or right zone. It picks a partner panel for the
 * other column, lists every arrangement, drops those that break the column rules and keeps the
 * cheapest of the rest. An order is a flat list: positions 0 and 1 form the left column, 2 and 3
 * the right one.
 */
#include "features/stream/domain/stream_workspace_side_placement.h"

#include <array>
#include <limits>
#include <optional>

namespace {

int columnOf(qsizetype position) { return static_cast<int>(position / 2); }
int slotOf(qsizetype position) { return static_cast<int>(position % 2); }

// Every arrangement of the four panels, depth first, choosing at each
// position among the unused panels in their current order: the current
// order comes first.
void arrangements(const StreamPanelOrder &order, StreamPanelOrder &current, std::array<bool, 4> &used,
                  QList<StreamPanelOrder> &into)
{
    // A full arrangement is copied out, since the shared list is changed again on the way back.
    if (current.size() == order.size()) {
        into.append(current);
        return;
    }
    for (qsizetype i = 0; i < order.size(); ++i) {
        if (used[static_cast<size_t>(i)])
            continue;
        used[static_cast<size_t>(i)] = true;
        current.append(order[i]);
        arrangements(order, current, used, into);
        // Undoing the choice restores both the list and the used flags for the next panel at this
        // position.
        current.removeLast();
        used[static_cast<size_t>(i)] = false;
    }
}

} // namespace

StreamPanelOrder StreamWorkspaceSidePlacement::move(const StreamPanelOrder &order, StreamWorkspacePanel dragged,
                                                    StreamWorkspacePanel target, const QSet<StreamWorkspacePanel> &visible,
                                                    StreamPanelDropZone zone)
{
    const StreamPanelOrder unchanged = order;
    // The size test also protects the search, whose used array has exactly four places.
    if (order.size() != 4 || QSet<StreamWorkspacePanel>(order.begin(), order.end()).size() != 4
        || !order.contains(dragged) || (zone != StreamPanelDropZone::left && zone != StreamPanelDropZone::right)
        || !visible.contains(dragged))
        return unchanged;

    StreamPanelOrder visibleList;
    for (const StreamWorkspacePanel panel : order) {
        if (visible.contains(panel))
            visibleList.append(panel);
    }
    const int destination = zone == StreamPanelDropZone::left ? 0 : 1;
    const int other = 1 - destination;
    const int draggedColumn = columnOf(order.indexOf(dragged));

    // The partner is the target if it is visible and not the dragged panel. Otherwise it is the
    // first other visible panel in the dragged panel's column, then any other visible one; it
    // stays empty when the dragged panel is the only one visible.
    std::optional<StreamWorkspacePanel> partner;
    if (visible.contains(target) && target != dragged) {
        partner = target;
    } else {
        for (const StreamWorkspacePanel panel : visibleList) {
            if (panel != dragged && columnOf(order.indexOf(panel)) == draggedColumn) {
                partner = panel;
                break;
            }
        }
        if (!partner) {
            for (const StreamWorkspacePanel panel : visibleList) {
                if (panel != dragged) {
                    partner = panel;
                    break;
                }
            }
        }
    }
    const qsizetype targetPosition = order.indexOf(target);
    const int preferredSlot = (target == dragged || targetPosition < 0) ? slotOf(order.indexOf(dragged))
                                                                          : slotOf(targetPosition);

    QList<StreamPanelOrder> candidates;
    StreamPanelOrder building;
    std::array<bool, 4> used{};
    arrangements(order, building, used, candidates);

    std::optional<StreamPanelOrder> best;
    int bestCost = std::numeric_limits<int>::max();
    for (const StreamPanelOrder &candidate : candidates) {
        if (columnOf(candidate.indexOf(dragged)) != destination)
            continue;
        if (partner && columnOf(candidate.indexOf(*partner)) != other)
            continue;
        // With at most three visible, the other one or two fit into the other column, so the
        // dragged panel shares its column only with a hidden one. With four visible, one has to
        // stay beside it.
        if (visibleList.size() < 4) {
            bool othersInOtherColumn = true;
            for (const StreamWorkspacePanel panel : visibleList) {
                if (panel != dragged && columnOf(candidate.indexOf(panel)) != other)
                    othersInOtherColumn = false;
            }
            if (!othersInOtherColumn)
                continue;
        }
        // The slot penalties outweigh the rest: all moves together add at most 50. Dropping events
        // left of topLikers in the default order, all visible, gives events, topDonators,
        // topLikers, liveViewers at cost 10: 3 for events, 1 for topLikers, 6 for liveViewers.
        // Exchanging topDonators and liveViewers in that result would cost 43.
        int cost = 0;
        if (slotOf(candidate.indexOf(dragged)) != preferredSlot)
            cost += 80;
        if (partner && slotOf(candidate.indexOf(*partner)) != preferredSlot)
            cost += 60;
        for (const StreamWorkspacePanel panel : order) {
            const qsizetype from = order.indexOf(panel);
            const qsizetype to = candidate.indexOf(panel);
            const bool leading = panel == dragged || (partner && panel == *partner);
            const bool shown = visible.contains(panel);
            if (columnOf(from) != columnOf(to))
                cost += leading ? 0 : (shown ? 16 : 1);
            if (slotOf(from) != slotOf(to))
                cost += leading ? 2 : (shown ? 5 : 1);
            if (from != to)
                cost += 1;
        }
        // On equal cost the earlier arrangement stays, and those nearer the current order are
        // listed first.
        if (cost < bestCost) {
            bestCost = cost;
            best = candidate;
        }
    }
    return best.value_or(unchanged);
}
