#pragma once

#include <QPointer>
#include <QWidget>

#include <optional>

class LumoraNetworkImage;
struct StreamViewContext;

// A gift's picture in a square: the tinted gift tile without a picture or
// when it cannot be loaded, a pressed-surface tile while it loads.
class StreamGiftArtwork final : public QWidget {
    Q_OBJECT

public:
    StreamGiftArtwork(const StreamViewContext &context, const std::optional<QString> &imageUrl, QColor color,
                      qreal size, qreal iconSize, QWidget *parent = nullptr);
    ~StreamGiftArtwork() override;

    LumoraNetworkImage *picture() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void paintTile(QPainter &painter, const QRectF &box, bool loading) const;

    const StreamViewContext &_context;
    QColor _color;
    qreal _iconSize;
    QPointer<LumoraNetworkImage> _picture;
};
