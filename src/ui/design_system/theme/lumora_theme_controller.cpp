/*
 * Holds the two choices in memory and writes them behind the caller's back: a setter changes its
 * field, emits changed() and posts one flush() to the event loop. initialize() overwrites both
 * fields silently, so it belongs before anything that reads them.
 */
#include "ui/design_system/theme/lumora_theme_controller.h"

#include <QMetaObject>

LumoraThemeController::LumoraThemeController(LumoraThemePreferencesStore store, QObject *parent)
    : QObject(parent), _store(std::move(store))
{
}

LumoraThemeController::~LumoraThemeController()
{
    // Qt drops queued calls to a destroyed object, so a posted flush() would be lost without this
    // direct one.
    flush();
}

void LumoraThemeController::initialize()
{
    const Json file = _store.read();
    auto text = [&file](const char *key) -> std::optional<QString> {
        const auto it = file.find(key);
        if (it == file.end() || !it->is_string())
            return std::nullopt;
        return fromJsonString(it->get<std::string>());
    };
    const auto mode = text("themeMode");
    // Text that names no mode, say "sepia", gets through the lambda but not through fromName(),
    // and ends as dark too.
    _themeMode = mode ? fromName<LumoraThemeMode>(QStringView(*mode)).value_or(LumoraThemeMode::dark) : LumoraThemeMode::dark;
    _accentPreset = accentPresetFromName(text("accentPreset"));
}

void LumoraThemeController::setThemeMode(LumoraThemeMode mode)
{
    if (mode == _themeMode)
        return;
    _themeMode = mode;
    emit changed();
    scheduleWrite();
}

void LumoraThemeController::setAccent(LumoraAccentPreset preset)
{
    if (preset == _accentPreset)
        return;
    _accentPreset = preset;
    emit changed();
    scheduleWrite();
}

void LumoraThemeController::scheduleWrite()
{
    // Changing mode and then accent in one turn posts a single flush(), which reads both fields
    // when it runs and so writes both new values.
    if (_writePending)
        return;
    _writePending = true;
    QMetaObject::invokeMethod(this, &LumoraThemeController::flush, Qt::QueuedConnection);
}

void LumoraThemeController::flush()
{
    if (!_writePending)
        return;
    // Once cleared, the next change can post again, and a queued call left over after a direct
    // flush() returns early.
    _writePending = false;
    Json object = Json::object();
    object["themeMode"] = toJsonString(toName(_themeMode));
    object["accentPreset"] = toJsonString(toName(_accentPreset));
    _store.write(object); // a failed write keeps the choice for this run only
}

#include "moc_lumora_theme_controller.cpp"
