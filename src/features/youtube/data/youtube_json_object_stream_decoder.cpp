/*
 * Cuts a JSON byte stream into complete values and hands each object to a sink while the rest is
 * still arriving. feed() checks the UTF-8, buffers the bytes and lets run() scan them; run() moves
 * between separators, values, skipped scalars and oversized values whose bytes are thrown away.
 * All scanning state survives between calls, so a chunk may end anywhere. After the last chunk,
 * finish() must be called to detect a body that was cut short. A sink that returns false stops the
 * decoder for good.
 */
#include "features/youtube/data/youtube_json_object_stream_decoder.h"

#include "core/common/lumora_exception.h"

namespace {

const QString incompleteMessage = QStringLiteral("Incomplete YouTube streaming JSON response.");

bool isAsciiSpace(unsigned char c) { return c == ' ' || (c >= 0x09 && c <= 0x0D); }

// The length of a whitespace character of more than one byte at `p` (U+0085,
// U+00A0, U+1680, U+2000-U+200A, U+2028, U+2029, U+202F, U+205F, U+3000,
// U+FEFF); 0 when there is none; -1 when the bytes so far may still become one.
int unicodeSpaceLength(const std::string &buffer, std::size_t p)
{
    // `p` must lie inside the buffer, because the first byte is read without a check.
    const std::size_t left = buffer.size() - p;
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(buffer[p + i]); };
    const unsigned char c = at(0);
    if (c == 0xC2) {
        if (left < 2)
            return -1;
        return at(1) == 0x85 || at(1) == 0xA0 ? 2 : 0;
    }
    if (c != 0xE1 && c != 0xE2 && c != 0xE3 && c != 0xEF)
        return 0;
    if (left < 3)
        return -1;
    const unsigned char b = at(1), d = at(2);
    // U+2003, for example, arrives as E2 80 83; its last byte is not above 8A, so the length is 3.
    const bool space = (c == 0xE1 && b == 0x9A && d == 0x80)
                       || (c == 0xE2 && b == 0x80 && (d <= 0x8A || d == 0xA8 || d == 0xA9 || d == 0xAF))
                       || (c == 0xE2 && b == 0x81 && d == 0x9F) || (c == 0xE3 && b == 0x80 && d == 0x80)
                       || (c == 0xEF && b == 0xBB && d == 0xBF);
    return space ? 3 : 0;
}

} // namespace

YouTubeJsonObjectStreamDecoder::YouTubeJsonObjectStreamDecoder(ObjectSink onObject, OversizedSink onOversized,
                                                               qsizetype maxValueBytes)
    : _onObject(std::move(onObject)), _onOversized(std::move(onOversized)), _maxValueBytes(maxValueBytes)
{
}

// Checks bytes as they come and remembers an unfinished character for the next call. If E2 ends
// one chunk, two more bytes are due, and 82 AC at the start of the next completes the character.
void YouTubeJsonObjectStreamDecoder::validateUtf8(const char *data, qsizetype size)
{
    for (qsizetype i = 0; i < size; ++i) {
        const auto c = static_cast<unsigned char>(data[i]);
        if (_utf8Need > 0) {
            if (c < _utf8Low || c > _utf8High)
                throw FormatException(QStringLiteral("Malformed UTF-8 in the YouTube live chat stream."));
            // The narrowed range holds only for the byte right after the lead byte; later ones may
            // be anything from 80 to BF.
            --_utf8Need;
            _utf8Low = 0x80;
            _utf8High = 0xBF;
            continue;
        }
        if (c < 0x80)
            continue;
        if (c >= 0xC2 && c <= 0xDF) {
            _utf8Need = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            _utf8Need = 2;
            // The narrower limits here and below also refuse overlong forms and code points above
            // U+10FFFF.
            if (c == 0xE0)
                _utf8Low = 0xA0;
            else if (c == 0xED)
                _utf8High = 0x9F; // no surrogates
        } else if (c >= 0xF0 && c <= 0xF4) {
            _utf8Need = 3;
            if (c == 0xF0)
                _utf8Low = 0x90;
            else if (c == 0xF4)
                _utf8High = 0x8F;
        } else {
            throw FormatException(QStringLiteral("Malformed UTF-8 in the YouTube live chat stream."));
        }
    }
}

// The whole chunk is checked before it is buffered, so malformed UTF-8 throws before any value
// completed by this chunk reaches a sink.
void YouTubeJsonObjectStreamDecoder::feed(const char *data, qsizetype size)
{
    if (_stopped || size <= 0)
        return;
    validateUtf8(data, size);
    if (_mode == Mode::discard) {
        // Only the scanning state of an oversized value is kept, not its bytes.
        _buffer.assign(data, std::size_t(size));
        _start = 0;
        _scan = 0;
    } else {
        compact();
        _buffer.append(data, std::size_t(size));
    }
    run();
}

// Drops consumed bytes from the front, but only when they make up at least half of the buffer or
// more than 65536 bytes, so that small leftovers do not cause a move on each feed. With 10 of 30
// bytes consumed nothing moves; with 15 the rest is shifted.
void YouTubeJsonObjectStreamDecoder::compact()
{
    if (_start == 0)
        return;
    if (_start >= _buffer.size()) {
        _buffer.clear();
    } else if (_start * 2 >= _buffer.size() || _start > 65536) {
        _buffer.erase(0, _start);
    } else {
        return;
    }
    // Separators advance only _start, so _scan may lag behind it; the minimum keeps this unsigned
    // subtraction from wrapping.
    _scan -= std::min(_scan, _start);
    _start = 0;
}

// Steps over one separator at _start, which must be inside the buffer. False leaves _start
// unchanged and means either no separator or a character that is not complete yet.
bool YouTubeJsonObjectStreamDecoder::skipSeparator()
{
    const auto c = static_cast<unsigned char>(_buffer[_start]);
    if (isAsciiSpace(c) || (_insideArray && c == ',')) {
        ++_start;
        return true;
    }
    const int unicodeSpace = unicodeSpaceLength(_buffer, _start);
    if (unicodeSpace < 0)
        return false;
    _start += std::size_t(unicodeSpace);
    return unicodeSpace > 0;
}

void YouTubeJsonObjectStreamDecoder::run()
{
    while (!_stopped) {
        if (_mode == Mode::between) {
            if (_start >= _buffer.size())
                return;
            const auto before = _start;
            if (skipSeparator())
                continue;
            // Tells the two meanings of false apart: -1 means waiting for more bytes, 0 means that
            // a value starts here.
            if (_start == before && unicodeSpaceLength(_buffer, _start) < 0)
                return; // a character that may be whitespace is still arriving
            const char c = _buffer[_start];
            // Only a bracket that comes before any value opens the outer array. Its elements are
            // then delivered one by one, without waiting for the array to close; a later "["
            // starts an ordinary value.
            if (c == '[' && !_bracketConsidered) {
                ++_start;
                _insideArray = _bracketConsidered = true;
                continue;
            }
            if (c == ']' && _insideArray) {
                ++_start;
                // Clearing both flags lets another outer array follow this one.
                _insideArray = _bracketConsidered = false;
                continue;
            }
            _bracketConsidered = true;
            _depth = 0;
            _inString = false;
            _escape = false;
            // Scanning starts on the opening bracket itself, which raises the depth from 0 to 1.
            _scan = _start;
            if (c == '{' || c == '[') {
                _mode = Mode::value;
            } else {
                // A scalar takes at least its first character, so a stray "]"
                // or "," outside an array is skipped too.
                _mode = Mode::scalar;
                _inString = c == '"';
                ++_scan;
            }
            continue;
        }

        // Scan on from where the last feed stopped.
        bool complete = false;
        while (_scan < _buffer.size()) {
            const char c = _buffer[_scan];
            // Brackets inside strings must not count, and an escaped quote must not end the
            // string: in {"a":"}"} only the last brace closes the object.
            if (_inString) {
                if (_escape)
                    _escape = false;
                else if (c == '\\')
                    _escape = true;
                else if (c == '"')
                    _inString = false;
                ++_scan;
                continue;
            }
            if (_mode == Mode::scalar) {
                if (c == '"') {
                    // The delimiter is left unread, so the next round can treat it as a separator,
                    // an array end or the start of a value.
                    _inString = true;
                } else if (c == ',' || c == ']' || c == '[' || c == '{' || isAsciiSpace(static_cast<unsigned char>(c))) {
                    complete = true;
                    break;
                }
                ++_scan;
                continue;
            }
            if (c == '"') {
                _inString = true;
            } else if (c == '{' || c == '[') {
                ++_depth;
            } else if (c == '}' || c == ']') {
                // For {"a":[1]} the depth runs 1, 2, 1, 0, and the value ends just after the last
                // brace.
                if (--_depth == 0) {
                    ++_scan;
                    complete = true;
                    break;
                }
            }
            ++_scan;
        }

        if (!complete) {
            if (_mode == Mode::value && qsizetype(_scan - _start) > _maxValueBytes) {
                // Depth and string state stay as they are, so the end of the value is still found.
                // With a limit of 100, two reads of 60 bytes switch to discarding at 120, and a
                // last 30 bytes make the reported size 150.
                _discarded = qsizetype(_scan - _start);
                _mode = Mode::discard;
                _buffer.clear();
                _start = _scan = 0;
            } else if (_mode == Mode::discard || _mode == Mode::scalar) {
                // A scalar element is skipped whatever its size: only its
                // scanning state is kept, never its bytes.
                _discarded += qsizetype(_scan - _start);
                _buffer.clear();
                _start = _scan = 0;
            }
            return;
        }

        const Mode finished = _mode;
        const std::size_t end = _scan;
        const std::string_view value(_buffer.data() + _start, end - _start);
        // Position and mode move on before any sink runs, so an exception from parsing or from a
        // sink leaves the decoder standing behind this value.
        _start = end;
        _mode = Mode::between;
        if (finished == Mode::value && qsizetype(value.size()) > _maxValueBytes) {
            // Arrived within one read, but over the limit all the same.
            if (_onOversized)
                _onOversized(qsizetype(value.size()));
        } else if (finished == Mode::value) {
            // The view points into the buffer, which must not change until this call returns.
            emitValue(value);
        } else if (finished == Mode::discard) {
            _discarded += qsizetype(value.size());
            if (_onOversized)
                _onOversized(_discarded);
            _discarded = 0;
        } else if (finished == Mode::scalar) {
            // A scalar element is skipped: it would otherwise stall every page
            // behind it. One over the bound is reported like an oversized value.
            const qsizetype size = _discarded + qsizetype(value.size());
            _discarded = 0;
            if (size > _maxValueBytes && _onOversized)
                _onOversized(size);
        }
    }
}

// Delivers an object directly, or the objects directly inside an array in their order; other
// elements are passed over. When the sink returns false, the remaining elements are dropped as
// well.
void YouTubeJsonObjectStreamDecoder::emitValue(std::string_view text)
{
    const Json value = parseJson(text);
    if (value.is_object()) {
        if (!_onObject(value))
            _stopped = true;
        return;
    }
    if (value.is_array()) {
        for (const Json &element : value) {
            if (!element.is_object())
                continue;
            if (!_onObject(element)) {
                _stopped = true;
                return;
            }
        }
    }
}

// Call once the body has ended. It throws when a character, string, object or array value was cut
// off, and does nothing if a sink already stopped the decoder.
void YouTubeJsonObjectStreamDecoder::finish()
{
    if (_stopped)
        return;
    if (_utf8Need > 0)
        throw FormatException(incompleteMessage);
    if (_mode == Mode::scalar) {
        // A scalar cut by the end of the body: complete unless inside its string.
        if (_inString)
            throw FormatException(incompleteMessage);
        // run() has already counted the bytes of a waiting scalar in _discarded, so a long one is
        // still measured in full.
        const qsizetype size = _discarded + qsizetype(_buffer.size() - _start);
        _discarded = 0;
        _mode = Mode::between;
        _start = _buffer.size();
        if (size > _maxValueBytes && _onOversized)
            _onOversized(size);
    }
    if (_mode != Mode::between)
        throw FormatException(incompleteMessage);
    // Only separators may remain (a partly arrived whitespace character is not one).
    while (_start < _buffer.size()) {
        if (!skipSeparator())
            throw FormatException(incompleteMessage);
    }
}
