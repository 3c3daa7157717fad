#pragma once

#include "core/net/http_client.h"
#include "features/kick/data/server_sent_event_parser.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

// Reads one open Kick event feed response as it arrives: every chunk goes
// through the event-stream parser and each completed block is handed to
// onBlock; the end of the body or a broken connection is reported once to
// onEnded. stop() aborts the request; nothing is reported afterwards, also
// not from inside a callback that called it. Owned by the connector, which
// retires it with stop() and deleteLater().
class KickEventFeed final : public QObject {
    Q_OBJECT

public:
    KickEventFeed(std::unique_ptr<HttpStream> stream, std::function<void(const ServerSentEvent &)> onBlock,
                  std::function<void(KickEventFeed *feed, const QString &reason)> onEnded, QObject *parent = nullptr);
    ~KickEventFeed() override;

    // Gets the text of each block the parser dropped for its size (once per
    // block); without it they are dropped silently.
    void setDropHandler(std::function<void(const QString &report)> onDropped) { _onDropped = std::move(onDropped); }
    // Starts reading (what arrived before the call is read at once).
    void start();
    void stop();
    bool isStopped() const { return _stopped; }

private:
    void readAvailable();
    void finish();

    std::unique_ptr<HttpStream> _stream;
    std::function<void(const ServerSentEvent &)> _onBlock;
    std::function<void(KickEventFeed *, const QString &)> _onEnded;
    std::function<void(const QString &)> _onDropped;
    ServerSentEventParser _parser;
    bool _stopped = false;
};
