#pragma once

#include <QObject>

#include <memory>

class DesktopWindowController;
class QSocketNotifier;

// The requests to end the program that come from outside it: SIGTERM (the
// session ending at logout or shutdown, a service manager), SIGINT (Ctrl+C
// in a terminal), SIGHUP (the terminal closing) and the session manager's
// request to save before the session ends. Each becomes one `requested`
// on the event loop, so the program can end through the same orderly exit
// as Close and every writer with pending changes flushes first; without
// this the process dies on the signal and those changes are lost.
//
// One instance per process: the signal handlers are process-wide. They do
// nothing but write the signal's number to a pipe (the only safe work in a
// handler); the event loop reads it. The default handlers come back when
// the instance goes away.
class ShutdownRequests final : public QObject {
    Q_OBJECT

public:
    explicit ShutdownRequests(QObject *parent = nullptr);
    ~ShutdownRequests() override;
    ShutdownRequests(const ShutdownRequests &) = delete;
    ShutdownRequests &operator=(const ShutdownRequests &) = delete;

    // Ends the program through the window's orderly exit on every request.
    void exitThrough(DesktopWindowController &window);

Q_SIGNALS:
    // signalNumber: the POSIX signal, 0 for the session manager's request.
    void requested(int signalNumber);

private:
    void readPipe();

    std::unique_ptr<QSocketNotifier> _notifier;
    bool _owner = false;
};
