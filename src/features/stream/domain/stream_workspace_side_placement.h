#pragma once

#include "features/stream/domain/stream_workspace_panel.h"

#include <QSet>

// Where panels go when one is dropped on another panel's left or right
// zone: a small cost search over the 24 arrangements of the four panels
// that puts the dragged panel in the chosen column in the target's slot,
// the target beside it in the other column, and moves the other visible
// panels as little as possible. Pure.
class StreamWorkspaceSidePlacement {
public:
    // A copy of `order` when nothing applies: not four distinct panels, the
    // dragged panel missing or hidden, or a zone other than left and right.
    static StreamPanelOrder move(const StreamPanelOrder &order, StreamWorkspacePanel dragged,
                                 StreamWorkspacePanel target, const QSet<StreamWorkspacePanel> &visible,
                                 StreamPanelDropZone zone);
};
