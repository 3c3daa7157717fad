/*
 * Converts command types to and from the relay's snake_case names, deriving both directions from
 * the enumerators' own names so that the two cannot drift apart.
 */
#include "features/moderation/domain/moderation_relay_command.h"

namespace {

// The wire name of a value name: "setUserTtsEnabled" → "set_user_tts_enabled".
QString snakeCase(const QString &camel)
{
    QString wire;
    for (const QChar c : camel) {
        if (c.isUpper()) {
            wire.append(QLatin1Char('_'));
            wire.append(c.toLower());
        } else {
            wire.append(c);
        }
    }
    return wire;
}

} // namespace

QString moderationRelayWireName(ModerationRelayCommandType type) { return snakeCase(toName(type)); }

std::optional<ModerationRelayCommandType> moderationRelayCommandTypeFromWire(const QString &wireName)
{
    // Compares the exact wire spelling of each type in turn; a name that matches none gives
    // nullopt.
    for (const ModerationRelayCommandType type : enumValues<ModerationRelayCommandType>()) {
        if (moderationRelayWireName(type) == wireName)
            return type;
    }
    return std::nullopt;
}
