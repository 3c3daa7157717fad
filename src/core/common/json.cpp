/*
 * Turns text into Json values and back, replacing ill-formed Unicode on the way. Parsing checks
 * the nesting of the raw text, repairs surrogate escapes, then builds the document, with a second
 * attempt on cleaned bytes if the first is rejected. The other parseJson and dump overloads
 * convert their text type around the std::string forms. SharedJson's constructors live here too,
 * and default-made ones share a single empty object.
 */
#include "core/common/json.h"

#include "core/common/json_document_builder.h"

#include "core/common/lumora_exception.h"
#include "core/common/shared_json.h"
#include "core/common/utc_time.h"
#include "core/common/well_formed_unicode.h"

#include <QUrl>

#include <optional>

namespace {

std::optional<unsigned> hexUnitAt(std::string_view text, std::size_t pos)
{
    // Expects text[pos] == '\\' and text[pos + 1] == 'u'.
    if (pos + 6 > text.size() || text[pos] != '\\' || text[pos + 1] != 'u')
        return std::nullopt;
    unsigned value = 0;
    for (std::size_t i = pos + 2; i < pos + 6; ++i) {
        const char c = text[i];
        // Makes room for the next four bits: the digits 00e9 give 0, 0, 0xe and then 0xe9.
        value <<= 4;
        if (c >= '0' && c <= '9')
            value |= static_cast<unsigned>(c - '0');
        else if (c >= 'a' && c <= 'f')
            value |= static_cast<unsigned>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            value |= static_cast<unsigned>(c - 'A' + 10);
        else
            return std::nullopt;
    }
    return value;
}

bool isHigh(unsigned unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLow(unsigned unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

} // namespace

std::string repairLoneSurrogateEscapes(std::string_view text)
{
    std::string out;
    // Room for the whole result: a replacement escape has six characters, like the one it
    // replaces.
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        // A backslash that ends the text is copied like an ordinary character and left for the
        // parser to judge.
        if (text[i] != '\\' || i + 1 >= text.size()) {
            out.push_back(text[i++]);
            continue;
        }
        const auto unit = hexUnitAt(text, i);
        if (!unit) {
            // Any other escape: copy it whole so an escaped backslash is never
            // mistaken for the start of a \u escape.
            out.append(text.substr(i, 2));
            i += 2;
            continue;
        }
        if (isHigh(*unit)) {
            const auto next = hexUnitAt(text, i + 6);
            if (next && isLow(*next)) {
                out.append(text.substr(i, 12));
                i += 12;
                continue;
            }
            out.append("\\uFFFD");
        } else if (isLow(*unit)) {
            out.append("\\uFFFD");
        } else {
            out.append(text.substr(i, 6));
        }
        i += 6;
    }
    return out;
}

namespace {

// Refuses a document nested deeper than the limit before the parser (which
// recurses per level when the value is later copied or written) sees it.
void checkNestingDepth(std::string_view text)
{
    // Counts only brackets outside strings: 256 open levels pass and the 257th throws. A closing
    // bracket with nothing open leaves the depth at 0, as syntax is the parser's concern.
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            // Skips the escaped character, so \" does not end the string and the brackets after it
            // stay uncounted.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > maxJsonNestingDepth) {
                throw FormatException(
                    QStringLiteral("JSON nested deeper than %1 levels at byte %2").arg(maxJsonNestingDepth).arg(i));
            }
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
}

} // namespace

Json parseJson(std::string_view utf8)
{
    checkNestingDepth(utf8);
    const std::string repaired = repairLoneSurrogateEscapes(utf8);
    try {
        return buildJsonDocument(repaired);
    } catch (const nlohmann::json::exception &error) {
        // The parser also rejects invalid UTF-8 inside strings; retry once with
        // such bytes replaced by U+FFFD before calling the text malformed.
        const std::string sanitized = QString::fromStdString(repaired).toStdString();
        // Equal text means invalid bytes were not the cause, and parsing it again would fail the
        // same way.
        if (sanitized != repaired) {
            try {
                return buildJsonDocument(sanitized);
            } catch (const nlohmann::json::exception &) {
            }
        }
        // Carries the first attempt's message, also when the second one failed.
        throw FormatException(QString::fromUtf8(error.what()));
    }
}

Json parseJson(const QByteArray &utf8)
{
    return parseJson(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

Json parseJson(const QString &text) { return parseJson(ensureWellFormedUnicode(text).toUtf8()); }

std::string dumpJson(const Json &value)
{
    // An indent of -1 writes one line, and the replace handler puts U+FFFD for invalid UTF-8 where
    // the default would throw.
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

QByteArray dumpJsonBytes(const Json &value) { return QByteArray::fromStdString(dumpJson(value)); }

QString dumpJsonText(const Json &value) { return QString::fromStdString(dumpJson(value)); }

std::string toJsonString(const QString &text) { return ensureWellFormedUnicode(text).toStdString(); }

QString fromJsonString(const std::string &utf8) { return QString::fromStdString(utf8); }

QString jsonStringValue(const Json &value)
{
    return value.is_string() ? fromJsonString(value.get_ref<const std::string &>()) : QString();
}

// Goes by the stored type, not the value: 1 is an integer, 1.0 is not.
bool isJsonInteger(const Json &value) { return value.is_number_integer(); }

void to_json(Json &json, const UtcTime &time) { json = toJsonString(time.toIso8601()); }
void to_json(Json &json, const QString &text) { json = toJsonString(text); }
void to_json(Json &json, const QUrl &url) { json = toJsonString(url.toString(QUrl::FullyEncoded)); }

const std::shared_ptr<const Json> &SharedJson::emptyObject()
{
    // Built on first use, so a SharedJson made during static initialisation elsewhere finds it
    // ready.
    static const auto empty = std::make_shared<const Json>(Json::object());
    return empty;
}

SharedJson::SharedJson() : _value(emptyObject()) {}

SharedJson::SharedJson(Json value) : _value(std::make_shared<const Json>(std::move(value))) {}
