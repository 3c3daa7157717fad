#pragma once

#include <QByteArray>
#include <QtEndian>

#include <chrono>
#include <optional>

// The playing time of a RIFF/WAVE file held in memory, from its "fmt " byte
// rate and the size of its "data" chunk. A data size of 0 or one larger than
// the bytes present (streamed or cut-off files) is replaced by the bytes that
// are actually there, so play time-outs follow the real audio. None when the
// bytes are no WAV file with a usable format chunk.
std::optional<std::chrono::microseconds> wavDuration(const QByteArray &bytes);

// The little-endian 32-bit number at `offset` of a WAV file's bytes (the
// caller has checked that four bytes are there).
inline quint32 wavU32At(const QByteArray &bytes, qsizetype offset)
{
    return qFromLittleEndian<quint32>(reinterpret_cast<const uchar *>(bytes.constData() + offset));
}
