/*
 * Names the streamer's kept files by the setting they hold. A file name is looked up first in a
 * table of fixed names, then against the patterns of per-account files, and is shown as it is when
 * neither knows it. hasSettingsFileText follows the same two steps, so both functions agree on
 * which files have a name.
 */
#include "ui/localization/settings_file_text.h"

#include "ui/localization/translator.h"

#include <QHash>
#include <QRegularExpression>

namespace {

// The program's kept files and the key of their setting's name; the
// settings screen's own titles where it has one.
const QHash<QString, QString> &settingsFileKeys()
{
    // Built on first use and shared by later calls. Lookups are by exact, case-sensitive file name
    // without a folder, so a renamed file needs its entry here changed too.
    static const QHash<QString, QString> keys{
        {QStringLiteral("ui_preferences.json"), QStringLiteral("ui.appearance_41def7")},
        {QStringLiteral("locale_preferences.json"), QStringLiteral("ui.language_89b86a")},
        {QStringLiteral("compact_overlay_preferences.json"), QStringLiteral("ui.compactStreamOverlay_e4e482")},
        {QStringLiteral("compact_overlay_window_placement.json"), QStringLiteral("ui.settingsNameOverlayPlacement")},
        {QStringLiteral("desktop_window_preferences.json"), QStringLiteral("ui.windowStartup_4f9805")},
        {QStringLiteral("desktop_update_preferences.json"), QStringLiteral("ui.updates_c76d18")},
        {QStringLiteral("stream_pin_draft.json"), QStringLiteral("ui.settingsNamePinDraft")},
        {QStringLiteral("widget_host_port.json"), QStringLiteral("ui.settingsNameWidgetPort")},
        {QStringLiteral("widget_addresses.json"), QStringLiteral("ui.settingsNameWidgetAddresses")},
        {QStringLiteral("chat_behavior_preferences.json"), QStringLiteral("ui.streamWorkspace_ea3f37")},
        {QStringLiteral("global_hotkey_preferences.json"), QStringLiteral("ui.hotkeys_fcc6c3")},
        {QStringLiteral("ai_summary_preferences.json"), QStringLiteral("ui.aiAssistant_d11eb7")},
        {QStringLiteral("tts_preferences.json"), QStringLiteral("ui.textToSpeech_2b5e6e")},
        {QStringLiteral("tts_audio_output_preferences.json"), QStringLiteral("ui.settingsNameSpeechVolume")},
        {QStringLiteral("tts_provider_preferences.json"), QStringLiteral("ui.settingsNameVoiceProviders")},
        {QStringLiteral("gemini_tts_settings.json"), QStringLiteral("ui.settingsNameGeminiVoice")},
        {QStringLiteral("tiktok_automation_preferences.json"), QStringLiteral("ui.settingsNameTikTokAutomation")},
        {QStringLiteral("music_request_settings.json"), QStringLiteral("ui.settingsNameSongRequests")},
        {QStringLiteral("spotify_song_requests.json"), QStringLiteral("ui.settingsNameSpotifyRequests")},
        {QStringLiteral("music_link_requests.json"), QStringLiteral("ui.settingsNameLinkRequests")},
    };
    return keys;
}

// A file named after its account (by the digest of its id): its setting's
// key, or empty.
QString accountFileKey(const QString &fileName)
{
    // The digest differs for each account, so these names cannot be table entries. Anchoring makes
    // the whole name match: exactly 64 lower-case hex digits, and for a links draft the "-v1"
    // ending as well.
    static const QRegularExpression linksDraft(
        QRegularExpression::anchoredPattern(QStringLiteral("draft-[0-9a-f]{64}-v1\\.json")));
    static const QRegularExpression notes(QRegularExpression::anchoredPattern(QStringLiteral("notes_[0-9a-f]{64}\\.json")));
    if (linksDraft.match(fileName).hasMatch())
        return QStringLiteral("ui.settingsNameLinksDraft");
    if (notes.match(fileName).hasMatch())
        return QStringLiteral("ui.notes_704400");
    // Empty means "no name known"; both callers test for it.
    return QString();
}

} // namespace

QString settingsFileText(const Translator &translator, const QString &fileName)
{
    // Comparing with cend() of a second call is sound because settingsFileKeys() returns the same
    // static table each time.
    const auto key = settingsFileKeys().constFind(fileName);
    if (key != settingsFileKeys().cend())
        return translator.text(*key);
    const QString accountKey = accountFileKey(fileName);
    // The raw file name is the last resort, so the streamer can still tell which file is meant.
    return accountKey.isEmpty() ? fileName : translator.text(accountKey);
}

bool hasSettingsFileText(const QString &fileName)
{
    return settingsFileKeys().contains(fileName) || !accountFileKey(fileName).isEmpty();
}

QString settingsFilesText(const Translator &translator, const QStringList &fileNames)
{
    // Names keep the order of the given files, and the translator's locale supplies the commas and
    // the final "and". An empty list gives an empty text.
    QStringList names;
    for (const QString &fileName : fileNames)
        names << settingsFileText(translator, fileName);
    return translator.locale().createSeparatedList(names);
}
