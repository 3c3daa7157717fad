#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>

// One synthesized utterance: the whole WAV file and its spoken length, which
// the provider computes from the WAV data (see wavDuration()).
class TtsAudio {
public:
    TtsAudio() = default;
    TtsAudio(QString id, QByteArray bytes, std::chrono::microseconds duration)
        : _id(std::move(id)), _bytes(std::move(bytes)), _duration(duration)
    {
    }

    // Unique per synthesis, e.g. "windows-" and a counter for Windows voices.
    const QString &id() const { return _id; }
    const QByteArray &bytes() const { return _bytes; }
    std::chrono::microseconds duration() const { return _duration; }

private:
    QString _id;
    QByteArray _bytes;
    std::chrono::microseconds _duration{0};
};
