/*
 * Reads and writes the beta choice as a JSON object with one key, falling back to the defaults and
 * handing a write either to the file's queue or straight to disk.
 */
#include "app/distribution/desktop_update_preferences.h"

#include "core/common/lumora_exception.h"

#include <QDebug>

DesktopUpdatePreferencesStore::DesktopUpdatePreferencesStore(QString directory, FileSaves *saves)
    : _file([directory] { return directory; }, QString::fromLatin1(fileName), saves)
{
}

QString DesktopUpdatePreferencesStore::filePath() const { return _file.path(); }

DesktopUpdatePreferences DesktopUpdatePreferencesStore::read() const
{
    const std::optional<Json> json = _file.readObject();
    if (!json)
        return {};
    const auto beta = json->find("receiveBetaUpdates");
    // Only the JSON value true turns beta on: a missing key, null, 1 or "true" gives false, and
    // the value is fetched only after the type check.
    return DesktopUpdatePreferences{beta != json->end() && beta->is_boolean() && beta->get<bool>()};
}

void DesktopUpdatePreferencesStore::write(const DesktopUpdatePreferences &preferences)
{
    const Json choice{{"receiveBetaUpdates", preferences.receiveBetaUpdates}};
    if (_file.keepsRefusedWrites()) {
        // The file keeps a refused save and tells it; the write runs in its turn.
        QCoro::Task<void> queued = _file.write(choice);
        // Without this return the choice would also be written directly below.
        return;
    }
    try {
        _file.writeNow(choice);
    } catch (const StateError &error) {
        qWarning().noquote() << "[Updates] could not save the update preferences:" << error.message();
    }
}
