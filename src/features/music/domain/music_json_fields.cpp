#include "features/music/domain/music_json_fields.h"

#include "core/common/lumora_exception.h"

#include <cmath>

namespace MusicJsonFields {

namespace {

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
    if (value->is_number_integer())
        return value->get<qint64>();
    const double number = value->get<double>();
    if (!std::isfinite(number))
        throwMusicFieldType(key);
    return static_cast<qint64>(std::trunc(number));
}

int boundedInt(const Json &object, const char *key, int fallback, int max)
{
    const Json *value = musicFieldValue(object, key);
    if (!value || !value->is_number())
        return fallback;
    double number = value->is_number_integer() ? static_cast<double>(value->get<qint64>()) : value->get<double>();
    if (std::isnan(number))
        return fallback;
    number = std::trunc(number);
    if (number < 1)
        return 1;
    if (number > max)
        return max;
    return static_cast<int>(number);
}

Json textOrNull(const std::optional<QString> &text) { return text ? Json(*text) : Json(nullptr); }

Json timeOrNull(const std::optional<UtcTime> &time) { return time ? Json(*time) : Json(nullptr); }

} // namespace MusicJsonFields
