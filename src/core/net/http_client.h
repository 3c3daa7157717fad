#pragma once

#include "core/common/lumora_exception.h"

#include <QByteArray>
#include <QList>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPair>
#include <QPointer>
#include <QString>

#include <QCoroTask>

#include <memory>

class QNetworkAccessManager;

// A request that got no HTTP answer at all: no connection, a timeout, a
// connection dropped mid-answer, or a client closed meanwhile. The message
// is Qt's English error text with the address's query and user information
// removed.
class NetworkException : public LumoraException {
public:
    NetworkException(QString message, QNetworkReply::NetworkError error)
        : LumoraException(std::move(message)), _error(error)
    {
    }
    QNetworkReply::NetworkError error() const { return _error; }

private:
    QNetworkReply::NetworkError _error;
};

// An answer that grew past the limit its client sets for that kind of
// request; the rest of it was not read.
class AnswerTooLargeException : public NetworkException {
public:
    explicit AnswerTooLargeException(qint64 maxBytes)
        : NetworkException(QStringLiteral("The answer is larger than %1 bytes and was refused.").arg(maxBytes),
                           QNetworkReply::UnknownContentError)
    {
    }
};

// An HTTP answer, whatever its status.
struct HttpResponse {
    int statusCode = 0;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    bool isSuccess() const { return statusCode >= 200 && statusCode <= 299; }
    // The first header of that name (case-insensitive), or empty.
    QByteArray header(const QByteArray &name) const;
    // The body decoded by the charset of its Content-Type (UTF-8 by default).
    QString bodyText() const;
};

// A response whose body is read as it arrives (a streamed JSON array,
// server-sent events). It owns its reply: destroying it aborts what is
// still coming. Read with reply()'s readyRead()/finished() signals and
// readAll(), or readToEnd().
class HttpStream {
public:
    explicit HttpStream(QNetworkReply *reply);
    ~HttpStream();
    HttpStream(const HttpStream &) = delete;
    HttpStream &operator=(const HttpStream &) = delete;

    int statusCode() const { return _statusCode; }
    bool isSuccess() const { return _statusCode >= 200 && _statusCode <= 299; }
    QByteArray header(const QByteArray &name) const;
    QNetworkReply *reply() const { return _reply; }

    // An error answer or one dropped before a retry is a short text.
    static constexpr qint64 defaultMaxRemainderBytes = 1024 * 1024;

    // Reads what is left of the body up to its end (for error answers and
    // answers that are dropped before a retry). Throws NetworkException
    // when the body breaks off, AnswerTooLargeException past `maxBytes`.
    QCoro::Task<QByteArray> readToEnd(qint64 maxBytes = defaultMaxRemainderBytes);
    // Stops reading: the reply is aborted and no further data arrives.
    void abort();
    // Keeps `owner` (the client whose network manager carries the reply)
    // alive as long as the stream, for a stream with a client of its own.
    void keepOwnerAlive(std::shared_ptr<void> owner) { _owner = std::move(owner); }

private:
    friend class HttpClient;
    void readStatus();

    std::shared_ptr<void> _owner; // released after the reply is aborted
    QPointer<QNetworkReply> _reply;
    int _statusCode = 0;
};

// One HTTP client: a QNetworkAccessManager whose answers are awaited as
// whole responses. close() aborts what is in flight; the waiting callers
// then fail with NetworkException, and later sends with StateError.
// Waiting callers resume on a later turn of the event loop, never inside
// close() or the client's destructor.
class HttpClient {
public:
    // Requests that set no transfer timeout get this one.
    static constexpr int defaultTransferTimeoutMs = 30000;
    // The largest whole answer send() reads unless the client is set
    // otherwise: far above any JSON answer of the services we call.
    static constexpr qint64 defaultMaxAnswerBytes = 16 * 1024 * 1024;

    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient &) = delete;
    HttpClient &operator=(const HttpClient &) = delete;

    // The limit of send()'s answers for this client's kind of requests.
    void setMaxAnswerBytes(qint64 bytes) { _maxAnswerBytes = bytes; }
    qint64 maxAnswerBytes() const { return _maxAnswerBytes; }

    // Sends and waits for the whole answer. Throws NetworkException when no
    // HTTP answer arrives, AnswerTooLargeException (and stops reading) when
    // the answer grows past maxAnswerBytes().
    QCoro::Task<HttpResponse> send(QNetworkRequest request, QByteArray verb, QByteArray body = {});

    // Sends and waits only for the status line and headers; the body is
    // read from the returned stream. No transfer timeout is set unless the
    // request has one. Throws NetworkException when no answer arrives.
    QCoro::Task<std::unique_ptr<HttpStream>> openStream(QNetworkRequest request, QByteArray verb,
                                                        QByteArray body = {});

    void close();
    bool isClosed() const { return _closed; }

private:
    std::unique_ptr<QNetworkAccessManager> _network;
    QList<QPointer<QNetworkReply>> _inFlight;
    bool _closed = false;
    qint64 _maxAnswerBytes = defaultMaxAnswerBytes;
    // Read by requests that resume after the client is gone.
    std::shared_ptr<bool> _closedFlag = std::make_shared<bool>(false);
};
