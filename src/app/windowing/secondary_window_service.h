#pragma once

#include <QStringList>

#include <QCoroTask>

class ManagedWindow;

// Further top-level windows of this process, each with its own view tree
// and its own program started on it (the compact overlay window). The new
// program receives the new window's id first, then the given arguments.
class SecondaryWindowService {
public:
    virtual ~SecondaryWindowService() = default;

    // The new window once its program has attached itself to it; none when
    // this process cannot create further windows. The service owns the
    // window: keep it in a QPointer, it goes away when it is closed.
    virtual QCoro::Task<ManagedWindow *> createWindow(QStringList arguments) = 0;
};
