/*
 * Accepts loopback TCP connections and answers their HTTP requests from scripted routes, all on
 * the Qt event loop. Bytes gather in a connection's buffer until a whole request can be cut off;
 * the server records it, announces it and picks its answer. The connection then writes that answer
 * at once, after a delay, in timed chunks, as an event stream, or when a held answer is released.
 * Its _busy flag keeps the next request waiting until the current answer is complete. Connections,
 * streams and held answers refer to each other through QPointer, since a client may leave at any
 * moment.
 */
#include "await_task.h"
#include "fake_http_server.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <chrono>
#include <optional>

namespace {

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 304: return "Not Modified";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 409: return "Conflict";
    case 410: return "Gone";
    case 422: return "Unprocessable Entity";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    // Any other code still gets a well-formed status line, with a placeholder phrase.
    default: return "Status";
    }
}

bool hasHeaderNamed(const HttpHeaderList &headers, const QByteArray &name)
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Frames data as one HTTP chunk, with its size in hexadecimal: 26 bytes are announced as "1a".
// Empty data would give "0\r\n\r\n", which ends the whole body, so callers filter it out first.
QByteArray chunkOf(const QByteArray &data)
{
    return QByteArray::number(data.size(), 16) + "\r\n" + data + "\r\n";
}

} // namespace

// ---------------------------------------------------------------------------

QByteArray RecordedRequest::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    // A header sent with an empty value gives the same result; hasHeader() tells the two apart.
    return {};
}

bool RecordedRequest::hasHeader(const QByteArray &name) const { return hasHeaderNamed(headers, name); }

Json RecordedRequest::json() const { return parseJson(body); }

// ---------------------------------------------------------------------------

FakeResponse FakeResponse::json(int status, const Json &body)
{
    FakeResponse response;
    response.status = status;
    response.headers = {{"Content-Type", "application/json; charset=utf-8"}};
    response.body = dumpJsonBytes(body);
    return response;
}

FakeResponse FakeResponse::text(int status, QByteArray body, QByteArray contentType)
{
    FakeResponse response;
    response.status = status;
    response.headers = {{"Content-Type", std::move(contentType)}};
    response.body = std::move(body);
    return response;
}

FakeResponse FakeResponse::empty(int status)
{
    FakeResponse response;
    // With no body set, writeComplete() still announces "Content-Length: 0", except for 204 and
    // 304.
    response.status = status;
    return response;
}

FakeResponse FakeResponse::chunked(QList<QByteArray> chunks, QByteArray contentType, int status)
{
    FakeResponse response;
    response.kind = Kind::chunked;
    response.status = status;
    response.headers = {{"Content-Type", std::move(contentType)}};
    response.chunks = std::move(chunks);
    return response;
}

FakeResponse FakeResponse::eventStream(int status)
{
    FakeResponse response;
    response.kind = Kind::eventStream;
    response.status = status;
    response.headers = {{"Content-Type", "text/event-stream"}, {"Cache-Control", "no-cache"}};
    return response;
}

FakeResponse FakeResponse::closeMidBody(QByteArray fullBody, qsizetype cutAfterBytes, int status,
                                        QByteArray contentType)
{
    FakeResponse response;
    response.kind = Kind::closeMidBody;
    response.status = status;
    response.headers = {{"Content-Type", std::move(contentType)}};
    response.body = std::move(fullBody);
    // The head announces the full size and only this many bytes follow: a 10-byte body cut after 4
    // leaves the client waiting for 6 when the connection closes.
    response.cutAfterBytes = cutAfterBytes;
    return response;
}

FakeResponse FakeResponse::noAnswer()
{
    FakeResponse response;
    response.kind = Kind::noAnswer;
    return response;
}

FakeResponse FakeResponse::withHeader(QByteArray name, QByteArray value) const
{
    // Works on a copy, as the other modifiers do, so one base answer can be varied without
    // changing it.
    FakeResponse copy = *this;
    // Appends without replacing: adding a Content-Type to a json() answer sends two of them.
    copy.headers.append({std::move(name), std::move(value)});
    return copy;
}

FakeResponse FakeResponse::withDelay(Clock::Duration by) const
{
    FakeResponse copy = *this;
    copy.delay = by;
    return copy;
}

FakeResponse FakeResponse::withChunkInterval(Clock::Duration interval) const
{
    FakeResponse copy = *this;
    copy.chunkInterval = interval;
    return copy;
}

FakeResponse FakeResponse::heldBack() const
{
    FakeResponse copy = *this;
    copy.held = true;
    return copy;
}

FakeResponse FakeResponse::brokenAfterChunks() const
{
    FakeResponse copy = *this;
    // Read only when the answer's kind is chunked.
    copy.endChunks = false;
    return copy;
}

// ---------------------------------------------------------------------------

// One accepted TCP connection: parses requests one after another and writes
// the scripted answers. Bytes of a next request that arrive while an answer
// is pending wait in the buffer.
class FakeHttpConnection : public QObject {
    Q_OBJECT
public:
    FakeHttpConnection(FakeHttpServer *server, QTcpSocket *socket)
        : QObject(server), _server(server), _socket(socket)
    {
        // Ties the socket's life to this connection instead of to the QTcpServer that created it.
        _socket->setParent(this);
        connect(_socket, &QTcpSocket::readyRead, this, &FakeHttpConnection::onReadyRead);
        connect(_socket, &QTcpSocket::disconnected, this, &FakeHttpConnection::onDisconnected);
    }

    bool isConnected() const { return _socket && _socket->state() == QAbstractSocket::ConnectedState; }

    void close()
    {
        if (_socket)
            _socket->abort();
        // abort() on a connected socket already emits disconnected and so runs this handler. The
        // direct call covers a socket that had nothing left to disconnect; a second run finds the
        // timers, stream and socket already cleared.
        onDisconnected();
    }

    // Writes the answer, honouring its delay (not for released held answers).
    void answer(FakeResponse response, bool applyDelay = true)
    {
        if (applyDelay && response.delay > Clock::Duration{0}) {
            const Clock::Duration delay = response.delay;
            // Comes back with applyDelay false, or the answer would be put off again and again.
            // _busy stays true meanwhile, so later requests on this connection wait too.
            schedule(delay, [this, response = std::move(response)]() mutable {
                answer(std::move(response), false);
            });
            return;
        }
        // The client may have left while the answer was delayed or held.
        if (!isConnected())
            return;
        // A scripted "Connection: close" header is acted on as well as sent: the connection closes
        // once the answer is complete.
        for (const auto &[key, value] : response.headers) {
            if (key.compare("Connection", Qt::CaseInsensitive) == 0 && value.toLower().contains("close"))
                _closeAfterAnswer = true;
        }
        switch (response.kind) {
        case FakeResponse::Kind::complete: writeComplete(response); break;
        case FakeResponse::Kind::chunked: startChunked(std::move(response)); break;
        case FakeResponse::Kind::eventStream: startEventStream(response); break;
        case FakeResponse::Kind::closeMidBody: writeCut(response); break;
        case FakeResponse::Kind::noAnswer: closeAfterWrite(); break;
        }
    }

    void writeRaw(const QByteArray &bytes)
    {
        if (isConnected())
            _socket->write(bytes);
    }

    void endStream()
    {
        // The zero-size chunk ends the chunked body, which lets the client reuse the connection;
        // requestDone() then allows the next request.
        writeRaw("0\r\n\r\n");
        _stream.clear();
        requestDone();
    }

    void abortStream()
    {
        // Let go of the stream before closing, so that onDisconnected() finds none to detach and
        // no closedByPeer is emitted.
        _stream.clear();
        close();
    }

private:
    void schedule(Clock::Duration delay, std::function<void()> callback)
    {
        // With a clock, the returned handle must be kept, and it stays in _timers until the
        // connection ends. Without one, passing this as context makes Qt drop the callback when
        // the connection is destroyed.
        if (_server->_clock) {
            _timers.push_back(_server->_clock->singleShot(delay, std::move(callback)));
        } else {
            const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(delay);
            QTimer::singleShot(ms, this, std::move(callback));
        }
    }

    QByteArray head(const FakeResponse &response, const HttpHeaderList &extra) const
    {
        QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + ' '
                         + reasonPhrase(response.status) + "\r\n";
        for (const auto &[key, value] : response.headers)
            out += key + ": " + value + "\r\n";
        for (const auto &[key, value] : extra) {
            // Scripted headers win over the computed ones, so a test can send a Content-Length of
            // its own and no duplicate appears.
            if (!hasHeaderNamed(response.headers, key))
                out += key + ": " + value + "\r\n";
        }
        // Announces the coming close to the client, unless the script already set a Connection
        // header.
        if (_closeAfterAnswer && !hasHeaderNamed(response.headers, "Connection"))
            out += "Connection: close\r\n";
        return out + "\r\n";
    }

    void writeComplete(const FakeResponse &response)
    {
        // HEAD, 204 and 304 answers carry no body. Sending one would leave stray bytes that the
        // client reads as the start of the next answer. HEAD still announces the length the body
        // would have had.
        const bool bodyless = _request.method == "HEAD" || response.status == 204 || response.status == 304;
        HttpHeaderList extra;
        if (response.status != 204 && response.status != 304)
            extra.append({"Content-Length", QByteArray::number(response.body.size())});
        _socket->write(head(response, extra));
        if (!bodyless)
            _socket->write(response.body);
        requestDone();
    }

    void writeCut(const FakeResponse &response)
    {
        _socket->write(head(response, {{"Content-Length", QByteArray::number(response.body.size())}}));
        // left() returns the whole body when the cut lies at or beyond its end, and then nothing
        // is missing for the client.
        _socket->write(response.body.left(response.cutAfterBytes));
        closeAfterWrite();
    }

    void startChunked(FakeResponse response)
    {
        _socket->write(head(response, {{"Transfer-Encoding", "chunked"}}));
        // The remaining chunks move into members because writing them may stretch over several
        // timer callbacks.
        _chunks = std::move(response.chunks);
        _chunkInterval = response.chunkInterval;
        _endChunks = response.endChunks;
        writeNextChunk();
    }

    void writeNextChunk()
    {
        // The client may have gone during the interval before this chunk.
        if (!isConnected())
            return;
        // Reached after the last chunk, or at once for an answer scripted without chunks. In that
        // case a broken answer closes right after its head.
        if (_chunks.isEmpty()) {
            if (_endChunks) {
                _socket->write("0\r\n\r\n");
                requestDone();
            } else {
                closeAfterWrite();
            }
            return;
        }
        const QByteArray chunk = _chunks.takeFirst();
        if (_chunks.isEmpty() && !_endChunks) {
            // The last chunk announces one byte more than it carries, so the
            // body really breaks off inside a chunk.
            _socket->write(QByteArray::number(chunk.size() + 1, 16) + "\r\n" + chunk);
            closeAfterWrite();
            return;
        }
        // An empty chunk would read as the end of the body, so it is not written. It still costs
        // its interval: with "a", "", "b" and 100 ms, "b" goes out at 200 ms.
        if (!chunk.isEmpty())
            _socket->write(chunkOf(chunk));
        // After the last chunk the end of the body follows at once, without another interval.
        if (_chunks.isEmpty() || _chunkInterval <= Clock::Duration{0})
            writeNextChunk();
        else
            schedule(_chunkInterval, [this] { writeNextChunk(); });
    }

    void startEventStream(const FakeResponse &response)
    {
        _socket->write(head(response, {{"Transfer-Encoding", "chunked"}}));
        // Pushes the head out now, so the client sees the stream open before any event is sent.
        _socket->flush();
        auto *stream = new FakeEventStream(this, _request);
        // The server owns the stream, so a pointer held by a test outlives the connection. No
        // requestDone() follows here: the connection stays busy until the stream is finished or
        // dropped.
        stream->setParent(_server);
        _stream = stream;
        _server->addEventStream(stream);
    }

    void closeAfterWrite()
    {
        _busy = true; // nothing more is read from this connection
        // Unlike abort(), this sends the bytes still waiting in the socket before it closes;
        // onDisconnected() then does the cleanup.
        _socket->disconnectFromHost();
    }

    void requestDone()
    {
        // Answers written straight away get here from inside the loop of parseRequests(), which
        // then carries on by itself. For later answers the queued call restarts the parsing, and
        // queueing it avoids nesting one parse in another.
        _busy = false;
        if (_closeAfterAnswer) {
            closeAfterWrite();
            return;
        }
        // A next request may already wait in the buffer.
        QMetaObject::invokeMethod(this, &FakeHttpConnection::parseRequests, Qt::QueuedConnection);
    }

    void onReadyRead()
    {
        // Bytes are taken even while an answer is pending; parseRequests() then leaves them in the
        // buffer.
        _buffer += _socket->readAll();
        parseRequests();
    }

    void onDisconnected()
    {
        _timers.clear();
        if (_stream) {
            FakeEventStream *stream = _stream;
            // Cleared before detach(), whose signal may run test code that comes back to this
            // connection.
            _stream.clear();
            stream->detach();
        }
        if (_socket)
            _socket->deleteLater();
        _socket.clear();
        // Deletion waits for the event loop, because this can run inside a signal of the socket or
        // a call on this very object.
        deleteLater();
    }

    void parseRequests()
    {
        // Takes one request at a time so answers leave in request order. An answer completed at
        // once resets _busy and the loop goes on; a delayed, held or streamed one leaves it set
        // and ends the loop.
        while (!_busy && isConnected()) {
            std::optional<RecordedRequest> request = takeRequest();
            if (!request)
                return;
            _busy = true;
            // Kept beyond this call: writeComplete() checks its method for HEAD, and an event
            // stream takes a copy.
            _request = *request;
            const QByteArray connection = request->header("Connection").toLower();
            _closeAfterAnswer = connection.contains("close");
            // Recorded and announced before the answer is chosen, so a handler finds the request
            // in requests(), and a directly connected slot can still script the answer to it.
            _server->_requests.append(*request);
            emit _server->requestReceived(*request);
            FakeResponse response = _server->answerFor(*request);
            if (response.held)
                _server->hold(this, std::move(response));
            else
                answer(std::move(response));
        }
    }

    // Takes one complete request off the buffer, or nothing while it is incomplete.
    std::optional<RecordedRequest> takeRequest()
    {
        // Nothing leaves the buffer until the whole request is there. An incomplete one is parsed
        // again from its start when more bytes arrive.
        const qsizetype headEnd = _buffer.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return std::nullopt;
        const QList<QByteArray> lines = _buffer.left(headEnd).split('\n');
        RecordedRequest request;
        // value() gives an empty array for a missing part, so a short request line leaves the
        // method or target empty instead of reading out of range.
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        request.method = requestLine.value(0).toUpper();
        request.target = requestLine.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon > 0)
                request.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
        }
        qsizetype consumed = headEnd + 4;
        // Chunked encoding takes precedence; a Content-Length sent beside it is not looked at.
        if (request.header("Transfer-Encoding").toLower().contains("chunked")) {
            qsizetype pos = consumed;
            QByteArray body;
            while (true) {
                const qsizetype lineEnd = _buffer.indexOf("\r\n", pos);
                if (lineEnd < 0)
                    return std::nullopt;
                bool ok = false;
                // The size is hexadecimal and may be followed by extensions after a semicolon:
                // "1a;x=1" means 26 bytes.
                const qsizetype size = _buffer.mid(pos, lineEnd - pos).split(';').value(0).trimmed().toLongLong(&ok, 16);
                if (!ok)
                    return std::nullopt;
                // The last chunk is followed by an empty line: in "0\r\n\r\n" starting at pos, the
                // second line break is found at pos + 3 and the request ends at pos + 5.
                if (size == 0) {
                    const qsizetype end = _buffer.indexOf("\r\n", lineEnd + 2);
                    if (end < 0)
                        return std::nullopt;
                    consumed = end + 2;
                    break;
                }
                // Counts the line break after the size and the one after the data. For
                // "5\r\nhello\r\n" at pos 0, lineEnd is 1, so 1 + 2 + 5 + 2 = 10 bytes are needed
                // and the next chunk starts at 10.
                if (_buffer.size() < lineEnd + 2 + size + 2)
                    return std::nullopt;
                body += _buffer.mid(lineEnd + 2, size);
                pos = lineEnd + 2 + size + 2;
            }
            request.body = body;
        } else {
            // Without the header this is 0, so a plain GET is complete as soon as its head is.
            const qsizetype length = request.header("Content-Length").toLongLong();
            if (_buffer.size() < consumed + length)
                return std::nullopt;
            request.body = _buffer.mid(consumed, length);
            consumed += length;
        }
        // Removes just this request; the start of a following one stays for the next round.
        _buffer.remove(0, consumed);

        // A target such as "/a?x=1" gets a placeholder host to form a full URL. Only path and
        // query are read back, so the host never shows.
        const QUrl url = QUrl::fromEncoded(request.target.startsWith('/') ? "http://fake" + request.target
                                                                           : request.target);
        // Routes are compared with the decoded path, while the query stays encoded so that an
        // escaped "&" is not taken for a separator: "/a%20b?x=1%262" gives the path "/a b" and one
        // parameter.
        request.path = url.path(QUrl::FullyDecoded);
        request.query = QUrlQuery(url.query(QUrl::FullyEncoded));
        return request;
    }

    FakeHttpServer *_server;
    QPointer<QTcpSocket> _socket;
    QByteArray _buffer;
    RecordedRequest _request;
    // True from taking a request until its answer is complete, and for good once the connection is
    // closing.
    bool _busy = false;
    // Set anew for each request from its Connection header, and also by an answer that carries
    // "Connection: close".
    bool _closeAfterAnswer = false;
    QList<QByteArray> _chunks;
    Clock::Duration _chunkInterval{0};
    bool _endChunks = true;
    QPointer<FakeEventStream> _stream;
    std::vector<std::unique_ptr<ScheduledTimer>> _timers;
};

// ---------------------------------------------------------------------------

FakeEventStream::FakeEventStream(FakeHttpConnection *connection, RecordedRequest request)
    : _connection(connection), _request(std::move(request))
{
}

// Three things can end a stream: finish(), abort() or detach() clear the flag, the connection
// object may be deleted, or its socket may no longer be connected.
bool FakeEventStream::isOpen() const { return _open && _connection && _connection->isConnected(); }

void FakeEventStream::sendEvent(const QByteArray &data, const QByteArray &event, const QByteArray &id)
{
    QByteArray text;
    if (!id.isEmpty())
        text += "id: " + id + "\n";
    if (!event.isEmpty())
        text += "event: " + event + "\n";
    // Each line of data needs its own field: "a\nb" becomes "data: a" and "data: b", which the
    // client joins again. Empty data still gives one empty data line.
    for (const QByteArray &line : data.split('\n'))
        text += "data: " + line + "\n";
    // The added empty line is what makes the client dispatch the event.
    sendRaw(text + "\n");
}

void FakeEventStream::sendComment(const QByteArray &text) { sendRaw(": " + text + "\n\n"); }

void FakeEventStream::sendRaw(const QByteArray &bytes)
{
    // Bytes for a stream that has ended are dropped silently. Empty input is left out because its
    // chunk would end the body.
    if (isOpen() && !bytes.isEmpty())
        _connection->writeRaw(chunkOf(bytes));
}

void FakeEventStream::finish()
{
    if (!isOpen())
        return;
    // Cleared first, so that a client closing the connection later does not raise closedByPeer for
    // a stream that ended properly.
    _open = false;
    _connection->endStream();
}

void FakeEventStream::abort()
{
    if (!isOpen())
        return;
    _open = false;
    _connection->abortStream();
}

void FakeEventStream::detach()
{
    // Reached from onDisconnected() when the connection ends under a running stream,
    // closeAllConnections() included. The flag ensures closedByPeer is emitted at most once.
    if (!_open)
        return;
    _open = false;
    emit closedByPeer();
}

// ---------------------------------------------------------------------------

struct FakeHttpServer::Route {
    // Stored in upper case, so route() and enqueue() accept any case and answerFor() can compare
    // directly with the request's method.
    QByteArray method;
    QString path;
    // One-shot answers, taken from the front.
    QList<FakeResponse> queued;
    // Empty for a route that was created by enqueue() alone.
    Handler handler;
};

FakeHttpServer::FakeHttpServer(Clock *clock, QObject *parent)
    : QObject(parent), _clock(clock), _server(new QTcpServer(this))
{
    connect(_server, &QTcpServer::newConnection, this, &FakeHttpServer::onNewConnection);
    // Port 0 lets the system pick a free port, so servers can run side by side. A failure ends the
    // process, as there would be no address to test against.
    if (!_server->listen(QHostAddress::LocalHost, 0))
        qFatal("FakeHttpServer: cannot listen on 127.0.0.1");
}

FakeHttpServer::FakeHttpServer(quint16 port, Clock *clock, QObject *parent)
    : QObject(parent), _clock(clock), _server(new QTcpServer(this))
{
    connect(_server, &QTcpServer::newConnection, this, &FakeHttpServer::onNewConnection);
    _server->listen(QHostAddress::LocalHost, port);
}

bool FakeHttpServer::isListening() const { return _server->isListening(); }

QString FakeHttpServer::listenError() const { return _server->errorString(); }

FakeHttpServer::~FakeHttpServer()
{
    // Closes the connections while the server's members still exist. The connection objects are
    // its children and would otherwise be destroyed only by QObject's destructor, after those
    // members are gone.
    closeAllConnections();
}

quint16 FakeHttpServer::port() const { return _server->serverPort(); }

QUrl FakeHttpServer::baseUrl() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port()));
}

QUrl FakeHttpServer::url(const QString &pathAndQuery) const
{
    return QUrl(baseUrl().toString() + pathAndQuery);
}

void FakeHttpServer::route(const QByteArray &method, const QString &path, FakeResponse response)
{
    // The lambda holds its own copy and returns a fresh one for each request.
    route(method, path, [response](const RecordedRequest &) { return response; });
}

void FakeHttpServer::route(const QByteArray &method, const QString &path, Handler handler)
{
    for (auto &existing : _routes) {
        if (existing->method == method.toUpper() && existing->path == path) {
            // Only the standing answer is replaced; one-shot answers still queued for the route
            // are used first.
            existing->handler = std::move(handler);
            return;
        }
    }
    _routes.push_back(std::make_unique<Route>(Route{method.toUpper(), path, {}, std::move(handler)}));
}

void FakeHttpServer::enqueue(const QByteArray &method, const QString &path, FakeResponse response)
{
    for (auto &existing : _routes) {
        if (existing->method == method.toUpper() && existing->path == path) {
            existing->queued.append(std::move(response));
            return;
        }
    }
    // A route made here has no handler. Once its queue is empty, requests to it go to the
    // fallback, or get the 404.
    _routes.push_back(std::make_unique<Route>(Route{method.toUpper(), path, {std::move(response)}, {}}));
}

void FakeHttpServer::setFallback(Handler handler) { _fallback = std::move(handler); }

void FakeHttpServer::clearRoutes()
{
    // Queued one-shot answers go too, while recorded requests and held answers stay.
    _routes.clear();
    _fallback = {};
}

QList<RecordedRequest> FakeHttpServer::requestsTo(const QByteArray &method, const QString &path) const
{
    QList<RecordedRequest> matching;
    for (const RecordedRequest &request : _requests) {
        if (request.method == method.toUpper() && request.path == path)
            matching.append(request);
    }
    return matching;
}

int FakeHttpServer::requestCount(const QByteArray &method, const QString &path) const
{
    return static_cast<int>(requestsTo(method, path).size());
}

bool FakeHttpServer::waitForRequests(int count, int timeoutMs)
{
    // Looks at the stored requests of all routes, so clearRequests() starts the count again.
    return waitUntil([&] { return _requests.size() >= count; }, timeoutMs);
}

int FakeHttpServer::heldCount() const { return static_cast<int>(_held.size()); }

void FakeHttpServer::releaseHeld(int count)
{
    if (count < 0)
        count = heldCount();
    for (int i = 0; i < count && !_held.isEmpty(); ++i) {
        Held held = _held.takeFirst();
        // The entry is off the list before it is answered, and one whose client has left still
        // uses up a place in the count. A scripted delay is skipped on release.
        if (held.connection)
            held.connection->answer(std::move(held.response), false);
    }
}

QList<FakeEventStream *> FakeHttpServer::eventStreams() const
{
    QList<FakeEventStream *> streams;
    // Streams that have ended stay in the list, so waitForEventStream(2) counts two openings even
    // if the first is already finished.
    for (const auto &stream : _streams) {
        if (stream)
            streams.append(stream);
    }
    return streams;
}

FakeEventStream *FakeHttpServer::lastEventStream() const
{
    const auto streams = eventStreams();
    return streams.isEmpty() ? nullptr : streams.last();
}

bool FakeHttpServer::waitForEventStream(int count, int timeoutMs)
{
    return waitUntil([&] { return eventStreams().size() >= count; }, timeoutMs);
}

int FakeHttpServer::openConnections() const
{
    int open = 0;
    for (const auto &connection : _connections) {
        if (connection && connection->isConnected())
            ++open;
    }
    return open;
}

void FakeHttpServer::closeAllConnections()
{
    // Iterates over a copy, since closing can emit closedByPeer and run test code that changes the
    // list.
    const auto connections = _connections;
    for (const auto &connection : connections) {
        if (connection)
            connection->close();
    }
}

FakeResponse FakeHttpServer::answerFor(const RecordedRequest &request)
{
    for (auto &route : _routes) {
        if (route->method != request.method || route->path != request.path)
            continue;
        // The first queued answer wins over the handler and is removed, so it serves one request
        // only.
        if (!route->queued.isEmpty())
            return route->queued.takeFirst();
        if (route->handler)
            return route->handler(request);
    }
    if (_fallback)
        return _fallback(request);
    // Names the method and path, so a forgotten route can be recognized from the client's error.
    return FakeResponse::json(404, Json{{"message", ("No fake route for " + request.method + ' ').toStdString()
                                                        + request.path.toStdString()}});
}

void FakeHttpServer::onNewConnection()
{
    // One newConnection signal may stand for several waiting sockets, so all of them are taken.
    while (QTcpSocket *socket = _server->nextPendingConnection()) {
        ++_accepted;
        // The server owns the connection as its parent; the list entry turns null when the
        // connection deletes itself.
        _connections.append(new FakeHttpConnection(this, socket));
    }
}

void FakeHttpServer::hold(FakeHttpConnection *connection, FakeResponse response)
{
    // The connection stays busy while its answer is held. If the client leaves first, the pointer
    // turns null and releaseHeld() discards the answer.
    _held.append(Held{connection, std::move(response)});
}

void FakeHttpServer::addEventStream(FakeEventStream *stream)
{
    // Listed before the signal, so a slot already finds it through lastEventStream(). The head has
    // been written by then, and the slot may send events at once.
    _streams.append(stream);
    emit eventStreamOpened(stream);
}

#include "fake_http_server.moc"

#include "moc_fake_http_server.cpp"
