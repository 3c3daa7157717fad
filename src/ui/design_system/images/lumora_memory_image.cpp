/*
 * Decodes picture bytes once, when they are set, and paints the kept image from then on.
 */
#include "ui/design_system/images/lumora_memory_image.h"

LumoraMemoryImage::LumoraMemoryImage(QWidget *parent) : LumoraImageView(parent) {}

void LumoraMemoryImage::setBytes(const QByteArray &bytes)
{
    // Equal bytes skip a second decode; empty bytes go on and clear the picture.
    if (bytes == _bytes && !_bytes.isEmpty())
        return;
    _bytes = bytes;
    _image = bytes.isEmpty() ? QImage() : QImage::fromData(bytes);
    updateGeometry();
    update();
}

QSize LumoraMemoryImage::naturalSize() const
{
    return _image.isNull() ? QSize(0, 0) : _image.deviceIndependentSize().toSize();
}

void LumoraMemoryImage::paintEvent(QPaintEvent *)
{
    paintPicture(_image);
}

#include "moc_lumora_memory_image.cpp"
