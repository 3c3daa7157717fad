/*
 * Places a decoded picture inside a box and gives the picture widgets their common painting.
 * paintLumoraImage turns the fit into a target size and the alignment into a position, then cuts
 * off what overhangs. The widget's setters store their value and ask for a repaint. A subclass
 * hands its picture to paintPicture from its own paintEvent, and a painter callback steps in when
 * that picture is null.
 */
#include "ui/design_system/images/lumora_image_view.h"

#include <QPainter>

#include <cmath>

void paintLumoraImage(QPainter &painter, const QRectF &box, const QImage &image, LumoraImageFit fit,
                      Qt::Alignment alignment)
{
    // Also keeps zero out of the divisions by the source width and height below.
    if (image.isNull() || box.isEmpty())
        return;
    const QSizeF source = image.deviceIndependentSize();
    QSizeF target = source;
    switch (fit) {
    case LumoraImageFit::fill: target = box.size(); break;
    case LumoraImageFit::contain: target = source.scaled(box.size(), Qt::KeepAspectRatio); break;
    case LumoraImageFit::cover: target = source.scaled(box.size(), Qt::KeepAspectRatioByExpanding); break;
    case LumoraImageFit::fitWidth: target = QSizeF(box.width(), source.height() * box.width() / source.width()); break;
    case LumoraImageFit::fitHeight:
        target = QSizeF(source.width() * box.height() / source.height(), box.height());
        break;
    case LumoraImageFit::none: break;
    case LumoraImageFit::scaleDown:
        // Shrinks like contain but never enlarges: a 10x10 picture in a 50x50 box stays 10x10.
        if (source.width() > box.width() || source.height() > box.height())
            target = source.scaled(box.size(), Qt::KeepAspectRatio);
        break;
    }
    // Centred unless an edge is asked for. With cover, a 200x100 picture in a 50x50 box becomes
    // 100x50, so x starts 25 left of the box and the clip trims both sides.
    qreal x = box.left() + (box.width() - target.width()) / 2;
    qreal y = box.top() + (box.height() - target.height()) / 2;
    if (alignment & Qt::AlignLeft)
        x = box.left();
    else if (alignment & Qt::AlignRight)
        x = box.right() - target.width();
    if (alignment & Qt::AlignTop)
        y = box.top();
    else if (alignment & Qt::AlignBottom)
        y = box.bottom() - target.height();
    // Saved and restored so the clip and the render hint do not leak into the caller's later
    // drawing.
    painter.save();
    painter.setClipRect(box, Qt::IntersectClip);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(QPointF(x, y), target), image);
    painter.restore();
}

LumoraImageView::LumoraImageView(QWidget *parent) : QWidget(parent) {}

void LumoraImageView::setPlaceholder(LumoraImagePainter placeholder)
{
    _placeholder = std::move(placeholder);
    update();
}

void LumoraImageView::setFit(LumoraImageFit fit)
{
    _fit = fit;
    update();
}

void LumoraImageView::setAlignment(Qt::Alignment alignment)
{
    _alignment = alignment;
    update();
}

void LumoraImageView::setBoxSize(std::optional<QSizeF> size)
{
    _box = size;
    // sizeHint depends on the box, so the layout has to ask again.
    updateGeometry();
    update();
}

QSize LumoraImageView::sizeHint() const
{
    // Rounded up so a fractional box still fits: 17.2 asks for 18.
    if (_box)
        return QSize(static_cast<int>(std::ceil(_box->width())), static_cast<int>(std::ceil(_box->height())));
    return naturalSize();
}

void LumoraImageView::paintPicture(const QImage &picture, const LumoraImagePainter &fallback)
{
    QPainter painter(this);
    const QRectF box(rect());
    if (!picture.isNull())
        paintLumoraImage(painter, box, picture, _fit, _alignment);
    else if (fallback)
        fallback(painter, box);
    else if (_placeholder)
        _placeholder(painter, box);
}

#include "moc_lumora_image_view.cpp"
