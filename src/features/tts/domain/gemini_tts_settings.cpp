/*
 * Supplies the list of built-in voices, the check for voice names, and the conversion of the
 * settings to and from JSON. Settings objects change only by copying: copyWith() returns a new
 * value and leaves its source alone. Reading judges each field separately through stringUpTo() or
 * a type check, so one bad entry falls back to its own default while its neighbours survive.
 */
#include "features/tts/domain/gemini_tts_settings.h"

#include <QRegularExpression>

namespace {

// Gives nothing for a missing key, a value of another type or a text that is too long, so callers
// handle all three with one fallback. The length counts UTF-16 code units, and a longer text is
// dropped whole, not cut.
std::optional<QString> stringUpTo(const Json &json, const char *key, qsizetype maxLength)
{
    const auto it = json.find(key);
    if (it == json.end() || !it->is_string())
        return std::nullopt;
    const QString text = fromJsonString(it->get_ref<const std::string &>());
    if (text.size() > maxLength)
        return std::nullopt;
    return text;
}

} // namespace

const QList<GeminiVoice> &builtInGeminiVoices()
{
    // Built once, on the first call, and then shared, so the returned reference stays valid until
    // the program ends.
    static const QList<GeminiVoice> voices = [] {
        const std::pair<const char *, const char *> table[] = {
            {"Zephyr", "Bright"},       {"Puck", "Upbeat"},          {"Charon", "Informative"},
            {"Kore", "Firm"},           {"Fenrir", "Excitable"},     {"Leda", "Youthful"},
            {"Orus", "Firm"},           {"Aoede", "Breezy"},         {"Callirrhoe", "Easy-going"},
            {"Autonoe", "Bright"},      {"Enceladus", "Breathy"},    {"Iapetus", "Clear"},
            {"Umbriel", "Easy-going"},  {"Algieba", "Smooth"},       {"Despina", "Smooth"},
            {"Erinome", "Clear"},       {"Algenib", "Gravelly"},     {"Rasalgethi", "Informative"},
            {"Laomedeia", "Upbeat"},    {"Achernar", "Soft"},        {"Alnilam", "Firm"},
            {"Schedar", "Even"},        {"Gacrux", "Mature"},        {"Pulcherrima", "Forward"},
            {"Achird", "Friendly"},     {"Zubenelgenubi", "Casual"}, {"Vindemiatrix", "Gentle"},
            {"Sadachbia", "Lively"},    {"Sadaltager", "Knowledgeable"}, {"Sulafat", "Warm"},
        };
        QList<GeminiVoice> list;
        for (const auto &[name, trait] : table) {
            // The row "Kore", "Firm" becomes the id "gemini:Kore" and the label "Kore · Firm";
            // defaultChatVoiceId() relies on that id form.
            const QString voiceName = QString::fromLatin1(name);
            list.append({QStringLiteral("gemini:") + voiceName,
                         voiceName + QStringLiteral(" \u00B7 ") + QString::fromLatin1(trait)});
        }
        return list;
    }();
    return voices;
}

bool isValidGeminiVoiceName(const QString &name)
{
    // Without the anchoring, a match anywhere inside the name would do, and "a b" would pass.
    static const QRegularExpression valid(QRegularExpression::anchoredPattern(QStringLiteral("[a-zA-Z0-9_./-]{1,160}")));
    return valid.match(name).hasMatch();
}

GeminiTtsSettings GeminiTtsSettings::copyWith(const Changes &changes) const
{
    // An unset field keeps the current value, while a set but empty string replaces it; that is
    // how a style is cleared.
    GeminiTtsSettings copy = *this;
    if (changes.model)
        copy._model = *changes.model;
    if (changes.chatVoiceId)
        copy._chatVoiceId = *changes.chatVoiceId;
    if (changes.chatStyle)
        copy._chatStyle = *changes.chatStyle;
    if (changes.summaryStyle)
        copy._summaryStyle = *changes.summaryStyle;
    if (changes.providerAdded)
        copy._providerAdded = *changes.providerAdded;
    if (changes.providerExpanded)
        copy._providerExpanded = *changes.providerExpanded;
    return copy;
}

Json GeminiTtsSettings::toJson() const
{
    Json json = Json::object();
    json["version"] = version;
    json["providerAdded"] = _providerAdded;
    json["providerExpanded"] = _providerExpanded;
    json["model"] = _model;
    json["chatVoiceId"] = _chatVoiceId;
    json["chatStyle"] = _chatStyle;
    json["summaryStyle"] = _summaryStyle;
    return json;
}

GeminiTtsSettings GeminiTtsSettings::fromJson(const Json &json)
{
    GeminiTtsSettings read;
    if (!json.is_object())
        return read;
    const auto added = json.find("providerAdded");
    read._providerAdded = added != json.end() && added->is_boolean() && added->get<bool>();
    const auto expanded = json.find("providerExpanded");
    // Unlike providerAdded, a missing or non-boolean value counts as true here, matching the
    // member's default.
    read._providerExpanded = expanded != json.end() && expanded->is_boolean() ? expanded->get<bool>() : true;
    // An unsupported model leaves the default from construction in place.
    if (const std::optional<QString> model = stringUpTo(json, "model", 400); model && supportedModels().contains(*model))
        read._model = *model;
    // A prefix of 7 characters and a name of 160 make 167, which fits the limit of 180.
    read._chatVoiceId = stringUpTo(json, "chatVoiceId", 180).value_or(defaultChatVoiceId());
    read._chatStyle = stringUpTo(json, "chatStyle", 400).value_or(QString());
    read._summaryStyle = stringUpTo(json, "summaryStyle", 400).value_or(QString());
    return read;
}
