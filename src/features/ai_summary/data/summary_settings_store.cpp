#include "features/ai_summary/data/summary_settings_store.h"

#include "core/common/lumora_exception.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

SummarySettingsStore::SummarySettingsStore(QString directory) : _directory(std::move(directory)) {}

QString SummarySettingsStore::filePath() const
{
    return QDir(_directory).filePath(QString::fromLatin1(fileName));
}

QCoro::Task<SummarySettings> SummarySettingsStore::read() const
{
    QFile file(filePath());
    if (!file.open(QIODevice::ReadOnly))
        co_return SummarySettings();
    try {
        const Json json = parseJson(file.readAll());
        co_return json.is_object() ? SummarySettings::fromJson(json) : SummarySettings();
    } catch (const std::exception &) {
        co_return SummarySettings();
    }
}

QCoro::Task<void> SummarySettingsStore::write(SummarySettings settings) const
{
    const QString path = filePath();
    if (!QDir().mkpath(_directory))
        throw StateError(QStringLiteral("Could not create the folder of %1.").arg(path));
    QSaveFile file(path);
    const QByteArray bytes = dumpJsonBytes(settings.toJson());
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw StateError(QStringLiteral("Could not write %1: %2").arg(path, file.errorString()));
    co_return;
}
