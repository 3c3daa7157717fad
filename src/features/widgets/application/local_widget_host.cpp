#include "features/widgets/application/local_widget_host.h"

#include "core/common/clock.h"
#include "core/common/json.h"
#include "core/common/lumora_exception.h"
#include "features/widgets/application/widget_media_library_service.h"

#include <QFile>
#include <QHostAddress>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <chrono>

namespace {

const QByteArray widgetHostTextType = "text/plain; charset=utf-8";

// The stored MIME type becomes a header: the database file is outside input,
// so anything but a plain "type/subtype[; parameters]" is sent as bytes.
QByteArray widgetMediaContentType(const QString &mimeType)
{
    static const QRegularExpression plainType(QStringLiteral("^[A-Za-z0-9!#$&^_.+-]+/[A-Za-z0-9!#$&^_.+-]+(;[ -~]*)?$"));
    return plainType.match(mimeType).hasMatch() ? mimeType.toLatin1() : QByteArray("application/octet-stream");
}

bool isWidgetMediaAssetId(const QString &assetId)
{
    static const QRegularExpression plainId(QStringLiteral("^[A-Za-z0-9_-]{1,200}$"));
    return plainId.match(assetId).hasMatch();
}

QByteArray widgetHostStatusLine(int status)
{
    const char *reason = "OK";
    switch (status) {
    case 204: reason = "No Content"; break;
    case 400: reason = "Bad Request"; break;
    case 403: reason = "Forbidden"; break;
    case 404: reason = "Not Found"; break;
    case 405: reason = "Method Not Allowed"; break;
    case 500: reason = "Internal Server Error"; break;
    default: break;
    }
    return "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\n";
}

// Writes one whole answer and closes the connection once it is sent.
void writeWidgetHostAnswer(QTcpSocket *socket, int status, const QList<QPair<QByteArray, QByteArray>> &headers,
                           const QByteArray &body)
{
    QByteArray answer = widgetHostStatusLine(status);
    for (const auto &[name, value] : headers)
        answer += name + ": " + value + "\r\n";
    answer += "content-length: " + QByteArray::number(body.size()) + "\r\nconnection: close\r\n\r\n";
    answer += body;
    socket->write(answer);
    socket->disconnectFromHost();
}

void writeWidgetHostText(QTcpSocket *socket, int status, const char *text)
{
    writeWidgetHostAnswer(socket, status, {{"content-type", widgetHostTextType}}, QByteArray(text));
}

// Cross-origin headers of the health and media answers.
QList<QPair<QByteArray, QByteArray>> widgetHostCorsHeaders(const QByteArray &origin, bool hasOrigin)
{
    QList<QPair<QByteArray, QByteArray>> headers;
    if (hasOrigin && origin != "null") {
        headers.append(qMakePair(QByteArray("access-control-allow-origin"), QByteArray(origin)));
        headers.append(qMakePair(QByteArray("vary"), QByteArray("Origin")));
    }
    headers.append(qMakePair(QByteArray("Access-Control-Allow-Private-Network"), QByteArray("true")));
    headers.append(qMakePair(QByteArray("access-control-allow-methods"), QByteArray("GET, OPTIONS")));
    return headers;
}

} // namespace

LocalWidgetHost::LocalWidgetHost(QStringList allowedOrigins, WidgetInstanceService &instances,
                                 WidgetMediaLibraryService &mediaLibrary, DiagnosticSink diagnostic,
                                 HostedWidgetRendererAssetProvider &assetProvider, WidgetRuntimeCore &runtimeCore,
                                 Clock &clock, LocalWidgetHostPorts ports, QObject *parent)
    : QObject(parent), _instances(instances), _mediaLibrary(mediaLibrary), _diagnostic(std::move(diagnostic)),
      _assetProvider(assetProvider), _runtimeCore(runtimeCore), _clock(clock), _ports(ports)
{
    for (const QString &origin : allowedOrigins) {
        if (const std::optional<QString> normalized = normalizedOrigin(origin.trimmed().toUtf8()))
            _allowedOrigins.insert(*normalized);
    }
}

LocalWidgetHost::~LocalWidgetHost()
{
    _retryTimer.reset();
    delete _server;
}

QCoro::Task<void> LocalWidgetHost::start()
{
    if (_server)
        co_return;
    _stopped = false;
    bindNow();
}

WidgetRuntimeStatus LocalWidgetHost::status() const
{
    WidgetRuntimeStatus status;
    status.running = _server != nullptr;
    status.port = _server ? _server->serverPort() : WidgetRuntimeStatus::preferredPort;
    if (!_server && _lastStartFailed)
        status.error = QStringLiteral("portUnavailable");
    return status;
}

QUrl LocalWidgetHost::mediaAddress(const QString &assetId) const
{
    QUrl address;
    address.setScheme(QStringLiteral("http"));
    address.setHost(QStringLiteral("127.0.0.1"));
    address.setPort(_server ? _server->serverPort() : WidgetRuntimeStatus::preferredPort);
    address.setPath(QStringLiteral("/widget-media/") + QString::fromLatin1(QUrl::toPercentEncoding(assetId)),
                    QUrl::StrictMode);
    return address;
}

void LocalWidgetHost::bindNow()
{
    _retryTimer.reset();
    std::optional<QString> lastFailure;
    for (int i = 0; i < _ports.count; ++i) {
        const int port = _ports.first + i;
        if (port > 65535)
            break;
        auto *server = new QTcpServer(this);
        if (server->listen(QHostAddress::LocalHost, static_cast<quint16>(port))) {
            if (server->serverAddress() != QHostAddress(QHostAddress::LocalHost)) {
                const QString address = server->serverAddress().toString();
                delete server;
                throw StateError(QStringLiteral("Widget Host refused non-loopback bind %1.").arg(address));
            }
            _server = server;
            _lastStartFailed = false;
            connect(server, &QTcpServer::newConnection, this, &LocalWidgetHost::acceptConnections);
            if (port != _ports.first)
                report(QStringLiteral("Widget Host port %1 is unavailable; using %2.").arg(_ports.first).arg(port));
            report(QStringLiteral("Widget Host started on 127.0.0.1:%1.").arg(port));
            return;
        }
        lastFailure = QStringLiteral("Widget Host could not bind 127.0.0.1:%1: %2.").arg(port).arg(server->errorString());
        report(*lastFailure);
        delete server;
    }
    report(QStringLiteral("Widget Host failed to start: no port is available in the configured range."));
    _lastStartFailed = true;
    armRetry();
    throw StateError(lastFailure.value_or(QStringLiteral("Widget Host has no candidate ports to bind.")));
}

void LocalWidgetHost::armRetry()
{
    if (_stopped || _retryTimer)
        return;
    _retryTimer = _clock.singleShot(std::chrono::seconds(retryDelaySeconds), [this] {
        // The timer object is ours until this returns; keep it alive while it runs.
        std::unique_ptr<ScheduledTimer> fired = std::move(_retryTimer);
        if (_stopped || _server)
            return;
        try {
            bindNow();
        } catch (const std::exception &error) {
            report(QStringLiteral("Widget Host retry failed: %1").arg(exceptionText(error)));
        }
    });
}

QCoro::Task<void> LocalWidgetHost::stop()
{
    _stopped = true;
    _retryTimer.reset();
    if (_server) {
        QTcpServer *server = std::exchange(_server, nullptr);
        server->close();
        for (QTcpSocket *socket : server->findChildren<QTcpSocket *>())
            socket->abort();
        server->deleteLater();
        report(QStringLiteral("Widget Host stopped."));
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
    if (!url.isValid() || url.host().isEmpty() || !url.path().isEmpty() || !url.userInfo().isEmpty()
        || url.hasQuery() || url.hasFragment())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme != QStringLiteral("http") && scheme != QStringLiteral("https"))
        return std::nullopt;
    const int defaultPort = scheme == QStringLiteral("http") ? 80 : 443;
    QString text = scheme + QStringLiteral("://") + url.host().toLower();
    if (url.port() != -1 && url.port() != defaultPort)
        text += QLatin1Char(':') + QString::number(url.port());
    return text;
}

bool LocalWidgetHost::originAllowed(const Request &request) const
{
    if (!request.hasOrigin || request.origin == "null")
        return true;
    const QUrl url(QString::fromUtf8(request.origin), QUrl::StrictMode);
    const std::optional<QString> origin = normalizedOrigin(request.origin);
    if (!origin)
        return false;
    const QString host = url.host().toLower();
    if (url.scheme().toLower() == QStringLiteral("http")
        && (host == QStringLiteral("127.0.0.1") || host == QStringLiteral("localhost")) && _server
        && url.port() == _server->serverPort())
        return true;
    return _allowedOrigins.contains(*origin);
}

void LocalWidgetHost::acceptConnections()
{
    if (!_server)
        return;
    while (QTcpSocket *socket = _server->nextPendingConnection()) {
        auto connection = std::make_shared<Connection>();
        const QPointer<QTcpSocket> guarded(socket);
        connection->requestTimeout = _clock.singleShot(std::chrono::seconds(requestTimeoutSeconds), [guarded] {
            if (guarded)
                guarded->abort();
        });
        _connections.insert(socket, connection);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readRequest(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QObject::destroyed, this, [this, socket] { _connections.remove(socket); });
    }
}

void LocalWidgetHost::readRequest(QTcpSocket *socket)
{
    const std::shared_ptr<Connection> connection = _connections.value(socket);
    if (!connection || connection->answered) {
        socket->readAll(); // one request per connection: the rest is ignored
        return;
    }
    connection->head += socket->readAll();
    const QByteArray head = connection->head;
    const qsizetype end = head.indexOf("\r\n\r\n");
    if (end < 0) {
        if (head.size() > maxRequestHeadBytes) {
            connection->answered = true;
            connection->head.clear();
            writeWidgetHostText(socket, 400, "Bad request.");
        }
        return;
    }
    connection->answered = true;
    connection->head.clear();
    connection->requestTimeout.reset();
    const QList<QByteArray> lines = head.left(end).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    if (requestLine.size() != 3 || !requestLine[1].startsWith('/') || !requestLine[2].startsWith("HTTP/1.")) {
        writeWidgetHostText(socket, 400, "Bad request.");
        return;
    }
    Request request;
    request.method = requestLine[0];
    QByteArray path = requestLine[1];
    if (const qsizetype query = path.indexOf('?'); query >= 0)
        path.truncate(query);
    const QList<QByteArray> rawSegments = path.mid(1).split('/');
    for (const QByteArray &segment : rawSegments)
        request.segments.append(QUrl::fromPercentEncoding(segment));
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().toLower() == "origin") {
            request.origin = line.mid(colon + 1).trimmed();
            request.hasOrigin = true;
        }
    }
    try {
        handle(socket, request);
    } catch (const std::exception &error) {
        report(QStringLiteral("Widget Host route failure: %1.").arg(exceptionText(error)));
        writeWidgetHostText(socket, 500, "Widget Host error.");
    }
}

void LocalWidgetHost::handle(QTcpSocket *socket, const Request &request)
{
    const bool getOrOptions = request.method == "GET" || request.method == "OPTIONS";
    if (request.segments == QStringList{QStringLiteral("widget-runtime"), QStringLiteral("health")}) {
        if (!originAllowed(request)) {
            report(QStringLiteral("Widget Runtime rejected an untrusted probe origin."));
            writeWidgetHostText(socket, 403, "Origin not allowed.");
        } else if (!getOrOptions) {
            writeWidgetHostText(socket, 405, "Method not allowed.");
        } else {
            QList<QPair<QByteArray, QByteArray>> headers;
            if (request.hasOrigin && request.origin != "null")
                headers = widgetHostCorsHeaders(request.origin, true);
            headers.append(qMakePair(QByteArray("content-type"), QByteArray("application/json; charset=utf-8")));
            headers.append(qMakePair(QByteArray("cache-control"), QByteArray("no-store")));
            writeWidgetHostAnswer(socket, 200, headers, dumpJsonBytes(Json{{"status", "ok"}}));
        }
        return;
    }
    if (request.segments.size() == 2 && request.segments[0] == QStringLiteral("widget-media")) {
        if (!originAllowed(request)) {
            writeWidgetHostText(socket, 403, "Origin not allowed.");
        } else if (request.method == "OPTIONS") {
            writeWidgetHostAnswer(socket, 204, widgetHostCorsHeaders(request.origin, request.hasOrigin), {});
        } else if (request.method != "GET") {
            writeWidgetHostText(socket, 405, "Method not allowed.");
        } else if (!isWidgetMediaAssetId(request.segments[1])) {
            writeWidgetHostText(socket, 404, "Media asset not found.");
        } else {
            serveMedia(QPointer<QTcpSocket>(socket), request.segments[1],
                       request.hasOrigin ? request.origin : QByteArray());
        }
        return;
    }
    writeWidgetHostText(socket, 404, "Not found.");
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
            writeWidgetHostText(socket, 500, "Widget Host error.");
        }
        co_return;
    }
    if (!alive || !socket)
        co_return;
    QFile file(found ? found->second : QString());
    if (!found || !file.open(QIODevice::ReadOnly)) {
        writeWidgetHostText(socket, 404, "Media asset not found.");
        co_return;
    }
    QList<QPair<QByteArray, QByteArray>> headers = widgetHostCorsHeaders(origin, !origin.isEmpty());
    headers.append(qMakePair(QByteArray("content-type"), QByteArray(widgetMediaContentType(found->first.mimeType))));
    headers.append(qMakePair(QByteArray("cache-control"), QByteArray("public, max-age=31536000, immutable")));
    headers.append(qMakePair(QByteArray("X-Content-Type-Options"), QByteArray("nosniff")));
    writeWidgetHostAnswer(socket, 200, headers, file.readAll());
}

void LocalWidgetHost::report(const QString &line) const
{
    if (_diagnostic)
        _diagnostic(line);
}

#include "moc_local_widget_host.cpp"
