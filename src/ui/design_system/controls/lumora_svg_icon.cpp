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
    update();
}

void LumoraSvgIcon::setIconSize(qreal size)
{
    if (size == _size)
        return;
    _size = size;
    updateGeometry();
    update();
}

void LumoraSvgIcon::setColor(std::optional<QColor> color)
{
    if (color == _color)
        return;
    _color = std::move(color);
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
    const int side = static_cast<int>(std::ceil(_size));
    return QSize(side, side);
}

void LumoraSvgIcon::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRectF square(QPointF((width() - _size) / 2, (height() - _size) / 2), QSizeF(_size, _size));
    paintLumoraIcon(painter, square, _asset, _color, _rotation);
}

#include "moc_lumora_svg_icon.cpp"
