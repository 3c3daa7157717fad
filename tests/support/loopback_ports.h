#pragma once

// Loopback ports for tests that must hold on a busy machine, where any port
// a test let go may be taken at once by another program: what this process
// itself listens on, a port that surely refuses connections, and a port
// held by another process.

#include <QSet>
#include <QtGlobal>

#include <sys/types.h>

// The TCP ports this process itself listens on: the listening sockets of
// /proc/self/net/tcp and tcp6 whose inodes are among this process's open
// descriptors. Unlike binding a port to see whether it is free, this sees
// nothing of other programs.
QSet<quint16> portsThisProcessListensOn();

// A loopback port that refuses every connection for as long as this lives:
// its socket is bound but never listens, so no other program can bind the
// port meanwhile.
class RefusingLoopbackPort {
public:
    RefusingLoopbackPort();
    ~RefusingLoopbackPort();
    RefusingLoopbackPort(const RefusingLoopbackPort &) = delete;
    RefusingLoopbackPort &operator=(const RefusingLoopbackPort &) = delete;

    // 0 when no socket could be bound.
    quint16 port() const { return _port; }

private:
    int _socket = -1;
    quint16 _port = 0;
};

// A child process listening on 127.0.0.1:`port` until this is destroyed:
// another program that took a port this process had let go.
class PortHeldByAnotherProcess {
public:
    explicit PortHeldByAnotherProcess(quint16 port);
    ~PortHeldByAnotherProcess();
    PortHeldByAnotherProcess(const PortHeldByAnotherProcess &) = delete;
    PortHeldByAnotherProcess &operator=(const PortHeldByAnotherProcess &) = delete;

    // Whether the child listens on the port.
    bool isHolding() const { return _holding; }

private:
    pid_t _child = -1;
    int _release = -1; // closing it ends the child
    bool _holding = false;
};
