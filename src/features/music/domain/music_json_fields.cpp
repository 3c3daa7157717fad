/*
 * Reads single fields out of JSON objects for the music records and writes optional values back as
 * JSON. The readers share one lookup and differ in what they do with a bad value: fall back, give
 * none or throw.
 */
#include "features/music/domain/music_json_fields.h"

#include "core/common/json_number.h"
#include "core/common/lumora_exception.h"

#include <cmath>

namespace MusicJsonFields {

namespace {

// The result points into the caller's object and must not outlive it. A non-object counts as a
// missing key, but a JSON null is returned as a value, so the strict readers test for it
// themselves.
const Json *musicFieldValue(const Json &object, const char *key)
{
    if (!object.is_object())
        return nullptr;
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

[[noreturn]] void throwMusicFieldType(const char *key)
{
    throw FormatException(QStringLiteral("Invalid value of \"%1\".").arg(QString::fromLatin1(key)));
}

} // namespace

bool boolOr(const Json &object, const char *key, bool fallback)
{
    const Json *value = musicFieldValue(object, key);
    return value && value->is_boolean() ? value->get<bool>() : fallback;
}

bool isExactlyTrue(const Json &object, const char *key)
{
    const Json *value = musicFieldValue(object, key);
    return value && value->is_boolean() && value->get<bool>();
}

std::optional<QString> strictText(const Json &object, const char *key)
{
    const Json *value = musicFieldValue(object, key);
    if (!value || value->is_null())
        return std::nullopt;
    if (!value->is_string())
        throwMusicFieldType(key);
    return fromJsonString(value->get_ref<const std::string &>());
}

std::optional<UtcTime> strictTime(const Json &object, const char *key)
{
    const std::optional<QString> text = strictText(object, key);
    if (!text)
        return std::nullopt;
    return UtcTime::parseIso8601(*text);
}

std::optional<qint64> strictTruncatedInteger(const Json &object, const char *key)
{
    const Json *value = musicFieldValue(object, key);
    if (!value || value->is_null())
        return std::nullopt;
    if (!value->is_number())
        throwMusicFieldType(key);
    // Refusing instead of clamping lets an oversized number surface as an error, not as a silently
    // altered value.
    const std::optional<qint64> number = jsonIntegerAs<qint64>(*value, OutOfRange::refuse);
    if (!number)
        throwMusicFieldType(key);
    return number;
}

int boundedInt(const Json &object, const char *key, int fallback, int max)
{
    const Json *value = musicFieldValue(object, key);
    if (!value || !value->is_number())
        return fallback;
    // With max 20, 35 gives 20 and 0 gives 1; the fallback is used when the conversion yields no
    // integer, and is itself not bounded.
    return int(jsonInteger(*value, 1, max, OutOfRange::clamp).value_or(fallback));
}

Json textOrNull(const std::optional<QString> &text) { return text ? Json(*text) : Json(nullptr); }

Json timeOrNull(const std::optional<UtcTime> &time) { return time ? Json(*time) : Json(nullptr); }

} // namespace MusicJsonFields
