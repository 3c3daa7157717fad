#pragma once

#include "core/common/json.h"
#include "core/common/json_preference_file.h"

#include <QString>

// The file "ui_preferences.json" in the per-user application data directory,
// a JSON object with the appearance choices. Reading and writing never fail:
// a missing or broken file reads as an empty object (a broken one is kept
// aside, see JsonPreferenceFile), a failed write is logged and dropped (the
// choice stays in effect for the running process).
class LumoraThemePreferencesStore {
public:
    static constexpr auto fileName = "ui_preferences.json";

    // The file lives directly in `directory`.
    explicit LumoraThemePreferencesStore(QString directory);
    // QStandardPaths::AppDataLocation.
    static QString defaultDirectory();

    QString filePath() const;

    // The file's JSON object; an empty object when the file is missing,
    // unreadable, not JSON or not an object.
    Json read() const;
    // Writes `object` atomically (temporary sibling, flushed, renamed over the
    // file), creating the directory first. Returns false when it failed.
    bool write(const Json &object) const;

    // The name the last read kept a broken file under (see JsonPreferenceFile).
    const std::optional<QString> &setAside() const { return _file.setAside(); }

private:
    JsonPreferenceFile _file;
};
