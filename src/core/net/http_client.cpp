#include "core/net/http_client.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QStringDecoder>

#include <array>
#include <coroutine>

namespace {

// Waits for a reply to finish. Everything the caller needs is copied out of
// the reply when it finishes (the reply may be deleted right after), and the
// caller resumes through the application object, which outlives any reply
// or client.
class ReplyAwaiter {
public:
    struct Outcome {
        bool hasStatus = false;
        HttpResponse response;
        QNetworkReply::NetworkError error = QNetworkReply::NoError;
        QString errorText;
    };

    explicit ReplyAwaiter(QNetworkReply *reply) : _reply(reply) {}

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle)
    {
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection = QObject::connect(
            _reply, &QNetworkReply::finished, _reply,
            [this, handle, connection] {
                QObject::disconnect(*connection);
                capture();
                QMetaObject::invokeMethod(QCoreApplication::instance(), [handle] { handle.resume(); },
                                          Qt::QueuedConnection);
            },
            Qt::DirectConnection);
    }
    Outcome await_resume() { return std::move(_outcome); }

private:
    void capture()
    {
        const QVariant status = _reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // Errors below 200 are transport failures (connection, proxy, a body
        // cut off mid-way): the status line alone is not a whole answer.
        const int error = static_cast<int>(_reply->error());
        _outcome.hasStatus = status.isValid() && status.toInt() > 0 && (error == 0 || error >= 200);
        _outcome.response.statusCode = status.toInt();
        _outcome.response.headers = _reply->rawHeaderPairs();
        // An aborted reply is closed: nothing of it is left to read.
        if (_reply->isOpen())
            _outcome.response.body = _reply->readAll();
        _outcome.error = _reply->error();
        _outcome.errorText = _reply->errorString();
        const QUrl url = _reply->url();
        const QString full = url.toString();
        const QString safe = url.toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo | QUrl::RemoveFragment);
        if (!full.isEmpty())
            _outcome.errorText.replace(full, safe);
        _outcome.errorText.replace(url.toString(QUrl::FullyEncoded),
                                   url.toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo | QUrl::RemoveFragment
                                                | QUrl::FullyEncoded));
        _reply->deleteLater();
    }

    QNetworkReply *_reply;
    Outcome _outcome;
};

// Waits until a streamed reply has its status and headers, or has finished
// without them. Resumes through the application object like ReplyAwaiter.
class HeadersAwaiter {
public:
    explicit HeadersAwaiter(QNetworkReply *reply) : _reply(reply) {}

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle)
    {
        auto connections = std::make_shared<std::array<QMetaObject::Connection, 2>>();
        auto done = [reply = _reply, handle, connections](bool finished) {
            if (!finished && !reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
                return;
            for (auto &connection : *connections)
                QObject::disconnect(connection);
            QMetaObject::invokeMethod(QCoreApplication::instance(), [handle] { handle.resume(); },
                                      Qt::QueuedConnection);
        };
        (*connections)[0] = QObject::connect(_reply, &QNetworkReply::metaDataChanged, _reply,
                                             [done] { done(false); }, Qt::DirectConnection);
        (*connections)[1] = QObject::connect(_reply, &QNetworkReply::finished, _reply, [done] { done(true); },
                                             Qt::DirectConnection);
    }
    void await_resume() noexcept {}

private:
    QNetworkReply *_reply;
};

// Aborts the reply once its body grows past `maxBytes` (or announces a
// larger size), so a peer cannot make us hold an answer of any size.
std::shared_ptr<bool> capAnswerSize(QNetworkReply *reply, qint64 maxBytes)
{
    auto exceeded = std::make_shared<bool>(false);
    QObject::connect(
        reply, &QNetworkReply::downloadProgress, reply,
        [reply, maxBytes, exceeded](qint64 received, qint64 total) {
            if (*exceeded || (received <= maxBytes && total <= maxBytes))
                return;
            *exceeded = true;
            reply->abort();
        },
        Qt::DirectConnection);
    return exceeded;
}

QString safeErrorText(QNetworkReply *reply)
{
    QString text = reply->errorString();
    const QUrl url = reply->url();
    const auto safeForm = QUrl::RemoveQuery | QUrl::RemoveUserInfo | QUrl::RemoveFragment;
    if (!url.toString().isEmpty())
        text.replace(url.toString(), url.toString(safeForm));
    text.replace(url.toString(QUrl::FullyEncoded), url.toString(safeForm | QUrl::FullyEncoded));
    return text;
}

} // namespace

HttpStream::HttpStream(QNetworkReply *reply) : _reply(reply) { readStatus(); }

void HttpStream::readStatus()
{
    if (_reply)
        _statusCode = _reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

HttpStream::~HttpStream() { abort(); }

QByteArray HttpStream::header(const QByteArray &name) const
{
    return _reply ? _reply->rawHeader(name) : QByteArray();
}

void HttpStream::abort()
{
    if (!_reply)
        return;
    QNetworkReply *reply = _reply;
    _reply.clear();
    // Abort before disconnecting: the network access manager's own
    // connections to the reply must see the abort, or the connection stays
    // open and keeps streaming. Listeners may see a last finished().
    if (!reply->isFinished())
        reply->abort();
    reply->disconnect();
    reply->deleteLater();
}

QCoro::Task<QByteArray> HttpStream::readToEnd(qint64 maxBytes)
{
    QPointer<QNetworkReply> reply = _reply;
    if (!reply)
        throw StateError(QStringLiteral("The HTTP stream is closed."));
    QByteArray body = reply->readAll();
    if (body.size() > maxBytes) {
        abort();
        throw AnswerTooLargeException(maxBytes);
    }
    if (!reply->isFinished()) {
        const std::shared_ptr<bool> tooLarge = capAnswerSize(reply, maxBytes);
        ReplyAwaiter awaiter(reply);
        ReplyAwaiter::Outcome outcome = co_await awaiter;
        if (*tooLarge)
            throw AnswerTooLargeException(maxBytes);
        body += outcome.response.body;
        if (body.size() > maxBytes)
            throw AnswerTooLargeException(maxBytes);
        if (outcome.error != QNetworkReply::NoError && outcome.error < 200)
            throw NetworkException(outcome.errorText, outcome.error);
        co_return body;
    }
    if (reply->error() != QNetworkReply::NoError && reply->error() < 200)
        throw NetworkException(safeErrorText(reply), reply->error());
    co_return body;
}

QByteArray HttpResponse::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

QString HttpResponse::bodyText() const
{
    QByteArray charset = "UTF-8";
    for (const QByteArray &part : header("Content-Type").split(';')) {
        const QByteArray trimmed = part.trimmed();
        if (trimmed.toLower().startsWith("charset="))
            charset = trimmed.mid(8).trimmed().replace('"', "");
    }
    QStringDecoder decoder(charset.constData());
    if (!decoder.isValid())
        decoder = QStringDecoder(QStringDecoder::Utf8);
    return decoder.decode(body);
}

HttpClient::HttpClient() : _network(std::make_unique<QNetworkAccessManager>()) {}

HttpClient::~HttpClient() { close(); }

QCoro::Task<HttpResponse> HttpClient::send(QNetworkRequest request, QByteArray verb, QByteArray body)
{
    if (_closed)
        throw StateError(QStringLiteral("The HTTP client is closed."));
    if (request.transferTimeout() == 0)
        request.setTransferTimeout(defaultTransferTimeoutMs);
    QNetworkReply *reply = _network->sendCustomRequest(request, verb, body);
    _inFlight.removeAll(nullptr);
    _inFlight.append(reply);
    const std::shared_ptr<bool> closed = _closedFlag;
    const qint64 maxBytes = _maxAnswerBytes;
    const std::shared_ptr<bool> tooLarge = capAnswerSize(reply, maxBytes);
    ReplyAwaiter::Outcome outcome = co_await ReplyAwaiter(reply);
    // `this` may be gone here: only the outcome is used from now on.
    if (*tooLarge)
        throw AnswerTooLargeException(maxBytes);
    if (!outcome.hasStatus) {
        QString message = outcome.errorText;
        if (outcome.error == QNetworkReply::OperationCanceledError)
            message = *closed ? QStringLiteral("The request was cancelled.")
                              : QStringLiteral("The request timed out.");
        throw NetworkException(message, outcome.error);
    }
    co_return std::move(outcome.response);
}

QCoro::Task<std::unique_ptr<HttpStream>> HttpClient::openStream(QNetworkRequest request, QByteArray verb,
                                                                 QByteArray body)
{
    if (_closed)
        throw StateError(QStringLiteral("The HTTP client is closed."));
    // A stream's connection is never handed to another request: a stream
    // can end in any state (cut mid-body, or while its headers are still on
    // the way), and Qt's client may then take a connection the server has
    // dropped for an idle one. The requests sent on it fail, the stream's
    // cut can read as a clean end, and a next stream can wait forever.
    if (!request.hasRawHeader("Connection"))
        request.setRawHeader("Connection", "close");
    QNetworkReply *reply = _network->sendCustomRequest(request, verb, body);
    _inFlight.removeAll(nullptr);
    _inFlight.append(reply);
    const std::shared_ptr<bool> closed = _closedFlag;
    auto stream = std::make_unique<HttpStream>(reply);
    const QPointer<QNetworkReply> alive(reply);
    HeadersAwaiter awaiter(reply);
    co_await awaiter;
    // `this` may be gone here: only the reply and the flag are used. The
    // reply itself is gone when the client was destroyed meanwhile (its
    // network manager deletes its replies).
    if (!alive)
        throw NetworkException(QStringLiteral("The request was cancelled."), QNetworkReply::OperationCanceledError);
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const int error = static_cast<int>(reply->error());
    if (!status.isValid() || status.toInt() <= 0 || (error != 0 && error < 200)) {
        QString message = safeErrorText(reply);
        if (reply->error() == QNetworkReply::OperationCanceledError)
            message = *closed ? QStringLiteral("The request was cancelled.")
                              : QStringLiteral("The request timed out.");
        const QNetworkReply::NetworkError code = reply->error();
        throw NetworkException(message, code);
    }
    stream->readStatus();
    co_return std::move(stream);
}

void HttpClient::close()
{
    _closed = true;
    *_closedFlag = true;
    const auto inFlight = _inFlight;
    _inFlight.clear();
    for (const QPointer<QNetworkReply> &reply : inFlight) {
        if (reply && !reply->isFinished())
            reply->abort();
    }
}
