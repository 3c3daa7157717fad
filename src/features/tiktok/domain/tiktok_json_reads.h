#pragma once

#include "core/common/json.h"
#include "core/common/utc_time.h"

#include <QString>
#include <QtGlobal>

#include <initializer_list>
#include <optional>

// The lenient reads every TikTok normalizer applies to decoded JSON: the
// connector service forwards TikTok's messages with fields of any type, so
// no read ever throws; a value of an unexpected kind reads as absent.
namespace tiktok_json {

// The value under `key` of an object; null for a missing key or a non-object.
const Json &at(const Json &object, const char *key);
// The value when it is an object, else an empty object.
const Json &mapValue(const Json &value);
// mapValue of the value under `key`.
const Json &mapAt(const Json &object, const char *key);
// The first of the keys whose map value is not empty; an empty object when none.
const Json &firstMap(const Json &object, std::initializer_list<const char *> keys);

// A string that is not blank after trimming, trimmed.
std::optional<QString> textValue(const Json &value);
std::optional<QString> textAt(const Json &object, const char *key);
// The first key with a text value.
std::optional<QString> firstText(const Json &object, std::initializer_list<const char *> keys);

// An integer as it is; a real truncated toward zero; a text holding an
// optionally signed decimal integer (surrounding white space ignored).
std::optional<qint64> integerValue(const Json &value);
std::optional<qint64> integerAt(const Json &object, const char *key);
// The first key whose integer value lies in 1..999.
std::optional<qint64> firstLevel(const Json &object, std::initializer_list<const char *> keys);

// A text value, or a number's decimal text (a real keeps its fraction: 12.0).
std::optional<QString> idText(const Json &value);
// Any value as text: a string unchanged, a number or bool as written, null as
// nothing, containers as compact JSON.
std::optional<QString> anyText(const Json &value);
// The unsigned 64-bit number split by protobuf codecs into {"low", "high"}
// (each the low 32 bits of a signed integer), as decimal text.
std::optional<QString> splitIdText(const Json &value);

// Seconds or milliseconds since the Unix epoch (values up to 100,000,000,000
// are seconds). Absent, zero, negative and unrepresentable values give nothing.
std::optional<UtcTime> epochTime(const Json &value);

// The boolean true, the integer 1, or the text "1" / "true".
bool truthy(const Json &value);

// Text of a string value, unchanged (not trimmed), or nothing.
std::optional<QString> rawString(const Json &value);

} // namespace tiktok_json
