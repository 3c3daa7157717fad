#include "features/widgets/domain/chat_widget_settings.h"

#include "core/common/lumora_exception.h"

ChatWidgetSettings::ChatWidgetSettings(QList<StreamPlatform> platforms, bool showEvents, int messageLifetimeSeconds,
                                       int maxVisibleMessages, Json raw)
    : _platforms(std::move(platforms)), _showEvents(showEvents), _messageLifetimeSeconds(messageLifetimeSeconds),
      _maxVisibleMessages(maxVisibleMessages), _raw(raw.is_object() ? std::move(raw) : Json::object())
{
}

ChatWidgetSettings ChatWidgetSettings::fromJson(const Json &json)
{
    const auto invalid = [] { return FormatException(QStringLiteral("Invalid chat widget settings.")); };
    if (!json.is_object())
        throw invalid();
    QList<StreamPlatform> platforms;
    for (const StreamPlatform platform : enumValues<StreamPlatform>())
        platforms.append(platform);
    if (const auto found = json.find("platforms"); found != json.end()) {
        if (!found->is_array())
            throw invalid();
        platforms.clear();
        for (const Json &name : *found) {
            const std::optional<StreamPlatform> platform =
                name.is_string() ? fromName<StreamPlatform>(jsonStringValue(name)) : std::nullopt;
            if (!platform)
                throw invalid();
            if (!platforms.contains(*platform))
                platforms.append(*platform);
        }
    }
    bool showEvents = true;
    if (const auto found = json.find("showEvents"); found != json.end()) {
        if (!found->is_boolean())
            throw invalid();
        showEvents = found->get<bool>();
    }
    const auto readInt = [&](const char *key, int fallback, qint64 lowest, qint64 highest) {
        const auto found = json.find(key);
        if (found == json.end())
            return fallback;
        if (!isJsonInteger(*found) || found->get<qint64>() < lowest || found->get<qint64>() > highest)
            throw invalid();
        return static_cast<int>(found->get<qint64>());
    };
    const int lifetime = readInt("messageLifetimeSeconds", 0, 0, 86'400);
    const int maxVisible = readInt("maxVisibleMessages", defaultMaxVisibleMessages, 1, maxVisibleMessagesLimit);
    return ChatWidgetSettings(std::move(platforms), showEvents, lifetime, maxVisible, json);
}

Json ChatWidgetSettings::toJson() const
{
    Json json = _raw;
    Json platforms = Json::array();
    for (const StreamPlatform platform : _platforms)
        platforms.push_back(toName(platform));
    json["platforms"] = std::move(platforms);
    json["showEvents"] = _showEvents;
    json["messageLifetimeSeconds"] = _messageLifetimeSeconds;
    json["maxVisibleMessages"] = _maxVisibleMessages;
    return json;
}
