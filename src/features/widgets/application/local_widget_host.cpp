/*
 * Serves widget pages, media files and a WebSocket route to browser sources over loopback HTTP.
 * bindNow takes the first candidate port that listens; handle then checks the Host of each parsed
 * request and routes it to a health, media, page or runtime answer. Pages and media are looked up
 * in coroutines, which check after waiting that both the host and the socket still exist.
 * _connections holds the state per socket that the answers, the media pump and the stall timers
 * share. An HTTP answer ends by closing its connection.
 */
#include "features/widgets/application/local_widget_host.h"

#include "core/common/clock.h"
#include "core/config/app_environment.h"
#include "core/common/json.h"
#include "core/common/lumora_exception.h"
#include "features/widgets/application/widget_instance_service.h"
#include "features/widgets/application/widget_media_library_service.h"
#include "features/widgets/application/widget_runtime_core.h"
#include "features/widgets/data/hosted_widget_renderer_asset_provider.h"
#include "features/widgets/data/widget_host_port_store.h"

#include <QFile>
#include <QHostAddress>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <QWebSocket>
#include <QWebSocketServer>

#include <algorithm>
#include <chrono>
#include <utility>

namespace {

const QByteArray widgetHostTextType = "text/plain; charset=utf-8";

// The stored MIME type becomes a header: the database file is outside input,
// so anything but a plain "type/subtype[; parameters]" is sent as bytes.
QByteArray widgetMediaContentType(const QString &mimeType)
{
    // The pattern must match the whole value, and parameters may hold only the characters from
    // space to tilde, so no line break can reach the header. "image/png" passes; the same text
    // followed by a line break and more is sent as application/octet-stream. A match is pure
    // ASCII, so toLatin1 loses nothing.
    static const QRegularExpression plainType(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9!#$&^_.+-]+/[A-Za-z0-9!#$&^_.+-]+(;[ -~]*)?")));
    return plainType.match(mimeType).hasMatch() ? mimeType.toLatin1() : QByteArray("application/octet-stream");
}

bool isWidgetMediaAssetId(const QString &assetId)
{
    // One to 200 letters, digits, underscores or hyphens. A slash, a dot or an empty id fails
    // here, before the media library is asked.
    static const QRegularExpression plainId(QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9_-]{1,200}")));
    return plainId.match(assetId).hasMatch();
}

QByteArray widgetHostStatusLine(int status)
{
    // The default phrase serves 200, and also any status without a case below, so a new status
    // code needs its own line here.
    const char *reason = "OK";
    switch (status) {
    case 204: reason = "No Content"; break;
    case 400: reason = "Bad Request"; break;
    case 403: reason = "Forbidden"; break;
    case 404: reason = "Not Found"; break;
    case 405: reason = "Method Not Allowed"; break;
    case 421: reason = "Misdirected Request"; break;
    case 426: reason = "Upgrade Required"; break;
    case 500: reason = "Internal Server Error"; break;
    case 503: reason = "Service Unavailable"; break;
    default: break;
    }
    return "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\n";
}

// Builds the head only; contentLength must equal the bytes the caller sends after it. answer
// appends the body at once, while serveMedia sends the head alone and lets pumpMedia follow with
// the file. Names and values are written as given, so they must hold no line breaks.
QByteArray widgetHostHead(int status, const QList<QPair<QByteArray, QByteArray>> &headers, qint64 contentLength)
{
    QByteArray head = widgetHostStatusLine(status);
    for (const auto &[name, value] : headers)
        head += name + ": " + value + "\r\n";
    head += "content-length: " + QByteArray::number(contentLength) + "\r\nconnection: close\r\n\r\n";
    return head;
}

// Cross-origin headers of the health and media answers.
QList<QPair<QByteArray, QByteArray>> widgetHostCorsHeaders(const QByteArray &origin, bool hasOrigin)
{
    QList<QPair<QByteArray, QByteArray>> headers;
    // The allowed origin repeats the one in the request, so the answer differs by origin, and
    // "vary" keeps a cache from giving one origin's answer to another. A missing or "null" origin
    // gets neither header.
    if (hasOrigin && origin != "null") {
        headers.append(qMakePair(QByteArray("access-control-allow-origin"), QByteArray(origin)));
        headers.append(qMakePair(QByteArray("vary"), QByteArray("Origin")));
    }
    // Browsers that guard private networks ask for this header before a page from a public site
    // may reach a loopback address.
    headers.append(qMakePair(QByteArray("Access-Control-Allow-Private-Network"), QByteArray("true")));
    headers.append(qMakePair(QByteArray("access-control-allow-methods"), QByteArray("GET, OPTIONS")));
    return headers;
}

// A WebSocket key is the base64 form of 16 bytes.
bool isWidgetHostWebSocketKey(const QByteArray &key)
{
    // Sixteen bytes fill five groups of three and start a sixth, and each group takes four
    // characters: 6 * 4 = 24. Both lengths are checked, and a character outside the alphabet makes
    // the decoding itself fail.
    const QByteArray::FromBase64Result decoded =
        QByteArray::fromBase64Encoding(key, QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    return key.size() == 24 && decoded && decoded.decoded.size() == 16;
}

} // namespace

LocalWidgetHost::LocalWidgetHost(QStringList allowedOrigins, WidgetInstanceService &instances,
                                 WidgetMediaLibraryService &mediaLibrary, DiagnosticSink diagnostic,
                                 HostedWidgetRendererAssetProvider &assetProvider, WidgetRuntimeCore &runtimeCore,
                                 Clock &clock, LocalWidgetHostPorts ports, QObject *parent)
    : QObject(parent), _instances(instances), _mediaLibrary(mediaLibrary), _diagnostic(std::move(diagnostic)),
      _assetProvider(assetProvider), _runtimeCore(runtimeCore), _clock(clock), _ports(ports)
{
    // Origins are stored in the normalized form because originAllowed looks them up in that form.
    // An entry that cannot be normalized is dropped without an error.
    for (const QString &origin : allowedOrigins) {
        if (const std::optional<QString> normalized = normalizedOrigin(origin.trimmed().toUtf8()))
            _allowedOrigins.insert(*normalized);
    }
    for (const QString &origin : productionOrigins())
        _allowedOrigins.insert(origin);
    // Set before the first start, so that addresses built earlier already carry the port that
    // start will try. With a first port of 0 nothing is remembered here, as listening on 0 lets
    // the system pick any free port.
    if (_ports.memory && _ports.first != 0)
        _rememberedPort = storedPort().value_or(_ports.first);
    // Subscribed before any read of the widgets, so no change is missed.
    connect(&_instances, &WidgetInstanceService::changed, this, &LocalWidgetHost::noteInstanceChange);
    _webSockets = new QWebSocketServer(QStringLiteral("Lumora Widget Host"), QWebSocketServer::NonSecureMode, this);
    _webSockets->setMaxPendingConnections(maxRendererSockets);
    connect(_webSockets, &QWebSocketServer::newConnection, this, &LocalWidgetHost::adoptRendererSockets);
}

LocalWidgetHost::~LocalWidgetHost()
{
    // Comes first: servePage or serveMedia may still be suspended, and their tokens must show the
    // host as gone before its members are torn down.
    _lifetime.dispose();
    _retryTimer.reset();
    _connections.clear();
    // The list is emptied before its servers are deleted, so nothing that runs meanwhile finds a
    // dangling pointer in it.
    qDeleteAll(std::exchange(_copiedPortServers, {}));
    delete _server;
}

QCoro::Task<void> LocalWidgetHost::start()
{
    // A second start on a running host does nothing. When no port can be bound, the exception of
    // bindNow reaches whoever awaits this, although a retry is already armed by then.
    if (_server)
        co_return;
    // Must be cleared before bindNow, since armRetry does nothing while it is set.
    _stopped = false;
    bindNow();
}

WidgetRuntimeStatus LocalWidgetHost::status() const
{
    WidgetRuntimeStatus status;
    status.running = _server != nullptr;
    status.port = addressPort();
    // The error needs both conditions: a later successful bind clears the failure flag, so a host
    // that ran and was then stopped reports no error.
    if (!_server && _lastStartFailed) {
        status.error = QStringLiteral("portUnavailable");
        const QList<quint16> tried = _ports.candidates(std::nullopt);
        if (!tried.isEmpty())
            status.triedPorts = std::pair<int, int>(tried.first(), tried.last());
    }
    if (!_server)
        return status;
    // With port 4000 remembered and 4001 bound, addresses copied earlier still say 4000, and that
    // is the port reported as saved.
    const bool movedOff = _rememberedPort && *_rememberedPort != _server->serverPort();
    if (movedOff)
        status.savedAddressPort = *_rememberedPort;
    QList<int> unreached;
    if (_savedAddresses && _savedAddresses->known) {
        for (const AddressedWidget &widget : std::as_const(_savedAddresses->widgets)) {
            // A widget counts as unreached only if its address has a port and no server of this
            // host listens there. Two widgets on 4000 and one on a served 4002 give two names but
            // a single unreached port, 4000.
            if (!widget.port || servesPort(*widget.port))
                continue;
            status.widgetsOnSavedPort.append(widget.name);
            if (!unreached.contains(*widget.port))
                unreached.append(*widget.port);
        }
    } else {
        // Until the widgets are read: every port some address may carry that is not served.
        if (movedOff)
            unreached.append(*_rememberedPort);
        for (const quint16 port : _unboundCopiedPorts)
            if (!unreached.contains(port))
                unreached.append(port);
    }
    // The ports were collected in widget order, so they are sorted to give a stable list.
    std::sort(unreached.begin(), unreached.end());
    status.unreachedAddressPorts = unreached;
    return status;
}

quint16 LocalWidgetHost::addressPort() const
{
    // While the host is down, addresses carry the remembered port, the one the next start prefers,
    // so an address copied now can work later. The fixed preferred port is used only when nothing
    // is remembered.
    if (_server)
        return _server->serverPort();
    return _rememberedPort.value_or(static_cast<quint16>(WidgetRuntimeStatus::preferredPort));
}

QUrl LocalWidgetHost::mediaAddress(const QString &assetId) const
{
    QUrl address;
    address.setScheme(QStringLiteral("http"));
    address.setHost(QStringLiteral("127.0.0.1"));
    address.setPort(addressPort());
    // The id is encoded first, so a slash in it becomes %2F and stays within one path segment.
    // StrictMode keeps that encoding; the default mode of setPath would encode the percent sign
    // again.
    address.setPath(QStringLiteral("/widget-media/") + QString::fromLatin1(QUrl::toPercentEncoding(assetId)),
                    QUrl::StrictMode);
    return address;
}

QUrl LocalWidgetHost::pageAddress(const QString &instanceId) const
{
    QUrl address;
    address.setScheme(QStringLiteral("http"));
    address.setHost(QStringLiteral("127.0.0.1"));
    address.setPort(addressPort());
    // The path must keep the shape that handle expects, "widget" followed by exactly one segment.
    address.setPath(QStringLiteral("/widget/") + QString::fromLatin1(QUrl::toPercentEncoding(instanceId)),
                    QUrl::StrictMode);
    return address;
}

qint64 LocalWidgetHost::bufferedAnswerBytes() const
{
    // Counts the bytes queued in the sockets. The part of a media file that pumpMedia has not read
    // yet is not included.
    qint64 total = 0;
    for (auto it = _connections.cbegin(); it != _connections.cend(); ++it)
        total += it.key()->bytesToWrite();
    return total;
}

std::optional<quint16> LocalWidgetHost::storedPort() const
{
    const std::optional<quint16> stored = _ports.memory ? _ports.memory->read() : std::nullopt;
    // A stored port outside the configured range counts as not stored, so a changed range does not
    // pull the host back to an old port.
    return stored && _ports.contains(*stored) ? stored : std::nullopt;
}

void LocalWidgetHost::bindNow()
{
    // A start by hand replaces a waiting retry. When the retry itself calls this, armRetry has
    // already moved its timer out of the member, so the reset does not destroy the callback that
    // is running.
    _retryTimer.reset();
    _savedAddresses.reset();
    const std::optional<quint16> stored = storedPort();
    if (_ports.memory && _ports.first != 0)
        _rememberedPort = stored.value_or(_ports.first);
    std::optional<QString> lastFailure;
    // Each candidate gets a fresh server, which is deleted again if it cannot listen. The first
    // success returns from inside the loop, so the code after it runs only when all candidates
    // have failed.
    for (const quint16 port : _ports.candidates(_rememberedPort)) {
        auto *server = new QTcpServer(this);
        if (server->listen(QHostAddress::LocalHost, static_cast<quint16>(port))) {
            if (server->serverAddress() != QHostAddress(QHostAddress::LocalHost)) {
                const QString address = server->serverAddress().toString();
                delete server;
                throw StateError(QStringLiteral("Widget Host refused non-loopback bind %1.").arg(address));
            }
            // Set before the signal below, so that a listener calling status() already sees the
            // host running.
            _server = server;
            _lastStartFailed = false;
            connect(server, &QTcpServer::newConnection, this, [this, server] { acceptConnections(server); });
            // The port this start wanted: the remembered one, else the range's first.
            const quint16 wanted = _rememberedPort.value_or(_ports.first);
            // With a range from 4000 and 4003 stored, binding 4003 reports the port as taken
            // again. Wanting 4000 and getting 4001 reports the switch. Binding the wanted first
            // port needs neither line.
            if (port == stored && port != _ports.first)
                report(QStringLiteral("Widget Host takes port %1 again, as at its last start.").arg(port));
            else if (port != wanted)
                report(QStringLiteral("Widget Host port %1 is unavailable; using %2.").arg(wanted).arg(port));
            report(QStringLiteral("Widget Host started on 127.0.0.1:%1.").arg(port));
            if (_rememberedPort && *_rememberedPort != port) {
                // The copied addresses carry the remembered port: it stays
                // remembered, and the next start tries it first again.
                report(QStringLiteral("Widget Host keeps port %1 remembered: the browser-source addresses copied "
                                      "with it do not reach this run on %2.")
                           .arg(*_rememberedPort)
                           .arg(port));
            } else if (_rememberedPort && stored != port) {
                // With no usable port stored, the remembered one is the first of the range;
                // binding it writes it down for the next start.
                rememberPort(port);
            }
            // The other ports copied addresses carry are served once the
            // widgets are read: only those of widgets the account still has.
            _unboundCopiedPorts.clear();
            if (_rememberedPort || _ports.addresses)
                watchSavedAddresses();
            Q_EMIT statusChanged();
            return;
        }
        lastFailure = QStringLiteral("Widget Host could not bind 127.0.0.1:%1: %2.").arg(port).arg(server->errorString());
        report(*lastFailure);
        delete server;
    }
    report(QStringLiteral("Widget Host failed to start: no port is available in the configured range."));
    // Only the first failure in a row is signalled, so repeated retries do not announce an
    // unchanged state. The flag is set before the signal because status() reads it to fill in the
    // error.
    const bool firstFailure = !_lastStartFailed;
    _lastStartFailed = true;
    if (firstFailure)
        Q_EMIT statusChanged();
    // Armed before the throw: the caller learns of the failure while the host goes on trying by
    // itself.
    armRetry();
    throw StateError(lastFailure.value_or(QStringLiteral("Widget Host has no candidate ports to bind.")));
}

bool LocalWidgetHost::rememberPort(quint16 port)
{
    // A port outside the range is refused because storedPort would ignore it at the next start.
    // The result tells whether the port was really written.
    if (!_ports.memory || !_ports.contains(port))
        return false;
    try {
        _ports.memory->write(port);
        return true;
    } catch (const std::exception &error) {
        // The host serves on; only a later start may choose another port.
        report(QStringLiteral("Widget Host could not remember port %1: %2").arg(port).arg(exceptionText(error)));
        return false;
    }
}

void LocalWidgetHost::armRetry()
{
    // At most one retry waits at a time, and none is armed after stop().
    if (_stopped || _retryTimer)
        return;
    _retryTimer = _clock.singleShot(std::chrono::seconds(retryDelaySeconds), [this] {
        // The timer object is ours until this returns; keep it alive while it runs.
        std::unique_ptr<ScheduledTimer> fired = std::move(_retryTimer);
        // The host may have been stopped or started by other means since the timer was set.
        if (_stopped || _server)
            return;
        try {
            // A failed bind arms the next retry itself, which works because the member was emptied
            // above. The catch keeps the exception out of the timer callback.
            bindNow();
        } catch (const std::exception &error) {
            report(QStringLiteral("Widget Host retry failed: %1").arg(exceptionText(error)));
        }
    });
}

QCoro::Task<void> LocalWidgetHost::stop()
{
    // Without a server this call only cancels the retry and sends no signal. The flag also keeps a
    // later armRetry from starting one.
    _stopped = true;
    _retryTimer.reset();
    if (_server) {
        // The member is cleared first, so code that reacts to the closing sockets already sees the
        // host as stopped.
        QTcpServer *server = std::exchange(_server, nullptr);
        server->close();
        // Works on a copy of the keys with the map already empty: abort can emit disconnected at
        // once, and a handler must not change the map during the loop.
        const QList<QTcpSocket *> open = _connections.keys();
        _connections.clear();
        for (QTcpSocket *socket : open)
            socket->abort();
        // A slot without a WebSocket may still hold its raw transport, which then has to be closed
        // instead.
        for (const RendererSlot &slot : std::as_const(_rendererSlots)) {
            if (slot.socket)
                slot.socket->abort();
            else if (slot.transport)
                slot.transport->abort();
        }
        // Deleted later rather than here, so that a signal handler of this server still on the
        // stack can return first.
        server->deleteLater();
        for (QTcpServer *other : std::exchange(_copiedPortServers, {})) {
            other->close();
            other->deleteLater();
        }
        _unboundCopiedPorts.clear();
        _savedAddresses.reset();
        report(QStringLiteral("Widget Host stopped."));
        Q_EMIT statusChanged();
    }
    co_return;
}

std::optional<quint16> LocalWidgetHost::boundPort() const
{
    return _server ? std::optional<quint16>(_server->serverPort()) : std::nullopt;
}

std::optional<QString> LocalWidgetHost::normalizedOrigin(const QByteArray &origin)
{
    const QUrl url(QString::fromUtf8(origin), QUrl::StrictMode);
    // An origin is scheme, host and port only. Even a lone trailing slash counts as a path and
    // makes the text invalid.
    if (!url.isValid() || url.host().isEmpty() || !url.path().isEmpty() || !url.userInfo().isEmpty()
        || url.hasQuery() || url.hasFragment())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme != QStringLiteral("http") && scheme != QStringLiteral("https"))
        return std::nullopt;
    // The default port is dropped so that both spellings compare equal: https with 443 loses it,
    // while http with 443 keeps it.
    const int defaultPort = scheme == QStringLiteral("http") ? 80 : 443;
    QString text = scheme + QStringLiteral("://") + url.host().toLower();
    if (url.port() != -1 && url.port() != defaultPort)
        text += QLatin1Char(':') + QString::number(url.port());
    return text;
}

bool LocalWidgetHost::hostAllowed(const Request &request) const
{
    const QByteArray host = request.host.trimmed().toLower();
    const QList<quint16> ports = servedPorts();
    // The port must be spelled out and be one that is served: with 4000 served, "localhost:4000"
    // passes and a bare "localhost" does not. A foreign name that resolves to this machine fails
    // too, as the browser sends that name as the Host.
    return std::any_of(ports.cbegin(), ports.cend(), [&host](quint16 served) {
        const QByteArray port = QByteArray::number(served);
        return host == "127.0.0.1:" + port || host == "localhost:" + port;
    });
}

QStringList LocalWidgetHost::productionOrigins()
{
    // The product's own sites may always reach the host, whichever profile
    // this run uses: a browser source pointed at the hosted bootstrap page
    // talks to the desktop from there.
    const AppEnvironmentProfile production = AppEnvironmentProfile::production();
    QStringList origins;
    const auto addHttps = [&origins](const QUrl &address) {
        if (address.scheme() != QStringLiteral("https"))
            return;
        // The address is cut down to its origin first, because normalizedOrigin refuses anything
        // with a path, query, fragment or user info.
        if (const std::optional<QString> origin = normalizedOrigin(
                address.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo)
                    .toString(QUrl::FullyEncoded)
                    .toUtf8()))
            origins.append(*origin);
    };
    try {
        addHttps(production.widgetWebBootstrapUri());
    } catch (const std::exception &) {
        // A build without a widget web site has no origin to add.
    }
    addHttps(QUrl(production.apiBaseUrl));
    return origins;
}

bool LocalWidgetHost::originAllowed(const Request &request) const
{
    // Browsers send no Origin when a page is simply opened, and "null" for opaque ones such as
    // local files; both are let through.
    if (!request.hasOrigin || request.origin == "null")
        return true;
    const QUrl url(QString::fromUtf8(request.origin), QUrl::StrictMode);
    const std::optional<QString> origin = normalizedOrigin(request.origin);
    if (!origin)
        return false;
    const QString host = url.host().toLower();
    // A local origin must name a served port. port() gives -1 when none is written, so the test
    // above 0 also keeps that value out of the cast. Pages on other local ports need an entry in
    // the allowed list.
    if (url.scheme().toLower() == QStringLiteral("http")
        && (host == QStringLiteral("127.0.0.1") || host == QStringLiteral("localhost")) && url.port() > 0
        && servesPort(static_cast<quint16>(url.port())))
        return true;
    return _allowedOrigins.contains(*origin);
}

QString LocalWidgetHost::diagnosticOrigin(const Request &request)
{
    if (!request.hasOrigin)
        return QStringLiteral("(missing)");
    if (request.origin == "null")
        return QStringLiteral("(opaque/null)");
    // Only scheme, host and port reach the log; a path, query or user info in the header is left
    // out, and odd values become a fixed word.
    const QUrl url(QString::fromUtf8(request.origin), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return QStringLiteral("(malformed)");
    const QString scheme = url.scheme().toLower();
    if (scheme != QStringLiteral("http") && scheme != QStringLiteral("https"))
        return QStringLiteral("(non-http scheme)");
    QString text = scheme + QStringLiteral("://") + url.host();
    if (url.port() != -1)
        text += QLatin1Char(':') + QString::number(url.port());
    return text;
}

int LocalWidgetHost::mediaAnswerCount() const
{
    // Counts from the moment handle sets the flag, so requests still waiting for their library
    // lookup are included.
    int count = 0;
    for (const std::shared_ptr<Connection> &connection : _connections)
        count += connection->media ? 1 : 0;
    return count;
}

void LocalWidgetHost::handle(QTcpSocket *socket, const Request &request)
{
    // Comes before all routing, so no route can answer a request made under another host name.
    if (!hostAllowed(request)) {
        report(QStringLiteral("Widget Host refused a request for another host name."));
        socket->readAll();
        answerText(socket, 421, "Host not allowed.");
        return;
    }
    const bool getOrOptions = request.method == "GET" || request.method == "OPTIONS";
    // Must stay above the readAll below: upgrade() gets the socket with its input untouched, and
    // handleRuntimeRoute discards that input only where it does not upgrade.
    if (request.segments == QStringList{QStringLiteral("widget-runtime")}) {
        handleRuntimeRoute(socket, request);
        return;
    }
    if (request.upgrade)
        socket->readAll();
    if (request.segments == QStringList{QStringLiteral("widget-runtime"), QStringLiteral("health")}) {
        if (!originAllowed(request)) {
            report(QStringLiteral("Widget Runtime rejected an untrusted probe origin."));
            answerText(socket, 403, "Origin not allowed.");
        } else if (!getOrOptions) {
            answerText(socket, 405, "Method not allowed.");
        } else {
            // OPTIONS gets the same 200 and body as GET here, unlike the media route with its
            // empty 204.
            QList<QPair<QByteArray, QByteArray>> headers;
            if (request.hasOrigin && request.origin != "null")
                headers = widgetHostCorsHeaders(request.origin, true);
            headers.append(qMakePair(QByteArray("content-type"), QByteArray("application/json; charset=utf-8")));
            headers.append(qMakePair(QByteArray("cache-control"), QByteArray("no-store")));
            answer(socket, 200, headers, dumpJsonBytes(Json{{"status", "ok"}}));
        }
        return;
    }
    if (request.segments.size() == 2 && request.segments[0] == QStringLiteral("widget-media")) {
        if (!originAllowed(request)) {
            answerText(socket, 403, "Origin not allowed.");
        } else if (request.method == "OPTIONS") {
            // The preflight is answered before the id is looked at, so it succeeds for an unknown
            // asset too.
            answer(socket, 204, widgetHostCorsHeaders(request.origin, request.hasOrigin), {});
        } else if (request.method != "GET") {
            answerText(socket, 405, "Method not allowed.");
        } else if (!isWidgetMediaAssetId(request.segments[1])) {
            answerText(socket, 404, "Media asset not found.");
        } else if (mediaAnswerCount() >= maxMediaAnswers) {
            // Answers in flight are never cut short for a newer one.
            answerText(socket, 503, "Too many media requests.");
        } else {
            // Set before the lookup starts; otherwise requests arriving while it waits would slip
            // past the limit. armAnswerStall also reads it to word its report.
            if (const std::shared_ptr<Connection> connection = _connections.value(socket))
                connection->media = true;
            // An empty origin stands for none, and serveMedia reads it back that way. The QPointer
            // turns null if the socket is deleted during the wait.
            serveMedia(QPointer<QTcpSocket>(socket), request.segments[1],
                       request.hasOrigin ? request.origin : QByteArray());
        }
        return;
    }
    if (request.method == "GET" && request.segments.size() == 2 && request.segments[0] == QStringLiteral("widget")
        && !request.segments[1].isEmpty()) {
        servePage(QPointer<QTcpSocket>(socket), request.segments[1]);
        return;
    }
    answerText(socket, 404, "Not found.");
}

void LocalWidgetHost::handleRuntimeRoute(QTcpSocket *socket, const Request &request)
{
    // The checks run from origin to capacity, and only the last branch keeps the input for the
    // upgrade. Room for a renderer is sought last, and only when the limit is reached, so a
    // request that fails an earlier check never causes it.
    if (!originAllowed(request)) {
        report(QStringLiteral("Widget Runtime rejected WebSocket Origin %1. Expected the configured Widget Web "
                              "origin or this local host.")
                   .arg(diagnosticOrigin(request)));
        socket->readAll();
        answerText(socket, 403, "Origin not allowed.");
    } else if (request.method == "OPTIONS") {
        QList<QPair<QByteArray, QByteArray>> headers = widgetHostCorsHeaders(request.origin, request.hasOrigin);
        headers.append(qMakePair(QByteArray("cache-control"), QByteArray("no-store")));
        socket->readAll();
        answer(socket, 204, headers, {});
    } else if (!request.upgrade || request.method != "GET") {
        socket->readAll();
        answerText(socket, 400, "WebSocket upgrade required.");
    } else if (request.version != "HTTP/1.1" || !isWidgetHostWebSocketKey(request.webSocketKey)) {
        // A WebSocket upgrade is an HTTP/1.1 request.
        socket->readAll();
        answerText(socket, 400, "Bad request.");
    } else if (request.webSocketVersion != "13") {
        socket->readAll();
        // The header names the one version accepted, so a client can try again with it.
        answer(socket, 426,
               {{"Sec-WebSocket-Version", "13"}, {"content-type", "text/plain; charset=utf-8"}},
               QByteArray("Unsupported WebSocket version."));
    } else if (rendererSocketCount() >= maxRendererSockets && !makeRoomForRenderer()) {
        report(QStringLiteral("Widget Runtime refused a renderer: too many open renderer sockets."));
        socket->readAll();
        answerText(socket, 503, "Too many renderer connections.");
    } else {
        upgrade(socket);
    }
}

QCoro::Task<void> LocalWidgetHost::servePage(QPointer<QTcpSocket> socket, QString instanceId)
{
    // Taken before the first wait. The parameters are held by value because the caller's
    // references may be gone when the coroutine resumes.
    const LifetimeToken alive = _lifetime.token();
    std::optional<QString> page;
    bool found = false;
    try {
        const std::optional<WidgetInstance> instance = co_await _instances.findById(instanceId);
        // The host is tested first: once it is gone, no member may be touched, not even to report.
        if (!alive || !socket)
            co_return;
        // An instance that exists but is not available ends in the same 404 as an unknown one. The
        // separate flag tells that case from a found widget without a page, which gets 503.
        if (instance && instance->isAvailable()) {
            found = true;
            page = co_await _assetProvider.pageFor(instance->widgetType(), instance->theme());
        }
    } catch (const std::exception &error) {
        if (alive && socket) {
            report(QStringLiteral("Widget Host route failure: %1.").arg(exceptionText(error)));
            answerText(socket, 500, "Widget Host error.");
        }
        co_return;
    }
    if (!alive || !socket)
        co_return;
    if (!found) {
        answerText(socket, 404, "Widget not found.");
        co_return;
    }
    if (!page) {
        report(QStringLiteral("Widget renderer unavailable for instance %1.").arg(instanceId));
        answerText(socket, 503, "Widget renderer unavailable.");
        co_return;
    }
    // With no-store the browser fetches the page anew on each load, so a changed theme or type
    // shows after a reload.
    answer(socket, 200,
                          {{"content-type", "text/html; charset=utf-8"},
                           {"Cache-Control", "no-store"},
                           {"X-Content-Type-Options", "nosniff"}},
                          page->toUtf8());
}

QCoro::Task<void> LocalWidgetHost::serveMedia(QPointer<QTcpSocket> socket, QString assetId, QByteArray origin)
{
    const LifetimeToken alive = _lifetime.token();
    std::optional<std::pair<WidgetMediaAsset, QString>> found;
    try {
        found = co_await _mediaLibrary.assetWithFile(assetId);
    } catch (const std::exception &error) {
        if (alive && socket) {
            report(QStringLiteral("Widget Host route failure: %1.").arg(exceptionText(error)));
            answerText(socket, 500, "Widget Host error.");
        }
        co_return;
    }
    if (!alive || !socket)
        co_return;
    // Looked up again after the wait, since stop() may have emptied the map while the socket
    // object still exists.
    const std::shared_ptr<Connection> connection = _connections.value(socket.data());
    if (!connection)
        co_return;
    // With no asset the file has an empty name, but the test below ends before trying to open it.
    // A file missing on disk gives the same 404 as an unknown asset.
    auto file = std::make_unique<QFile>(found ? found->second : QString());
    if (!found || !file->open(QIODevice::ReadOnly)) {
        answerText(socket, 404, "Media asset not found.");
        co_return;
    }
    QList<QPair<QByteArray, QByteArray>> headers = widgetHostCorsHeaders(origin, !origin.isEmpty());
    headers.append(qMakePair(QByteArray("content-type"), QByteArray(widgetMediaContentType(found->first.mimeType))));
    // 31536000 seconds are 365 days, and immutable tells the browser not to ask again, so an asset
    // id has to keep standing for the same bytes.
    headers.append(qMakePair(QByteArray("cache-control"), QByteArray("public, max-age=31536000, immutable")));
    headers.append(qMakePair(QByteArray("X-Content-Type-Options"), QByteArray("nosniff")));
    // The length of the file itself: a stored size that no longer matches
    // would leave the page waiting for bytes that never come.
    const qint64 size = file->size();
    socket->write(widgetHostHead(200, headers, size));
    // The connection owns the open file, so dropping the connection also closes it.
    connection->mediaFile = std::move(file);
    connection->mediaRemaining = size;
    // Armed before the first chunk because pumpMedia only renews a timer that already exists.
    armAnswerStall(socket, *connection);
    pumpMedia(socket);
}

void LocalWidgetHost::armAnswerStall(QTcpSocket *socket, Connection &connection)
{
    const QPointer<QTcpSocket> guarded(socket);
    const bool media = connection.media;
    // Assigning replaces the earlier timer, so each call grants the full wait again. The callback
    // holds copies and a guarded pointer, not the connection, which may be gone when it fires.
    connection.answerStall = _clock.singleShot(std::chrono::seconds(answerStallTimeoutSeconds), [this, guarded, media] {
        if (!guarded)
            return;
        report(media ? QStringLiteral("Widget Host closed a media answer that made no progress.")
                     : QStringLiteral("Widget Host closed an answer that made no progress."));
        guarded->abort();
    });
}

void LocalWidgetHost::answer(QTcpSocket *socket, int status, const QList<QPair<QByteArray, QByteArray>> &headers,
                             const QByteArray &body)
{
    socket->write(widgetHostHead(status, headers, body.size()) + body);
    // disconnectFromHost waits until the queued bytes are written, so a client that never reads
    // would keep the socket open; the timer ends that wait.
    if (const std::shared_ptr<Connection> connection = _connections.value(socket))
        armAnswerStall(socket, *connection);
    socket->disconnectFromHost();
}

void LocalWidgetHost::answerText(QTcpSocket *socket, int status, const char *text)
{
    answer(socket, status, {{"content-type", widgetHostTextType}}, QByteArray(text));
}

// Hands the next chunk to the socket only once the previous ones have
// mostly gone out, so a client that does not read holds at most two chunks.
void LocalWidgetHost::pumpMedia(QTcpSocket *socket)
{
    const std::shared_ptr<Connection> connection = _connections.value(socket);
    if (!connection)
        return;
    if (connection->answerStall)
        armAnswerStall(socket, *connection); // the client took some: the answer goes on
    // Plain answers have no file and need only the timer renewal above.
    if (!connection->mediaFile)
        return;
    // With a chunk of 4 bytes and 3 still queued, another 4 are added; at 7 the loop stops until
    // the client has taken more.
    while (connection->mediaRemaining > 0 && socket->bytesToWrite() < mediaChunkBytes) {
        const QByteArray chunk = connection->mediaFile->read(std::min(mediaChunkBytes, connection->mediaRemaining));
        // Nothing read although bytes are still due: the file shrank or failed. The promised
        // length has already been sent, so an abort is the only way left to show the client that
        // the answer is incomplete.
        if (chunk.isEmpty()) {
            report(QStringLiteral("Widget Host could not read a media file to its end."));
            socket->abort();
            return;
        }
        connection->mediaRemaining -= chunk.size();
        socket->write(chunk);
    }
    // An empty file arrives here at once, as the loop has nothing to send, and is answered by its
    // head alone.
    if (connection->mediaRemaining == 0) {
        connection->mediaFile.reset();
        socket->disconnectFromHost(); // the stall timer still watches the rest drain
    }
}

void LocalWidgetHost::report(const QString &line) const
{
    // The sink may be empty, in which case the lines are dropped.
    if (_diagnostic)
        _diagnostic(line);
}

#include "moc_local_widget_host.cpp"
