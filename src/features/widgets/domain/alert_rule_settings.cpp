#include "features/widgets/domain/alert_rule_settings.h"

#include "core/common/lumora_exception.h"

AlertRuleSettings AlertRuleSettings::defaultFor(AlertEventKind kind)
{
    AlertRuleSettings rule;
    rule.kind = kind;
    return rule;
}

Json AlertRuleSettings::toJson() const
{
    const auto textOrNull = [](const std::optional<QString> &text) { return text ? Json(*text) : Json(nullptr); };
    Json json = Json::object();
    json["kind"] = toName(kind);
    json["enabled"] = enabled;
    json["textTemplate"] = textOrNull(textTemplate);
    json["imageAssetId"] = textOrNull(imageAssetId);
    json["audioAssetId"] = textOrNull(audioAssetId);
    json["volume"] = static_cast<double>(volume);
    json["durationSeconds"] = durationSeconds;
    json["minimumAmount"] = minimumAmount;
    json["fontFamily"] = fontFamily;
    json["fontSize"] = fontSize;
    json["textColor"] = textColor;
    json["accentColor"] = accentColor;
    json["shadowColor"] = shadowColor;
    return json;
}

bool AlertRuleSettings::hasAudio() const { return audioAssetId && !audioAssetId->isEmpty() && volume > 0; }

QString AlertRuleSettings::effectiveTemplate() const
{
    const QString trimmed = textTemplate ? textTemplate->trimmed() : QString();
    return trimmed.isEmpty() ? builtInTemplate(kind) : trimmed;
}

QString AlertRuleSettings::builtInTemplate(AlertEventKind kind)
{
    switch (kind) {
    case AlertEventKind::tiktokGift: return QStringLiteral("{name} sent {gift} \u00D7{count} \u00B7 {amount} coins");
    case AlertEventKind::tiktokFollow: return QStringLiteral("{name} followed on TikTok");
    case AlertEventKind::tiktokSubscription: return QStringLiteral("{name} subscribed on TikTok");
    case AlertEventKind::twitchFollow: return QStringLiteral("{name} followed on Twitch");
    case AlertEventKind::twitchSubscription: return QStringLiteral("{name} subscribed on Twitch");
    case AlertEventKind::twitchGiftSubscription: return QStringLiteral("{name} gifted {count} Twitch subscription(s)");
    case AlertEventKind::twitchCheer: return QStringLiteral("{name} cheered {amount} Bits");
    case AlertEventKind::youtubeChannelSubscriber: return QStringLiteral("{name} subscribed to the YouTube channel");
    case AlertEventKind::youtubeMembership: return QStringLiteral("{name} became a YouTube member");
    case AlertEventKind::youtubeGiftSubscription:
        return QStringLiteral("{name} gifted {count} YouTube membership(s)");
    case AlertEventKind::youtubeSuperChat:
    case AlertEventKind::youtubeSuperSticker: return QStringLiteral("{name} sent {message}");
    case AlertEventKind::kickFollow: return QStringLiteral("{name} followed on Kick");
    case AlertEventKind::kickSubscription: return QStringLiteral("{name} subscribed on Kick");
    case AlertEventKind::kickGiftSubscription: return QStringLiteral("{name} gifted {count} Kick subscription(s)");
    case AlertEventKind::kickKicks: return QStringLiteral("{name} sent {amount} KICKs");
    }
    return QStringLiteral("{name}");
}

AlertRuleSettings AlertRuleSettings::fromJson(const Json &json)
{
    const auto invalid = [](const char *what) {
        return FormatException(QStringLiteral("Invalid alert rule: %1.").arg(QLatin1String(what)));
    };
    if (!json.is_object())
        throw invalid("not an object");
    const auto kindName = json.find("kind");
    const std::optional<AlertEventKind> kind = kindName != json.end() && kindName->is_string()
                                                   ? fromName<AlertEventKind>(jsonStringValue(*kindName))
                                                   : std::nullopt;
    if (!kind)
        throw invalid("kind");
    AlertRuleSettings rule = defaultFor(*kind);
    const auto text = [&](const char *key, std::optional<QString> &target) {
        const auto found = json.find(key);
        if (found == json.end() || found->is_null())
            return;
        if (!found->is_string())
            throw invalid(key);
        target = jsonStringValue(*found);
    };
    const auto plain = [&](const char *key, QString &target) {
        const auto found = json.find(key);
        if (found == json.end())
            return;
        if (!found->is_string())
            throw invalid(key);
        target = jsonStringValue(*found);
    };
    const auto integer = [&](const char *key, qint64 lowest, qint64 highest, qint64 fallback) {
        const auto found = json.find(key);
        if (found == json.end())
            return fallback;
        if (!isJsonInteger(*found) || found->get<qint64>() < lowest || found->get<qint64>() > highest)
            throw invalid(key);
        return found->get<qint64>();
    };
    if (const auto found = json.find("enabled"); found != json.end()) {
        if (!found->is_boolean())
            throw invalid("enabled");
        rule.enabled = found->get<bool>();
    }
    text("textTemplate", rule.textTemplate);
    text("imageAssetId", rule.imageAssetId);
    text("audioAssetId", rule.audioAssetId);
    if (const auto found = json.find("volume"); found != json.end()) {
        if (!found->is_number() || found->get<double>() < 0 || found->get<double>() > 1)
            throw invalid("volume");
        rule.volume = found->get<double>();
    }
    rule.durationSeconds = static_cast<int>(integer("durationSeconds", 1, 60, rule.durationSeconds));
    rule.minimumAmount = integer("minimumAmount", 0, 1'000'000'000, rule.minimumAmount);
    plain("fontFamily", rule.fontFamily);
    rule.fontSize = static_cast<int>(integer("fontSize", 14, 96, rule.fontSize));
    plain("textColor", rule.textColor);
    plain("accentColor", rule.accentColor);
    plain("shadowColor", rule.shadowColor);
    return rule;
}
