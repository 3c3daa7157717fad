#include "app/presentation/single_instance_lock.h"

#include "core/common/lumora_exception.h"

#include <QDataStream>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>

#include <unistd.h>

namespace {

constexpr int connectTimeoutMs = 1000;
constexpr int ioTimeoutMs = 3000;
constexpr char acknowledgement = '\x06';
// An argument list is a few hundred bytes; anything far larger is not ours.
constexpr qint64 maxMessageBytes = 1 << 20;

} // namespace

SingleInstanceLock::SingleInstanceLock(QString name, QString directory, QObject *parent)
    : QObject(parent), _name(std::move(name)), _directory(std::move(directory))
{
}

SingleInstanceLock::~SingleInstanceLock() { release(); }

QString SingleInstanceLock::defaultDirectory()
{
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return runtime.isEmpty() ? QDir::tempPath() : runtime;
}

QString SingleInstanceLock::serverName() const
{
    return QDir(_directory).filePath(QStringLiteral("%1-%2.sock").arg(_name).arg(::getuid()));
}

SingleInstanceLock::Claim SingleInstanceLock::claim(const QStringList &arguments)
{
    QDir().mkpath(_directory);
    QLockFile claiming(QDir(_directory).filePath(QStringLiteral("%1-%2.lock").arg(_name).arg(::getuid())));
    claiming.setStaleLockTime(ioTimeoutMs * 2);
    if (!claiming.tryLock(ioTimeoutMs * 2))
        throw StateError(QStringLiteral("Another launch of Lumora Desk is still starting."));
    if (handOver(arguments))
        return Claim::handedOver;
    // Nobody answers: whatever socket file is there was left by a process
    // that is gone.
    QLocalServer::removeServer(serverName());
    _server = std::make_unique<QLocalServer>();
    _server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!_server->listen(serverName())) {
        const QString error = _server->errorString();
        _server.reset();
        throw StateError(QStringLiteral("Could not claim the single-instance lock: %1").arg(error));
    }
    connect(_server.get(), &QLocalServer::newConnection, this, &SingleInstanceLock::onConnection);
    return Claim::acquired;
}

bool SingleInstanceLock::handOver(const QStringList &arguments) const
{
    QLocalSocket socket;
    socket.connectToServer(serverName());
    if (!socket.waitForConnected(connectTimeoutMs))
        return false;
    QByteArray message;
    {
        QDataStream out(&message, QIODevice::WriteOnly);
        out << arguments;
    }
    QByteArray framed;
    {
        QDataStream out(&framed, QIODevice::WriteOnly);
        out << message;
    }
    socket.write(framed);
    if (!socket.waitForBytesWritten(ioTimeoutMs))
        return false;
    // The holder acknowledges once it has read the whole list.
    while (socket.bytesAvailable() < 1) {
        if (!socket.waitForReadyRead(ioTimeoutMs))
            return false;
    }
    return socket.read(1).at(0) == acknowledgement;
}

void SingleInstanceLock::onConnection()
{
    while (QLocalSocket *socket = _server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (socket->bytesAvailable() > maxMessageBytes) {
                socket->abort();
                return;
            }
            QDataStream stream(socket);
            stream.startTransaction();
            QByteArray message;
            stream >> message;
            if (!stream.commitTransaction())
                return; // wait for the rest
            QStringList arguments;
            QDataStream in(message);
            in >> arguments;
            socket->write(QByteArray(1, acknowledgement));
            socket->flush();
            socket->disconnectFromServer();
            Q_EMIT argumentsReceived(arguments);
        });
    }
}

void SingleInstanceLock::release()
{
    if (_server) {
        _server->close();
        _server.reset();
    }
}
