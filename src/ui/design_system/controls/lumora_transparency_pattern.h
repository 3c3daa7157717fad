#pragma once

#include <QRectF>
#include <QWidget>

class QPainter;

// The checkerboard behind translucent colours: #B7BBC5 with #E4E6EB in the
// top-left and bottom-right quarters (one 2 x 2 checker over the box).
class LumoraTransparencyPattern final : public QWidget {
    Q_OBJECT
public:
    explicit LumoraTransparencyPattern(QWidget *child = nullptr, QWidget *parent = nullptr);
    static void paint(QPainter &painter, const QRectF &box);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *_child;
};
