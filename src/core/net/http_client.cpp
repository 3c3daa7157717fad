#include "core/net/http_client.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QStringDecoder>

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

} // namespace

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
    ReplyAwaiter::Outcome outcome = co_await ReplyAwaiter(reply);
    // `this` may be gone here: only the outcome is used from now on.
    if (!outcome.hasStatus) {
        QString message = outcome.errorText;
        if (outcome.error == QNetworkReply::OperationCanceledError)
            message = *closed ? QStringLiteral("The request was cancelled.")
                              : QStringLiteral("The request timed out.");
        throw NetworkException(message, outcome.error);
    }
    co_return std::move(outcome.response);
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
