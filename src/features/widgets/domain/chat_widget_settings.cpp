/*
 * Reads, writes and copies the chat widget's settings, which are held in one plain Values struct.
 * A table ties each switch's JSON key to its member in Values and to the matching optional in
 * Changes, so decoding, encoding and copying loop over the table instead of naming every switch.
 * Decoding throws at the first problem, while copying checks no ranges. Both finish in the
 * constructor, which removes repeated platforms.
 */
#include "features/widgets/domain/chat_widget_settings.h"

#include "core/common/json_number.h"
#include "core/common/lumora_exception.h"

#include <QStringList>

#include <algorithm>
#include <array>
#include <stdexcept>

namespace {

// The two members are pointers to struct members, applied to an object with ".*". Both must refer
// to the same setting as the key: all switches share one type, so a mismatched row would still
// compile.
struct ChatBoolKey {
    const char *key;
    bool ChatWidgetSettings::Values::*value;
    std::optional<bool> ChatWidgetSettings::Changes::*change;
};

using ChatValues = ChatWidgetSettings::Values;
using ChatChanges = ChatWidgetSettings::Changes;

// The boolean fields in their stored order.
constexpr std::array<ChatBoolKey, 19> chatBoolKeys{{
    {"showAvatars", &ChatValues::showAvatars, &ChatChanges::showAvatars},
    {"showUsernames", &ChatValues::showUsernames, &ChatChanges::showUsernames},
    {"showPlatformIndicator", &ChatValues::showPlatformIndicator, &ChatChanges::showPlatformIndicator},
    {"showBadges", &ChatValues::showBadges, &ChatChanges::showBadges},
    {"showModeratorBadge", &ChatValues::showModeratorBadge, &ChatChanges::showModeratorBadge},
    {"showSubscriberBadge", &ChatValues::showSubscriberBadge, &ChatChanges::showSubscriberBadge},
    {"showMemberBadge", &ChatValues::showMemberBadge, &ChatChanges::showMemberBadge},
    {"showVipBadge", &ChatValues::showVipBadge, &ChatChanges::showVipBadge},
    {"showBroadcasterBadge", &ChatValues::showBroadcasterBadge, &ChatChanges::showBroadcasterBadge},
    {"showVerifiedBadge", &ChatValues::showVerifiedBadge, &ChatChanges::showVerifiedBadge},
    {"showFounderBadge", &ChatValues::showFounderBadge, &ChatChanges::showFounderBadge},
    {"showOtherBadge", &ChatValues::showOtherBadge, &ChatChanges::showOtherBadge},
    {"showEvents", &ChatValues::showEvents, &ChatChanges::showEvents},
    {"showGifts", &ChatValues::showGifts, &ChatChanges::showGifts},
    {"showSubscriptions", &ChatValues::showSubscriptions, &ChatChanges::showSubscriptions},
    {"showFollows", &ChatValues::showFollows, &ChatChanges::showFollows},
    {"showEventLabels", &ChatValues::showEventLabels, &ChatChanges::showEventLabels},
    {"showGiftImages", &ChatValues::showGiftImages, &ChatChanges::showGiftImages},
    {"showPinCountdown", &ChatValues::showPinCountdown, &ChatChanges::showPinCountdown},
}};

// Separates two failures: a missing or non-integer value is reported with its key, a number
// outside the limits with the caller's message. For topFadePercent, "10" as text gives the first
// and 61 the second. The cast cannot lose anything, as the limits passed in this file go no higher
// than 300.
int chatIntegerSetting(const Json &json, const char *key, qint64 lowest, qint64 highest, const char *rangeMessage)
{
    const auto found = json.find(key);
    if (found == json.end() || !isJsonInteger(*found))
        throw FormatException(QStringLiteral("Chat setting \"%1\" must be an integer.").arg(QLatin1String(key)));
    const std::optional<qint64> number = jsonInteger(*found, lowest, highest, OutOfRange::refuse);
    if (!number)
        throw FormatException(QString::fromUtf8(rangeMessage));
    return static_cast<int>(*number);
}

// A missing or non-text value is a plain type error, as a typed read would give.
QString chatEnumText(const Json &json, const char *key)
{
    // Only the JSON type is judged here. Whether the text names a known value is settled by the
    // caller, which quotes it in its own message.
    const auto found = json.find(key);
    if (found == json.end() || !found->is_string())
        throw std::invalid_argument(std::string("chat setting ") + key + " is not text");
    return jsonStringValue(*found);
}

} // namespace

ChatWidgetSettings::ChatWidgetSettings(Values values) : _values(std::move(values))
{
    // Keeps the first occurrence of each platform in the given order, so B, A, B becomes B, A. An
    // empty list is accepted here; only fromJson insists on at least one platform.
    QList<StreamPlatform> unique;
    for (const StreamPlatform platform : std::as_const(_values.platforms)) {
        if (!unique.contains(platform))
            unique.append(platform);
    }
    _values.platforms = std::move(unique);
}

ChatWidgetSettings ChatWidgetSettings::fromJson(const Json &json)
{
    // Something that is not an object cannot hold a platform list, so it gets the same message as
    // a missing one. The key lookups below rely on this check.
    if (!json.is_object())
        throw FormatException(QStringLiteral("Chat settings platforms must be a list."));
    Values values;
    const auto platforms = json.find("platforms");
    if (platforms == json.end() || !platforms->is_array())
        throw FormatException(QStringLiteral("Chat settings platforms must be a list."));
    // Clears whatever a fresh Values starts with, so that only the platforms named in the JSON end
    // up in the list.
    values.platforms.clear();
    for (const Json &name : *platforms) {
        if (!name.is_string())
            throw FormatException(QStringLiteral("Chat platform must be a string."));
        const QString text = jsonStringValue(name);
        const std::optional<StreamPlatform> platform = fromName<StreamPlatform>(text);
        if (!platform)
            throw FormatException(QStringLiteral("Unknown chat platform \"%1\".").arg(text));
        // A repeated platform is skipped rather than treated as an error, unlike an unknown one.
        if (!values.platforms.contains(*platform))
            values.platforms.append(*platform);
    }
    if (values.platforms.isEmpty())
        throw FormatException(QStringLiteral("At least one Chat Widget platform must be enabled."));

    // The checks run in a fixed order of numbers, layout, marker style and switches, which decides
    // the message when several values are wrong.
    values.messageLifetimeSeconds = chatIntegerSetting(json, "messageLifetimeSeconds", 0, 300,
                                                       "Chat message lifetime must be between 0 and 300 seconds.");
    values.maxVisibleMessages = chatIntegerSetting(json, "maxVisibleMessages", 1, 50,
                                                   "Chat maximum visible messages must be between 1 and 50.");
    values.topFadePercent =
        chatIntegerSetting(json, "topFadePercent", 0, 60, "Chat top fade must be between 0 and 60 percent.");

    const QString layout = chatEnumText(json, "messageLayout");
    const std::optional<ChatMessageLayout> messageLayout = fromName<ChatMessageLayout>(layout);
    if (!messageLayout)
        throw FormatException(QStringLiteral("Unknown Chat message layout \"%1\".").arg(layout));
    values.messageLayout = *messageLayout;
    const QString marker = chatEnumText(json, "platformMarkerStyle");
    const std::optional<ChatPlatformMarkerStyle> markerStyle = fromName<ChatPlatformMarkerStyle>(marker);
    if (!markerStyle)
        throw FormatException(QStringLiteral("Unknown Chat platform marker style \"%1\".").arg(marker));
    values.platformMarkerStyle = *markerStyle;

    // Each key in the table is required, so no switch silently keeps its default. A row added to
    // the table therefore makes stored settings without that key fail to load.
    for (const ChatBoolKey &entry : chatBoolKeys) {
        const auto found = json.find(entry.key);
        if (found == json.end() || !found->is_boolean())
            throw FormatException(
                QStringLiteral("Chat setting \"%1\" must be a boolean.").arg(QLatin1String(entry.key)));
        // The plain dot binds tighter than ".*", so this reads entry.value first and then applies
        // it to values as a member pointer.
        values.*entry.value = found->get<bool>();
    }
    return ChatWidgetSettings(std::move(values));
}

Json ChatWidgetSettings::toJson() const
{
    QStringList names;
    for (const StreamPlatform platform : _values.platforms)
        names.append(toName(platform));
    // Sorting by name gives the same JSON for the same set of platforms, whatever order they were
    // chosen in. The chosen order is therefore not restored when the settings are loaded again.
    std::sort(names.begin(), names.end());
    Json platforms = Json::array();
    for (const QString &name : std::as_const(names))
        platforms.push_back(name);

    Json json = Json::object();
    json["platforms"] = std::move(platforms);
    // The marker style sits after the first three switches.
    for (std::size_t index = 0; index < 3; ++index)
        json[chatBoolKeys[index].key] = _values.*chatBoolKeys[index].value;
    json["platformMarkerStyle"] = toName(_values.platformMarkerStyle);
    // Continues at showBadges, where the loop above stopped. Rows are written in table order, so
    // moving one across index 3 also moves it to the other side of the marker style.
    for (std::size_t index = 3; index < chatBoolKeys.size(); ++index)
        json[chatBoolKeys[index].key] = _values.*chatBoolKeys[index].value;
    json["messageLayout"] = toName(_values.messageLayout);
    json["messageLifetimeSeconds"] = _values.messageLifetimeSeconds;
    json["maxVisibleMessages"] = _values.maxVisibleMessages;
    json["topFadePercent"] = _values.topFadePercent;
    return json;
}

ChatWidgetSettings ChatWidgetSettings::copyWith(const Changes &changes) const
{
    Values values = _values;
    // The new list replaces the old one as a whole; the two are not merged.
    if (changes.platforms)
        values.platforms = *changes.platforms;
    for (const ChatBoolKey &entry : chatBoolKeys) {
        // The condition tests whether a change is present, not its value, so a change set to false
        // does get through and turns the switch off.
        if (const std::optional<bool> &change = changes.*entry.change)
            values.*entry.value = *change;
    }
    values.platformMarkerStyle = changes.platformMarkerStyle.value_or(values.platformMarkerStyle);
    values.messageLayout = changes.messageLayout.value_or(values.messageLayout);
    // The numbers are taken over unchecked, so the caller must keep them within the limits of
    // fromJson if the result is to load again after being stored.
    values.messageLifetimeSeconds = changes.messageLifetimeSeconds.value_or(values.messageLifetimeSeconds);
    values.maxVisibleMessages = changes.maxVisibleMessages.value_or(values.maxVisibleMessages);
    values.topFadePercent = changes.topFadePercent.value_or(values.topFadePercent);
    // Going through the constructor also removes repeats from a platform list that came in with
    // the changes.
    return ChatWidgetSettings(std::move(values));
}
