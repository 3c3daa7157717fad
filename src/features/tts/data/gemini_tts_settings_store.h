#pragma once

#include "core/auth/credential_store.h"
#include "core/common/json_preference_file.h"
#include "features/tts/domain/gemini_tts_settings.h"

// Keeps the Gemini settings in "gemini_tts_settings.json" and the Gemini API
// key in the credential store only ("lumora.gemini.tts.api_key").
class GeminiTtsSettingsStore {
public:
    static QString fileName() { return QStringLiteral("gemini_tts_settings.json"); }
    static QString apiKeyName() { return QStringLiteral("lumora.gemini.tts.api_key"); }

    GeminiTtsSettingsStore(JsonPreferenceFile::DirectoryProvider directory, CredentialStore &credentials,
                           FileSaves *saves = nullptr);

    // Never fails: defaults when the file is missing or unreadable.
    QCoro::Task<GeminiTtsSettings> readSettings() const;
    // Serial, atomic; failures reach the caller.
    QCoro::Task<void> saveSettings(GeminiTtsSettings settings);
    QCoro::Task<void> idle() const { return _file.idle(); }

    // The trimmed key; none when absent or blank. Store failures pass on.
    QCoro::Task<std::optional<QString>> readApiKey();
    // A key that is blank after trimming (or none) removes the entry.
    QCoro::Task<void> saveApiKey(std::optional<QString> key);

    // The name the last read kept a broken file under (see JsonPreferenceFile).
    const std::optional<QString> &setAside() const { return _file.setAside(); }

private:
    JsonPreferenceFile _file;
    CredentialStore &_credentials;
};
