#pragma once

#include <QCoreApplication>
#include <QEnterEvent>
#include <QEvent>
#include <QWidget>

// The pointer entering `widget` at its centre, or (in = false) leaving it.
inline void sendWidgetHover(QWidget *widget, bool in = true)
{
    if (in) {
        const QPointF centre(widget->width() / 2.0, widget->height() / 2.0);
        QEnterEvent event(centre, widget->mapTo(widget->window(), centre), widget->mapToGlobal(centre));
        QCoreApplication::sendEvent(widget, &event);
    } else {
        QEvent event(QEvent::Leave);
        QCoreApplication::sendEvent(widget, &event);
    }
}
