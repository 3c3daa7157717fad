#pragma once

#include "core/common/json.h"
#include "core/common/json_preference_file.h"

#include <QString>

#include <QCoroTask>

// The file "ui_preferences.json" in the per-user application data directory,
// a JSON object with the appearance choices. Reading and writing never fail:
// a missing or broken file reads as an empty object (a broken one is kept
// aside, see JsonPreferenceFile). Given the program's FileSaves, a write the
// disk refused is told and written again once there is room (see
// JsonPreferenceFile); without one it is logged and dropped (the choice stays
// in effect for the running process).
class LumoraThemePreferencesStore {
public:
    static constexpr auto fileName = "ui_preferences.json";

    // The file lives directly in `directory`.
    explicit LumoraThemePreferencesStore(QString directory, FileSaves *saves = nullptr);
    // QStandardPaths::AppDataLocation.
    static QString defaultDirectory();

    QString filePath() const;

    // The file's JSON object; an empty object when the file is missing,
    // unreadable, not JSON or not an object.
    Json read() const;
    // Writes `object` atomically (temporary sibling, flushed, renamed over the
    // file), creating the directory first. Returns false when it failed
    // (kept files: when it was refused and waits for room).
    bool write(const Json &object);
    // Completes when every write started so far has ended.
    QCoro::Task<void> idle() const { return _file.idle(); }

    // The name the last read kept a broken file under (see JsonPreferenceFile).
    const std::optional<QString> &setAside() const { return _file.setAside(); }

private:
    JsonPreferenceFile _file;
    bool _kept = false;
};
