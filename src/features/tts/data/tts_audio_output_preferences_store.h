#pragma once

#include "core/common/json_preference_file.h"
#include "features/tts/domain/tts_audio_output_preferences.h"

// Keeps the output device and volume in "tts_audio_output_preferences.json".
class TtsAudioOutputPreferencesStore {
public:
    static QString fileName() { return QStringLiteral("tts_audio_output_preferences.json"); }

    explicit TtsAudioOutputPreferencesStore(JsonPreferenceFile::DirectoryProvider directory, FileSaves *saves = nullptr);

    QCoro::Task<TtsAudioOutputPreferences> read() const;
    // Serialized in call order; each task reports its own failure.
    QCoro::Task<void> write(TtsAudioOutputPreferences preferences);
    QCoro::Task<void> idle() const { return _file.idle(); }

    // The name the last read kept a broken file under (see JsonPreferenceFile).
    const std::optional<QString> &setAside() const { return _file.setAside(); }

private:
    JsonPreferenceFile _file;
};
