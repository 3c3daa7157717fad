/*
 * Stores the automation preferences as one JSON object through a JsonPreferenceFile. An empty
 * directory means there is no place to keep them: reading then falls back to the defaults, while
 * writing throws, so that a changed setting is not lost unnoticed.
 */
#include "features/tiktok/data/tiktok_automation_settings_store.h"

#include "core/common/lumora_exception.h"

#include <QStandardPaths>

TikTokAutomationSettingsStore::TikTokAutomationSettingsStore()
    : TikTokAutomationSettingsStore(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
{
}

// The callback holds its own copy of the directory, so it does not depend on this object's member.
TikTokAutomationSettingsStore::TikTokAutomationSettingsStore(QString directory, FileSaves *saves)
    : _directory(directory), _file([directory] { return directory; }, fileName, saves)
{
}

QString TikTokAutomationSettingsStore::filePath() const { return _file.path(); }

QCoro::Task<TikTokAutomationSettings> TikTokAutomationSettingsStore::read() const
{
    if (_directory.isEmpty())
        co_return TikTokAutomationSettings();
    const std::optional<Json> json = _file.readObject();
    co_return json ? TikTokAutomationSettings::fromJson(*json) : TikTokAutomationSettings();
}

QCoro::Task<void> TikTokAutomationSettingsStore::write(TikTokAutomationSettings settings) const
{
    if (_directory.isEmpty())
        throw StateError(QStringLiteral("No application support directory for the TikTok automation preferences."));
    co_await _file.write(settings.toJson());
}
