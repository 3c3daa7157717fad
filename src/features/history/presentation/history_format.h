#pragma once

#include "core/common/utc_time.h"

#include <QString>

#include <optional>

// The fixed forms the history pages show times, ranges, durations and
// counts in. They take no locale: only the running session's duration is
// a translated text, which the caller passes in.

// "09:05": hour and minute in local time.
QString formatHistoryTime(UtcTime instant);
// "5 Mar 2025": day, English month abbreviation and year in local time.
QString formatHistoryDate(UtcTime instant);
// "19:02 — 21:47", or "19:02 — LIVE" without an end.
QString formatHistoryRange(UtcTime start, std::optional<UtcTime> end);
// "45m", "2h 5m" (seconds dropped, hours never roll into days), or
// `liveText` without an end.
QString formatHistoryDuration(UtcTime start, std::optional<UtcTime> end, const QString &liveText);
// "1 234 567": digits in groups of three, separated by plain spaces.
QString formatHistoryNumber(qint64 count);
