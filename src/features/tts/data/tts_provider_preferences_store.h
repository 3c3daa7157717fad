#pragma once

#include "core/common/json_preference_file.h"
#include "features/tts/domain/tts_provider_preferences.h"

// Keeps the global speech choices in "tts_provider_preferences.json".
class TtsProviderPreferencesStore {
public:
    static QString fileName() { return QStringLiteral("tts_provider_preferences.json"); }

    explicit TtsProviderPreferencesStore(JsonPreferenceFile::DirectoryProvider directory, FileSaves *saves = nullptr);

    // The defaults when the file is missing or unreadable (provider
    // "windows", not explicit); field by field otherwise. Never fails.
    QCoro::Task<TtsProviderPreferences> read() const;
    // Serial, atomic; failures reach the caller.
    QCoro::Task<void> write(TtsProviderPreferences preferences);
    QCoro::Task<void> idle() const { return _file.idle(); }

    // The name the last read kept a broken file under (see JsonPreferenceFile).
    const std::optional<QString> &setAside() const { return _file.setAside(); }

private:
    JsonPreferenceFile _file;
};
