/*
 * Reads single values out of JSON whose shape is not guaranteed. Each reader that takes a key goes
 * through field(), which answers null for a missing key and for a container that is no object.
 * They differ on a value of the wrong kind: optionalText() and text() throw, while object(),
 * flag(), time() and texts() treat it like a missing one.
 */
#include "features/youtube/domain/youtube_json_reading.h"

#include "core/common/json_number.h"
#include "core/common/lumora_exception.h"

namespace youtube_json {

const Json &field(const Json &object, std::string_view key)
{
    // Static because a reference to it is returned and must outlive the call.
    static const Json null;
    if (!object.is_object())
        return null;
    const auto found = object.find(key);
    return found == object.end() ? null : *found;
}

const Json &object(const Json &from, std::string_view key)
{
    static const Json empty = Json::object();
    const Json &value = field(from, key);
    return value.is_object() ? value : empty;
}

std::optional<QString> optionalText(const Json &object, std::string_view key)
{
    const Json &value = field(object, key);
    if (value.is_null())
        return std::nullopt;
    // A string_view need not end in a zero byte, so the key's length is passed along.
    if (!value.is_string())
        throw TypeError(QStringLiteral("\"%1\" is not a text.").arg(QString::fromUtf8(key.data(), qsizetype(key.size()))));
    return fromJsonString(value.get_ref<const std::string &>());
}

QString text(const Json &object, std::string_view key, const QString &fallback)
{
    // An empty text counts as present and does not bring in the fallback.
    return optionalText(object, key).value_or(fallback);
}

std::optional<QString> nonBlankText(const std::optional<QString> &text)
{
    if (text && !text->trimmed().isEmpty())
        return text;
    return std::nullopt;
}

qint64 integer(const Json &object, std::string_view key, qint64 fallback)
{
    return jsonIntegerAs<qint64>(field(object, key), OutOfRange::refuse).value_or(fallback);
}

bool flag(const Json &object, std::string_view key)
{
    const Json &value = field(object, key);
    // The kind is tested first because get<bool>() throws on anything but a boolean; 1 and "true"
    // therefore read as false.
    return value.is_boolean() && value.get<bool>();
}

std::optional<UtcTime> time(const Json &object, std::string_view key)
{
    const Json &value = field(object, key);
    if (!value.is_string())
        return std::nullopt;
    return UtcTime::parseIso8601(fromJsonString(value.get_ref<const std::string &>()));
}

QStringList texts(const Json &object, std::string_view key)
{
    QStringList result;
    const Json &value = field(object, key);
    if (!value.is_array())
        return result;
    for (const Json &item : value)
        if (item.is_string())
            result.append(fromJsonString(item.get_ref<const std::string &>()));
    return result;
}

} // namespace youtube_json
