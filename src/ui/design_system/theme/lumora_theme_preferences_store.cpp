#include "ui/design_system/theme/lumora_theme_preferences_store.h"

#include "core/common/lumora_exception.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QStandardPaths>

namespace {
Q_LOGGING_CATEGORY(lcThemePreferences, "lumora.ui.preferences")
}

LumoraThemePreferencesStore::LumoraThemePreferencesStore(QString directory) : _directory(std::move(directory)) {}

QString LumoraThemePreferencesStore::defaultDirectory()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

QString LumoraThemePreferencesStore::filePath() const
{
    return QDir(_directory).filePath(QString::fromLatin1(fileName));
}

Json LumoraThemePreferencesStore::read() const
{
    QFile file(filePath());
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return Json::object();
    try {
        Json value = parseJson(file.readAll());
        if (value.is_object())
            return value;
    } catch (const LumoraException &) {
    } catch (const std::exception &) {
    }
    return Json::object();
}

bool LumoraThemePreferencesStore::write(const Json &object) const
{
    if (!QDir().mkpath(_directory)) {
        qCWarning(lcThemePreferences) << "Could not create" << _directory;
        return false;
    }
    QSaveFile file(filePath());
    if (!file.open(QIODevice::WriteOnly)) {
        qCWarning(lcThemePreferences) << "Could not write" << file.fileName() << file.errorString();
        return false;
    }
    const QByteArray bytes = dumpJsonBytes(object);
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        qCWarning(lcThemePreferences) << "Could not write" << file.fileName() << file.errorString();
        file.cancelWriting();
        return false;
    }
    return true;
}
