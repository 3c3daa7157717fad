/*
 * Decides at launch whether this process becomes the running instance or passes its arguments to
 * the one that already is. Claiming holds a short-lived claim lock while it tries the instance
 * lock: success leads to listening on the local socket, failure to connecting to it as a client.
 * The listening side reads a framed argument list, answers with one byte and emits the arguments.
 * The lock's descriptor and the server stay in place until they are released.
 */
#include "app/presentation/single_instance_lock.h"

#include "core/common/lumora_exception.h"
#include "core/common/private_files.h"

#include <QDataStream>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QDeadlineTimer>
#include <QFile>
#include <QLockFile>
#include <QThread>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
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

QString SingleInstanceLock::defaultDirectory() { return userRuntimeDirectory(); }

QString SingleInstanceLock::handedOverNotice()
{
    return QStringLiteral("Lumora Desk is already running: this launch was handed to it.");
}

// For the name "lumora_desk" and user id 1000 this gives "lumora_desk-1000.sock" in the directory.
// The listener and the connecting launch both build the path here, so they meet at the same file.
QString SingleInstanceLock::serverName() const
{
    return QDir(_directory).filePath(QStringLiteral("%1-%2.sock").arg(_name).arg(::getuid()));
}

QString SingleInstanceLock::lockPath(const QString &kind) const
{
    return QDir(_directory).filePath(QStringLiteral("%1-%2.%3.lock").arg(_name).arg(::getuid()).arg(kind));
}

SingleInstanceLock::Claim SingleInstanceLock::claim(const QStringList &arguments)
{
    ensurePrivateDirectory(_directory);
    // Covers everything up to the return, listening included. Without it a second launch could
    // find the instance lock taken but no socket yet, and read that as an owner that is closing.
    // The destructor lets go of it on each way out, exceptions too.
    QLockFile claiming(lockPath(QStringLiteral("claim")));
    claiming.setStaleLockTime(ioTimeoutMs * 2);
    if (!claiming.tryLock(ioTimeoutMs * 2))
        throw StateError(QStringLiteral("Another launch of Lumora Desk is still starting."));
    // Held for the instance's whole life. Its owner counts as gone only when
    // its process is (never after a time, however long it stalls).
    if (!lockInstance(0)) {
        switch (handOver(arguments)) {
        case HandOver::delivered:
            return Claim::handedOver;
        case HandOver::unanswered:
            throw StateError(QStringLiteral("Lumora Desk is already running but does not answer. "
                                            "Try again once it responds, or end it first."));
        case HandOver::refused:
            // The owner is alive but stopped listening: it is ending.
            if (!lockInstance(ioTimeoutMs * 2))
                throw StateError(QStringLiteral("Lumora Desk is still closing. Try again in a moment."));
            break;
        }
    }
    listen();
    return Claim::acquired;
}

// A wait of 0 makes a single attempt, because the deadline has expired at once; a wait of 6000 ms
// tries again about every 50 ms.
bool SingleInstanceLock::lockInstance(int waitMs)
{
    const QByteArray path = QFile::encodeName(lockPath(QStringLiteral("instance")));
    // O_CLOEXEC matters: a flock lasts as long as a descriptor of the open file does, so a started
    // child program that inherited it would keep the lock after this process ended. O_NOFOLLOW
    // makes the open fail on a symbolic link.
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        throw StateError(QStringLiteral("Could not open the single-instance lock: %1")
                             .arg(QString::fromLocal8Bit(std::strerror(errno))));
    QDeadlineTimer deadline(waitMs);
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR) {
            ::close(fd);
            throw StateError(QStringLiteral("Could not take the single-instance lock: %1")
                                 .arg(QString::fromLocal8Bit(std::strerror(errno))));
        }
        if (deadline.hasExpired()) {
            ::close(fd);
            return false;
        }
        QThread::msleep(50);
    }
    _instanceFd = fd;
    return true;
}

void SingleInstanceLock::listen()
{
    // The instance lock is ours: whatever socket file is there was left by
    // a process that is gone.
    QLocalServer::removeServer(serverName());
    _server = std::make_unique<QLocalServer>();
    _server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!_server->listen(serverName())) {
        // Copied first, since the server holding the text is destroyed next. The instance lock is
        // given up too, so that a later launch can take it.
        const QString error = _server->errorString();
        _server.reset();
        release();
        throw StateError(QStringLiteral("Could not claim the single-instance lock: %1").arg(error));
    }
    connect(_server.get(), &QLocalServer::newConnection, this, &SingleInstanceLock::onConnection);
}

SingleInstanceLock::HandOver SingleInstanceLock::handOver(const QStringList &arguments) const
{
    QLocalSocket socket;
    socket.connectToServer(serverName());
    if (!socket.waitForConnected(connectTimeoutMs)) {
        // Refused or not found means nobody listens, and claim() then waits for the instance lock.
        // Other errors, a timeout among them, make it throw.
        const QLocalSocket::LocalSocketError error = socket.error();
        const bool refused = error == QLocalSocket::ConnectionRefusedError || error == QLocalSocket::ServerNotFoundError;
        return refused ? HandOver::refused : HandOver::unanswered;
    }
    QByteArray message;
    {
        QDataStream out(&message, QIODevice::WriteOnly);
        out << arguments;
    }
    QByteArray framed;
    {
        // The second stream puts a 32-bit length in front, so the reader can tell a whole list
        // from a partial one. The list {"a"} takes 10 bytes (count 4, string length 4, one UTF-16
        // unit 2), and 14 once framed.
        QDataStream out(&framed, QIODevice::WriteOnly);
        out << message;
    }
    socket.write(framed);
    if (!socket.waitForBytesWritten(ioTimeoutMs))
        return HandOver::unanswered;
    // The holder acknowledges once it has read the whole list.
    while (socket.bytesAvailable() < 1) {
        if (!socket.waitForReadyRead(ioTimeoutMs))
            return HandOver::unanswered;
    }
    return socket.read(1).at(0) == acknowledgement ? HandOver::delivered : HandOver::unanswered;
}

void SingleInstanceLock::onConnection()
{
    // One signal can stand for several waiting connections, so the queue is emptied.
    while (QLocalSocket *socket = _server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (socket->bytesAvailable() > maxMessageBytes) {
                socket->abort();
                return;
            }
            QDataStream stream(socket);
            // The list may arrive in pieces: a failed commit puts the bytes back, and the next
            // readyRead starts again from the length.
            stream.startTransaction();
            QByteArray message;
            stream >> message;
            if (!stream.commitTransaction())
                return; // wait for the rest
            QStringList arguments;
            QDataStream in(message);
            in >> arguments;
            // Answered before the signal is emitted, so that slow receivers do not use up the
            // other launch's 3 second wait.
            socket->write(QByteArray(1, acknowledgement));
            socket->flush();
            socket->disconnectFromServer();
            Q_EMIT argumentsReceived(arguments);
        });
    }
}

void SingleInstanceLock::release()
{
    // The server closes while the lock is still held. The other way round, a new instance could
    // already listen at the same path and lose its socket file to this close.
    if (_server) {
        _server->close();
        _server.reset();
    }
    if (_instanceFd >= 0) {
        ::close(_instanceFd); // lets go of the lock
        // With the descriptor at -1 and the server null, a second call does nothing, such as the
        // destructor's after an explicit release().
        _instanceFd = -1;
    }
}
