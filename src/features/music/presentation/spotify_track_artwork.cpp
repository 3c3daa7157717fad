/*
 * Shows a track's cover through a child network image when the track has an artwork address, and
 * otherwise paints a tinted tile with a note itself. The choice is made once, in the constructor.
 * The same tile routine is also handed to the image as its placeholder, so both cases look alike,
 * and a theme change repaints the widget because the note takes its colour from the theme.
 */
#include "features/music/presentation/spotify_track_artwork.h"

#include "features/music/presentation/spotify_screen_context.h"

#include "ui/design_system/controls/lumora_icon_painter.h"
#include "ui/design_system/images/lumora_network_image.h"
#include "ui/design_system/theme/lumora_theme_scope.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

// The theme is kept by reference and read at each placeholder paint, so it has to outlive the
// widget.
SpotifyTrackArtwork::SpotifyTrackArtwork(LumoraThemeScope &theme, LumoraImageLoader &images,
                                         const SpotifyPrototypeTrack &track, int size, QWidget *parent)
    : QWidget(parent), _theme(theme)
{
    setFixedSize(size, size);
    // A missing address and one of blanks alone both end up empty, which leaves _image null and
    // the tile to paintEvent().
    const QString address = track.artworkUrl.value_or(QString()).trimmed();
    if (!address.isEmpty()) {
        _image = new LumoraNetworkImage(images, this);
        _image->setGeometry(rect());
        _image->setFit(LumoraImageFit::cover);
        _image->setAlignment(Qt::AlignCenter);
        _image->setPlaceholder([this](QPainter &painter, const QRectF &box) { paintPlaceholder(painter, box); });
        _image->setUrl(address);
        QPainterPath corners;
        corners.addRoundedRect(QRectF(rect()), 8, 8);
        _image->setMask(QRegion(corners.toFillPolygon().toPolygon()));
    }
    connect(&theme, &LumoraThemeScope::changed, this, qOverload<>(&QWidget::update));
}

void SpotifyTrackArtwork::paintPlaceholder(QPainter &painter, const QRectF &box) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(box, 8, 8);
    QColor fill = spotifyGreen;
    fill.setAlphaF(0.08);
    painter.fillPath(clip, fill);
    // A 20 px box around the centre: in a 48 px tile it spans 14 to 34 both ways.
    const QRectF icon(box.center() - QPointF(10, 10), QSizeF(20, 20));
    paintLumoraIcon(painter, icon, QStringLiteral("assets/svg/music.svg"), _theme.theme().palette().textMuted);
    painter.restore();
}

void SpotifyTrackArtwork::paintEvent(QPaintEvent *)
{
    // The child covers the whole widget and draws the tile through its placeholder.
    if (_image)
        return;
    QPainter painter(this);
    paintPlaceholder(painter, QRectF(rect()));
}

#include "moc_spotify_track_artwork.cpp"
