/*
 * Asks a callback for windows and tracks the open ones by id. An entry leaves the map through
 * release(), reached from the window's closed signal or its destruction, whichever comes first.
 */
#include "app/windowing/host_window_service.h"

#include "app/windowing/qt_window_management.h"

#include <QWidget>

HostWindowService::HostWindowService(CreateWindow create, QObject *parent)
    : QObject(parent), _create(std::move(create))
{
}

HostWindowService::~HostWindowService()
{
    for (auto &[id, window] : _windows)
        if (window)
            window->disconnect(this);
}

QCoro::Task<ManagedWindow *> HostWindowService::createWindow(QStringList arguments)
{
    if (!_create)
        co_return nullptr;
    // The number is used up even when the callback makes no window, so a failed attempt's id is
    // not given out again.
    const int id = ++_lastId;
    QStringList windowArguments = arguments;
    windowArguments.prepend(QString::number(id));
    QWidget *widget = _create(windowArguments);
    if (!widget)
        co_return nullptr;
    // The same handle as the window's own application drives.
    ManagedWindow *created = QtManagedWindow::of(widget);
    connect(created, &ManagedWindow::closed, this, [this, id] { release(id); });
    // The window's own application may close it: the program then frees it.
    connect(created, &QObject::destroyed, this, [this, id] { release(id); });
    _windows[id] = created;
    co_return created;
}

void HostWindowService::release(int windowId)
{
    const auto entry = _windows.find(windowId);
    if (entry == _windows.end())
        return;
    // Copied before the entry is erased. It is null when the window is already being destroyed,
    // and then there is nothing to disconnect.
    const QPointer<ManagedWindow> window = entry->second;
    _windows.erase(entry);
    if (window)
        window->disconnect(this);
}

#include "moc_host_window_service.cpp"
