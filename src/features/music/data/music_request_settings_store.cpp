/*
 * Converts the shared request settings to and from one JSON file and leaves queueing and replacing
 * to the file wrapper. A file without a readable object yields no value, so the choice of defaults
 * stays with the caller.
 */
#include "features/music/data/music_request_settings_store.h"

MusicRequestSettingsStore::MusicRequestSettingsStore(QString directory, FileSaves *saves)
    : _file(std::move(directory), QString::fromLatin1(fileName), saves)
{
}

QString MusicRequestSettingsStore::filePath() const { return _file.path(); }

QCoro::Task<std::optional<MusicRequestSettings>> MusicRequestSettingsStore::read() const
{
    std::optional<MusicRequestSettings> settings;
    if (const std::optional<Json> json = _file.readObject())
        settings = MusicRequestSettings::fromJson(*json);
    co_return settings;
}

QCoro::Task<void> MusicRequestSettingsStore::write(MusicRequestSettings settings) const
{
    Json json = settings.toJson();
    co_await _file.write(std::move(json));
}
