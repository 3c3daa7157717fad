/*
 * Draws a widget into an image of double width and height, where the pixel ratio of 2 scales the
 * painting to fill it.
 */
#include "widget_artifact.h"

#include <QPainter>
#include <QWidget>

QImage renderAtTwiceTheSize(QWidget &widget, const QColor &background)
{
    QImage image(widget.size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(background);
    QPainter painter(&image);
    widget.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    painter.end();
    return image;
}
