/*
 * Loads and saves the speech provider choices as one JSON object, falling back to a
 * default-constructed value when no object can be read.
 */
#include "features/tts/data/tts_provider_preferences_store.h"

TtsProviderPreferencesStore::TtsProviderPreferencesStore(JsonPreferenceFile::DirectoryProvider directory, FileSaves *saves)
    : _file(std::move(directory), fileName(), saves)
{
}

QCoro::Task<TtsProviderPreferences> TtsProviderPreferencesStore::read() const
{
    const std::optional<Json> json = _file.readObject();
    co_return json ? TtsProviderPreferences::fromJson(*json) : TtsProviderPreferences();
}

QCoro::Task<void> TtsProviderPreferencesStore::write(TtsProviderPreferences preferences)
{
    // The JSON is built before the wait and stays in the frame until the write ends.
    const Json json = preferences.toJson();
    co_await _file.write(json);
}
