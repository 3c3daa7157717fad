/*
 * Gives tests three views of loopback ports, built straight on Linux sockets and /proc. One
 * function matches the kernel's table of listening sockets against this process's own descriptors.
 * One class keeps a port bound without listening. The other forks a child that listens, with one
 * pipe to report success and another whose closing tells the child to end.
 */
#include "support/loopback_ports.h"

#include "support/hang_limit.h"

#include <QDir>
#include <QFile>

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The inodes of the sockets among this process's open descriptors (their
// links read "socket:[inode]").
QSet<QByteArray> ownSocketInodes()
{
    QSet<QByteArray> inodes;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    // QDir::System is needed: a socket's link points to no real path, and QDir lists such broken
    // links only with it.
    for (const QString &fd : fds.entryList(QDir::NoDotAndDotDot | QDir::System | QDir::AllEntries)) {
        char target[64] = {};
        const ssize_t length = ::readlink(QFile::encodeName(fds.filePath(fd)).constData(), target, sizeof target - 1);
        // readlink writes no closing null, so its length is used; a failed call gives an empty
        // link, which the test below skips.
        const QByteArray link(target, length > 0 ? length : 0);
        // The prefix takes 8 characters and the bracket 1: "socket:[12345]" has 14, so mid(8, 5)
        // gives "12345".
        if (link.startsWith("socket:[") && link.endsWith(']'))
            inodes.insert(link.mid(8, link.size() - 9));
    }
    return inodes;
}

} // namespace

QSet<quint16> portsThisProcessListensOn()
{
    constexpr auto listening = "0A"; // TCP_LISTEN in /proc/net/tcp's "st" column
    const QSet<QByteArray> inodes = ownSocketInodes();
    QSet<quint16> ports;
    for (const char *table : {"/proc/self/net/tcp", "/proc/self/net/tcp6"}) {
        QFile file(QString::fromLatin1(table));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // Read whole: a file of /proc has no size to tell its end by.
        const QList<QByteArray> lines = file.readAll().split('\n');
        for (const QByteArray &line : lines.mid(1)) { // after the column names
            // sl local_address rem_address st tx:rx tr:when retrnsmt uid timeout inode ...
            const QList<QByteArray> fields = line.simplified().split(' ');
            // The inode is the tenth field. The size check also drops the empty piece after the
            // last line break.
            if (fields.size() < 10 || fields[3] != listening || !inodes.contains(fields[9]))
                continue;
            const QByteArray local = fields[1];
            bool ok = false;
            // Address and port are hexadecimal: "0100007F:1F90" gives 8080. A port listed in both
            // tables enters the set once.
            const uint port = local.mid(local.lastIndexOf(':') + 1).toUInt(&ok, 16);
            if (ok)
                ports.insert(static_cast<quint16>(port));
        }
    }
    return ports;
}

RefusingLoopbackPort::RefusingLoopbackPort()
{
    _socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (_socket < 0)
        return;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t size = sizeof address;
    // Port 0 lets the kernel choose; getsockname then tells which port it took. On failure `_port`
    // stays 0 and the destructor still closes the socket.
    if (::bind(_socket, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
        || ::getsockname(_socket, reinterpret_cast<sockaddr *>(&address), &size) != 0)
        return;
    _port = ntohs(address.sin_port);
}

RefusingLoopbackPort::~RefusingLoopbackPort()
{
    if (_socket >= 0)
        ::close(_socket);
}

// Returns once the child has reported or the hang limit has passed, so isHolding() is settled when
// construction ends.
PortHeldByAnotherProcess::PortHeldByAnotherProcess(quint16 port)
{
    int status[2];
    int release[2];
    if (::pipe2(status, O_CLOEXEC) != 0)
        return;
    if (::pipe2(release, O_CLOEXEC) != 0) {
        ::close(status[0]);
        ::close(status[1]);
        return;
    }
    _child = ::fork();
    if (_child == 0) {
        // The child of a process with threads: only async-signal-safe calls,
        // and none of the parent's descriptors kept but the two pipes (a
        // listening socket of the parent would otherwise stay open here).
        if (::dup2(release[0], 0) < 0 || ::dup2(status[1], 1) < 0)
            ::_exit(1);
        ::close_range(3, ~0U, 0);
        const int holder = ::socket(AF_INET, SOCK_STREAM, 0);
        // Lets the bind succeed while old connections of the port are still in TIME_WAIT.
        const int one = 1;
        ::setsockopt(holder, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        const char listens = holder >= 0 && ::bind(holder, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0
                                     && ::listen(holder, 4) == 0
                                 ? '1'
                                 : '0';
        if (::write(1, &listens, 1) != 1)
            ::_exit(1);
        char ignored = 0;
        for (;;) {
            // Nothing is written to this pipe: read gives 0 once no write end is open. The child's
            // own copy of that end had to be closed above, or this would wait forever.
            const ssize_t read = ::read(0, &ignored, 1);
            if (read == 0 || (read < 0 && errno != EINTR))
                ::_exit(0);
        }
    }
    ::close(status[1]);
    ::close(release[0]);
    if (_child < 0) {
        ::close(status[0]);
        ::close(release[1]);
        return;
    }
    _release = release[1];
    pollfd ready{status[0], POLLIN, 0};
    char listens = '0';
    // The parent's write end is closed by now, so a child that dies without reporting gives a read
    // of 0 bytes and `_holding` stays false.
    if (::poll(&ready, 1, hangLimitMs) == 1 && ::read(status[0], &listens, 1) == 1)
        _holding = listens == '1';
    ::close(status[0]);
}

PortHeldByAnotherProcess::~PortHeldByAnotherProcess()
{
    // Must come before the wait, since the child ends only when this pipe closes. Collecting it
    // means its socket is closed when the destructor returns.
    if (_release >= 0)
        ::close(_release);
    if (_child > 0) {
        while (::waitpid(_child, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
}
