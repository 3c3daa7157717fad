#pragma once

#include "core/common/json.h"

#include <QString>
#include <QtGlobal>

#include <optional>
#include <typeinfo>

// Typed reads of one field of a decoded JSON object, shared by the column
// codecs. `object` must be a JSON object; a missing key reads as null.
namespace json_fields {

const Json &field(const Json &object, const char *key);

// The text of a string field, else nothing.
std::optional<QString> textIfString(const Json &object, const char *key);
// A string field, or "" when missing or of another type.
QString textOrEmpty(const Json &object, const char *key);
// A string that is not blank after trimming (kept untrimmed), else nothing.
std::optional<QString> nonBlankText(const Json &object, const char *key);
// A string or null/missing; any other type throws TypeError.
std::optional<QString> optionalText(const Json &object, const char *key, const char *what);
// True only for JSON true.
bool isTrue(const Json &object, const char *key);
// An integer as it is, another number truncated towards zero (clamped to the
// int64 range), else nothing.
std::optional<qint64> optionalInteger(const Json &object, const char *key);
// Any number as a real, else nothing.
std::optional<double> optionalReal(const Json &object, const char *key);
// A JSON object field, else an empty object.
Json objectOrEmpty(const Json &object, const char *key);

// Writes an optional text as the text or JSON null.
Json textOrNull(const std::optional<QString> &text);
Json integerOrNull(const std::optional<qint64> &value);

// The readable C++ name of a dynamic type, for "unsupported type" errors.
QString typeNameOf(const std::type_info &type);

} // namespace json_fields
