#pragma once

#include "app/windowing/secondary_window_service.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <map>
#include <memory>

class ManagedWindow;

// Secondary windows as further window trees of this process, without the
// program's help (tests; the program itself uses HostWindowService). Each
// request builds a window with the window factory, then starts the
// window's program with the window's id and the arguments, in memory
// (never on a command line). The program attaches
// itself to its window by id and parents what it builds to the window, so
// closing the window ends the program with it. The program shares nothing
// with the main window's: it talks to it only through what the arguments
// name (the overlay's loopback link).
class InProcessWindowService final : public QObject, public SecondaryWindowService {
    Q_OBJECT

public:
    using WindowFactory = std::function<std::unique_ptr<ManagedWindow>(const QStringList &arguments)>;
    using Program = std::function<void(QStringList arguments, InProcessWindowService &windows)>;

    InProcessWindowService(WindowFactory factory, Program program, QObject *parent = nullptr);
    ~InProcessWindowService() override;

    QCoro::Task<ManagedWindow *> createWindow(QStringList arguments) override;

    // For the window's program: its window, once; none for an unknown id or
    // a second attach.
    ManagedWindow *attach(int windowId);

    // Windows created and not closed yet, oldest first.
    int windowCount() const { return int(_windows.size()); }
    QList<ManagedWindow *> windows() const;

private:
    struct Entry {
        std::unique_ptr<ManagedWindow> window;
        bool attached = false;
    };
    void release(int windowId);

    WindowFactory _factory;
    Program _program;
    int _lastId = 0;
    std::map<int, Entry> _windows;
};
