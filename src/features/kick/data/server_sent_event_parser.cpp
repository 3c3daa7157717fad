/*
 * Cuts a byte stream into lines and lines into blocks, keeping what is incomplete in members
 * between calls. feed() finds the line ends and passes each whole line to processLine(), which
 * fills _pending; a blank line leads to dispatch(), which moves the block into feed()'s result.
 * Both size limits end in dropBlock(), whose _skippingBlock flag stays set until the next blank
 * line.
 */
#include "features/kick/data/server_sent_event_parser.h"

QByteArray ServerSentEvent::data() const { return dataLines.join('\n'); }

QList<ServerSentEvent> ServerSentEventParser::feed(const QByteArray &chunk)
{
    QList<ServerSentEvent> out;
    const char *data = chunk.constData();
    const qsizetype size = chunk.size();
    qsizetype at = 0;
    if (_afterCarriageReturn && size > 0) {
        _afterCarriageReturn = false;
        if (data[0] == '\n')
            at = 1; // the LF of a CRLF whose CR ended the last chunk's line
    }
    while (at < size) {
        qsizetype end = at;
        while (end < size && data[end] != '\r' && data[end] != '\n')
            ++end;
        // Tested before the append, so _line never outgrows the limit. With a limit of 10 and 8
        // bytes kept, a piece of 2 still fits and a piece of 3 drops the line.
        if (!_skippingLine && _line.size() + (end - at) > _limits.maxLineBytes) {
            _line.clear();
            _line.squeeze();
            _skippingLine = true;
            // An overlong first line counts as the start too, so no byte order mark is looked for
            // in a later line.
            _started = true;
            dropBlock(QStringLiteral("Dropped an event-stream line longer than %1 bytes.").arg(_limits.maxLineBytes));
        }
        if (!_skippingLine)
            _line.append(data + at, end - at);
        if (end == size)
            break;
        const bool carriageReturn = data[end] == '\r';
        at = end + 1;
        // For "a\r" followed by "\nb" in the next chunk, the CR ends the line at once and the flag
        // makes the next call pass over the LF. Read as a line end, that LF would be a blank line
        // and dispatch the block early.
        if (carriageReturn) {
            if (at < size && data[at] == '\n')
                ++at;
            else if (at == size)
                _afterCarriageReturn = true;
        }
        if (_skippingLine) {
            _skippingLine = false; // the long line ended; it was not blank
            continue;
        }
        QByteArray line = std::move(_line);
        _line.clear();
        processLine(std::move(line), out);
    }
    return out;
}

void ServerSentEventParser::processLine(QByteArray line, QList<ServerSentEvent> &out)
{
    if (!_started) {
        // A byte order mark may open the stream (it may arrive split, so it
        // is looked for in the first whole line).
        _started = true;
        if (line.startsWith("\xEF\xBB\xBF"))
            line.remove(0, 3);
    }
    if (line.isEmpty()) {
        if (std::exchange(_skippingBlock, false))
            return; // the end of a dropped block: read on from here
        dispatch(out);
        return;
    }
    if (_skippingBlock || line.startsWith(':'))
        return; // inside a dropped block, or a comment (keep-alive)
    const qsizetype colon = line.indexOf(':');
    QByteArray field = colon < 0 ? line : line.left(colon);
    QByteArray value;
    if (colon >= 0) {
        value = line.mid(colon + 1);
        if (value.startsWith(' '))
            value.remove(0, 1);
    }
    if (field == "data" || field == "event" || field == "id") {
        // The extra byte per field lets endless empty "data" lines reach the limit as well; "data:
        // ab" counts 3.
        _pendingBytes += value.size() + 1;
        if (_pendingBytes > _limits.maxBlockBytes) {
            dropBlock(QStringLiteral("Dropped an event-stream block larger than %1 bytes.").arg(_limits.maxBlockBytes));
            return;
        }
    }
    if (field == "data") {
        _pending.dataLines.append(value);
        _pendingHasData = true;
    } else if (field == "event") {
        _pending.type = value;
    } else if (field == "id") {
        // Taken over at once, so the id carries on even when its block is dropped later or has no
        // data.
        if (!value.contains('\0')) {
            _pending.id = value;
            _lastEventId = value;
        }
    } else if (field == "retry") {
        // toLongLong() alone would accept a sign, as in "+5"; its ok flag catches digits too large
        // for 64 bits.
        bool digitsOnly = !value.isEmpty();
        for (const char c : value)
            digitsOnly = digitsOnly && c >= '0' && c <= '9';
        bool ok = false;
        const qint64 ms = value.toLongLong(&ok);
        if (digitsOnly && ok)
            _retryMs = ms;
    }
}

void ServerSentEventParser::dropBlock(const QString &report)
{
    _pending = ServerSentEvent();
    _pendingHasData = false;
    _pendingBytes = 0;
    // A block is reported once, however many of its lines are too long.
    if (!std::exchange(_skippingBlock, true))
        _dropReports.append(report);
}

void ServerSentEventParser::dispatch(QList<ServerSentEvent> &out)
{
    ServerSentEvent block = std::move(_pending);
    const bool hasData = _pendingHasData;
    // Reset before the data test, so a block with only an "event" field does not pass its type on
    // to the next one.
    _pending = ServerSentEvent();
    _pendingHasData = false;
    _pendingBytes = 0;
    if (!hasData)
        return;
    block.lastEventId = _lastEventId;
    out.append(std::move(block));
}
