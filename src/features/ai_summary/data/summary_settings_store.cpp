/*
 * Converts between SummarySettings and one JSON object, leaving the file handling to the
 * JsonPreferenceFile member.
 */
#include "features/ai_summary/data/summary_settings_store.h"

// The lambda captures the directory by value, so it stays valid after the constructor returns.
SummarySettingsStore::SummarySettingsStore(QString directory, FileSaves *saves)
    : _file([directory] { return directory; }, QString::fromLatin1(fileName), saves)
{
}

QString SummarySettingsStore::filePath() const { return _file.path(); }

QCoro::Task<SummarySettings> SummarySettingsStore::read() const
{
    const std::optional<Json> json = _file.readObject();
    co_return json ? SummarySettings::fromJson(*json) : SummarySettings();
}

QCoro::Task<void> SummarySettingsStore::write(SummarySettings settings) const
{
    co_await _file.write(settings.toJson());
}
