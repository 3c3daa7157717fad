/*
 * Decodes picture bytes and draws them scaled, aligned and clipped in a box. setBytes() decodes
 * once and keeps the image; paintEvent() passes it to paintLumoraImage(), or calls the placeholder
 * when there is no image.
 */
#include "app/design_system/images/lumora_memory_image.h"

#include <QPainter>

#include <cmath>

void paintLumoraImage(QPainter &painter, const QRectF &box, const QImage &image, LumoraImageFit fit,
                      Qt::Alignment alignment)
{
    // Also keeps the divisions by source width and height below from meeting zero.
    if (image.isNull() || box.isEmpty())
        return;
    // Counts the device pixel ratio: 200 pixels at ratio 2 are 100 units wide.
    const QSizeF source = image.deviceIndependentSize();
    QSizeF target = source;
    // A 200 x 100 source in a 100 x 100 box becomes 100 x 50 with contain or fitWidth, and stays
    // 200 x 100 with cover or fitHeight.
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
        if (source.width() > box.width() || source.height() > box.height())
            target = source.scaled(box.size(), Qt::KeepAspectRatio);
        break;
    }
    // Centred unless a flag below says otherwise. A target wider than the box starts left of it:
    // 200 in 100 gives an offset of -50.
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
    painter.save();
    // Intersecting keeps the caller's own clip in force; restore() then undoes the clip and the
    // render hint.
    painter.setClipRect(box, Qt::IntersectClip);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(QPointF(x, y), target), image);
    painter.restore();
}

LumoraMemoryImage::LumoraMemoryImage(QWidget *parent) : QWidget(parent) {}

void LumoraMemoryImage::setBytes(const QByteArray &bytes)
{
    // The same non-empty bytes are not decoded again.
    if (bytes == _bytes && !_bytes.isEmpty())
        return;
    _bytes = bytes;
    // Bytes that fail to decode give a null image, which leads paintEvent() to the placeholder.
    _image = bytes.isEmpty() ? QImage() : QImage::fromData(bytes);
    update();
}

void LumoraMemoryImage::setPlaceholder(LumoraImagePainter placeholder)
{
    _placeholder = std::move(placeholder);
    update();
}

void LumoraMemoryImage::setFit(LumoraImageFit fit)
{
    _fit = fit;
    update();
}

void LumoraMemoryImage::setAlignment(Qt::Alignment alignment)
{
    _alignment = alignment;
    update();
}

void LumoraMemoryImage::setBoxSize(std::optional<QSizeF> size)
{
    _box = size;
    updateGeometry();
    update();
}

QSize LumoraMemoryImage::sizeHint() const
{
    if (_box)
        return QSize(static_cast<int>(std::ceil(_box->width())), static_cast<int>(std::ceil(_box->height())));
    return _image.isNull() ? QSize(0, 0) : _image.deviceIndependentSize().toSize();
}

void LumoraMemoryImage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRectF box(rect());
    if (_image.isNull()) {
        // Calling an empty std::function would throw.
        if (_placeholder)
            _placeholder(painter, box);
        return;
    }
    paintLumoraImage(painter, box, _image, _fit, _alignment);
}
