/*
 * Loads and saves the shortcut preferences as one JSON object, leaving the file access to a
 * JsonPreferenceFile.
 */
#include "features/hotkeys/data/lumora_hotkey_preferences_store.h"

LumoraHotkeyPreferencesStore::LumoraHotkeyPreferencesStore(JsonPreferenceFile::DirectoryProvider directory, FileSaves *saves)
    : _file(std::move(directory), fileName(), saves)
{
}

QCoro::Task<LumoraHotkeyPreferences> LumoraHotkeyPreferencesStore::read() const
{
    const std::optional<Json> json = _file.readObject();
    // When no object could be read, the caller gets the defaults instead of an error.
    co_return json ? LumoraHotkeyPreferences::fromJson(*json) : LumoraHotkeyPreferences::defaults();
}

QCoro::Task<void> LumoraHotkeyPreferencesStore::write(LumoraHotkeyPreferences preferences)
{
    const Json json = preferences.toJson();
    co_await _file.write(json);
}
