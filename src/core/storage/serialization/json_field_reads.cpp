/*
 * Gives the column codecs one way to read a field: each reader goes through field(), which turns a
 * missing key into JSON null, and then decides by type. Most misfits become an absent or empty
 * value, while optionalText() throws for them. Two small writers turn absent optionals into
 * explicit nulls.
 */
#include "core/storage/serialization/json_field_reads.h"

#include "core/common/json_number.h"
#include "core/common/lumora_exception.h"

#include <cxxabi.h>

#include <cmath>
#include <cstdlib>
#include <limits>

namespace json_fields {

namespace {

// One static null lets field() return a reference even when the key is missing.
const Json &nullJson()
{
    static const Json null;
    return null;
}

const char *jsonTypeName(const Json &value)
{
    return value.type_name();
}

} // namespace

// The result points into the object or at the shared null, so the object must outlive it and stay
// unmodified while it is used.
const Json &field(const Json &object, const char *key)
{
    const auto it = object.find(key);
    return it == object.end() ? nullJson() : *it;
}

std::optional<QString> textIfString(const Json &object, const char *key)
{
    const Json &value = field(object, key);
    if (!value.is_string())
        return std::nullopt;
    return jsonStringValue(value);
}

QString textOrEmpty(const Json &object, const char *key) { return jsonStringValue(field(object, key)); }

std::optional<QString> nonBlankText(const Json &object, const char *key)
{
    // Trimming is for the test alone: "  a " comes back with its spaces, "   " gives nothing.
    auto text = textIfString(object, key);
    if (!text || text->trimmed().isEmpty())
        return std::nullopt;
    return text;
}

std::optional<QString> optionalText(const Json &object, const char *key, const char *what)
{
    const Json &value = field(object, key);
    if (value.is_null())
        return std::nullopt;
    if (!value.is_string()) {
        // A label holding 5 reports: Expected string or null badge field "label", found number.
        throw TypeError(QStringLiteral("Expected string or null %1 field \"%2\", found %3.")
                            .arg(QLatin1String(what), QLatin1String(key), QLatin1String(jsonTypeName(value))));
    }
    return jsonStringValue(value);
}

bool isTrue(const Json &object, const char *key)
{
    // The type test comes first because get<bool>() throws on other types; 1 and "true" count as
    // false.
    const Json &value = field(object, key);
    return value.is_boolean() && value.get<bool>();
}

std::optional<qint64> optionalInteger(const Json &object, const char *key)
{
    // What an int64 cannot hold is clamped instead of overflowing.
    return jsonIntegerAs<qint64>(field(object, key), OutOfRange::clamp);
}

std::optional<double> optionalReal(const Json &object, const char *key)
{
    const Json &value = field(object, key);
    if (!value.is_number())
        return std::nullopt;
    return value.get<double>();
}

Json objectOrEmpty(const Json &object, const char *key)
{
    const Json &value = field(object, key);
    return value.is_object() ? value : Json::object();
}

Json textOrNull(const std::optional<QString> &text) { return text ? Json(*text) : Json(); }

Json integerOrNull(const std::optional<qint64> &value) { return value ? Json(*value) : Json(); }

QString typeNameOf(const std::type_info &type)
{
    int status = 0;
    char *demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    const QString name = QString::fromUtf8(status == 0 && demangled ? demangled : type.name());
    // __cxa_demangle allocates with malloc, so free() is its match, and only after the name was
    // copied into the QString. On failure the pointer is null, which free() accepts.
    std::free(demangled);
    return name;
}

} // namespace json_fields
