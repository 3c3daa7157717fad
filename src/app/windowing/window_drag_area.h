#pragma once

#include <QWidget>

// An area by which the user moves the frameless main window: a press with
// the left button hands the move to the window manager, a double click
// maximises or restores. Children laid on top keep their own clicks.
class WindowDragArea : public QWidget {
    Q_OBJECT

public:
    explicit WindowDragArea(QWidget *parent = nullptr);

Q_SIGNALS:
    // The window manager was asked to move the window.
    void moveStarted();
    void doubleClicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
};
