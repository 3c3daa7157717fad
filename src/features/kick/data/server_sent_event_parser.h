#pragma once

#include <QByteArray>
#include <QList>

#include <QString>

#include <optional>
#include <utility>

// One dispatched block of an event stream.
struct ServerSentEvent {
    // The "event" field, empty for the default type "message".
    QByteArray type;
    // The "data" field values of the block, in order, each with the one
    // optional space after the colon removed. data() joins them as the
    // event-stream rules do.
    QList<QByteArray> dataLines;
    // The "id" field of this block (the last one when several), absent when
    // the block had none.
    std::optional<QByteArray> id;
    // The stream's last event id after this block (ids carry over between
    // blocks, as a reconnecting browser would send in Last-Event-ID).
    QByteArray lastEventId;

    // The data lines joined by "\n".
    QByteArray data() const;
};

// An incremental reader of a text/event-stream body, following the
// WHATWG event-stream interpretation: lines end at CRLF, LF or CR (also when
// a CRLF is split between two chunks); a line starting with ":" is a
// comment; "field: value" loses one space after the colon; a line without a
// colon is a field with an empty value; "data" lines accumulate; "id" sets
// the last event id unless its value contains NUL; "retry" with only ASCII
// digits sets the reconnection time; unknown fields are ignored; a blank
// line dispatches the block when it has data. A block cut off by the end of
// the body is never dispatched. A UTF-8 byte order mark at the very start is
// skipped. Works on bytes: decoding the data is the caller's business.
//
// The peer decides how much it sends, so memory is bounded: a line longer
// than maxLineBytes or a block whose fields add up to more than
// maxBlockBytes is dropped whole (what arrives of it is counted, never
// kept), reported once through takeDropReports(), and reading resumes after
// the next blank line.
class ServerSentEventParser {
public:
    struct Limits {
        qsizetype maxLineBytes = 1024 * 1024;
        qsizetype maxBlockBytes = 4 * 1024 * 1024;
    };

    ServerSentEventParser() = default;
    explicit ServerSentEventParser(Limits limits) : _limits(limits) {}

    // Feeds the next chunk of the body; returns the blocks completed by it.
    QList<ServerSentEvent> feed(const QByteArray &chunk);
    // One text per block dropped for its size since the last call, in order.
    QList<QString> takeDropReports() { return std::exchange(_dropReports, {}); }

    // The last "retry" value in milliseconds, absent until one arrived.
    std::optional<qint64> retryMs() const { return _retryMs; }
    const QByteArray &lastEventId() const { return _lastEventId; }
    // Bytes of an unfinished line kept for the next chunk.
    qsizetype pendingBytes() const { return _line.size(); }

private:
    void processLine(QByteArray line, QList<ServerSentEvent> &out);
    void dispatch(QList<ServerSentEvent> &out);
    void dropBlock(const QString &report);

    Limits _limits;
    QByteArray _line;
    // The current line is over the limit: its bytes are skipped.
    bool _skippingLine = false;
    // The current block was dropped: lines are skipped up to a blank one.
    bool _skippingBlock = false;
    qsizetype _pendingBytes = 0;
    QList<QString> _dropReports;
    bool _afterCarriageReturn = false;
    bool _started = false;
    ServerSentEvent _pending;
    bool _pendingHasData = false;
    QByteArray _lastEventId;
    std::optional<qint64> _retryMs;
};
