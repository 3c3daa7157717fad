#pragma once

#include "core/common/json.h"

#include <string_view>

// Parses JSON text into an ordered Json in time linear in the text. The
// library's own ordered parse looks each new key up among the object's
// earlier keys one by one, so an object of n keys costs n² comparisons
// (100,000 keys hold the event loop for half a minute); this builder keeps
// an index of the keys once an object has more than a few. A key given
// twice keeps its first place and its last value, as the library's parse
// does. Throws nlohmann::json::parse_error on text that is not JSON.
Json buildJsonDocument(std::string_view utf8);
