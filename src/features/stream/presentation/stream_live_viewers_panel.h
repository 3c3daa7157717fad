#pragma once

#include "features/stream/presentation/stream_viewer_list_panel.h"

class LumoraText;

// The live viewer ranking TikTok reports for the stream, with the TikTok
// viewer count after the title while the connection reports one.
class StreamLiveViewersPanel final : public StreamViewerListPanel {
    Q_OBJECT
public:
    StreamLiveViewersPanel(const StreamWorkspaceContext &context, QWidget *leading, QWidget *parent = nullptr);

    // The count shown after the title; empty when none is shown.
    QString viewerCountText() const;

protected:
    QList<StreamViewerListEntry> entries() const override;
    void refreshHeader() override;

private:
    LumoraText *_viewerCount = nullptr;
};
