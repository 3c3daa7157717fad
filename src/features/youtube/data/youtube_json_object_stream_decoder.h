#pragma once

#include "core/common/json.h"

#include <QByteArray>

#include <functional>
#include <string>

// Cuts the streamed body of the YouTube live chat (a JSON array of page
// objects written a little at a time) into complete JSON objects as soon as
// each has fully arrived. One decoder reads one body.
//
// The work is linear in the bytes received: the decoder remembers where it
// stopped scanning (depth, inside a string, after a backslash) and never
// rescans what it has seen; consumed bytes are dropped from the buffer. The
// buffer holds at most the value being read, and a value larger than
// `maxValueBytes` is skipped to its end without being kept and reported
// through `onOversized`. The bound covers every element, whatever its kind:
// the bytes of a scalar element are never kept (it is skipped anyway), and
// one larger than `maxValueBytes` is reported the same way.
//
// Outside strings, "{" and "[" open a value and "}" and "]" close it (the
// two kinds are not told apart). A top-level object is emitted; a nested
// array emits its object elements; a scalar element of the outer array (a
// number, a string, a literal) is skipped. Commas, whitespace, the outer "["
// and "]" are separators; after "]" a further "[" opens another array.
class YouTubeJsonObjectStreamDecoder {
public:
    static constexpr qsizetype defaultMaxValueBytes = 16 * 1024 * 1024;

    // Receives each object; returns false to stop reading (the listener cancelled).
    using ObjectSink = std::function<bool(Json object)>;
    // Told the size at which an oversized value was given up.
    using OversizedSink = std::function<void(qsizetype bytes)>;

    explicit YouTubeJsonObjectStreamDecoder(ObjectSink onObject, OversizedSink onOversized = {},
                                            qsizetype maxValueBytes = defaultMaxValueBytes);

    // Decodes the next bytes of the body. Throws FormatException on malformed
    // UTF-8 or a value that is not JSON.
    void feed(const char *data, qsizetype size);
    void feed(const QByteArray &bytes) { feed(bytes.constData(), bytes.size()); }
    // The body ended. Throws FormatException "Incomplete YouTube streaming
    // JSON response." when it ended inside a value (or a character).
    void finish();

    bool isStopped() const { return _stopped; }
    // Bytes held now (the value being read); for tests of the bound.
    qsizetype bufferedBytes() const { return qsizetype(_buffer.size() - _start); }

private:
    enum class Mode { between, value, scalar, discard };

    void validateUtf8(const char *data, qsizetype size);
    void run();
    // At _start, between values: skips one separator; false when more input is needed.
    bool skipSeparator();
    void emitValue(std::string_view text);
    void compact();

    ObjectSink _onObject;
    OversizedSink _onOversized;
    qsizetype _maxValueBytes;

    std::string _buffer;
    std::size_t _start = 0; // first byte not consumed
    std::size_t _scan = 0;  // next byte to scan inside a value or scalar
    Mode _mode = Mode::between;
    bool _insideArray = false;
    bool _bracketConsidered = false;
    int _depth = 0;
    bool _inString = false;
    bool _escape = false;
    qsizetype _discarded = 0;
    bool _stopped = false;

    // Strict UTF-8: continuation bytes still expected and the range of the next one.
    int _utf8Need = 0;
    unsigned char _utf8Low = 0x80;
    unsigned char _utf8High = 0xBF;
};
