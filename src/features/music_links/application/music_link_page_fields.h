#pragma once

#include "core/common/json.h"
#include "core/common/json_number.h"

#include <QString>

#include <limits>
#include <optional>

// Fields of what a player page reports, read the one checked way by the
// link player's state and its steps.
namespace music_link_page_fields {

// A whole number of a page's report, rounded; none when absent, not a
// number or beyond 64 bits.
inline std::optional<qint64> roundedInteger(const Json &map, const char *key)
{
    const auto it = map.find(key);
    if (it == map.end())
        return std::nullopt;
    return jsonRoundedInteger(*it, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max(),
                              OutOfRange::refuse);
}

// A text field, trimmed; none when absent, not text or blank.
inline std::optional<QString> trimmedText(const Json &map, const char *key)
{
    const auto it = map.find(key);
    if (it == map.end() || !it->is_string())
        return std::nullopt;
    const QString text = QString::fromStdString(it->get<std::string>()).trimmed();
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

// A field as the trace shows it: its JSON text, or "null" when absent.
inline QString traceText(const Json &map, const char *key)
{
    const auto it = map.find(key);
    return it == map.end() ? QStringLiteral("null") : QString::fromStdString(it->dump());
}

} // namespace music_link_page_fields
