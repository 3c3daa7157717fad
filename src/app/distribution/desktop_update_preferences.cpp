#include "app/distribution/desktop_update_preferences.h"

#include "core/common/json.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QSaveFile>

QString DesktopUpdatePreferencesStore::filePath() const { return QDir(_directory).filePath(QString::fromLatin1(fileName)); }

DesktopUpdatePreferences DesktopUpdatePreferencesStore::read() const
{
    QFile file(filePath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    try {
        const Json json = parseJson(file.readAll());
        if (!json.is_object())
            return {};
        const auto beta = json.find("receiveBetaUpdates");
        return DesktopUpdatePreferences{beta != json.end() && beta->is_boolean() && beta->get<bool>()};
    } catch (const std::exception &) {
        return {};
    }
}

void DesktopUpdatePreferencesStore::write(const DesktopUpdatePreferences &preferences) const
{
    QDir().mkpath(_directory);
    QSaveFile file(filePath());
    const QByteArray bytes = dumpJsonBytes(Json{{"receiveBetaUpdates", preferences.receiveBetaUpdates}});
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        qWarning().noquote() << "[Updates] could not save the update preferences:" << file.errorString();
}
