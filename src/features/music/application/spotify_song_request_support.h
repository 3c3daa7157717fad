#pragma once

// Private to the Spotify song request controller's own source files: the
// helpers more than one of them uses.

#include "core/common/clock.h"

#include <QDebug>
#include <QString>

#include <chrono>

namespace spotify_song_requests {

inline void logSpotify(const QString &line)
{
    qDebug().noquote() << QStringLiteral("[DazuzOror][Spotify] ") + line;
}

inline QString flagText(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

constexpr Clock::Duration clockDelay(std::chrono::milliseconds delay)
{
    return std::chrono::duration_cast<Clock::Duration>(delay);
}

} // namespace spotify_song_requests
