/*
 * Reads single members of a JSON object as a wanted type. Lookups go through memberOf, so a
 * container that is not an object behaves like one without the key. The readers differ on a value
 * of the wrong type: those for text throw, while the others give an empty object, none or false.
 */
#include "features/twitch/domain/twitch_json.h"

#include "core/common/json_number.h"
#include "core/common/lumora_exception.h"

#include <cmath>
#include <limits>

namespace twitch_json {

namespace {

// The pointer refers into the given object and is valid only while that member exists.
const Json *memberOf(const Json &object, std::string_view key)
{
    if (!object.is_object())
        return nullptr;
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

} // namespace

const Json &objectAt(const Json &object, std::string_view key)
{
    // Static because a reference to it is returned; this also lets calls be nested without
    // checking each level.
    static const Json empty = Json::object();
    const Json *member = memberOf(object, key);
    return member && member->is_object() ? *member : empty;
}

std::optional<QString> textAt(const Json &object, std::string_view key)
{
    const Json *member = memberOf(object, key);
    if (!member || member->is_null())
        return std::nullopt;
    if (!member->is_string())
        throw TypeError(QStringLiteral("\"%1\" is a %2, not a String")
                            .arg(QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size())),
                                 QString::fromUtf8(member->type_name())));
    return fromJsonString(member->get_ref<const std::string &>());
}

std::optional<QString> nonBlankTextAt(const Json &object, std::string_view key)
{
    std::optional<QString> text = textAt(object, key);
    // Trimming serves only the test; the text is returned with its spaces.
    if (text && text->trimmed().isEmpty())
        return std::nullopt;
    return text;
}

std::optional<QString> nonEmptyTextAt(const Json &object, std::string_view key)
{
    std::optional<QString> text = textAt(object, key);
    if (text && text->isEmpty())
        return std::nullopt;
    return text;
}

std::optional<qint64> integerAt(const Json &object, std::string_view key)
{
    const Json *member = memberOf(object, key);
    if (!member)
        return std::nullopt;
    return jsonIntegerAs<qint64>(*member, OutOfRange::refuse);
}

bool isTrue(const Json &object, std::string_view key)
{
    const Json *member = memberOf(object, key);
    // The type is tested before get, which throws for a non-boolean; the number 1 and the text
    // "true" therefore give false.
    return member && member->is_boolean() && member->get<bool>();
}

} // namespace twitch_json
