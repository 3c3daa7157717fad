#pragma once

#include "core/common/json.h"

#include <QString>

// The JSON text of a value, JSON-safe: every text is well-formed UTF-8 (the
// project's to_json conversions already write times, enumerations, URLs and
// repaired texts; any invalid UTF-8 left is replaced while writing).
QString encodeJsonValue(const Json &value);

// Parses JSON text and repairs every text in it. Throws FormatException on
// text that is not JSON.
Json decodeJsonValue(const QString &text);

// Like decodeJsonValue, but the value must be a JSON object; otherwise
// FormatException "Expected a JSON object.".
Json decodeJsonMap(const QString &text);
