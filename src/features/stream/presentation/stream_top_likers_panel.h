#pragma once

#include "features/stream/presentation/stream_viewer_list_panel.h"

// The TikTok session's ranking by likes: at most ten viewers, highest first.
class StreamTopLikersPanel final : public StreamViewerListPanel {
    Q_OBJECT
public:
    StreamTopLikersPanel(const StreamWorkspaceContext &context, QWidget *leading, QWidget *parent = nullptr);

protected:
    QList<StreamViewerListEntry> entries() const override;
};
