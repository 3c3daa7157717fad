#pragma once

#include "core/common/json.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <memory>

class Clock;
class QTcpServer;
class QTcpSocket;
class ScheduledTimer;

// The main window's end of the overlay link: a loopback TCP server that
// accepts one authenticated overlay at a time. A connection must open with
// a hello that carries the token of the overlay window created last, within
// a few seconds and in lines of bounded length; anything else ends it. The
// newest authenticated connection replaces an earlier one.
class CompactOverlayLinkServer final : public QObject {
    Q_OBJECT

public:
    struct Limits {
        qsizetype maximumLineBytes = 64 * 1024;
        // Connections still waiting for their hello.
        int maximumUnauthenticated = 4;
        std::chrono::milliseconds helloTimeout{5000};
    };

    explicit CompactOverlayLinkServer(Clock &clock, QObject *parent = nullptr);
    CompactOverlayLinkServer(Clock &clock, Limits limits, QObject *parent = nullptr);
    ~CompactOverlayLinkServer() override;

    // Listens on 127.0.0.1 on a port the system chooses; throws StateError.
    void listen();
    quint16 port() const;
    // Only a hello with this token is accepted from now on.
    void expectToken(const QString &token);
    bool hasClient() const { return _client != nullptr; }
    // Writes one message to the authenticated client; throws StateError
    // when there is none or the write fails.
    void send(const Json &message);
    // Ends every connection and stops listening.
    void close();

    // Equal text, compared in time independent of where it differs.
    static bool sameToken(const QString &given, const QString &expected);

Q_SIGNALS:
    void clientAuthenticated();
    // The authenticated client went away (not a replaced one).
    void clientDisconnected();
    void messageReceived(const Json &message);

private:
    struct Connection;

    void accept();
    void readFrom(Connection *connection);
    void handleLine(Connection *connection, const QString &line);
    void drop(Connection *connection);
    int unauthenticatedCount() const;

    Clock &_clock;
    Limits _limits;
    std::unique_ptr<QTcpServer> _server;
    QString _token;
    QList<Connection *> _connections;
    Connection *_client = nullptr;
};
