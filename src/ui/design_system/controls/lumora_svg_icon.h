#pragma once

#include <QColor>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <optional>

// One icon of the icon set in a square of `size`, tinted in one colour (or in
// the file's own colours), rotated clockwise by `rotation` degrees. An empty
// asset keeps its square and draws nothing.
class LumoraSvgIcon final : public QWidget {
    Q_OBJECT
public:
    explicit LumoraSvgIcon(QWidget *parent = nullptr);
    LumoraSvgIcon(const QString &asset, qreal size, std::optional<QColor> color, QWidget *parent = nullptr);

    const QString &asset() const { return _asset; }
    qreal iconSize() const { return _size; }
    const std::optional<QColor> &color() const { return _color; }
    qreal rotation() const { return _rotation; }

    void setAsset(const QString &asset);
    void setIconSize(qreal size);
    void setColor(std::optional<QColor> color);
    void setRotation(qreal degrees);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void forgetRendered();

    QString _asset;
    qreal _size = 20;
    std::optional<QColor> _color;
    qreal _rotation = 0;
    // The icon as last painted, at its device pixels: icons in the rows of
    // a flowing chat repaint a strip at a time, and looking the pixmap up
    // each time cost more than drawing it.
    QPixmap _rendered;
    int _renderedPixels = 0;
};
