#pragma once

#include "core/common/json_preference_file.h"
#include "features/hotkeys/domain/lumora_hotkey_preferences.h"

// Keeps the hotkey bindings in "global_hotkey_preferences.json" in the
// application support directory.
class LumoraHotkeyPreferencesStore {
public:
    static QString fileName() { return QStringLiteral("global_hotkey_preferences.json"); }

    explicit LumoraHotkeyPreferencesStore(JsonPreferenceFile::DirectoryProvider directory, FileSaves *saves = nullptr);

    // Never fails: the defaults for a missing, unreadable or malformed file
    // or one whose top level is no object (the file is left as it is).
    QCoro::Task<LumoraHotkeyPreferences> read() const;
    // Replaces the file atomically, after every earlier write has ended;
    // failures reach the caller. The hotkey controller's save callback.
    QCoro::Task<void> write(LumoraHotkeyPreferences preferences);
    QCoro::Task<void> idle() const { return _file.idle(); }

    // The name the last read kept a broken file under (see JsonPreferenceFile).
    const std::optional<QString> &setAside() const { return _file.setAside(); }

private:
    JsonPreferenceFile _file;
};
