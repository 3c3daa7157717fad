#pragma once

#include "core/common/enum_names.h"

#include <QList>
#include <QString>

// The four movable side panels, stored by name.
enum class StreamWorkspacePanel { topLikers, topDonators, liveViewers, events };

template<>
struct EnumNames<StreamWorkspacePanel> {
    static constexpr std::array<std::string_view, 4> names{"topLikers", "topDonators", "liveViewers", "events"};
};

// Where a dragged panel is dropped on a target panel's slot.
enum class StreamPanelDropZone { swap, above, below, left, right };

template<>
struct EnumNames<StreamPanelDropZone> {
    static constexpr std::array<std::string_view, 5> names{"swap", "above", "below", "left", "right"};
};

using StreamPanelOrder = QList<StreamWorkspacePanel>;

// The key of a panel's name ("Top Likers", "Top Donators", "Live Viewers",
// "Events" in English), as its drag handle's tooltip and drag card show it.
QString streamWorkspacePanelLabelKey(StreamWorkspacePanel panel);
StreamPanelOrder defaultStreamPanelOrder();

// The zone of a pointer position inside a slot of that size, tested in this
// order: left (x <= 17 %), right (x >= 83 %), above (y <= 27 %), below
// (y >= 73 %), else swap; so corners belong to left and right.
StreamPanelDropZone streamPanelDropZoneAt(double x, double y, double width, double height);
