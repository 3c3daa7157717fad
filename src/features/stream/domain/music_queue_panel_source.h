#pragma once

#include "core/common/json.h"
#include "features/stream/domain/stream_music_queue_state.h"

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

// What the workspace's music queue panel needs of the music request
// coordinator and the link request controller. The application adapts the
// coordinator to it; every action is started and not awaited (the
// coordinator serialises its own work and reports its own failures), and
// every change ends with `changed()`: the workspace reads the panel's state
// again only after it.
class MusicQueuePanelSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~MusicQueuePanelSource() override = default;

    // The coordinator's music-queue state map with history and requesters.
    virtual Json widgetState(int limit, int queueVisibleCount) const = 0;
    virtual int queuedCount() const = 0;
    // 0..1.
    virtual double playbackVolume() const = 0;
    // 0 when muted or at most 0.0001.
    virtual double effectivePlaybackVolume() const = 0;
    virtual bool playbackPaused() const = 0;
    virtual bool canTogglePlayback() const = 0;
    // `MusicRequestSettings`: whether the workspace shows the panel, and
    // whether YouTube links show their preview.
    virtual bool showWorkspacePanel() const = 0;
    virtual bool showYouTubePreview() const = 0;
    // The provider ("youtube", "vk", "yandex") of the link request now
    // playing, none when no link request plays.
    virtual std::optional<QString> linkRequestNowPlayingProvider() const = 0;

    virtual void togglePlaybackMute() = 0;
    virtual void setPlaybackVolume(double volume) = 0;
    virtual void setPlaybackPaused(bool paused, const QString &source) = 0;
    virtual void trace(const QString &line) = 0;
    virtual void skipCurrent(const QString &actionBy = QStringLiteral("Streamer")) = 0;
    virtual void repeatItem(const QString &id, const QString &provider) = 0;
    virtual void removeQueuedItem(const QString &id, const QString &provider) = 0;
    virtual void reorderQueuedItems(const QList<MusicQueueItemRef> &order) = 0;
    virtual void dismissSpotifyDeviceWarning() = 0;
    virtual void restoreSpotifyDeviceWarning() = 0;
    virtual void adoptSpotifyPlaybackAfterExternalLaunch(const QString &requestId) = 0;

signals:
    void changed();
};
