/*
 * Moves the settings through a JSON file and the API key through a credential store; the two paths
 * share no state, so saving one leaves the other alone.
 */
#include "features/tts/data/gemini_tts_settings_store.h"

GeminiTtsSettingsStore::GeminiTtsSettingsStore(JsonPreferenceFile::DirectoryProvider directory,
                                               CredentialStore &credentials, FileSaves *saves)
    : _file(std::move(directory), fileName(), saves), _credentials(credentials)
{
}

QCoro::Task<GeminiTtsSettings> GeminiTtsSettingsStore::readSettings() const
{
    const std::optional<Json> json = _file.readObject();
    // Without a readable object the defaults stand in; otherwise fromJson decides what each entry
    // gives.
    co_return json ? GeminiTtsSettings::fromJson(*json) : GeminiTtsSettings();
}

QCoro::Task<void> GeminiTtsSettingsStore::saveSettings(GeminiTtsSettings settings)
{
    const Json json = settings.toJson();
    co_await _file.write(json);
}

QCoro::Task<std::optional<QString>> GeminiTtsSettingsStore::readApiKey()
{
    const QString name = apiKeyName();
    const std::optional<QString> stored = co_await _credentials.read(name);
    if (!stored || stored->trimmed().isEmpty())
        co_return std::nullopt;
    co_return stored->trimmed();
}

QCoro::Task<void> GeminiTtsSettingsStore::saveApiKey(std::optional<QString> key)
{
    const QString name = apiKeyName();
    // No key and a blank key both end as an empty string, so one test covers them: "  " removes
    // the entry, " abc " is written as "abc".
    const QString trimmed = key ? key->trimmed() : QString();
    if (trimmed.isEmpty()) {
        co_await _credentials.remove(name);
        co_return;
    }
    co_await _credentials.write(name, trimmed);
}
