/*
 * Puts a plain read and a yes-or-no write in front of a JsonPreferenceFile. Whether a FileSaves
 * was given at construction decides how write() works: with one the write is queued, without one
 * it runs inside the call and a StateError becomes a log line and false.
 */
#include "ui/design_system/theme/lumora_theme_preferences_store.h"

#include "core/common/lumora_exception.h"

#include <QLoggingCategory>
#include <QStandardPaths>

namespace {
Q_LOGGING_CATEGORY(lcThemePreferences, "lumora.ui.preferences")
}

LumoraThemePreferencesStore::LumoraThemePreferencesStore(QString directory, FileSaves *saves)
    : _file([directory] { return directory; }, QString::fromLatin1(fileName), saves), _kept(saves != nullptr)
{
}

QString LumoraThemePreferencesStore::defaultDirectory()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

QString LumoraThemePreferencesStore::filePath() const { return _file.path(); }

Json LumoraThemePreferencesStore::read() const { return _file.readObject().value_or(Json::object()); }

bool LumoraThemePreferencesStore::write(const Json &object)
{
    if (_kept) {
        // The file keeps a refused write and tells it; the write runs in its turn.
        QCoro::Task<void> queued = _file.write(object);
        // True says only that the file is not waiting for room, not that this write has ended;
        // idle() is what waits for that.
        return !_file.isWaitingForRoom();
    }
    try {
        _file.writeNow(object);
        return true;
    } catch (const StateError &error) {
        qCWarning(lcThemePreferences).noquote() << error.message();
        return false;
    }
}
