#pragma once

#include "core/common/utc_time.h"
#include "features/stream_markers/domain/stream_marker.h"

#include <QString>
#include <QUrl>

#include <chrono>

class Translator;

// The fixed looks of marker times in the marker dialogs.

// "01:02:03": whole seconds (fraction cut), hours uncapped, 00:00:00 for a
// negative duration.
QString formatStreamMarkerOffset(std::chrono::microseconds offset);
// "±00:00" for zero, else "+01:05" or "−01:05" (U+2212) in minutes and seconds.
QString formatStreamMarkerAdjustment(std::chrono::microseconds adjustment);
// Who added a marker, in the interface language: "Streamer", "Streamer: Ada",
// "Moderator: Owl" (the stored label of StreamMarkerAuthor::label() is English).
QString streamMarkerAuthorText(const Translator &texts, const StreamMarkerAuthor &author);
// "21:47:05" in local time.
QString formatStreamMarkerClock(UtcTime instant);
// The public YouTube watch page of a broadcast at an offset:
// https://www.youtube.com/watch?v=<id>&t=<seconds>s. The seconds are never
// negative and stop at a bound far above any real broadcast.
QUrl streamMarkerYouTubeWatchUrl(const QString &videoId, std::chrono::microseconds offset);
