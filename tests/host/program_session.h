#pragma once

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <vector>

// What the real program needs to run as a user's would, for one test: a
// fresh profile (home, XDG folders, runtime and temporary folder in a
// temporary directory), a virtual X display, a private session bus with a
// Secret Service on it (so the profile's secure store keeps secrets between
// launches), and the launches of the program itself. Everything it started
// is ended when it goes away.
class ProgramSession {
public:
    ProgramSession();
    ~ProgramSession();
    ProgramSession(const ProgramSession &) = delete;
    ProgramSession &operator=(const ProgramSession &) = delete;

    // Starts the display, the bus and the Secret Service. False, with the
    // reason in failure(), when one of them cannot start here.
    bool start();
    const QString &failure() const { return _failure; }
    // True when the failure is that no X server can start (a reason to
    // skip rather than fail).
    bool noDisplay() const { return _noDisplay; }

    // Starts a system tray (Debian's trayer, an XEmbed tray) along the top
    // right of the display, and waits until it takes the tray's selection.
    // False, with the reason, when none is installed or it does not start.
    bool startSystemTray(QString *failure);

    // The program's environment; `extra` is added to it.
    QProcessEnvironment programEnvironment(const QProcessEnvironment &extra = {}) const;
    // Starts `program` with `arguments`; its output is collected.
    // `inChild` runs in the new process before the program (a signal to
    // ignore, say).
    QProcess *launch(const QString &program, const QStringList &arguments, const QProcessEnvironment &extra = {},
                     std::function<void()> inChild = {});
    // Everything the process wrote so far, both channels.
    static QByteArray output(QProcess *process);

    QString dataHome() const;
    const QString &display() const { return _display; }
    const QString &busAddress() const { return _busAddress; }

private:
    QProcess *startHelper(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment);
    QString readLine(QProcess *process, int timeoutMs) const;
    bool waitForSecretService(int timeoutMs) const;

    QTemporaryDir _root;
    QString _display;
    QString _busAddress;
    QString _failure;
    bool _noDisplay = false;
    std::vector<std::unique_ptr<QProcess>> _helpers;
    std::vector<std::unique_ptr<QProcess>> _launches;
};
