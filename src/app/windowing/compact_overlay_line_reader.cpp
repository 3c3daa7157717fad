/*
 * Turns link bytes into decoded lines and messages into line bytes. An unfinished line waits in
 * _pending from one feed to the next, until a line end or finish completes it. The first error
 * stays set and stops both.
 */
#include "app/windowing/compact_overlay_line_reader.h"

#include <QStringDecoder>

CompactOverlayLineReader::CompactOverlayLineReader(qsizetype maximumLineBytes) : _maximum(maximumLineBytes) {}

void CompactOverlayLineReader::completeLine(QList<QString> &lines)
{
    // Line ends are ASCII and never inside a multi-byte sequence, so the
    // bytes of one line can be checked on their own.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString line = decoder.decode(_pending);
    _pending.clear();
    if (decoder.hasError()) {
        _error = QStringLiteral("The overlay link sent malformed UTF-8");
        return;
    }
    lines.append(std::move(line));
}

QList<QString> CompactOverlayLineReader::feed(const QByteArray &bytes)
{
    QList<QString> lines;
    for (const char byte : bytes) {
        if (_error)
            return lines;
        // The flag outlives the call, so a CR LF split over two chunks still ends one line,
        // without an empty one after it.
        if (byte == '\n' && _afterCr) {
            _afterCr = false; // the LF of a CR LF
            continue;
        }
        _afterCr = byte == '\r';
        if (byte == '\n' || byte == '\r') {
            completeLine(lines);
            continue;
        }
        // Line ends are handled above, so a line of exactly _maximum bytes passes: with 4, "abcd"
        // is fine and "abcde" fails at "e".
        if (_pending.size() >= _maximum) {
            _error = QStringLiteral("The overlay link sent a line longer than %1 bytes").arg(_maximum);
            _pending.clear();
            return lines;
        }
        _pending.append(byte);
    }
    return lines;
}

QList<QString> CompactOverlayLineReader::finish()
{
    QList<QString> lines;
    if (!_error && !_pending.isEmpty())
        completeLine(lines);
    return lines;
}

QByteArray compactOverlayLine(const Json &message) { return dumpJsonBytes(message) + '\n'; }
