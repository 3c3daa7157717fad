#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

// An in-window modal layer for content that is not a dialog (the update
// prompt): it fills the space its owner gives it with a black barrier at
// alpha 0.56 that takes every pointer event and is not dismissed by a click,
// and centres its child inside 24 px of padding. While it is shown, what it
// covers (its lower siblings) is not offered to assistive technology, and
// it keeps the keys: it takes the focus when it shows, Tab goes round its
// own controls, the focus that code beneath takes (or that falls to no
// widget) comes back to it, and the focus goes back where it was when it
// hides. Its owner shows and removes it; it has no result.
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
    void keyPressEvent(QKeyEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void placeChild();
    void uncover();
    void keepFocusInside(QWidget *old, QWidget *now);
    void giveFocusBack();

    QWidget *_child;
    QList<QPointer<QWidget>> _covered;
    QPointer<QWidget> _previousFocus;
};
