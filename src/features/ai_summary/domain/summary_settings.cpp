/*
 * Reads, writes, changes and compares the summary settings. fromJson() is lenient: a bad field is
 * clamped or replaced on its own and does not spoil the others, so a damaged file still gives
 * usable settings. toJson() writes the same keys back, plus two that fromJson() does not read.
 * copyWith() applies changes without any of the reading rules. The four methods list the fields by
 * hand, so a new setting has to be added to each of them.
 */
#include "features/ai_summary/domain/summary_settings.h"

#include "core/common/json_number.h"

#include <algorithm>
#include <cmath>

namespace {

// The codes accepted from a file, in lower case because the input is lowered before the lookup.
const QStringList languageCodes{QStringLiteral("auto"), QStringLiteral("en"), QStringLiteral("ru"),
                                QStringLiteral("de"), QStringLiteral("ja"), QStringLiteral("uk")};

// Only a JSON boolean counts; 1 or "true" gives the fallback.
bool boolOr(const Json &json, const char *key, bool fallback)
{
    const auto it = json.find(key);
    return it != json.end() && it->is_boolean() ? it->get<bool>() : fallback;
}

// A number truncated to an integer and clamped; anything else the fallback.
int clampedIntOr(const Json &json, const char *key, int low, int high, int fallback)
{
    const auto it = json.find(key);
    if (it == json.end() || !it->is_number())
        return fallback;
    // The fallback here covers a number for which the helper returns no integer.
    return int(jsonInteger(*it, low, high, OutOfRange::clamp).value_or(fallback));
}

// A string, trimmed and cut to `limit` UTF-16 units; absent otherwise.
std::optional<QString> trimmedText(const Json &json, const char *key, qsizetype limit)
{
    const auto it = json.find(key);
    if (it == json.end() || !it->is_string())
        return std::nullopt;
    // Trimming comes first so that leading spaces do not use up the limit. The cut can leave a
    // space at the end: "ab cd" with a limit of 3 gives "ab ".
    return fromJsonString(it->get_ref<const std::string &>()).trimmed().left(limit);
}

// Treats an absent text and an empty one alike, for fields that must not end up empty.
QString nonEmptyOr(std::optional<QString> text, const QString &fallback)
{
    return text && !text->isEmpty() ? *text : fallback;
}

} // namespace

QString summaryTriggerModeWireText(SummaryTriggerMode mode)
{
    // This text is used both in the settings file and in the request body, so changing it affects
    // both.
    return mode == SummaryTriggerMode::interval ? QStringLiteral("interval") : QStringLiteral("message_count");
}

QString summaryPersonalityWireText(SummaryPersonality personality) { return toName(personality); }

SummarySettings SummarySettings::fromJson(const Json &json)
{
    SummarySettings settings;
    // Anything but an object gives the defaults of a newly built SummarySettings.
    if (!json.is_object())
        return settings;
    settings._enabled = boolOr(json, "enabled", false);
    const auto mode = json.find("triggerMode");
    // The comparison is exact, so "Interval" or an unknown mode reads as message count.
    settings._triggerMode = mode != json.end() && mode->is_string() && mode->get_ref<const std::string &>() == "interval"
                                ? SummaryTriggerMode::interval
                                : SummaryTriggerMode::messageCount;
    // An out-of-range number moves to the nearest limit, while a missing or non-numeric value
    // becomes 20; the interval below works the same way with 5.
    settings._messageThreshold = clampedIntOr(json, "messageThreshold", minMessageThreshold, maxMessageThreshold, 20);
    settings._intervalMinutes = clampedIntOr(json, "intervalMinutes", minIntervalMinutes, maxIntervalMinutes, 5);
    settings._assistantName = nonEmptyOr(trimmedText(json, "assistantName", 100), QStringLiteral("Lumora"));
    // Unlike the assistant's name, this may stay empty, which means that the settings name no
    // streamer.
    settings._streamerName = trimmedText(json, "streamerName", 100).value_or(QString());
    settings._gameTitle = trimmedText(json, "gameTitle", 200).value_or(QString());
    // " RU " is trimmed and lowered to "ru" and accepted; "fr" is not in the list and becomes
    // "auto".
    const QString language = trimmedText(json, "languageCode", 100).value_or(QString()).toLower();
    settings._languageCode = languageCodes.contains(language) ? language : QStringLiteral("auto");
    settings._voiceEnabled = boolOr(json, "voiceEnabled", true);
    settings._addResultToChat = boolOr(json, "addResultToChat", false);
    // A blank id is stored as no voice, so later code has one form of "none" to test for.
    const std::optional<QString> voice = trimmedText(json, "voiceId", 300);
    settings._voiceId = voice && !voice->isEmpty() ? voice : std::nullopt;
    settings._excludeWidgetDisabledUsers = boolOr(json, "excludeWidgetDisabledUsers", true);
    const auto personalityIt = json.find("personality");
    // An unknown name becomes none, but a missing or non-string value keeps the default the object
    // was built with.
    if (personalityIt != json.end() && personalityIt->is_string()) {
        const auto personality =
            fromName<SummaryPersonality>(std::string_view(personalityIt->get_ref<const std::string &>()));
        settings._personality = personality.value_or(SummaryPersonality::none);
    }
    settings._customInstruction = trimmedText(json, "customInstruction", 200).value_or(QString());
    settings._spoilerProtectionEnabled = boolOr(json, "spoilerProtectionEnabled", false);
    return settings;
}

Json SummarySettings::toJson() const
{
    Json json = Json::object();
    json["schemaVersion"] = schemaVersion;
    json["enabled"] = _enabled;
    json["triggerMode"] = summaryTriggerModeWireText(_triggerMode);
    json["messageThreshold"] = _messageThreshold;
    json["intervalMinutes"] = _intervalMinutes;
    json["assistantName"] = _assistantName;
    json["streamerName"] = _streamerName;
    json["gameTitle"] = _gameTitle;
    json["languageCode"] = _languageCode;
    json["voiceEnabled"] = _voiceEnabled;
    json["addResultToChat"] = _addResultToChat;
    // The key is written even without a voice; null is not a string, so it reads back as none.
    json["voiceId"] = _voiceId ? Json(toJsonString(*_voiceId)) : Json(nullptr);
    // A constant with no field behind it: fromJson() ignores it, so editing it in the file changes
    // nothing.
    json["excludeTtsMutedUsers"] = true;
    json["excludeWidgetDisabledUsers"] = _excludeWidgetDisabledUsers;
    json["personality"] = summaryPersonalityWireText(_personality);
    json["customInstruction"] = _customInstruction;
    json["spoilerProtectionEnabled"] = _spoilerProtectionEnabled;
    return json;
}

// Fields without a change keep their value. New values are taken as given, without trimming or
// clamping, so the caller must keep them within the limits that fromJson() enforces; otherwise
// they can differ after the next save and load.
SummarySettings SummarySettings::copyWith(const Changes &changes) const
{
    SummarySettings next = *this;
    if (changes.enabled)
        next._enabled = *changes.enabled;
    if (changes.triggerMode)
        next._triggerMode = *changes.triggerMode;
    if (changes.messageThreshold)
        next._messageThreshold = *changes.messageThreshold;
    if (changes.intervalMinutes)
        next._intervalMinutes = *changes.intervalMinutes;
    if (changes.assistantName)
        next._assistantName = *changes.assistantName;
    if (changes.streamerName)
        next._streamerName = *changes.streamerName;
    if (changes.gameTitle)
        next._gameTitle = *changes.gameTitle;
    if (changes.languageCode)
        next._languageCode = *changes.languageCode;
    if (changes.voiceEnabled)
        next._voiceEnabled = *changes.voiceEnabled;
    if (changes.addResultToChat)
        next._addResultToChat = *changes.addResultToChat;
    if (changes.voiceId)
        next._voiceId = *changes.voiceId;
    if (changes.excludeWidgetDisabledUsers)
        next._excludeWidgetDisabledUsers = *changes.excludeWidgetDisabledUsers;
    if (changes.personality)
        next._personality = *changes.personality;
    if (changes.customInstruction)
        next._customInstruction = *changes.customInstruction;
    if (changes.spoilerProtectionEnabled)
        next._spoilerProtectionEnabled = *changes.spoilerProtectionEnabled;
    return next;
}

// Compares the stored fields only; the schema version and the constant key that toJson() adds play
// no part. A field left out here would make a change to it look like no change.
bool SummarySettings::operator==(const SummarySettings &other) const
{
    return _enabled == other._enabled && _triggerMode == other._triggerMode
           && _messageThreshold == other._messageThreshold && _intervalMinutes == other._intervalMinutes
           && _assistantName == other._assistantName && _streamerName == other._streamerName
           && _gameTitle == other._gameTitle && _languageCode == other._languageCode
           && _voiceEnabled == other._voiceEnabled && _addResultToChat == other._addResultToChat
           && _voiceId == other._voiceId && _excludeWidgetDisabledUsers == other._excludeWidgetDisabledUsers
           && _personality == other._personality && _customInstruction == other._customInstruction
           && _spoilerProtectionEnabled == other._spoilerProtectionEnabled;
}
