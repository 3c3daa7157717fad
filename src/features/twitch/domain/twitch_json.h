#pragma once

#include "core/common/json.h"

#include <QString>
#include <QtGlobal>

#include <optional>
#include <string_view>

// Lenient reads of Twitch JSON. Twitch sends JSON null for optional fields
// that are absent (the shared-chat "source_*" fields of every ordinary chat
// message, "ends_at" of a permanent ban), so a null always reads as absent.
namespace twitch_json {

// The member as an object; anything else (absent, null, a list) reads as an
// empty object. The reference stays valid as long as `object` does.
const Json &objectAt(const Json &object, std::string_view key);

// The member as text: absent or null gives none; text gives its value; any
// other JSON type throws TypeError naming the key.
std::optional<QString> textAt(const Json &object, std::string_view key);

// textAt, with a blank text (after trimming) read as none.
std::optional<QString> nonBlankTextAt(const Json &object, std::string_view key);

// textAt, with the empty text read as none.
std::optional<QString> nonEmptyTextAt(const Json &object, std::string_view key);

// An integer taken unchanged, another number truncated; anything else
// (text included), and a number no integer can hold, gives none.
std::optional<qint64> integerAt(const Json &object, std::string_view key);

// Whether the member is the JSON literal true.
bool isTrue(const Json &object, std::string_view key);

} // namespace twitch_json
