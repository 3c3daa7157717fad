/*
 * Walks the chunks of an in-memory RIFF/WAVE file and divides the audio size by the byte rate. The
 * rate and block size are remembered from "fmt " and used on reaching "data", so the format chunk
 * has to come first.
 */
#include "features/tts/domain/wav_duration.h"

#include <QtEndian>

namespace {

// Does no bounds check; the caller tests the chunk size first.
quint32 readU32(const QByteArray &bytes, qsizetype at)
{
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

quint16 readU16(const QByteArray &bytes, qsizetype at)
{
    return qFromLittleEndian<quint16>(bytes.constData() + at);
}

} // namespace

std::optional<std::chrono::microseconds> wavDuration(const QByteArray &bytes)
{
    if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE")
        return std::nullopt;
    quint32 byteRate = 0;
    quint16 blockAlign = 0;
    qsizetype at = 12;
    while (at + 8 <= bytes.size()) {
        const QByteArray id = bytes.mid(at, 4);
        const quint32 declared = readU32(bytes, at + 4);
        const qsizetype body = at + 8;
        if (id == "fmt " && body + 16 <= bytes.size()) {
            byteRate = readU32(bytes, body + 8);
            blockAlign = readU16(bytes, body + 12);
        } else if (id == "data") {
            if (byteRate == 0)
                return std::nullopt;
            const qint64 present = bytes.size() - body;
            qint64 size = declared;
            // 0 and 0xFFFFFFFF are what streaming writers leave behind.
            if (size == 0 || size > present)
                size = present;
            // Drops an incomplete last block: 10 bytes with a block size of 4 count as 8.
            if (blockAlign > 0)
                size -= size % blockAlign;
            // 48000 bytes at 96000 bytes per second give 500000 microseconds.
            return std::chrono::microseconds(size * 1'000'000 / byteRate);
        }
        // Chunks are padded to an even size.
        const qint64 next = static_cast<qint64>(body) + declared + (declared & 1U);
        if (next <= at || next > bytes.size())
            break;
        at = static_cast<qsizetype>(next);
    }
    return std::nullopt;
}
