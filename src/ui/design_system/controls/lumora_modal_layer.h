#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

// An in-window modal layer for content that is not a dialog (the update
// prompt): it fills the space its owner gives it with a black barrier at
// alpha 0.56 that takes every pointer event and is not dismissed by a click,
// and centres its child inside 24 px of padding. While it is shown, what it
// covers (its lower siblings) is not offered to assistive technology. Its
// owner shows and removes it; it has no result.
class LumoraModalLayer final : public QWidget {
    Q_OBJECT
public:
    explicit LumoraModalLayer(QWidget *child, QWidget *parent = nullptr);
    ~LumoraModalLayer() override;

    QWidget *child() const { return _child; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void placeChild();
    void uncover();

    QWidget *_child;
    QList<QPointer<QWidget>> _covered;
};
