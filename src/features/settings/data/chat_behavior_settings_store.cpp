/*
 * Converts chat behaviour settings to and from JSON around a JsonPreferenceFile, which does the
 * file access.
 */
#include "features/settings/data/chat_behavior_settings_store.h"

ChatBehaviorSettingsStore::ChatBehaviorSettingsStore(JsonPreferenceFile::DirectoryProvider directory, FileSaves *saves)
    : _file(std::move(directory), fileName(), saves)
{
}

QCoro::Task<ChatBehaviorSettings> ChatBehaviorSettingsStore::read() const
{
    const std::optional<Json> json = _file.readObject();
    co_return json ? ChatBehaviorSettings::fromJson(*json) : ChatBehaviorSettings();
}

QCoro::Task<void> ChatBehaviorSettingsStore::write(ChatBehaviorSettings settings)
{
    // A named local stays alive in the coroutine frame until the awaited write has ended.
    const Json json = settings.toJson();
    co_await _file.write(json);
}
