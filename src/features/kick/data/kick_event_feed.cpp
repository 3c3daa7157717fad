/*
 * Pumps the bytes of one streamed reply through the parser and out to the callbacks. start()
 * connects the reply's signals, readAvailable() drains what has arrived, and finish() drains once
 * more, stops and reports a reason. All of them share _stopped, which is never reset, so the loops
 * test it again before each callback.
 */
#include "features/kick/data/kick_event_feed.h"

#include <QNetworkReply>

KickEventFeed::KickEventFeed(std::unique_ptr<HttpStream> stream, std::function<void(const ServerSentEvent &)> onBlock,
                             std::function<void(KickEventFeed *, const QString &)> onEnded, QObject *parent)
    : QObject(parent), _stream(std::move(stream)), _onBlock(std::move(onBlock)), _onEnded(std::move(onEnded))
{
}

KickEventFeed::~KickEventFeed() { stop(); }

void KickEventFeed::start()
{
    QNetworkReply *reply = _stream ? _stream->reply() : nullptr;
    if (!reply) {
        finish();
        return;
    }
    connect(reply, &QNetworkReply::readyRead, this, &KickEventFeed::readAvailable);
    connect(reply, &QNetworkReply::finished, this, &KickEventFeed::finish);
    // Bytes (or the end) may have come while the opener was resuming.
    readAvailable();
    if (!_stopped && reply->isFinished())
        finish();
}

void KickEventFeed::stop()
{
    if (_stopped)
        return;
    // Set before the abort, so that a finished() signal raised by it finds finish() already
    // closed.
    _stopped = true;
    if (_stream)
        _stream->abort();
}

void KickEventFeed::readAvailable()
{
    if (_stopped || !_stream || !_stream->reply())
        return;
    const QList<ServerSentEvent> blocks = _parser.feed(_stream->reply()->readAll());
    for (const QString &report : _parser.takeDropReports()) {
        if (_stopped)
            return;
        if (_onDropped)
            _onDropped(report);
    }
    for (const ServerSentEvent &block : blocks) {
        if (_stopped)
            return;
        _onBlock(block);
    }
}

void KickEventFeed::finish()
{
    if (_stopped)
        return;
    // The last bytes can come together with the end, so they are delivered before it is reported.
    readAvailable();
    if (_stopped)
        return;
    QString reason = QStringLiteral("The Kick event feed ended.");
    if (QNetworkReply *reply = _stream ? _stream->reply() : nullptr; reply && reply->error() != QNetworkReply::NoError)
        reason = QStringLiteral("The Kick event feed broke off (network error %1).").arg(static_cast<int>(reply->error()));
    // Stopped first, so onEnded runs once and sees isStopped() as true.
    stop();
    _onEnded(this, reason);
}
