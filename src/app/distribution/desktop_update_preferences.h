#pragma once

#include "core/common/json_preference_file.h"

#include <QString>

// The streamer's update choices.
struct DesktopUpdatePreferences {
    bool receiveBetaUpdates = false;
};

// "desktop_update_preferences.json" in the application data folder. A file
// that is missing or unreadable gives the defaults; a write replaces the
// file atomically (checked). Given the program's FileSaves, a write the disk
// refused is told once and written again once there is room (see
// JsonPreferenceFile); without them a failed write is only logged.
class DesktopUpdatePreferencesStore {
public:
    static constexpr const char *fileName = "desktop_update_preferences.json";

    explicit DesktopUpdatePreferencesStore(QString directory, FileSaves *saves = nullptr);

    QString filePath() const;
    DesktopUpdatePreferences read() const;
    void write(const DesktopUpdatePreferences &preferences);

    // The name the last read kept a broken file under (see JsonPreferenceFile).
    const std::optional<QString> &setAside() const { return _file.setAside(); }

private:
    JsonPreferenceFile _file;
};
