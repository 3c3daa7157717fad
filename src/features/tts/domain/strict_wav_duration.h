#pragma once

#include <QByteArray>

#include <chrono>
#include <optional>

// The playing time of a WAV file read strictly: "RIFF"/"WAVE", every chunk
// inside the file, the last "fmt " (at least 16 bytes) giving the byte rate
// and the last "data" chunk its size. None for anything else, including a
// chunk that claims more bytes than the file holds.
std::optional<std::chrono::microseconds> strictWavDuration(const QByteArray &bytes);
