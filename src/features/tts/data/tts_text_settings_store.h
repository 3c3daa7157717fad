#pragma once

#include "core/common/json_preference_file.h"
#include "features/tts/domain/tts_text_settings.h"

// Keeps the text settings in "tts_preferences.json".
class TtsTextSettingsStore {
public:
    static QString fileName() { return QStringLiteral("tts_preferences.json"); }

    explicit TtsTextSettingsStore(JsonPreferenceFile::DirectoryProvider directory, FileSaves *saves = nullptr);

    // The defaults when the file is missing or unreadable; field by field otherwise.
    QCoro::Task<TtsTextSettings> read() const;
    // Failures reach the caller.
    QCoro::Task<void> write(TtsTextSettings settings);
    QCoro::Task<void> idle() const { return _file.idle(); }

    // The name the last read kept a broken file under (see JsonPreferenceFile).
    const std::optional<QString> &setAside() const { return _file.setAside(); }

private:
    JsonPreferenceFile _file;
};
