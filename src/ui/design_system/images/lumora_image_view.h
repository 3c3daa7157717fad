#pragma once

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

// What the memory and network images share: the box a picture occupies, how
// it fits and aligns there, and the placeholder drawn when there is none.
class LumoraImageView : public QWidget {
    Q_OBJECT
public:
    void setPlaceholder(LumoraImagePainter placeholder);
    void setFit(LumoraImageFit fit);
    void setAlignment(Qt::Alignment alignment);
    // The box the picture occupies; none follows the widget's size.
    void setBoxSize(std::optional<QSizeF> size);

    QSize sizeHint() const override;

protected:
    explicit LumoraImageView(QWidget *parent = nullptr);
    // The picture, else `fallback` when given, else the placeholder.
    void paintPicture(const QImage &picture, const LumoraImagePainter &fallback = {});
    // The size without a box: the picture's own for a memory image.
    virtual QSize naturalSize() const { return QSize(0, 0); }

private:
    LumoraImagePainter _placeholder;
    LumoraImageFit _fit = LumoraImageFit::cover;
    Qt::Alignment _alignment = Qt::AlignCenter;
    std::optional<QSizeF> _box;
};
