#pragma once

#include "core/common/utc_time.h"

#include <QString>

#include <optional>

class Translator;

// The forms the history pages show times, ranges, durations and counts in.
// Dates, durations and the open end of a range are in the interface
// language: its pattern and unit texts from the tables, its month names
// from the translator's locale.

// "09:05": hour and minute in local time.
QString formatHistoryTime(UtcTime instant);
// "5 Mar 2025" in English (its own month abbreviations: "Sep", never
// "Sept"), elsewhere "ui.historyDatePattern" in the locale's month names:
// the local date.
QString formatHistoryDate(const Translator &texts, UtcTime instant);
// "19:02 — 21:47", or "19:02 — LIVE" (the language's "LIVE") without an end.
QString formatHistoryRange(const Translator &texts, UtcTime start, std::optional<UtcTime> end);
// "45m", "2h 5m" in English (seconds dropped, hours never roll into days),
// or `liveText` without an end.
QString formatHistoryDuration(const Translator &texts, UtcTime start, std::optional<UtcTime> end,
                              const QString &liveText);
// "1 234 567": digits in groups of three, separated by plain spaces.
QString formatHistoryNumber(qint64 count);
