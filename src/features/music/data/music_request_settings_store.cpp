#include "features/music/data/music_request_settings_store.h"

#include "features/music/data/music_json_file.h"

#include <QDir>

MusicRequestSettingsStore::MusicRequestSettingsStore(QString directory) : _directory(std::move(directory)) {}

QString MusicRequestSettingsStore::filePath() const { return QDir(_directory).filePath(QString::fromLatin1(fileName)); }

QCoro::Task<std::optional<MusicRequestSettings>> MusicRequestSettingsStore::read() const
{
    std::optional<MusicRequestSettings> settings;
    try {
        const std::optional<Json> json = MusicJsonFile::readIfPresent(filePath());
        if (json && json->is_object())
            settings = MusicRequestSettings::fromJson(*json);
    } catch (const std::exception &) {
        settings = std::nullopt;
    }
    co_return settings;
}

QCoro::Task<void> MusicRequestSettingsStore::write(MusicRequestSettings settings) const
{
    MusicJsonFile::writeAtomically(filePath(), settings.toJson());
    co_return;
}
