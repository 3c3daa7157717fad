#include "app/windowing/shutdown_requests.h"

#include "app/windowing/desktop_window_controller.h"

#include <QGuiApplication>
#include <QPointer>
#include <QSocketNotifier>
#ifndef QT_NO_SESSIONMANAGER
#include <QSessionManager>
#endif

#include <cerrno>
#include <cstring>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int handledSignals[] = {SIGTERM, SIGINT, SIGHUP};

// The pipe's two ends; the handler writes to [1], the event loop reads [0].
int requestPipe[2] = {-1, -1};

void onSignal(int signalNumber)
{
    const int saved = errno;
    const unsigned char number = static_cast<unsigned char>(signalNumber);
    // A full pipe already holds a request: dropping this one loses nothing.
    [[maybe_unused]] const ssize_t written = ::write(requestPipe[1], &number, 1);
    errno = saved;
}

} // namespace

ShutdownRequests::ShutdownRequests(QObject *parent) : QObject(parent)
{
    // The handlers are the process's: a second watcher would take them over.
    if (requestPipe[0] >= 0) {
        qWarning("Requests to end the program are already watched in this process");
        return;
    }
    _owner = true;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, requestPipe) != 0) {
        requestPipe[0] = requestPipe[1] = -1;
        qWarning("Could not watch for requests to end the program: %s", std::strerror(errno));
        return;
    }
    _notifier = std::make_unique<QSocketNotifier>(requestPipe[0], QSocketNotifier::Read);
    connect(_notifier.get(), &QSocketNotifier::activated, this, &ShutdownRequests::readPipe);
    struct sigaction action {};
    action.sa_handler = &onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signalNumber : handledSignals)
        ::sigaction(signalNumber, &action, nullptr);
#ifndef QT_NO_SESSIONMANAGER
    if (auto *application = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        // The session ends after this returns: the exit starts now and the
        // writers flush while the session manager waits for the program.
        connect(application, &QGuiApplication::commitDataRequest, this,
                [this](QSessionManager &) { Q_EMIT requested(0); }, Qt::DirectConnection);
    }
#endif
}

ShutdownRequests::~ShutdownRequests()
{
    if (!_owner)
        return;
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (const int signalNumber : handledSignals)
        ::sigaction(signalNumber, &action, nullptr);
    _notifier.reset();
    for (int &end : requestPipe) {
        if (end >= 0)
            ::close(end);
        end = -1;
    }
}

void ShutdownRequests::readPipe()
{
    unsigned char numbers[16];
    const ssize_t count = ::read(requestPipe[0], numbers, sizeof(numbers));
    for (ssize_t i = 0; i < count; ++i)
        Q_EMIT requested(numbers[i]);
}

void ShutdownRequests::exitThrough(DesktopWindowController &window)
{
    QPointer<DesktopWindowController> target(&window);
    connect(this, &ShutdownRequests::requested, &window, [target](int) {
        // A second request while the exit runs changes nothing: the exit
        // is already under way and bounded by its own limit.
        if (target)
            QCoro::Task<void> exit = target->exitApplication();
    });
}
