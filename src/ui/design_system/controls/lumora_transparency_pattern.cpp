/*
 * Paints a two-tone checker over a box, either through the static paint() on a caller's painter or
 * as a widget that lays an optional child over the whole pattern.
 */
#include "ui/design_system/controls/lumora_transparency_pattern.h"

#include <QPainter>

LumoraTransparencyPattern::LumoraTransparencyPattern(QWidget *child, QWidget *parent) : QWidget(parent), _child(child)
{
    // Taking the child as a Qt child also hands over its deletion.
    if (_child)
        _child->setParent(this);
}

void LumoraTransparencyPattern::paint(QPainter &painter, const QRectF &box)
{
    painter.fillRect(box, QColor(0xB7, 0xBB, 0xC5));
    // A 10 x 10 box gets two light 5 x 5 quarters, at its top-left and from its centre.
    const QSizeF half(box.width() / 2, box.height() / 2);
    painter.fillRect(QRectF(box.topLeft(), half), QColor(0xE4, 0xE6, 0xEB));
    painter.fillRect(QRectF(box.center(), half), QColor(0xE4, 0xE6, 0xEB));
}

void LumoraTransparencyPattern::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paint(painter, rect());
}

void LumoraTransparencyPattern::resizeEvent(QResizeEvent *)
{
    if (_child)
        _child->setGeometry(rect());
}

#include "moc_lumora_transparency_pattern.cpp"
