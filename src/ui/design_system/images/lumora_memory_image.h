#pragma once

#include "ui/design_system/images/lumora_image_view.h"

#include <QByteArray>
#include <QImage>

// Picture bytes already in memory drawn in a box; bytes that do not decode
// show the placeholder.
class LumoraMemoryImage final : public LumoraImageView {
    Q_OBJECT
public:
    explicit LumoraMemoryImage(QWidget *parent = nullptr);

    void setBytes(const QByteArray &bytes);
    const QByteArray &bytes() const { return _bytes; }
    bool hasPicture() const { return !_image.isNull(); }
    const QImage &picture() const { return _image; }

protected:
    void paintEvent(QPaintEvent *event) override;
    QSize naturalSize() const override;

private:
    QByteArray _bytes;
    QImage _image;
};
