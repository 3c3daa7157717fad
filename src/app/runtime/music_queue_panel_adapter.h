#pragma once

#include "features/stream/domain/music_queue_panel_source.h"

class MusicLinkRequestController;
class MusicRequestCoordinator;

// The workspace's music queue panel over the account's music request
// coordinator: reads go straight to it, actions are started and not awaited
// (the coordinator serializes its own work), and every published change of
// the coordinator becomes `changed()`.
class MusicQueuePanelAdapter final : public MusicQueuePanelSource {
    Q_OBJECT

public:
    // The workspace panel's state map: history and requesters, 12 history
    // entries, the whole queue.
    static constexpr int panelLimit = 12;

    MusicQueuePanelAdapter(MusicRequestCoordinator &coordinator, MusicLinkRequestController &links,
                           QObject *parent = nullptr);

    Json widgetState(int limit, int queueVisibleCount) const override;
    int queuedCount() const override;
    double playbackVolume() const override;
    double effectivePlaybackVolume() const override;
    bool playbackPaused() const override;
    bool canTogglePlayback() const override;
    bool showWorkspacePanel() const override;
    bool showYouTubePreview() const override;
    std::optional<QString> linkRequestNowPlayingProvider() const override;

    void togglePlaybackMute() override;
    void setPlaybackVolume(double volume) override;
    void setPlaybackPaused(bool paused, const QString &source) override;
    void trace(const QString &line) override;
    void skipCurrent(const QString &actionBy) override;
    void repeatItem(const QString &id, const QString &provider) override;
    void removeQueuedItem(const QString &id, const QString &provider) override;
    void reorderQueuedItems(const QList<MusicQueueItemRef> &order) override;
    void dismissSpotifyDeviceWarning() override;
    void restoreSpotifyDeviceWarning() override;
    void adoptSpotifyPlaybackAfterExternalLaunch(const QString &requestId) override;

private:
    MusicRequestCoordinator &_coordinator;
    MusicLinkRequestController &_links;
};
