#pragma once

#include "core/common/json_preference_file.h"
#include "features/ai_summary/domain/summary_settings.h"

#include <QString>

#include <QCoroTask>

// Keeps the summary settings in "ai_summary_preferences.json" in the given
// application data folder. A file that is missing, unreadable or not a JSON
// object reads as the defaults (a broken one is kept aside, see
// JsonPreferenceFile). Each write replaces the file atomically (a
// crash leaves the old or the new file, never a torn one), and writes run to
// their end one at a time on the UI thread, so the later of two changes is
// always the one left on disk.
class SummarySettingsStore {
public:
    static constexpr const char *fileName = "ai_summary_preferences.json";

    explicit SummarySettingsStore(QString directory, FileSaves *saves = nullptr);

    QString filePath() const;
    QCoro::Task<SummarySettings> read() const;
    // Fails with a StateError naming the file when it cannot be written.
    QCoro::Task<void> write(SummarySettings settings) const;

    // The name the last read kept a broken file under (see JsonPreferenceFile).
    const std::optional<QString> &setAside() const { return _file.setAside(); }

private:
    // Mutable: writes queue up in the file even through a const store.
    mutable JsonPreferenceFile _file;
};
