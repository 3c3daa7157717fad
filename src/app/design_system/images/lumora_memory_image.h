#pragma once

#include <QByteArray>
#include <QImage>
#include <QWidget>

#include <functional>
#include <optional>

// Draws the view shown in an image's box when there is no picture (or while
// one loads), e.g. initials or a tinted icon.
using LumoraImagePainter = std::function<void(QPainter &painter, const QRectF &box)>;

// How a picture fills its box.
enum class LumoraImageFit { fill, contain, cover, fitWidth, fitHeight, none, scaleDown };

// Draws `image` in `box` with `fit`, placed by `alignment`, clipped to the box.
void paintLumoraImage(QPainter &painter, const QRectF &box, const QImage &image, LumoraImageFit fit,
                      Qt::Alignment alignment = Qt::AlignCenter);

// Picture bytes already in memory drawn in a box; bytes that do not decode
// show the placeholder.
class LumoraMemoryImage final : public QWidget {
    Q_OBJECT
public:
    explicit LumoraMemoryImage(QWidget *parent = nullptr);

    void setBytes(const QByteArray &bytes);
    const QByteArray &bytes() const { return _bytes; }
    bool hasPicture() const { return !_image.isNull(); }
    const QImage &picture() const { return _image; }

    void setPlaceholder(LumoraImagePainter placeholder);
    void setFit(LumoraImageFit fit);
    void setAlignment(Qt::Alignment alignment);
    // The box the picture occupies; none follows the widget's size.
    void setBoxSize(std::optional<QSizeF> size);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QByteArray _bytes;
    QImage _image;
    LumoraImagePainter _placeholder;
    LumoraImageFit _fit = LumoraImageFit::cover;
    Qt::Alignment _alignment = Qt::AlignCenter;
    std::optional<QSizeF> _box;
};
