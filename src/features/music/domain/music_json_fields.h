#pragma once

#include "core/common/json.h"
#include "core/common/utc_time.h"

#include <QString>

#include <optional>

// Field readers shared by the music records. The lenient ones fall back on a
// missing or wrongly typed value; the strict ones (`text…`, `time…` with
// "Strict") throw FormatException naming the key when the value has another
// JSON type than text or null, as the request files require.
namespace MusicJsonFields {

// A JSON boolean, else the fallback.
bool boolOr(const Json &object, const char *key, bool fallback);
// True only when the value is exactly JSON true.
bool isExactlyTrue(const Json &object, const char *key);
// Text, or none for a missing key or null; another type throws.
std::optional<QString> strictText(const Json &object, const char *key);
// An ISO-8601 text parsed to a time; missing, null or unparsable gives none;
// a value that is neither text nor null throws.
std::optional<UtcTime> strictTime(const Json &object, const char *key);
// A number truncated to an integer; missing or null gives none; another type,
// or a number no integer can hold, throws.
std::optional<qint64> strictTruncatedInteger(const Json &object, const char *key);
// A number truncated and clamped to 1..max; anything else gives the fallback.
int boundedInt(const Json &object, const char *key, int fallback, int max);
// An optional text as JSON text or null.
Json textOrNull(const std::optional<QString> &text);
// An optional time as ISO-8601 UTC text or null.
Json timeOrNull(const std::optional<UtcTime> &time);

} // namespace MusicJsonFields
