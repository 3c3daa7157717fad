/*
 * Turns a left press into a move run by the window system and a left double click into a switch
 * between maximised and normal; other buttons go on to QWidget.
 */
#include "app/windowing/window_drag_area.h"

#include <QMouseEvent>
#include <QWindow>

WindowDragArea::WindowDragArea(QWidget *parent) : QWidget(parent) {}

void WindowDragArea::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    event->accept();
    // The handle is null until the top-level widget has its native window.
    if (QWindow *handle = window()->windowHandle())
        handle->startSystemMove();
    Q_EMIT moveStarted();
}

void WindowDragArea::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    event->accept();
    QWidget *top = window();
    if (top->isMaximized())
        top->showNormal();
    else
        top->showMaximized();
    Q_EMIT doubleClicked();
}
