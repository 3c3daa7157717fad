#pragma once

#include "features/stream/domain/music_queue_panel_source.h"

#include <QStringList>

// The music coordinator as the workspace's music panel sees it: every
// getter answers the public field of the same name, every action records
// itself in `calls` ("repeatItem a spotify") and, where the coordinator
// would change what the panel reads, changes the field and emits changed().
class FakeMusicQueuePanelSource final : public MusicQueuePanelSource {
    Q_OBJECT
public:
    using MusicQueuePanelSource::MusicQueuePanelSource;

    Json state = Json::object();
    int queued = 0;
    double volume = 0.5;
    bool muted = false;
    bool paused = false;
    bool canToggle = true;
    bool panelShown = true;
    bool youtubePreview = true;
    std::optional<QString> linkProvider;
    QStringList calls;
    QList<double> storedVolumes;
    QList<QList<MusicQueueItemRef>> orders;
    // The arguments of the last widgetState call, and how many calls there were.
    int lastLimit = 0;
    int lastVisibleCount = 0;
    int stateReads = 0;

    Json widgetState(int limit, int queueVisibleCount) const override;
    int queuedCount() const override { return queued; }
    double playbackVolume() const override { return volume; }
    double effectivePlaybackVolume() const override { return muted || volume <= 0.0001 ? 0 : volume; }
    bool playbackPaused() const override { return paused; }
    bool canTogglePlayback() const override { return canToggle; }
    bool showWorkspacePanel() const override { return panelShown; }
    bool showYouTubePreview() const override { return youtubePreview; }
    std::optional<QString> linkRequestNowPlayingProvider() const override { return linkProvider; }

    void togglePlaybackMute() override;
    void setPlaybackVolume(double volume) override;
    void setPlaybackPaused(bool paused, const QString &source) override;
    void trace(const QString &line) override { calls << QStringLiteral("trace ") + line; }
    void skipCurrent(const QString &actionBy) override { calls << QStringLiteral("skipCurrent ") + actionBy; }
    void repeatItem(const QString &id, const QString &provider) override;
    void removeQueuedItem(const QString &id, const QString &provider) override;
    void reorderQueuedItems(const QList<MusicQueueItemRef> &order) override;
    void dismissSpotifyDeviceWarning() override { calls << QStringLiteral("dismissSpotifyDeviceWarning"); }
    void restoreSpotifyDeviceWarning() override { calls << QStringLiteral("restoreSpotifyDeviceWarning"); }
    void adoptSpotifyPlaybackAfterExternalLaunch(const QString &requestId) override;
};
