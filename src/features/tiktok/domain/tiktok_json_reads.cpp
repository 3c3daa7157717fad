/*
 * Reads loosely typed JSON in two layers: lookups that return references, and converters that turn
 * one value into an optional. The variants taking keys chain the two, so a missing key, a wrong
 * container and a wrong kind end in the same empty answer. The lookups fall back to two shared
 * constants instead of failing, which lets callers nest them without checks. A returned reference
 * points into the JSON passed in or at one of those constants, so the caller's JSON must outlive
 * it.
 */
#include "features/tiktok/domain/tiktok_json_reads.h"

#include "core/common/json_number.h"

#include <cmath>
#include <limits>

namespace tiktok_json {

namespace {

// Static storage gives at() something lasting to refer to when there is no value; a reference to a
// local would dangle.
const Json &nullJson()
{
    static const Json value;
    return value;
}

const Json &emptyObject()
{
    static const Json value = Json::object();
    return value;
}

// Parses the whole text or nothing: " +42 " gives 42, while "12.5", "-" and "" give nothing.
std::optional<qint64> parseInteger(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    qsizetype i = 0;
    if (trimmed[0] == QLatin1Char('+') || trimmed[0] == QLatin1Char('-'))
        i = 1;
    if (i >= trimmed.size())
        return std::nullopt;
    for (qsizetype j = i; j < trimmed.size(); ++j) {
        if (trimmed[j] < QLatin1Char('0') || trimmed[j] > QLatin1Char('9'))
            return std::nullopt;
    }
    // Digits alone do not prove that the number fits: "9223372036854775808" passes the loop and is
    // refused through ok.
    bool ok = false;
    const qint64 value = trimmed.toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

} // namespace

const Json &at(const Json &object, const char *key)
{
    if (!object.is_object())
        return nullJson();
    const auto found = object.find(key);
    return found == object.end() ? nullJson() : *found;
}

const Json &mapValue(const Json &value) { return value.is_object() ? value : emptyObject(); }

const Json &mapAt(const Json &object, const char *key) { return mapValue(at(object, key)); }

const Json &firstMap(const Json &object, std::initializer_list<const char *> keys)
{
    // An empty map or a value of another kind does not end the search, so a later key can still
    // answer.
    for (const char *key : keys) {
        const Json &map = mapAt(object, key);
        if (!map.empty())
            return map;
    }
    return emptyObject();
}

std::optional<QString> textValue(const Json &value)
{
    if (!value.is_string())
        return std::nullopt;
    const QString text = fromJsonString(value.get_ref<const std::string &>()).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

std::optional<QString> textAt(const Json &object, const char *key) { return textValue(at(object, key)); }

std::optional<QString> firstText(const Json &object, std::initializer_list<const char *> keys)
{
    for (const char *key : keys) {
        if (auto text = textAt(object, key))
            return text;
    }
    return std::nullopt;
}

std::optional<qint64> integerValue(const Json &value)
{
    if (value.is_number())
        return jsonIntegerAs<qint64>(value, OutOfRange::refuse);
    if (value.is_string())
        return parseInteger(fromJsonString(value.get_ref<const std::string &>()));
    return std::nullopt;
}

std::optional<qint64> integerAt(const Json &object, const char *key) { return integerValue(at(object, key)); }

std::optional<qint64> firstLevel(const Json &object, std::initializer_list<const char *> keys)
{
    // An out-of-range value is passed over like a missing one: with level 0 and grade 12, the keys
    // level, grade give 12.
    for (const char *key : keys) {
        const std::optional<qint64> value = integerAt(object, key);
        if (value && *value >= 1 && *value <= 999)
            return value;
    }
    return std::nullopt;
}

std::optional<QString> idText(const Json &value)
{
    // Number 12 and text "12" give the same id, so the kind chosen by the sender does not matter.
    if (value.is_number())
        return QString::fromStdString(value.dump());
    return textValue(value);
}

std::optional<QString> anyText(const Json &value)
{
    if (value.is_null())
        return std::nullopt;
    if (value.is_string())
        return fromJsonString(value.get_ref<const std::string &>());
    return QString::fromStdString(dumpJson(value));
}

std::optional<QString> splitIdText(const Json &value)
{
    if (!value.is_object())
        return std::nullopt;
    const std::optional<qint64> low = integerAt(value, "low");
    const std::optional<qint64> high = integerAt(value, "high");
    if (!low || !high)
        return std::nullopt;
    // The cast to quint32 drops the sign extension of a negative half; without it a low of -1
    // would set the upper 32 bits too. With high 1 and low -1 the result is 4294967296 +
    // 4294967295 = 8589934591.
    const quint64 combined =
        (static_cast<quint64>(static_cast<quint32>(*high)) << 32) | static_cast<quint64>(static_cast<quint32>(*low));
    return QString::number(combined);
}

std::optional<UtcTime> epochTime(const Json &value)
{
    const std::optional<qint64> number = integerValue(value);
    if (!number || *number <= 0)
        return std::nullopt;
    constexpr qint64 secondsLimit = 100'000'000'000;
    // Beyond the range of date-times (±8.64e15 ms from the epoch) there is no time.
    constexpr qint64 maxMillis = 8'640'000'000'000'000;
    qint64 millis = *number;
    // 1,700,000,000 is scaled to 1,700,000,000,000, while 100,000,000,001 is already taken as
    // milliseconds. Scaling only values up to the limit keeps the product at 10^14 or less, far
    // from overflow.
    if (*number <= secondsLimit)
        millis = *number * 1000;
    if (millis > maxMillis)
        return std::nullopt;
    return UtcTime::fromMillis(millis);
}

bool truthy(const Json &value)
{
    if (value.is_boolean())
        return value.get<bool>();
    // A real 1.0 is not an integer kind and reads as false; the texts below must match exactly, so
    // "True" and " 1" are false too.
    if (value.is_number_integer())
        return value == 1;
    if (value.is_string()) {
        const std::string &text = value.get_ref<const std::string &>();
        return text == "1" || text == "true";
    }
    return false;
}

std::optional<QString> rawString(const Json &value)
{
    if (!value.is_string())
        return std::nullopt;
    return fromJsonString(value.get_ref<const std::string &>());
}

} // namespace tiktok_json
