/*
 * Converts one alert kind's rule to JSON and back, and derives changed copies of it. Decoding
 * checks the shape of the whole object first and the single values after that, throwing at the
 * first problem, whereas the two copying methods check nothing. Both copying methods leave the
 * rule they are called on untouched and keep its kind. The template is stored as it was given; the
 * fallback to the kind's built-in wording happens only when effectiveTemplate is asked.
 */
#include "features/widgets/domain/alert_rule_settings.h"

#include "core/common/json_number.h"
#include "core/common/lumora_exception.h"
#include "features/widgets/domain/widget_css_values.h"

#include <array>

AlertRuleSettings AlertRuleSettings::defaultFor(AlertEventKind kind)
{
    // The member initialisers in the struct supply the rest, so every kind starts with the same
    // style, for example volume 0.85 and 6 seconds.
    AlertRuleSettings rule;
    rule.kind = kind;
    return rule;
}

Json AlertRuleSettings::toJson() const
{
    // An unset text is written as null instead of being left out, because fromJson refuses a rule
    // that lacks any key.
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

// A set but empty id counts as no sound. fromJson turns blank ids into none, but copyWith stores
// whatever it is given, so the test is needed here.
bool AlertRuleSettings::hasAudio() const { return audioAssetId && !audioAssetId->isEmpty() && volume > 0; }

QString AlertRuleSettings::effectiveTemplate() const
{
    // An unset template and one of spaces only both end up empty here and take the built-in text,
    // while " Hi {name} " becomes "Hi {name}".
    const QString trimmed = textTemplate ? textTemplate->trimmed() : QString();
    return trimmed.isEmpty() ? builtInTemplate(kind) : trimmed;
}

QString AlertRuleSettings::builtInTemplate(AlertEventKind kind)
{
    // There is no default label, so a compiler that checks enum switches can point out a kind
    // added without a text. The return after the switch serves only values that match no case.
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

AlertRuleSettings AlertRuleSettings::copyWith(const Changes &changes) const
{
    AlertRuleSettings copy(*this);
    copy.enabled = changes.enabled.value_or(enabled);
    // This member is singly optional: a change can set another text, even an empty one, but cannot
    // make the template unset. An empty text has the same effect, since effectiveTemplate then
    // falls back to the built-in one.
    if (changes.textTemplate)
        copy.textTemplate = changes.textTemplate;
    // The outer optional says whether to change the id and the inner one is the new id, so one
    // level is unwrapped. A set outer value that holds nothing clears the image; the sound below
    // works the same way.
    if (changes.imageAssetId)
        copy.imageAssetId = *changes.imageAssetId;
    if (changes.audioAssetId)
        copy.audioAssetId = *changes.audioAssetId;
    copy.volume = changes.volume.value_or(volume);
    copy.durationSeconds = changes.durationSeconds.value_or(durationSeconds);
    copy.minimumAmount = changes.minimumAmount.value_or(minimumAmount);
    copy.fontFamily = changes.fontFamily.value_or(fontFamily);
    copy.fontSize = changes.fontSize.value_or(fontSize);
    copy.textColor = changes.textColor.value_or(textColor);
    copy.accentColor = changes.accentColor.value_or(accentColor);
    copy.shadowColor = changes.shadowColor.value_or(shadowColor);
    return copy;
}

AlertRuleSettings AlertRuleSettings::withPresentationFrom(const AlertRuleSettings &other) const
{
    // AlertWidgetSettings::addKind uses this to hand one kind's look to another. A style field
    // added to the struct must be copied here too, or the new kind keeps its own value for it.
    AlertRuleSettings copy(*this);
    copy.imageAssetId = other.imageAssetId;
    copy.audioAssetId = other.audioAssetId;
    copy.volume = other.volume;
    copy.durationSeconds = other.durationSeconds;
    copy.fontFamily = other.fontFamily;
    copy.fontSize = other.fontSize;
    copy.textColor = other.textColor;
    copy.accentColor = other.accentColor;
    copy.shadowColor = other.shadowColor;
    return copy;
}

namespace {

// The keys fromJson demands. A name added here makes stored rules without that key fail to load.
constexpr std::array<const char *, 13> alertRuleKeys{
    "kind",          "enabled",    "textTemplate", "imageAssetId", "audioAssetId", "volume",     "durationSeconds",
    "minimumAmount", "fontFamily", "fontSize",     "textColor",    "accentColor",  "shadowColor"};

// Turns an empty result of jsonInteger into a FormatException with the caller's message, so each
// field reports its own limits. Callers narrow to int only after this check, when the number is
// known to fit.
qint64 alertRuleInteger(const Json &value, qint64 lowest, qint64 highest, const char *message)
{
    const std::optional<qint64> number = jsonInteger(value, lowest, highest, OutOfRange::refuse);
    if (!number)
        throw FormatException(QString::fromUtf8(message));
    return *number;
}

QString alertRuleColor(const Json &value)
{
    // A value that is not a string goes on as empty text, so one check and one message cover both
    // a wrong type and a wrong format. Upper-casing then makes "#a78bfaff" and "#A78BFAFF" the
    // same stored value.
    const QString text = value.is_string() ? jsonStringValue(value) : QString();
    if (!isWidgetHexColor(text))
        throw FormatException(QStringLiteral("Alert color must be #RRGGBB or #RRGGBBAA."));
    return text.toUpper();
}

std::optional<QString> alertRuleAssetId(const Json &value)
{
    // Null and blank text both mean no asset, so "  " gives none and " a1 " gives "a1"; any other
    // JSON type is an error.
    if (value.is_null())
        return std::nullopt;
    if (!value.is_string())
        throw FormatException(QStringLiteral("Asset ID must be a string."));
    const QString trimmed = jsonStringValue(value).trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

} // namespace

AlertRuleSettings AlertRuleSettings::fromJson(const Json &json)
{
    const auto incomplete = [] { return FormatException(QStringLiteral("Incomplete or invalid alert rule.")); };
    if (!json.is_object())
        throw incomplete();
    // The lookups with [] further down rely on this loop: on a const object they cannot add a
    // missing key, so each one must be known to exist first.
    for (const char *key : alertRuleKeys) {
        if (!json.contains(key))
            throw incomplete();
    }
    // The template, asset ids, font family and colours are not tested here because each has its
    // own message below.
    if (!json["kind"].is_string() || !json["enabled"].is_boolean() || !json["volume"].is_number()
        || !isJsonInteger(json["durationSeconds"]) || !isJsonInteger(json["minimumAmount"])
        || !isJsonInteger(json["fontSize"]))
        throw incomplete();

    // An unknown kind name throws here. Starting from the default rule leaves the template unset
    // when the JSON holds null for it.
    AlertRuleSettings rule = defaultFor(parseAlertEventKind(jsonStringValue(json["kind"])));
    rule.enabled = json["enabled"].get<bool>();
    const double volume = json["volume"].get<double>();
    // The negated form also refuses NaN, for which both comparisons are false; testing for below 0
    // or above 1 would let it through.
    if (!(volume >= 0 && volume <= 1))
        throw FormatException(QStringLiteral("Alert volume must be between 0 and 1."));
    rule.volume = volume;
    rule.durationSeconds = static_cast<int>(
        alertRuleInteger(json["durationSeconds"], 1, 60, "Alert duration must be between 1 and 60 seconds."));
    rule.minimumAmount =
        alertRuleInteger(json["minimumAmount"], 0, 1'000'000'000, "Alert minimum amount is invalid.");
    rule.fontSize =
        static_cast<int>(alertRuleInteger(json["fontSize"], 14, 96, "Alert font size must be between 14 and 96."));

    const Json &textTemplate = json["textTemplate"];
    if (!textTemplate.is_null()) {
        if (!textTemplate.is_string())
            throw FormatException(QStringLiteral("Alert text template must be a string."));
        const QString text = jsonStringValue(textTemplate);
        // The length counts UTF-16 units of the untrimmed text: 500 pass and 501 do not, and a
        // character outside the basic plane, such as many emoji, counts as two.
        if (text.size() > maxTemplateLength)
            throw FormatException(QStringLiteral("Alert text template is too long."));
        rule.textTemplate = text;
    }

    const Json &fontFamily = json["fontFamily"];
    // Trimming comes before the checks, so outer spaces do not count towards the length limit, and
    // a blank value is refused just like one that is not a string.
    const QString family = fontFamily.is_string() ? jsonStringValue(fontFamily).trimmed() : QString();
    if (family.isEmpty())
        throw FormatException(QStringLiteral("Alert style value must be a non-empty string."));
    if (family.size() > maxFontFamilyLength || hasWidgetControlCharacter(family))
        throw FormatException(QStringLiteral("Invalid alert font family."));
    rule.fontFamily = family;

    rule.textColor = alertRuleColor(json["textColor"]);
    rule.accentColor = alertRuleColor(json["accentColor"]);
    rule.shadowColor = alertRuleColor(json["shadowColor"]);
    rule.imageAssetId = alertRuleAssetId(json["imageAssetId"]);
    rule.audioAssetId = alertRuleAssetId(json["audioAssetId"]);
    return rule;
}
