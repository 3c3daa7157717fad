/*
 * Turns the management service's JSON into moderator and room values and refuses a malformed
 * answer with FormatException instead of filling in defaults. A room checks its own id and list,
 * then hands each list entry to the moderator reader, so one bad moderator fails the whole room.
 * Presence and type are checked before a field is converted. Timestamps go through the shared time
 * parser, which turns a time without a zone from local time into UTC.
 */
#include "features/moderation/domain/moderator_user.h"

#include "core/common/lumora_exception.h"

#include <QDateTime>
#include <QTimeZone>

#include <cmath>
#include <limits>

namespace {

// False for a missing key as well as for a value of another type, so a caller may use json.at(key)
// after a true.
bool moderatorFieldIsText(const Json &json, const char *key)
{
    const auto it = json.find(key);
    return it != json.end() && it->is_string();
}

// Needs the key to be checked beforehand; `failure` is the message only for a text that is no
// time.
UtcTime requireModeratorTime(const Json &json, const char *key, const QString &failure)
{
    const std::optional<UtcTime> time = parseModeratorTime(jsonStringValue(json.at(key)));
    if (!time)
        throw FormatException(failure);
    return *time;
}

} // namespace

std::optional<UtcTime> parseModeratorTime(const QString &text)
{
    const std::optional<UtcTime> parsed = UtcTime::parseIso8601(text);
    if (!parsed)
        return std::nullopt;
    // The parser takes a time without a zone as UTC; the service means the
    // local time then.
    const qsizetype timeStart = std::max(text.indexOf(QLatin1Char('T')), text.indexOf(QLatin1Char(' ')));
    // "2024-05-01T10:00-03:00" leaves "10:00-03:00". Cutting off the date first keeps its hyphens
    // from passing for a zone offset. A bare date leaves nothing and so counts as having no zone.
    const QString timePart = timeStart < 0 ? QString() : text.mid(timeStart + 1);
    const bool zoned = timePart.endsWith(QLatin1Char('Z'), Qt::CaseInsensitive) || timePart.contains(QLatin1Char('+'))
                       || timePart.contains(QLatin1Char('-'));
    if (zoned)
        return parsed;
    // Reads the clock time in UTC and sets the same date and time up as local time, to learn the
    // offset in force on that day. At two hours ahead of UTC, a text of 10:00 was parsed as 10:00
    // UTC; taking off 7200 seconds gives 08:00 UTC.
    const QDateTime asUtc = QDateTime::fromMSecsSinceEpoch(parsed->millis(), Qt::UTC);
    const QDateTime asLocal(asUtc.date(), asUtc.time(), Qt::LocalTime);
    return *parsed - std::chrono::seconds(asLocal.offsetFromUtc());
}

ModeratorUser ModeratorUser::fromJson(const Json &json)
{
    const QString invalid = QStringLiteral("Invalid moderator response.");
    if (!json.is_object() || !moderatorFieldIsText(json, "id") || !moderatorFieldIsText(json, "name")
        || !moderatorFieldIsText(json, "createdAt") || !moderatorFieldIsText(json, "updatedAt"))
        throw FormatException(invalid);
    const auto scopes = json.find("scopes");
    const auto active = json.find("active");
    const auto devices = json.find("deviceCount");
    if (scopes == json.end() || !scopes->is_array() || active == json.end() || !active->is_boolean()
        || devices == json.end() || !devices->is_number())
        throw FormatException(invalid);

    ModeratorUser user;
    // A pass over the types alone, so an entry that is no text is reported as such even when an
    // unknown name stands before it.
    for (const Json &item : *scopes) {
        if (!item.is_string())
            throw FormatException(QStringLiteral("Invalid moderator scope response."));
    }
    for (const Json &item : *scopes) {
        const std::optional<ModeratorScope> scope = moderatorScopeFromWire(jsonStringValue(item));
        if (!scope)
            throw FormatException(QStringLiteral("Unknown moderator scope response."));
        // A repeat keeps its first position. A missing viewMessages is not added here; that is the
        // work of normalizeModeratorScopes.
        insertModeratorScope(user.scopes, *scope);
    }
    const QString badTime = QStringLiteral("Invalid moderator timestamp response.");
    user.createdAt = requireModeratorTime(json, "createdAt", badTime);
    user.updatedAt = requireModeratorTime(json, "updatedAt", badTime);
    user.id = jsonStringValue(json.at("id"));
    user.name = jsonStringValue(json.at("name"));
    user.active = active->get<bool>();
    // A fraction is cut toward zero; a count no int holds is no count.
    const double count = std::trunc(devices->get<double>());
    // Checked on the double, because casting one that int cannot hold is undefined. 2.9 has become
    // 2 and passes; 2147483648 is refused.
    if (!std::isfinite(count) || count < std::numeric_limits<int>::min() || count > std::numeric_limits<int>::max())
        throw FormatException(invalid);
    user.deviceCount = devices->is_number_integer() ? static_cast<int>(devices->get<std::int64_t>())
                                                    : static_cast<int>(count);
    return user;
}

// Returns a copy, so the result outlives the snapshot; nullopt when no id matches.
std::optional<ModeratorUser> ModeratorRoomSnapshot::moderator(const QString &moderatorId) const
{
    for (const ModeratorUser &user : moderators) {
        if (user.id == moderatorId)
            return user;
    }
    return std::nullopt;
}

ModeratorRoomSnapshot ModeratorRoomSnapshot::fromJson(const Json &json)
{
    // For a non-object, end() only fills the variable: the condition below tests is_object again
    // before it looks at the iterator.
    const auto list = json.is_object() ? json.find("moderators") : json.end();
    if (!json.is_object() || !moderatorFieldIsText(json, "id") || list == json.end() || !list->is_array())
        throw FormatException(QStringLiteral("Invalid moderator room response."));
    ModeratorRoomSnapshot room;
    room.id = jsonStringValue(json.at("id"));
    for (const Json &item : *list) {
        // Tested here for a message of its own; the moderator reader would refuse a non-object
        // with its general text.
        if (!item.is_object())
            throw FormatException(QStringLiteral("Invalid moderator room user response."));
        room.moderators.append(ModeratorUser::fromJson(item));
    }
    return room;
}
