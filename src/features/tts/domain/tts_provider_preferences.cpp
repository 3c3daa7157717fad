/*
 * Carries the speech choices between memory and a JSON object and makes altered copies of them.
 * toJson writes each field under a fixed key, with null for an absent string. fromJson checks each
 * key by itself, so one bad value does not stop the others from loading. copyWith leaves its
 * source untouched and applies only the changes that are set.
 */
#include "features/tts/domain/tts_provider_preferences.h"

#include "core/common/json_number.h"
#include "features/tts/domain/tts_provider_ids.h"

#include <algorithm>
#include <cmath>

namespace {


Json nullable(const std::optional<QString> &text) { return text ? Json(*text) : Json(nullptr); }

// Gives no value for a missing key, a null or a non-string alike, so what nullable wrote as null
// reads back as absent.
std::optional<QString> stringAt(const Json &json, const char *key)
{
    const auto it = json.find(key);
    if (it == json.end() || !it->is_string())
        return std::nullopt;
    return fromJsonString(it->get_ref<const std::string &>());
}

} // namespace

TtsProviderPreferences TtsProviderPreferences::copyWith(const Changes &changes) const
{
    TtsProviderPreferences copy = *this;
    if (changes.globalProviderId)
        copy._globalProviderId = *changes.globalProviderId;
    if (changes.providerSelectionExplicit)
        copy._providerSelectionExplicit = *changes.providerSelectionExplicit;
    // One dereference yields the inner optional, so a given but empty one overwrites the stored
    // voice with nothing.
    if (changes.globalVoiceId)
        copy._globalVoiceId = *changes.globalVoiceId;
    if (changes.globalLanguageCode)
        copy._globalLanguageCode = *changes.globalLanguageCode;
    if (changes.windowsVoiceId)
        copy._windowsVoiceId = *changes.windowsVoiceId;
    if (changes.windowsRate)
        copy._windowsRate = *changes.windowsRate;
    if (changes.mainTtsSetupPromptShown)
        copy._mainTtsSetupPromptShown = *changes.mainTtsSetupPromptShown;
    return copy;
}

Json TtsProviderPreferences::toJson() const
{
    Json json = Json::object();
    json["schemaVersion"] = schemaVersion;
    json["globalProviderId"] = _globalProviderId;
    json["providerSelectionExplicit"] = _providerSelectionExplicit;
    json["globalVoiceId"] = nullable(_globalVoiceId);
    json["globalLanguageCode"] = nullable(_globalLanguageCode);
    json["windowsVoiceId"] = nullable(_windowsVoiceId);
    json["windowsRate"] = _windowsRate;
    json["mainTtsSetupPromptShown"] = _mainTtsSetupPromptShown;
    return json;
}

TtsProviderPreferences TtsProviderPreferences::fromJson(const Json &json)
{
    TtsProviderPreferences read;
    if (!json.is_object())
        return read;
    const std::optional<QString> provider = stringAt(json, "globalProviderId");
    // The match is exact; a missing or unknown id becomes hosted, unlike the "windows" that a
    // non-object input keeps from the defaults.
    read._globalProviderId = provider && (*provider == tts_provider_ids::gemini() || *provider == tts_provider_ids::windows())
                                 ? *provider
                                 : tts_provider_ids::hosted();
    // Needs the provider read just above: without a stored flag, "gemini" counts as an explicit
    // choice and the other two do not.
    const auto isExplicit = json.find("providerSelectionExplicit");
    read._providerSelectionExplicit = isExplicit != json.end() && isExplicit->is_boolean()
                                          ? isExplicit->get<bool>()
                                          : read._globalProviderId == tts_provider_ids::gemini();
    if (const std::optional<QString> voice = stringAt(json, "globalVoiceId"); voice && !voice->trimmed().isEmpty())
        read._globalVoiceId = voice->trimmed();
    // " RU " is stored as "ru"; a blank string leaves the language absent.
    if (const std::optional<QString> language = stringAt(json, "globalLanguageCode");
        language && !language->trimmed().isEmpty())
        read._globalLanguageCode = language->trimmed().toLower();
    // Not trimmed: "windows:x" is kept, while " windows:x" or "gemini:x" leaves the voice absent.
    if (const std::optional<QString> windowsVoice = stringAt(json, "windowsVoiceId");
        windowsVoice && windowsVoice->startsWith(tts_provider_ids::windowsVoicePrefix()))
        read._windowsVoiceId = *windowsVoice;
    // A rate of 9 is clamped to 5; a non-number leaves the rate at 0.
    if (const auto rate = json.find("windowsRate"); rate != json.end() && rate->is_number()) {
        if (const auto value = jsonInteger(*rate, minWindowsRate, maxWindowsRate, OutOfRange::clamp))
            read._windowsRate = int(*value);
    }
    const auto prompt = json.find("mainTtsSetupPromptShown");
    read._mainTtsSetupPromptShown = prompt != json.end() && prompt->is_boolean() && prompt->get<bool>();
    return read;
}
