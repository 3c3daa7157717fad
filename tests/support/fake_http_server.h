#pragma once

#include "support/hang_limit.h"

#include "core/common/clock.h"
#include "core/common/json.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QUrlQuery>

#include <functional>
#include <memory>
#include <vector>

class QTcpServer;
class QTcpSocket;

using HttpHeaderList = QList<QPair<QByteArray, QByteArray>>;

// One request as the fake server received it.
struct RecordedRequest {
    QByteArray method;     // "POST"
    QString path;          // percent-decoded path, "/api/v1/auth/refresh"
    QUrlQuery query;       // the query as sent
    QByteArray target;     // the raw request target, "/api/v1/x?a=1"
    HttpHeaderList headers; // in the order sent, names as sent
    QByteArray body;        // de-chunked

    // The first header of that name (case-insensitive), or empty.
    QByteArray header(const QByteArray &name) const;
    bool hasHeader(const QByteArray &name) const;
    // The body parsed as JSON; throws FormatException.
    Json json() const;
};

// One scripted answer of the fake server.
struct FakeResponse {
    enum class Kind {
        complete,     // status, headers, body with Content-Length
        chunked,      // Transfer-Encoding: chunked, `chunks` written one by one
        eventStream,  // text/event-stream kept open; the test drives it (FakeEventStream)
        closeMidBody, // Content-Length of the whole body, `cutAfterBytes` of it, then close
        noAnswer,     // the connection is closed without any answer (Qt's client
                      // sends the request once more when this happens on a
                      // reused keep-alive connection: use closeMidBody for a
                      // failure that is seen exactly once)
    };

    Kind kind = Kind::complete;
    int status = 200;
    HttpHeaderList headers;
    QByteArray body;
    QList<QByteArray> chunks;
    qsizetype cutAfterBytes = 0;
    // chunked: false breaks the connection off inside the last chunk instead
    // of ending the body (a stream that breaks mid-body). Qt's client does
    // not always report this as an error: a stream reader must treat an end
    // it did not expect as a lost connection.
    bool endChunks = true;
    // Wait before the status line; on the server's Clock when it has one.
    Clock::Duration delay{0};
    // Wait between two chunks (the first goes out at once).
    Clock::Duration chunkInterval{0};
    // Kept unanswered until FakeHttpServer::releaseHeld().
    bool held = false;

    static FakeResponse json(int status, const Json &body);
    static FakeResponse text(int status, QByteArray body,
                             QByteArray contentType = "text/plain; charset=utf-8");
    static FakeResponse empty(int status);
    static FakeResponse chunked(QList<QByteArray> chunks, QByteArray contentType = "application/json",
                                int status = 200);
    static FakeResponse eventStream(int status = 200);
    static FakeResponse closeMidBody(QByteArray fullBody, qsizetype cutAfterBytes, int status = 200,
                                     QByteArray contentType = "application/json");
    static FakeResponse noAnswer();

    FakeResponse withHeader(QByteArray name, QByteArray value) const;
    FakeResponse withDelay(Clock::Duration by) const;
    FakeResponse withChunkInterval(Clock::Duration interval) const;
    FakeResponse heldBack() const;
    FakeResponse brokenAfterChunks() const;
};

class FakeHttpConnection;

// A server-sent event stream that the fake server keeps open. The test
// pushes events and ends or breaks the stream.
class FakeEventStream : public QObject {
    Q_OBJECT
public:
    const RecordedRequest &request() const { return _request; }
    bool isOpen() const;

    // "id: …", "event: …", one "data: …" line per line of data, blank line.
    void sendEvent(const QByteArray &data, const QByteArray &event = {}, const QByteArray &id = {});
    void sendComment(const QByteArray &text);
    // Arbitrary bytes as one chunk of the body.
    void sendRaw(const QByteArray &bytes);
    // Ends the body properly; the connection stays open for the next request.
    void finish();
    // Drops the connection mid-stream.
    void abort();

signals:
    // The client closed the connection.
    void closedByPeer();

private:
    friend class FakeHttpConnection;
    friend class FakeHttpServer;
    FakeEventStream(FakeHttpConnection *connection, RecordedRequest request);
    void detach();

    QPointer<FakeHttpConnection> _connection;
    RecordedRequest _request;
    bool _open = true;
};

// A loopback HTTP/1.1 server (127.0.0.1, ephemeral port) scripted per route,
// for clients that run their real network path in tests. It keeps
// connections alive between requests (as QNetworkAccessManager expects),
// records every request, and answers each one with the first enqueued
// one-shot answer of its route, else the route's answer, else 404.
class FakeHttpServer : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<FakeResponse(const RecordedRequest &)>;

    // Delays run on `clock` when one is given (a VirtualClock in tests),
    // else on real timers.
    explicit FakeHttpServer(Clock *clock = nullptr, QObject *parent = nullptr);
    // Listens on 127.0.0.1:`port` (0: a free one) and, unlike the plain
    // constructor, leaves a port it cannot take to isListening() and
    // listenError() (a server a developer starts by hand).
    FakeHttpServer(quint16 port, Clock *clock, QObject *parent = nullptr);
    ~FakeHttpServer() override;

    quint16 port() const;
    bool isListening() const;
    QString listenError() const;
    // "http://127.0.0.1:<port>"
    QUrl baseUrl() const;
    // baseUrl() plus a path (and optional query), e.g. url("/api/v1").
    QUrl url(const QString &pathAndQuery) const;

    // Every request to method + path gets this answer (until replaced).
    void route(const QByteArray &method, const QString &path, FakeResponse response);
    void route(const QByteArray &method, const QString &path, Handler handler);
    // One-shot answers, used in order before the route's own answer.
    void enqueue(const QByteArray &method, const QString &path, FakeResponse response);
    // Answers requests that match no route (default: 404 {"message": …}).
    void setFallback(Handler handler);
    void clearRoutes();

    QList<RecordedRequest> requests() const { return _requests; }
    QList<RecordedRequest> requestsTo(const QByteArray &method, const QString &path) const;
    int requestCount(const QByteArray &method, const QString &path) const;
    void clearRequests() { _requests.clear(); }
    // Runs the event loop until `count` requests in all have arrived.
    bool waitForRequests(int count, int timeoutMs = hangLimitMs);

    // Answers kept back by FakeResponse::heldBack().
    int heldCount() const;
    // Releases the oldest `count` held answers (all when negative).
    void releaseHeld(int count = -1);

    QList<FakeEventStream *> eventStreams() const;
    FakeEventStream *lastEventStream() const;
    bool waitForEventStream(int count = 1, int timeoutMs = hangLimitMs);

    // TCP connections accepted so far (keep-alive reuse shows as fewer).
    int acceptedConnections() const { return _accepted; }
    int openConnections() const;
    void closeAllConnections();

signals:
    void requestReceived(const RecordedRequest &request);
    void eventStreamOpened(FakeEventStream *stream);

private:
    friend class FakeHttpConnection;
    struct Route;
    struct Held {
        QPointer<FakeHttpConnection> connection;
        FakeResponse response;
    };
    FakeResponse answerFor(const RecordedRequest &request);
    void onNewConnection();
    void hold(FakeHttpConnection *connection, FakeResponse response);
    void addEventStream(FakeEventStream *stream);

    Clock *_clock = nullptr;
    QTcpServer *_server = nullptr;
    std::vector<std::unique_ptr<Route>> _routes;
    Handler _fallback;
    QList<RecordedRequest> _requests;
    QList<Held> _held;
    QList<QPointer<FakeEventStream>> _streams;
    QList<QPointer<FakeHttpConnection>> _connections;
    int _accepted = 0;
};
