/*
 * Runs a private dbus-daemon and places a fake media player on it. start() opens two connections
 * to that bus, and it has to succeed before startPlayer(), which exports the player on the desktop
 * connection. The destructor takes down the player, then the connections, then the daemon.
 */
#include "support/fake_mpris_player.h"

#include "support/await_task.h"

PrivateSessionBus::~PrivateSessionBus()
{
    _root.reset();
    _client.reset();
    _desktop.reset();
    // Qt also keeps a connection under its name, so dropping the handle alone does not close it.
    // The name is empty if start() failed before connecting.
    if (!_clientName.isEmpty())
        QDBusConnection::disconnectFromBus(_clientName);
    if (!_desktopName.isEmpty())
        QDBusConnection::disconnectFromBus(_desktopName);
    if (_daemon.state() != QProcess::NotRunning) {
        _daemon.terminate();
        _daemon.waitForFinished(5000);
    }
}

bool PrivateSessionBus::start(QString *failure)
{
    _daemon.setProgram(QStringLiteral("dbus-daemon"));
    // Without forking, the daemon stays the direct child process that the destructor can
    // terminate.
    _daemon.setArguments({QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address")});
    _daemon.start();
    if (!_daemon.waitForStarted(10000)) {
        *failure = QStringLiteral("dbus-daemon could not start: ") + _daemon.errorString();
        return false;
    }
    // The address may arrive in pieces, so output is collected until the newline shows that it is
    // complete.
    const bool printed = waitUntil([this] {
        _daemon.waitForReadyRead(50);
        _address += QString::fromUtf8(_daemon.readAllStandardOutput());
        return _address.contains(QLatin1Char('\n'));
    }, 10000);
    if (!printed) {
        *failure = QStringLiteral("dbus-daemon printed no address");
        return false;
    }
    _address = _address.trimmed();
    // Names of their own, so several buses in one process do not meet.
    static int buses = 0;
    ++buses;
    _clientName = QStringLiteral("private-client-%1").arg(buses);
    _desktopName = QStringLiteral("private-desktop-%1").arg(buses);
    _client = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(_address, _clientName));
    _desktop = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(_address, _desktopName));
    if (!_client->isConnected() || !_desktop->isConnected()) {
        *failure = QStringLiteral("could not connect to the private bus at ") + _address;
        return false;
    }
    return true;
}

FakeMprisPlayer *PrivateSessionBus::startPlayer(const QString &name)
{
    _root = std::make_unique<QObject>();
    auto *player = new FakeMprisPlayer(_root.get());
    _desktop->registerObject(QStringLiteral("/org/mpris/MediaPlayer2"), _root.get(), QDBusConnection::ExportAdaptors);
    // The name is claimed last, so a client that sees it appear finds the object already
    // registered.
    _desktop->registerService(name);
    return player;
}
