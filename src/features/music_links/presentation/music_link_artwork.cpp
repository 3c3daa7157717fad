/*
 * Shows a square tile for a track: a rounded background with an icon painted by the widget itself,
 * and a network image laid over it when there is an address and a loader. The child image paints
 * after its parent, so the icon lies behind it.
 */
#include "features/music_links/presentation/music_link_artwork.h"

#include "ui/design_system/controls/lumora_icon_painter.h"
#include "ui/design_system/images/lumora_network_image.h"
#include "ui/design_system/theme/lumora_palette.h"
#include "ui/design_system/theme/lumora_theme.h"
#include "ui/design_system/theme/lumora_theme_scope.h"

#include <QPainter>
#include <QPainterPath>

MusicLinkArtwork::MusicLinkArtwork(LumoraThemeScope &theme, LumoraImageLoader *images, const MusicLinkTrack &track,
                                   int size, QWidget *parent)
    : QWidget(parent), _theme(theme), _size(size)
{
    setFixedSize(size, size);
    _icon = track.provider == MusicLinkProvider::youtube ? QStringLiteral("assets/svg/play.svg")
                                                         : QStringLiteral("assets/svg/music.svg");
    const QString artwork = track.artworkUrl.value_or(QString());
    if (!artwork.isEmpty() && images) {
        // The tile is the parent and so deletes the image with itself. The fixed size means this
        // geometry needs no later adjustment.
        auto *image = new LumoraNetworkImage(*images, this);
        image->setGeometry(0, 0, size, size);
        image->setUrl(artwork);
        _network = true;
    }
    // Colours are read from the theme on each paint, so a repaint is enough after a change.
    connect(&_theme, &LumoraThemeScope::changed, this, qOverload<>(&QWidget::update));
}

void MusicLinkArtwork::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const LumoraPalette &palette = _theme.theme().palette();
    QPainterPath square;
    square.addRoundedRect(QRectF(rect()), 10, 10);
    painter.fillPath(square, palette.surfaceHover);
    // Centres a 20 by 20 icon: size 48 puts its corner at 14, 14. Dividing by 2.0 keeps the half
    // pixel of odd sizes.
    const QRectF icon(QPointF((_size - 20) / 2.0, (_size - 20) / 2.0), QSizeF(20, 20));
    paintLumoraIcon(painter, icon, _icon, palette.textMuted);
}

#include "moc_music_link_artwork.cpp"
