#pragma once

#include "app/windowing/secondary_window_service.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <map>
#include <memory>

class QWidget;

// Secondary windows that the program creates (its window-created
// callback): the program makes each window and runs a separate
// application engine on it with the window's id and the arguments; this
// service drives the window from the main application's side. The program
// owns the window; it goes away when it is closed.
class HostWindowService final : public QObject, public SecondaryWindowService {
    Q_OBJECT

public:
    // Creates a window and runs an engine on it with these arguments (the
    // window id first); none when the program cannot.
    using CreateWindow = std::function<QWidget *(const QStringList &windowArguments)>;

    explicit HostWindowService(CreateWindow create, QObject *parent = nullptr);
    ~HostWindowService() override;

    QCoro::Task<ManagedWindow *> createWindow(QStringList arguments) override;

    // Windows created and not closed yet.
    int windowCount() const { return int(_windows.size()); }

private:
    void release(int windowId);

    CreateWindow _create;
    int _lastId = 0;
    // The windows' handles belong to the windows.
    std::map<int, QPointer<ManagedWindow>> _windows;
};
