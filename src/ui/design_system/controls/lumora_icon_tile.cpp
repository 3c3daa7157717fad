/*
 * Paints a rounded square with an icon in its middle, both derived from one colour. The setters
 * store a value and call update(), and paintEvent() reads the colour, the radius and the sizes
 * afresh on each paint, so a theme change needs nothing more than the repaint connected in the
 * constructor.
 */
#include "ui/design_system/controls/lumora_icon_tile.h"

#include "ui/design_system/controls/lumora_icon_painter.h"
#include "ui/design_system/theme/lumora_color_values.h"
#include "ui/design_system/theme/lumora_theme_scope.h"

#include <QPainter>

#include <cmath>

LumoraIconTile::LumoraIconTile(LumoraThemeScope &theme, const QString &icon, qreal size, qreal iconSize,
                               QWidget *parent)
    : QWidget(parent), _theme(theme), _icon(icon), _size(size), _iconSize(iconSize)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(&_theme, &LumoraThemeScope::changed, this, qOverload<>(&QWidget::update));
}

QColor LumoraIconTile::tileColor() const
{
    return _color ? *_color : _theme.accent();
}

void LumoraIconTile::setIcon(const QString &asset)
{
    _icon = asset;
    update();
}

void LumoraIconTile::setColor(std::optional<QColor> color)
{
    _color = color;
    update();
}

void LumoraIconTile::setTileSize(qreal size, qreal iconSize)
{
    _size = size;
    _iconSize = iconSize;
    updateGeometry();
    update();
}

QSize LumoraIconTile::sizeHint() const
{
    // Rounded up so that a fractional tile still fits: a size of 40.5 asks for 41 pixels, and
    // painting centres the tile in them.
    const int side = static_cast<int>(std::ceil(_size));
    return QSize(side, side);
}

void LumoraIconTile::paintEvent(QPaintEvent *)
{
    const QColor tile = tileColor();
    const qreal radius = _theme.components().tileRadius;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame((width() - _size) / 2, (height() - _size) / 2, _size, _size);
    painter.setPen(QPen(withAlpha(tile, 0.12), 1));
    painter.setBrush(withAlpha(tile, 0.08));
    // The 1 px pen is centred on the path, so half a pixel of inset keeps the border inside the
    // frame: a 40 px tile has its path from 0.5 to 39.5.
    painter.drawRoundedRect(frame.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
    const QRectF iconRect(frame.center().x() - _iconSize / 2, frame.center().y() - _iconSize / 2, _iconSize, _iconSize);
    paintLumoraIcon(painter, iconRect, _icon, tile);
}

#include "moc_lumora_icon_tile.cpp"
