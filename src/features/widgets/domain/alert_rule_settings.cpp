#include "features/widgets/domain/alert_rule_settings.h"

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
