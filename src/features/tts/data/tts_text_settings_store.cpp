/*
 * Loads and saves the speech text settings as one JSON object; a read that finds no object gives
 * the defaults.
 */
#include "features/tts/data/tts_text_settings_store.h"

TtsTextSettingsStore::TtsTextSettingsStore(JsonPreferenceFile::DirectoryProvider directory, FileSaves *saves)
    : _file(std::move(directory), fileName(), saves)
{
}

QCoro::Task<TtsTextSettings> TtsTextSettingsStore::read() const
{
    const std::optional<Json> json = _file.readObject();
    co_return json ? TtsTextSettings::fromJson(*json) : TtsTextSettings();
}

QCoro::Task<void> TtsTextSettingsStore::write(TtsTextSettings settings)
{
    // A snapshot of this call's settings, taken before the coroutine suspends.
    const Json json = settings.toJson();
    co_await _file.write(json);
}
