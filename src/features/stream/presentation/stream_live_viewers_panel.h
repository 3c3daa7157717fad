#pragma once

#include "features/stream/presentation/stream_viewer_list_panel.h"

class LumoraText;

// The live viewer ranking TikTok reports for the stream, with the TikTok
// viewer count at the header's end while the connection reports one.
class StreamLiveViewersPanel final : public StreamViewerListPanel {
    Q_OBJECT
public:
    StreamLiveViewersPanel(const StreamWorkspaceContext &context, QWidget *leading, QWidget *parent = nullptr);

    // The count shown in the header; empty when none is shown.
    QString viewerCountText() const;
    // The count's text widget (for layout checks).
    const LumoraText *viewerCountLabel() const { return _viewerCount; }

protected:
    QList<StreamViewerListEntry> entries() const override;
    void refreshHeader() override;

private:
    LumoraText *_viewerCount = nullptr;
};
