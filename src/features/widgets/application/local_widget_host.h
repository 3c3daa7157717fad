#pragma once

#include "core/common/lifetime_guard.h"
#include "features/widgets/application/local_widget_host_ports.h"
#include "features/widgets/domain/widget_runtime_status.h"

#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class Clock;
class HostedWidgetRendererAssetProvider;
class QFile;
class QTcpServer;
class QTcpSocket;
class ScheduledTimer;
class WidgetInstanceService;
class WidgetMediaLibraryService;
class WidgetRuntimeCore;
struct WidgetInstanceChange;
class QWebSocket;
class QWebSocketServer;

// The loopback HTTP server that the streaming software's browser sources
// talk to. It listens only on 127.0.0.1, on the remembered port when that
// one is free, else on the first free port of its range, and while none is
// free retries every 10 seconds on the clock.
//
// The remembered port is the one the streamer's copied browser-source
// addresses carry unless a widget's own copy says otherwise: the port of
// the first start, or of a run after which no widget's address carries the
// old one. A start that finds it taken by another program serves on another
// port for that run only and keeps remembering it, so the next start where
// it is free comes back to it. The remembered port moves to this run's only
// once no widget's last copied address carries it, so no copied address
// strands another widget's pasted one.
//
// Each widget's last copied address may carry another port (copied during
// a run on another one): given the address store, the host also serves
// each such port of a widget the account still has that is free once the
// widgets are read, so every pasted address reaches it; a port stops being
// served when the last widget whose address carries it is deleted. The status names the widgets whose address carries a port
// this run cannot serve, and those ports.
//
// Routes: GET "/widget/<instance id>" serves the instance's renderer page;
// "/widget-runtime" upgrades a WebSocket and hands it to the runtime core;
// GET/OPTIONS "/widget-runtime/health" answers {"status":"ok"}; GET/OPTIONS
// "/widget-media/<asset id>" streams a file of the media library; anything
// else is 404 "Not found.". Every route but the page refuses a request
// whose Origin is not this host itself (http, 127.0.0.1 or localhost, a
// port it serves), the production widget web site or product API, or one of the
// allowed origins (403 "Origin not allowed.").
// Every route refuses a Host header other than 127.0.0.1 or localhost with
// a port it serves, so a rebound DNS name reaches nothing. Each connection
// carries one request and is closed after the answer.
//
// A slow client cannot hold the host: request heads are capped in size and
// time, open connections and renderer sockets are capped, media answers go
// out in chunks only as fast as the client reads (at most two chunks
// buffered per connection), at most `maxMediaAnswers` of them at once, and
// an answer that makes no progress for `answerStallTimeoutSeconds` is cut
// off. When the connections are all taken, the oldest one that has sent
// nothing or only part of its request head makes room for the newcomer; a
// connection whose whole head has arrived (read or still in the system's
// buffer) or whose answer is going out is never closed for another. The
// renderer cap counts a socket from its upgrade request on; when full, a
// page that was already refused goes first, then the oldest that has not
// said hello since its upgrade (what the system holds for it is read in
// first, so a hello that has arrived whole keeps its place; part of a frame
// keeps nothing).
class LocalWidgetHost : public QObject {
    Q_OBJECT

public:
    using DiagnosticSink = std::function<void(const QString &line)>;

    static constexpr int retryDelaySeconds = 10;
    static constexpr qsizetype maxRequestHeadBytes = 16 * 1024;
    // A connection that has not sent a whole request head by then is closed.
    static constexpr int requestTimeoutSeconds = 3;
    static constexpr int maxOpenConnections = 32;
    // Media answers in progress; a newer one replaces the oldest.
    static constexpr int maxMediaAnswers = 8;
    static constexpr int maxRendererSockets = 64;
    // What an upgraded socket's system side holds before the WebSocket layer
    // reads it: more than any frame a page may send.
    static constexpr qint64 rendererReadBufferBytes = 64 * 1024;
    static constexpr qint64 mediaChunkBytes = 64 * 1024;
    // An answer (a media file, a page) whose client takes nothing of it for this long is cut off.
    static constexpr int answerStallTimeoutSeconds = 15;

    LocalWidgetHost(QStringList allowedOrigins, WidgetInstanceService &instances,
                    WidgetMediaLibraryService &mediaLibrary, DiagnosticSink diagnostic,
                    HostedWidgetRendererAssetProvider &assetProvider, WidgetRuntimeCore &runtimeCore, Clock &clock,
                    LocalWidgetHostPorts ports = {}, QObject *parent = nullptr);
    ~LocalWidgetHost() override;

    // Binds the remembered port, else the first free one of the range, and,
    // once the widgets are read, also each other port of the range a kept
    // copy of a widget's address carries while it is free; completes at once
    // while a server is bound. The bound port becomes the
    // remembered one only when none was remembered (a start that fell back
    // from a taken remembered port keeps it). Fails when no port could be bound (the last bind
    // failure), and then retries every 10 seconds until one is free or
    // stop() is called.
    QCoro::Task<void> start();
    // Closes the server and its open connections and cancels the retry.
    QCoro::Task<void> stop();

    // The port of the bound server; none while no server runs.
    std::optional<quint16> boundPort() const;
    // Running while a server is bound; host "127.0.0.1"; the bound port,
    // else the remembered one (the preferred one when none is); "portUnavailable"
    // with the tried range after a failed start while no server is bound; the
    // remembered port as `savedAddressPort` while the server runs on another
    // one; the widgets whose addresses carry a port this run does not serve,
    // and those ports.
    WidgetRuntimeStatus status() const;
    // The ports served: the bound one first, then the other ports the
    // widgets' copied addresses carry that were free once the widgets were
    // read. Empty while none is bound.
    QList<quint16> servedPorts() const;
    // The widgets were read since the bind, so the status names every
    // widget whose address this run does not reach.
    bool knowsWidgetAddresses() const { return _savedAddresses && _savedAddresses->known; }
    // The browser-source address of a widget, with `port`, was handed to the
    // streamer to copy. Only an address made now counts (the bound port, or
    // the remembered one while none is bound): its port is kept for the
    // widget. While the server runs on another port than the remembered
    // one, the bound port becomes the remembered one once no widget's last
    // copied address carries the remembered port.
    void addressCopied(const QString &instanceId, quint16 port);
    // "http://127.0.0.1:<port>/widget-media/<asset id>" on the bound port,
    // else the preferred one; the id is one encoded path segment.
    QUrl mediaAddress(const QString &assetId) const;
    // "http://127.0.0.1:<port>/widget/<instance id>".
    QUrl pageAddress(const QString &instanceId) const;
    bool isRetryArmed() const { return _retryTimer != nullptr; }
    int openConnectionCount() const { return static_cast<int>(_connections.size()); }
    int mediaAnswerCount() const;
    // Renderer sockets held, each from its upgrade request on (before the
    // WebSocket server has handed it over too).
    int rendererSocketCount() const;
    // Bytes the host holds for its open HTTP answers, not yet handed to the system.
    qint64 bufferedAnswerBytes() const;

    // The origin text of an Origin header value ("http://host:port"), or
    // none when it is not an http(s) origin with a host and nothing else.
    static std::optional<QString> normalizedOrigin(const QByteArray &origin);
    // The widget web site's and the product API's origins of the production
    // profile (https only); always allowed.
    static QStringList productionOrigins();

Q_SIGNALS:
    // status() changed: a server was bound or let go, the widgets still
    // carrying the remembered port changed, or the remembered port moved.
    void statusChanged();

private:
    // What the host keeps of one open connection until it closes.
    struct Connection {
        quint64 order = 0; // in accepting order
        // The whole request head has arrived (or was refused): from then on
        // the connection is never closed to make room.
        bool answered = false;
        bool media = false;
        std::unique_ptr<ScheduledTimer> requestTimeout;
        std::unique_ptr<QFile> mediaFile;
        qint64 mediaRemaining = 0;
        std::unique_ptr<ScheduledTimer> answerStall;
    };

    // One renderer socket from its upgrade request on: the HTTP connection
    // handed to the WebSocket server, and the WebSocket once it is adopted.
    struct RendererSlot {
        QPointer<QTcpSocket> transport;
        QPointer<QWebSocket> socket;
    };

    struct Request {
        QByteArray method;
        QByteArray version; // "HTTP/1.1" or "HTTP/1.0"
        QStringList segments; // percent-decoded path segments
        QByteArray origin;
        bool hasOrigin = false;
        QByteArray host;
        bool upgrade = false;
        QByteArray webSocketKey;
        QByteArray webSocketVersion;
    };

    // One widget and the port its browser-source address carries.
    struct AddressedWidget {
        QString id;
        QString name;
        // The port of its last copied address (the remembered one when no
        // copy was recorded); none when no address of it was handed out
        // (made during this run and not copied).
        std::optional<quint16> port;
    };

    // While a server is bound: the port each widget's address carries.
    struct SavedAddresses {
        quint64 generation = 0;
        // The widgets were read; until then nothing moves.
        bool known = false;
        // Once read: the widgets, oldest first, kept current.
        QList<AddressedWidget> widgets;
        // What happened during this run, applied to the read when it arrives.
        QHash<QString, quint16> copied; // on the bound port
        QSet<QString> created;
        QSet<QString> deleted;
        QHash<QString, QString> names; // made or renamed
    };

    void bindNow();
    void armRetry();
    // After a bind: reads the widgets and the ports their addresses carry.
    void watchSavedAddresses();
    // Also serves each other port of the range that a kept copy of an
    // address carries, while it is free: of the widgets `widgetIds` names,
    // or of every kept copy without it.
    void bindCopiedPorts(const QSet<QString> *widgetIds);
    // Stops serving each such port that no widget's address carries any more.
    void releaseUncarriedCopiedPorts();
    // The port a widget read at this run's bind carries.
    std::optional<quint16> carriedPort(const QString &instanceId) const;
    // The bound port or one of the other ports served.
    bool servesPort(quint16 port) const;
    QCoro::Task<void> readSavedAddressWidgets(quint64 generation);
    void noteInstanceChange(const WidgetInstanceChange &change);
    // Remembers the bound port once no widget's address is left on the
    // remembered one and one was copied on the bound port.
    void moveRememberedPortWhenNoneLeft();
    // The stored port when it is one of the range; none without one or without a store.
    std::optional<quint16> storedPort() const;
    // Stores a port of the range as the remembered one; false (reported) when it cannot be written.
    bool rememberPort(quint16 port);
    // The port addresses are made with: the bound one, else the remembered one.
    quint16 addressPort() const;
    void acceptConnections(QTcpServer *server);
    void readRequest(QTcpSocket *socket);
    void handle(QTcpSocket *socket, const Request &request);
    void handleRuntimeRoute(QTcpSocket *socket, const Request &request);
    void upgrade(QTcpSocket *socket);
    void adoptRendererSockets();
    // Closes the oldest connection still short of a whole request head, after
    // taking in what the system holds for it; false when none is left.
    bool makeRoomForConnection();
    // Drops a renderer socket for a newcomer; false when every one has said hello.
    bool makeRoomForRenderer();
    // Takes in what the system holds for a renderer socket, so a whole frame
    // that has arrived (its hello) is handled now; what stays unread is only
    // part of a frame.
    void takeInRendererInput(const QWebSocket *socket);
    // Writes a whole answer, closes the connection once it is sent and cuts
    // it off when the client takes nothing of it for the stall time.
    void answer(QTcpSocket *socket, int status, const QList<QPair<QByteArray, QByteArray>> &headers,
                const QByteArray &body);
    void answerText(QTcpSocket *socket, int status, const char *text);
    QCoro::Task<void> servePage(QPointer<QTcpSocket> socket, QString instanceId);
    QCoro::Task<void> serveMedia(QPointer<QTcpSocket> socket, QString assetId, QByteArray origin);
    void pumpMedia(QTcpSocket *socket);
    void armAnswerStall(QTcpSocket *socket, Connection &connection);
    bool hostAllowed(const Request &request) const;
    bool originAllowed(const Request &request) const;
    static QString diagnosticOrigin(const Request &request);
    // The request of a whole head; none when it is malformed (the request
    // line, a header line, a repeated Host, Origin, Upgrade, Connection or WebSocket key).
    static std::optional<Request> parseRequest(const QByteArray &head);
    static bool rendererSlotOpen(const RendererSlot &slot);
    void report(const QString &line) const;

    QSet<QString> _allowedOrigins;
    WidgetInstanceService &_instances;
    WidgetMediaLibraryService &_mediaLibrary;
    DiagnosticSink _diagnostic;
    HostedWidgetRendererAssetProvider &_assetProvider;
    WidgetRuntimeCore &_runtimeCore;
    Clock &_clock;
    LocalWidgetHostPorts _ports;
    QTcpServer *_server = nullptr;
    // Servers on the other ports copied addresses carry, and the ports of
    // such addresses that could not be bound at this start.
    QList<QTcpServer *> _copiedPortServers;
    QList<quint16> _unboundCopiedPorts;
    QWebSocketServer *_webSockets = nullptr;
    QList<RendererSlot> _rendererSlots;
    QHash<QTcpSocket *, std::shared_ptr<Connection>> _connections;
    quint64 _nextConnectionOrder = 0;
    std::unique_ptr<ScheduledTimer> _retryTimer;
    // The port the saved browser-source addresses carry: the stored one, else
    // the range's first (the port addresses were made with before anything
    // was stored); none without a store.
    std::optional<quint16> _rememberedPort;
    std::optional<SavedAddresses> _savedAddresses;
    quint64 _savedAddressGeneration = 0;
    bool _stopped = false;
    bool _lastStartFailed = false;
    LifetimeGuard _lifetime;
};
