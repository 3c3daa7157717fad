/*
 * Converts the speech text settings to and from JSON, makes changed copies and hashes them.
 * fromJson starts from the defaults and lets a key replace one only when its type fits, so partial
 * or damaged input still gives usable settings. The two limits are held to the same bounds there
 * and in copyWith. A new setting has to be added to copyWith, toJson, fromJson and qHash together,
 * or one of these paths will ignore it.
 */
#include "features/tts/domain/tts_text_settings.h"

#include "core/common/json_number.h"

#include <algorithm>
#include <cmath>

namespace {

// Leaves the target alone when the key is missing or holds another type: the text "true" and the
// number 1 are both ignored.
void readBool(const Json &json, const char *key, bool &into)
{
    if (const auto it = json.find(key); it != json.end() && it->is_boolean())
        into = it->get<bool>();
}

// The target keeps its value when the key is missing, holds no number, or jsonInteger gives
// nothing. Both bounds are ints, so a result between them fits the final cast.
void readClampedInt(const Json &json, const char *key, int low, int high, int &into)
{
    const auto it = json.find(key);
    if (it == json.end() || !it->is_number())
        return;
    if (const auto value = jsonInteger(*it, low, high, OutOfRange::clamp))
        into = int(*value);
}

} // namespace

TtsTextSettings TtsTextSettings::copyWith(const Changes &changes) const
{
    TtsTextSettings next = *this;
    // Blank text is accepted here; renderUtteranceForIdentity then uses the default template.
    if (changes.templateText)
        next._template = *changes.templateText;
    if (changes.skipTemplateForConsecutiveUser)
        next._skipTemplateForConsecutiveUser = *changes.skipTemplateForConsecutiveUser;
    if (changes.collapseRepeatedLetters)
        next._collapseRepeatedLetters = *changes.collapseRepeatedLetters;
    // Clamped rather than refused, so a value beyond a bound becomes that bound.
    if (changes.maxRepeatedLetters)
        next._maxRepeatedLetters = std::clamp(*changes.maxRepeatedLetters, minRepeatedLetters, maxRepeatedLettersLimit);
    if (changes.normalizePunctuation)
        next._normalizePunctuation = *changes.normalizePunctuation;
    if (changes.maxPunctuationRunLength)
        next._maxPunctuationRunLength =
            std::clamp(*changes.maxPunctuationRunLength, minPunctuationRunLength, maxPunctuationRunLengthLimit);
    if (changes.removeSpecialCharacters)
        next._removeSpecialCharacters = *changes.removeSpecialCharacters;
    if (changes.speakEmoji)
        next._speakEmoji = *changes.speakEmoji;
    if (changes.speakPlatformEmotes)
        next._speakPlatformEmotes = *changes.speakPlatformEmotes;
    if (changes.speakOnlyFirstPlatformEmote)
        next._speakOnlyFirstPlatformEmote = *changes.speakOnlyFirstPlatformEmote;
    if (changes.skipMusicCommands)
        next._skipMusicCommands = *changes.skipMusicCommands;
    if (changes.speakTwitchSharedChatMessages)
        next._speakTwitchSharedChatMessages = *changes.speakTwitchSharedChatMessages;
    return next;
}

Json TtsTextSettings::toJson() const
{
    Json json = Json::object();
    // fromJson goes by keys and types and does not look at this number.
    json["schemaVersion"] = schemaVersion;
    json["template"] = _template;
    json["skipTemplateForConsecutiveUser"] = _skipTemplateForConsecutiveUser;
    json["collapseRepeatedLetters"] = _collapseRepeatedLetters;
    json["maxRepeatedLetters"] = _maxRepeatedLetters;
    json["normalizePunctuation"] = _normalizePunctuation;
    json["maxPunctuationRunLength"] = _maxPunctuationRunLength;
    json["removeSpecialCharacters"] = _removeSpecialCharacters;
    json["speakEmoji"] = _speakEmoji;
    json["speakPlatformEmotes"] = _speakPlatformEmotes;
    json["speakOnlyFirstPlatformEmote"] = _speakOnlyFirstPlatformEmote;
    json["skipMusicCommands"] = _skipMusicCommands;
    json["speakTwitchSharedChatMessages"] = _speakTwitchSharedChatMessages;
    return json;
}

TtsTextSettings TtsTextSettings::fromJson(const Json &json)
{
    TtsTextSettings settings;
    // An array, a string or null gives all defaults.
    if (!json.is_object())
        return settings;
    // Blank text keeps the default, but other text is stored untrimmed, so " {message} " keeps its
    // outer blanks until rendering normalizes them.
    if (const auto it = json.find("template"); it != json.end() && it->is_string()) {
        const QString text = fromJsonString(it->get<std::string>());
        if (!text.trimmed().isEmpty())
            settings._template = text;
    }
    // Each target still holds its default at this point, so a skipped key means the default.
    readBool(json, "skipTemplateForConsecutiveUser", settings._skipTemplateForConsecutiveUser);
    readBool(json, "collapseRepeatedLetters", settings._collapseRepeatedLetters);
    readClampedInt(json, "maxRepeatedLetters", minRepeatedLetters, maxRepeatedLettersLimit,
                   settings._maxRepeatedLetters);
    readBool(json, "normalizePunctuation", settings._normalizePunctuation);
    readClampedInt(json, "maxPunctuationRunLength", minPunctuationRunLength, maxPunctuationRunLengthLimit,
                   settings._maxPunctuationRunLength);
    readBool(json, "removeSpecialCharacters", settings._removeSpecialCharacters);
    readBool(json, "speakEmoji", settings._speakEmoji);
    readBool(json, "speakPlatformEmotes", settings._speakPlatformEmotes);
    readBool(json, "speakOnlyFirstPlatformEmote", settings._speakOnlyFirstPlatformEmote);
    readBool(json, "skipMusicCommands", settings._skipMusicCommands);
    readBool(json, "speakTwitchSharedChatMessages", settings._speakTwitchSharedChatMessages);
    return settings;
}

// Takes in the same twelve fields that toJson stores, without the schema version. Equal objects
// must hash alike, so only fields that take part in equality may be added.
size_t qHash(const TtsTextSettings &s, size_t seed)
{
    return qHashMulti(seed, s.templateText(), s.skipTemplateForConsecutiveUser(), s.collapseRepeatedLetters(),
                      s.maxRepeatedLetters(), s.normalizePunctuation(), s.maxPunctuationRunLength(),
                      s.removeSpecialCharacters(), s.speakEmoji(), s.speakPlatformEmotes(),
                      s.speakOnlyFirstPlatformEmote(), s.skipMusicCommands(), s.speakTwitchSharedChatMessages());
}
