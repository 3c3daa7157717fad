#pragma once

#include "features/music/data/music_json_file.h"
#include "features/music/domain/music_request_settings.h"

#include <QString>

#include <QCoroTask>

#include <optional>

// Keeps the shared music request settings in "music_request_settings.json"
// in the given application data folder.
class MusicRequestSettingsStore {
public:
    static constexpr const char *fileName = "music_request_settings.json";

    explicit MusicRequestSettingsStore(QString directory, FileSaves *saves = nullptr);

    QString filePath() const;
    // The stored settings, or none when the file is missing (the first run),
    // cannot be read or does not hold a JSON object. Never fails.
    QCoro::Task<std::optional<MusicRequestSettings>> read() const;
    // Replaces the file atomically. Writes queue up one behind the other in
    // call order, so an overtaken value never lands after a newer one. Fails
    // with the write's own failure (a StateError naming the file).
    QCoro::Task<void> write(MusicRequestSettings settings) const;
    QCoro::Task<void> idle() const { return _file.idle(); }

    // The name the last read kept a broken file under (see JsonPreferenceFile).
    const std::optional<QString> &setAside() const { return _file.setAside(); }

private:
    MusicJsonFile _file;
};
