#include "ui/design_system/theme/lumora_theme_preferences_store.h"

#include "core/common/lumora_exception.h"

#include <QLoggingCategory>
#include <QStandardPaths>

namespace {
Q_LOGGING_CATEGORY(lcThemePreferences, "lumora.ui.preferences")
}

LumoraThemePreferencesStore::LumoraThemePreferencesStore(QString directory)
    : _file([directory] { return directory; }, QString::fromLatin1(fileName))
{
}

QString LumoraThemePreferencesStore::defaultDirectory()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

QString LumoraThemePreferencesStore::filePath() const { return _file.path(); }

Json LumoraThemePreferencesStore::read() const { return _file.readObject().value_or(Json::object()); }

bool LumoraThemePreferencesStore::write(const Json &object) const
{
    try {
        _file.writeNow(object);
        return true;
    } catch (const StateError &error) {
        qCWarning(lcThemePreferences).noquote() << error.message();
        return false;
    }
}
