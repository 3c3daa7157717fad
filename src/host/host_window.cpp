#include "host_window.h"

#include <QCloseEvent>

HostWindow::HostWindow(const QString &title, QPoint origin, QSize size) : QWidget(nullptr, Qt::Window)
{
    setWindowTitle(title);
    setGeometry(QRect(origin, size));
    setAttribute(Qt::WA_DeleteOnClose, false);
    // Closing a window never ends the event loop: the application module
    // ends the program itself.
    setAttribute(Qt::WA_QuitOnClose, false);
}

void HostWindow::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    if (event->isAccepted())
        Q_EMIT closed();
}

#include "moc_host_window.cpp"
