#include "features/tiktok/data/tiktok_automation_settings_store.h"

#include "core/common/lumora_exception.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

TikTokAutomationSettingsStore::TikTokAutomationSettingsStore()
    : _directory(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
{
}

TikTokAutomationSettingsStore::TikTokAutomationSettingsStore(QString directory) : _directory(std::move(directory)) {}

QString TikTokAutomationSettingsStore::filePath() const { return QDir(_directory).filePath(fileName); }

QCoro::Task<TikTokAutomationSettings> TikTokAutomationSettingsStore::read() const
{
    if (_directory.isEmpty())
        co_return TikTokAutomationSettings();
    QFile file(filePath());
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        co_return TikTokAutomationSettings();
    try {
        co_return TikTokAutomationSettings::fromJson(parseJson(file.readAll()));
    } catch (const std::exception &) {
        co_return TikTokAutomationSettings();
    }
}

QCoro::Task<void> TikTokAutomationSettingsStore::write(TikTokAutomationSettings settings) const
{
    if (_directory.isEmpty())
        throw StateError(QStringLiteral("No application support directory for the TikTok automation preferences."));
    if (!QDir().mkpath(_directory))
        throw StateError(QStringLiteral("Could not create the directory of the TikTok automation preferences."));
    // QSaveFile writes a temporary sibling, flushes it and renames it over the
    // file, so a crash mid-write leaves the previous preferences in place.
    QSaveFile file(filePath());
    if (!file.open(QIODevice::WriteOnly))
        throw StateError(QStringLiteral("Could not write the TikTok automation preferences: ") + file.errorString());
    file.write(dumpJsonBytes(settings.toJson()));
    if (!file.commit())
        throw StateError(QStringLiteral("Could not write the TikTok automation preferences: ") + file.errorString());
    co_return;
}
