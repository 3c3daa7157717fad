/*
 * Shows one icon and keeps its rendered pixmap between paints. Setters that alter the picture
 * itself drop the pixmap through forgetRendered, and the next paintEvent renders it again.
 * Rotation is applied while drawing, so turning the icon reuses the same pixmap.
 */
#include "ui/design_system/controls/lumora_svg_icon.h"

#include "ui/design_system/controls/lumora_icon_painter.h"

#include <QPainter>

#include <cmath>

LumoraSvgIcon::LumoraSvgIcon(QWidget *parent) : LumoraSvgIcon(QString(), 20, std::nullopt, parent) {}

LumoraSvgIcon::LumoraSvgIcon(const QString &asset, qreal size, std::optional<QColor> color, QWidget *parent)
    : QWidget(parent), _asset(asset), _size(size), _color(std::move(color))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void LumoraSvgIcon::setAsset(const QString &asset)
{
    if (asset == _asset)
        return;
    _asset = asset;
    forgetRendered();
    update();
}

void LumoraSvgIcon::setIconSize(qreal size)
{
    if (size == _size)
        return;
    _size = size;
    forgetRendered();
    updateGeometry();
    update();
}

void LumoraSvgIcon::setColor(std::optional<QColor> color)
{
    if (color == _color)
        return;
    _color = std::move(color);
    forgetRendered();
    update();
}

void LumoraSvgIcon::setRotation(qreal degrees)
{
    if (degrees == _rotation)
        return;
    _rotation = degrees;
    update();
}

QSize LumoraSvgIcon::sizeHint() const
{
    // Rounded up so a fractional size still fits: 20.5 asks for 21 px.
    const int side = static_cast<int>(std::ceil(_size));
    return QSize(side, side);
}

void LumoraSvgIcon::paintEvent(QPaintEvent *)
{
    const QRectF square(QPointF((width() - _size) / 2, (height() - _size) / 2), QSizeF(_size, _size));
    // With nothing visible to draw, the icon is neither rendered nor looked up.
    if (_asset.isEmpty() || square.isEmpty() || (_color && _color->alpha() == 0))
        return;
    QPainter painter(this);
    const int pixels = lumoraIconDevicePixels(painter, square);
    // The pixel count is worked out at each paint, so a change in it replaces the pixmap without
    // any setter being called.
    if (pixels != _renderedPixels) {
        _rendered = lumoraIconPixmap(_asset, pixels, _color);
        _renderedPixels = pixels;
    }
    paintLumoraIconPixmap(painter, square, _rendered, _rotation);
}

void LumoraSvgIcon::forgetRendered()
{
    _rendered = QPixmap();
    // Zero marks that no pixmap is held, which makes the next paint's comparison fail and render
    // anew.
    _renderedPixels = 0;
}

#include "moc_lumora_svg_icon.cpp"
