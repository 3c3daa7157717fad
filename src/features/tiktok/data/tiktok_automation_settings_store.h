#pragma once

#include "core/common/json_preference_file.h"
#include "features/tiktok/domain/tiktok_automation.h"

#include <QString>

#include <QCoroTask>

// Keeps TikTokAutomationSettings in "tiktok_automation_preferences.json" in
// the per-user application support directory. A write replaces the file
// atomically (a crash mid-write keeps the previous file); a read that finds
// no file, bad JSON or anything but an object yields the defaults.
class TikTokAutomationSettingsStore {
public:
    static inline const QString fileName = QStringLiteral("tiktok_automation_preferences.json");

    // The application support directory.
    TikTokAutomationSettingsStore();
    // Another directory (tests).
    explicit TikTokAutomationSettingsStore(QString directory, FileSaves *saves = nullptr);

    QString filePath() const;

    // Never fails.
    QCoro::Task<TikTokAutomationSettings> read() const;
    // Throws StateError when the file cannot be written.
    QCoro::Task<void> write(TikTokAutomationSettings settings) const;

    // The name the last read kept a broken file under (see JsonPreferenceFile).
    const std::optional<QString> &setAside() const { return _file.setAside(); }

private:
    QString _directory;
    // Mutable: writes queue up in the file even through a const store.
    mutable JsonPreferenceFile _file;
};
