/*
 * Maps panels to their label keys, gives the default order and turns a pointer position into a
 * drop zone.
 */
#include "features/stream/domain/stream_workspace_panel.h"

QString streamWorkspacePanelLabelKey(StreamWorkspacePanel panel)
{
    switch (panel) {
    case StreamWorkspacePanel::topLikers:
        return QStringLiteral("ui.workspacePanelTopLikers");
    case StreamWorkspacePanel::topDonators:
        return QStringLiteral("ui.workspacePanelTopDonators");
    case StreamWorkspacePanel::liveViewers:
        return QStringLiteral("ui.workspacePanelLiveViewers");
    case StreamWorkspacePanel::events:
        return QStringLiteral("ui.workspacePanelEvents");
    }
    // Reached only by a value outside the enum; it gives an empty key.
    return {};
}

StreamPanelOrder defaultStreamPanelOrder()
{
    return {StreamWorkspacePanel::topLikers, StreamWorkspacePanel::topDonators, StreamWorkspacePanel::liveViewers,
            StreamWorkspacePanel::events};
}

StreamPanelDropZone streamPanelDropZoneAt(double x, double y, double width, double height)
{
    // In a slot of 200 by 100, left ends at x 34, right starts at 166, above ends at y 27 and
    // below starts at 73, so (100, 50) is a swap.
    if (x <= 0.17 * width)
        return StreamPanelDropZone::left;
    if (x >= 0.83 * width)
        return StreamPanelDropZone::right;
    if (y <= 0.27 * height)
        return StreamPanelDropZone::above;
    if (y >= 0.73 * height)
        return StreamPanelDropZone::below;
    return StreamPanelDropZone::swap;
}
