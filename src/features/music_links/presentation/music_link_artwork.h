#pragma once

#include "features/music_links/domain/music_link_track.h"

#include <QWidget>

class LumoraImageLoader;
class LumoraThemeScope;

// A track's artwork in a rounded square, or a placeholder icon (play for
// YouTube, a note for the other services).
class MusicLinkArtwork final : public QWidget {
    Q_OBJECT

public:
    MusicLinkArtwork(LumoraThemeScope &theme, LumoraImageLoader *images, const MusicLinkTrack &track, int size = 56,
                     QWidget *parent = nullptr);

    // "assets/svg/play.svg" or "assets/svg/music.svg".
    QString placeholderIcon() const { return _icon; }
    bool showsNetworkImage() const { return _network; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    LumoraThemeScope &_theme;
    QString _icon;
    bool _network = false;
    int _size;
};
