#pragma once

#include "features/music/domain/spotify_prototype_track.h"

#include <QWidget>

class LumoraImageLoader;
class LumoraNetworkImage;
class LumoraThemeScope;

// A track's cover in a square with 8 px corners; a soft green tile with a
// note while there is none (or it cannot be loaded).
class SpotifyTrackArtwork final : public QWidget {
    Q_OBJECT
public:
    SpotifyTrackArtwork(LumoraThemeScope &theme, LumoraImageLoader &images, const SpotifyPrototypeTrack &track,
                        int size = 48, QWidget *parent = nullptr);

    // The cover being shown, or none for the placeholder.
    LumoraNetworkImage *image() const { return _image; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void paintPlaceholder(QPainter &painter, const QRectF &box) const;

    LumoraThemeScope &_theme;
    LumoraNetworkImage *_image = nullptr;
};
