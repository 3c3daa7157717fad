/*
 * Shows a gift's picture in a fixed square, with a drawn gift tile standing in for it. The
 * constructor decides once: with an address it creates a child image widget that borrows paintTile
 * for its loading and placeholder states; without one there is no child, and paintEvent draws the
 * tile itself.
 */
#include "features/stream/presentation/stream_gift_artwork.h"

#include "ui/design_system/controls/lumora_icon_painter.h"
#include "ui/design_system/images/lumora_network_image.h"
#include "ui/design_system/theme/lumora_theme_scope.h"
#include "features/stream/application/stream_workspace_facade.h"
#include "features/stream/presentation/stream_platform_style.h"
#include "features/stream/presentation/stream_view_context.h"

#include <QPainter>

StreamGiftArtwork::StreamGiftArtwork(const StreamViewContext &context, const std::optional<QString> &imageUrl,
                                     QColor color, qreal size, qreal iconSize, QWidget *parent)
    : QWidget(parent), _context(context), _color(color), _iconSize(iconSize)
{
    // Rounded up so that a fractional size is not cut: 47.2 gives a 48 pixel square.
    const int side = static_cast<int>(std::ceil(size));
    setFixedSize(side, side);
    // A missing address and one made of spaces both count as no picture, which leaves the pointer
    // null.
    const QString url = imageUrl.value_or(QString()).trimmed();
    if (url.isEmpty())
        return;
    _picture = new LumoraNetworkImage(context.images, this);
    _picture->setGeometry(rect());
    _picture->setFit(LumoraImageFit::contain);
    _picture->setRetryPolicy(std::chrono::seconds(15), 2);
    _picture->setPlaceholder([this](QPainter &painter, const QRectF &box) { paintTile(painter, box, false); });
    _picture->setLoadingPainter([this](QPainter &painter, const QRectF &box) { paintTile(painter, box, true); });
    _picture->setUrl(context.facade.resolvePlatformMediaUrl(url));
}

StreamGiftArtwork::~StreamGiftArtwork() = default;

LumoraNetworkImage *StreamGiftArtwork::picture() const
{
    return _picture;
}

void StreamGiftArtwork::paintTile(QPainter &painter, const QRectF &box, bool loading) const
{
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor fill = loading ? LumoraWorkspacePalette::resolve(_context.theme.theme()).pressedSurface
                                : streamWithAlpha(_color, 0.08);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(box, 8, 8);
    // Centred in the box: a 20 pixel icon in a 40 pixel box starts at 10, 10.
    const QRectF icon(box.center().x() - _iconSize / 2, box.center().y() - _iconSize / 2, _iconSize, _iconSize);
    paintLumoraIcon(painter, icon, QStringLiteral("assets/svg/gift.svg"),
                    loading ? streamWithAlpha(_color, 0.72) : _color);
}

void StreamGiftArtwork::paintEvent(QPaintEvent *)
{
    // The child fills the whole square and has painters for its other states, so drawing here too
    // would put a tile behind the picture.
    if (_picture)
        return;
    QPainter painter(this);
    paintTile(painter, QRectF(rect()), false);
}

#include "moc_stream_gift_artwork.cpp"
