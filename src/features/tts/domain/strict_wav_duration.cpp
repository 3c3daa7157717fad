/*
 * Walks the chunks once from byte 12, then divides the data size by the byte rate.
 */
#include "features/tts/domain/strict_wav_duration.h"

#include <QtEndian>

std::optional<std::chrono::microseconds> strictWavDuration(const QByteArray &bytes)
{
    if (bytes.size() < 44 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE")
        return std::nullopt;
    const auto u32 = [&bytes](qint64 offset) {
        return qFromLittleEndian<quint32>(reinterpret_cast<const uchar *>(bytes.constData() + offset));
    };
    quint32 byteRate = 0;
    quint32 dataSize = 0;
    qint64 offset = 12;
    const qint64 length = bytes.size();
    while (offset + 8 <= length) {
        const QByteArray id = bytes.mid(offset, 4);
        const quint32 size = u32(offset + 4);
        // Checked in 64 bits before the body is read, so a huge size cannot wrap around.
        if (qint64(size) > length - offset - 8)
            return std::nullopt;
        if (id == "fmt " && size >= 16)
            byteRate = u32(offset + 16);
        else if (id == "data")
            dataSize = size;
        // Odd-sized chunks carry a padding byte: size 5 advances 8 + 5 + 1 = 14.
        offset += 8 + qint64(size) + (size % 2);
    }
    if (byteRate == 0 || dataSize == 0)
        return std::nullopt;
    // 88,200 bytes at 44,100 per second give 2,000,000 microseconds.
    return std::chrono::microseconds(qint64(dataSize) * 1'000'000 / qint64(byteRate));
}
