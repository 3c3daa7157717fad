/*
 * Reads and writes the audio output preferences as one JSON object in a preference file, with
 * default values when the file yields no object.
 */
#include "features/tts/data/tts_audio_output_preferences_store.h"

TtsAudioOutputPreferencesStore::TtsAudioOutputPreferencesStore(JsonPreferenceFile::DirectoryProvider directory, FileSaves *saves)
    : _file(std::move(directory), fileName(), saves)
{
}

QCoro::Task<TtsAudioOutputPreferences> TtsAudioOutputPreferencesStore::read() const
{
    const std::optional<Json> json = _file.readObject();
    co_return json ? TtsAudioOutputPreferences::fromJson(*json) : TtsAudioOutputPreferences();
}

QCoro::Task<void> TtsAudioOutputPreferencesStore::write(TtsAudioOutputPreferences preferences)
{
    // Converted before the first suspension, so the file receives the values of this call.
    const Json json = preferences.toJson();
    co_await _file.write(json);
}
