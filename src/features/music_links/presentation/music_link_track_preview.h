#pragma once

#include "features/music_links/domain/music_link_track.h"

#include <QWidget>

#include <functional>

class LumoraButton;
class LumoraImageLoader;
class LumoraThemeScope;
class MusicLinkArtwork;

// A resolved link before it is queued: artwork, title with the service's
// chip, the author (else the address) and a play button.
class MusicLinkTrackPreview final : public QWidget {
    Q_OBJECT

public:
    MusicLinkTrackPreview(LumoraThemeScope &theme, LumoraImageLoader *images,
                          std::function<QString(const QString &)> translate, const MusicLinkTrack &track,
                          std::function<void()> onPlay, bool enabled, QWidget *parent = nullptr);

    // The muted line under the title.
    QString subtitle() const { return _subtitle; }
    LumoraButton *playButton() const { return _play; }
    MusicLinkArtwork *artwork() const { return _artwork; }

private:
    QString _subtitle;
    LumoraButton *_play = nullptr;
    MusicLinkArtwork *_artwork = nullptr;
};
