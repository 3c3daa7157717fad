#pragma once

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

// Every JSON that is stored or sent is an ordered_json: it keeps key order and
// keeps integers and reals apart (1.0 stays 1.0). Qt's JSON classes sort keys
// and merge 1 and 1.0, so they are not used for stored or sent JSON.
using Json = nlohmann::ordered_json;

// The deepest nesting of arrays and objects parseJson accepts. Every JSON
// that enters the program goes through parseJson, so nothing deeper reaches
// the recursive parts (the serializer, the Unicode repair, value copies) and
// a hostile document cannot exhaust the stack.
inline constexpr int maxJsonNestingDepth = 256;

// Parses JSON text (UTF-8). Unpaired \uD800-\uDFFF escapes, which the parser
// would reject, are first rewritten to \uFFFD; invalid UTF-8 bytes inside
// strings become U+FFFD. Throws FormatException on text that is not JSON and
// on documents nested deeper than maxJsonNestingDepth.
Json parseJson(std::string_view utf8);
Json parseJson(const QByteArray &utf8);
Json parseJson(const QString &text);

// Compact JSON text (UTF-8, non-ASCII kept as is).
std::string dumpJson(const Json &value);
QByteArray dumpJsonBytes(const Json &value);
QString dumpJsonText(const Json &value);

// Rewrites each unpaired \uD800-\uDFFF escape of JSON text to \uFFFD.
std::string repairLoneSurrogateEscapes(std::string_view utf8);

// Text conversions at the JSON boundary. toJsonString repairs unpaired
// surrogates first (QString::toUtf8 would turn them into '?').
std::string toJsonString(const QString &text);
QString fromJsonString(const std::string &utf8);
QString jsonStringValue(const Json &value); // the string of a JSON string, else empty

// Convenience typed reads that never throw.
bool isJsonInteger(const Json &value);

// JSON-safe conversions of the project's own value types, so that
// Json{{"at", time}, {"name", text}} writes what is stored and sent:
// a UtcTime as its UTC ISO 8601 text, a QString repaired to UTF-8, a QUrl as
// its encoded text form. (Named enumerations write their value name, see
// enum_names.h.)
class UtcTime;
class QUrl;
void to_json(Json &json, const UtcTime &time);
void to_json(Json &json, const QString &text);
void to_json(Json &json, const QUrl &url);
