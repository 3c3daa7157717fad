#pragma once

#include <QWidget>

// An in-window modal layer for content that is not a dialog (the update
// prompt): it fills the space its owner gives it with a black barrier at
// alpha 0.56 that takes every pointer event and is not dismissed by a click,
// and centres its child inside 24 px of padding. Its owner shows and removes
// it; it has no result.
class LumoraModalLayer final : public QWidget {
    Q_OBJECT
public:
    explicit LumoraModalLayer(QWidget *child, QWidget *parent = nullptr);

    QWidget *child() const { return _child; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void placeChild();

    QWidget *_child;
};
