/*
 * Gives a program under test a desktop of its own: private folders, an X server, a session bus and
 * an unlocked keyring. start() brings these up in that order, because each new process takes its
 * environment from programEnvironment(), which adds the display and the bus address once they are
 * known. Helpers and launched programs sit in two lists that own them; callers get plain pointers
 * that the session's end makes invalid. A step of start() that fails leaves its reason in _failure
 * and returns false, and what had already started runs on until the destructor.
 */
#include "host/program_session.h"

#include "support/await_task.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <xcb/xcb.h>

#include <csignal>
#include <cstdlib>

namespace {

// Generous: a loaded machine starts a display or a bus slowly.
constexpr int helperStartMs = 60000;

// Folder names below the temporary root. programEnvironment() spells the same names out again, so
// a folder added or renamed here has to be changed there too.
const QString sessionFolders[] = {QStringLiteral("home"), QStringLiteral("config"), QStringLiteral("data"),
                                  QStringLiteral("cache"), QStringLiteral("runtime"), QStringLiteral("tmp")};

} // namespace

ProgramSession::ProgramSession()
{
    for (const QString &folder : sessionFolders) {
        QDir(_root.path()).mkpath(folder);
        // Owner-only rights, set explicitly because mkpath() alone leaves them to the umask; the
        // XDG rules demand exactly this of the runtime folder.
        QFile::setPermissions(_root.filePath(folder),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
}

// Blocks while processes close: one that ignores the request to end can take 20 seconds, 15 before
// the kill and 5 after it.
ProgramSession::~ProgramSession()
{
    // The program first, then what it ran on, newest first.
    const auto end = [](std::unique_ptr<QProcess> &process) {
        if (process->state() == QProcess::NotRunning)
            return;
        process->terminate();
        if (!process->waitForFinished(15000)) {
            process->kill();
            process->waitForFinished(5000);
        }
    };
    for (auto it = _launches.rbegin(); it != _launches.rend(); ++it)
        end(*it);
    // After a full start the keyring goes before the bus and the bus before the X server, so no
    // helper loses its server while it is still closing down.
    for (auto it = _helpers.rbegin(); it != _helpers.rend(); ++it)
        end(*it);
}

QString ProgramSession::dataHome() const { return _root.filePath(QStringLiteral("data")); }

// Null means the program could not be run; the process object is then already destroyed. A pointer
// means only that it runs, not that it is ready, so callers wait for their own sign: a printed
// line, a bus name or a selection. The pointer survives later additions to the list, which move
// the owner and not the process.
QProcess *ProgramSession::startHelper(const QString &program, const QStringList &arguments,
                                      const QProcessEnvironment &environment)
{
    auto process = std::make_unique<QProcess>();
    process->setProgram(program);
    process->setArguments(arguments);
    process->setProcessEnvironment(environment);
    process->start();
    if (!process->waitForStarted(helperStartMs))
        return nullptr;
    _helpers.push_back(std::move(process));
    return _helpers.back().get();
}

QString ProgramSession::readLine(QProcess *process, int timeoutMs) const
{
    QByteArray line;
    waitUntil(
        [&] {
            // Asked before the state, so a full line from a process that has ended since still
            // counts. An end without a full line, or a timeout, leaves the result empty, which
            // start() takes as failure.
            if (process->canReadLine()) {
                line = process->readLine();
                return true;
            }
            return process->state() == QProcess::NotRunning;
        },
        timeoutMs);
    return QString::fromUtf8(line).trimmed();
}

bool ProgramSession::start()
{
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty()) {
        // Set only when the X server is what failed, which lets it be told apart from a bus or
        // keyring failure.
        _noDisplay = true;
        _failure = QStringLiteral("Xvfb is not installed, so no X server can start here.");
        return false;
    }
    // -displayfd: the server picks a free display and writes its number
    // when it is ready to take clients.
    QProcess *display = startHelper(xvfb,
                                    {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                     QStringLiteral("0"), QStringLiteral("1280x800x24"), QStringLiteral("-nolisten"),
                                     QStringLiteral("tcp")},
                                    QProcessEnvironment::systemEnvironment());
    const QString number = display ? readLine(display, helperStartMs) : QString();
    if (number.isEmpty()) {
        _noDisplay = true;
        _failure = QStringLiteral("The X server (Xvfb) did not start: %1")
                       .arg(display ? QString::fromUtf8(display->readAllStandardError()).trimmed()
                                    : QStringLiteral("it could not be run"));
        return false;
    }
    // The server prints a bare number: "99" becomes ":99". From here on programEnvironment()
    // points programs at this display.
    _display = QLatin1Char(':') + number;

    // With --nofork the daemon stays the process started here, so the destructor ends the real bus
    // and its address arrives on this process's output.
    QProcess *bus = startHelper(QStringLiteral("dbus-daemon"),
                                {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address")},
                                programEnvironment());
    _busAddress = bus ? readLine(bus, helperStartMs) : QString();
    if (_busAddress.isEmpty()) {
        _failure = QStringLiteral("No session bus: dbus-daemon did not start.");
        return false;
    }

    // The Secret Service, with a new login keyring unlocked by the password
    // read from its input (an empty one would ask through a prompt, which
    // has no desktop to show on).
    QProcess *keyring = startHelper(QStringLiteral("gnome-keyring-daemon"),
                                    {QStringLiteral("--foreground"), QStringLiteral("--unlock"),
                                     QStringLiteral("--components=secrets")},
                                    programEnvironment());
    if (!keyring) {
        _failure = QStringLiteral("No Secret Service: gnome-keyring-daemon did not start.");
        return false;
    }
    keyring->write("lumora-test-keyring");
    // The daemon reads the password up to the end of its input, so it unlocks only once the
    // channel is closed.
    keyring->closeWriteChannel();
    if (!waitForSecretService(helperStartMs)) {
        _failure = QStringLiteral("No Secret Service: gnome-keyring-daemon did not take its name on the bus: %1")
                       .arg(QString::fromUtf8(keyring->readAllStandardError()).trimmed());
        return false;
    }
    return true;
}

// Needs the display of a successful start(). The failure text must not be null and is written only
// when the result is false.
bool ProgramSession::startSystemTray(QString *failure)
{
    const QString trayer = QStandardPaths::findExecutable(QStringLiteral("trayer"));
    if (trayer.isEmpty()) {
        *failure = QStringLiteral("No system tray program (Debian's trayer) is installed.");
        return false;
    }
    if (!startHelper(trayer,
                     {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"), QStringLiteral("right"),
                      QStringLiteral("--widthtype"), QStringLiteral("pixel"), QStringLiteral("--width"),
                      QStringLiteral("200"), QStringLiteral("--heighttype"), QStringLiteral("pixel"),
                      QStringLiteral("--height"), QStringLiteral("32")},
                     programEnvironment())) {
        *failure = QStringLiteral("The system tray (trayer) could not be run.");
        return false;
    }
    // The tray of screen 0 is whoever owns the selection _NET_SYSTEM_TRAY_S0.
    xcb_connection_t *x = xcb_connect(_display.toLocal8Bit().constData(), nullptr);
    const auto owned = [x] {
        const char name[] = "_NET_SYSTEM_TRAY_S0";
        // The size less one drops the closing zero: 19 characters are sent. The 0 before it
        // creates the atom if it is missing, so asking before the tray is up gives a valid atom
        // without an owner.
        xcb_intern_atom_reply_t *atom =
            xcb_intern_atom_reply(x, xcb_intern_atom(x, 0, sizeof(name) - 1, name), nullptr);
        if (!atom)
            return false;
        xcb_get_selection_owner_reply_t *owner =
            xcb_get_selection_owner_reply(x, xcb_get_selection_owner(x, atom->atom), nullptr);
        const bool has = owner && owner->owner != XCB_NONE;
        // XCB hands over each reply as malloc'ed memory; freeing a null owner is harmless.
        std::free(owner);
        std::free(atom);
        return has;
    };
    // xcb_connect() returns an object even when it fails, so the error is checked before polling
    // and the disconnect below is due either way.
    const bool up = !xcb_connection_has_error(x) && waitUntil(owned, helperStartMs);
    xcb_disconnect(x);
    if (!up)
        *failure = QStringLiteral("The system tray (trayer) did not take the tray's selection on %1.").arg(_display);
    return up;
}

bool ProgramSession::waitForSecretService(int timeoutMs) const
{
    // A named connection to the private bus, apart from the test process's own session bus.
    QDBusConnection bus = QDBusConnection::connectToBus(_busAddress, QStringLiteral("program-session-probe"));
    const bool up = waitUntil(
        [&] {
            return bus.isConnected() &&
                   bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets")).value();
        },
        timeoutMs);
    // Qt keeps a named connection until it is dropped by name; left in place, a later call would
    // get the old one back.
    QDBusConnection::disconnectFromBus(QStringLiteral("program-session-probe"));
    return up;
}

// Built in layers: the system's variables, less those tied to the real desktop, then the session's
// own, then the caller's.
QProcessEnvironment ProgramSession::programEnvironment(const QProcessEnvironment &extra) const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE", "XAUTHORITY", "SESSION_MANAGER"})
        environment.remove(QString::fromLatin1(name));
    environment.insert(QStringLiteral("HOME"), _root.filePath(QStringLiteral("home")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), _root.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), _root.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), _root.filePath(QStringLiteral("cache")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), _root.filePath(QStringLiteral("runtime")));
    environment.insert(QStringLiteral("TMPDIR"), _root.filePath(QStringLiteral("tmp")));
    // No desktop to hand addresses to: a browser launch does nothing.
    environment.insert(QStringLiteral("BROWSER"), QStringLiteral("true"));
    if (!_display.isEmpty()) {
        environment.insert(QStringLiteral("DISPLAY"), _display);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("LIBGL_ALWAYS_SOFTWARE"), QStringLiteral("1"));
        // Its controls are published on the accessibility bus, as for a
        // screen reader: that is how a test finds what to click.
        environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    }
    if (!_busAddress.isEmpty())
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), _busAddress);
    // Last, so the caller wins: an extra HOME replaces the private one.
    for (const QString &key : extra.keys())
        environment.insert(key, extra.value(key));
    return environment;
}

// Returns without waiting for the program to start, so a failed start shows only in the process's
// state.
QProcess *ProgramSession::launch(const QString &program, const QStringList &arguments,
                                 const QProcessEnvironment &extra, std::function<void()> inChild)
{
    auto process = std::make_unique<QProcess>();
    // Runs in the child between fork and exec, where only async-signal-safe calls are allowed.
    if (inChild)
        process->setChildProcessModifier(std::move(inChild));
    process->setProgram(program);
    process->setArguments(arguments);
    process->setProcessEnvironment(programEnvironment(extra));
    process->setProcessChannelMode(QProcess::MergedChannels);
    // The output is read by output(); collected as it comes so the pipe
    // never fills.
    QProcess *raw = process.get();
    QObject::connect(raw, &QProcess::readyReadStandardOutput, raw, [raw] {
        raw->setProperty("collected", raw->property("collected").toByteArray() + raw->readAllStandardOutput());
    });
    process->start();
    _launches.push_back(std::move(process));
    return raw;
}

// Everything printed so far, both channels together. What is still unread is added to the
// collected text and stored back, so nothing is lost between calls: "a" collected and "b" waiting
// gives "ab", and "ab" again next time.
QByteArray ProgramSession::output(QProcess *process)
{
    const QByteArray all = process->property("collected").toByteArray() + process->readAllStandardOutput();
    process->setProperty("collected", all);
    return all;
}
