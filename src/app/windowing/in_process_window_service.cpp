#include "app/windowing/in_process_window_service.h"

#include "app/windowing/window_management.h"

InProcessWindowService::InProcessWindowService(WindowFactory factory, Program program, QObject *parent)
    : QObject(parent), _factory(std::move(factory)), _program(std::move(program))
{
}

InProcessWindowService::~InProcessWindowService()
{
    for (auto &[id, entry] : _windows)
        if (entry.window)
            entry.window->disconnect(this);
}

QCoro::Task<ManagedWindow *> InProcessWindowService::createWindow(QStringList arguments)
{
    if (!_factory || !_program)
        co_return nullptr;
    std::unique_ptr<ManagedWindow> window = _factory(arguments);
    if (!window)
        co_return nullptr;
    const int id = ++_lastId;
    ManagedWindow *created = window.get();
    connect(created, &ManagedWindow::closed, this, [this, id] { release(id); });
    _windows[id] = Entry{std::move(window), false};
    // Built outside a braced list: GCC mishandles the temporaries of an
    // initializer list inside a coroutine.
    QStringList programArguments = arguments;
    programArguments.prepend(QString::number(id));
    _program(std::move(programArguments), *this);
    const auto entry = _windows.find(id);
    if (entry == _windows.end())
        co_return nullptr; // the program closed its window at once
    if (!entry->second.attached) {
        // The program did not take its window (the arguments were not its own):
        // nothing would ever show or close it.
        release(id);
        co_return nullptr;
    }
    co_return created;
}

QList<ManagedWindow *> InProcessWindowService::windows() const
{
    QList<ManagedWindow *> list;
    for (const auto &[id, entry] : _windows)
        list.append(entry.window.get());
    return list;
}

ManagedWindow *InProcessWindowService::attach(int windowId)
{
    const auto entry = _windows.find(windowId);
    if (entry == _windows.end() || entry->second.attached)
        return nullptr;
    entry->second.attached = true;
    return entry->second.window.get();
}

void InProcessWindowService::release(int windowId)
{
    const auto entry = _windows.find(windowId);
    if (entry == _windows.end())
        return;
    ManagedWindow *window = entry->second.window.release();
    _windows.erase(entry);
    window->disconnect(this);
    // The window's program may still be inside the call that closed it.
    window->deleteLater();
}

#include "moc_in_process_window_service.cpp"
