/*
 * Converts the window preferences to JSON and back and keeps them in one file. Reading is
 * forgiving member by member: small helpers check each type and give a default or nothing, so one
 * bad value does not cost the others. The store shares one file object among its copies, and
 * exceptions from reading or writing that file end in the store instead of reaching the caller.
 */
#include "app/windowing/desktop_window_preferences.h"

#include <cmath>

namespace {

// The result points into the object, so it holds only while that object lives unchanged. A missing
// member gives null, but a member that is JSON null gives a pointer to it, which callers must test
// for.
const Json *member(const Json &object, const char *key)
{
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

// For preferences that are off by default: a missing member, the number 1 and the text "true" all
// count as false.
bool trueOnly(const Json &object, const char *key)
{
    const Json *value = member(object, key);
    return value && value->is_boolean() && value->get<bool>();
}

// For preferences that may be on by default: only a real JSON false turns them off, while the text
// "false" gives the fallback.
bool booleanOr(const Json &object, const char *key, bool fallback)
{
    const Json *value = member(object, key);
    return value && value->is_boolean() ? value->get<bool>() : fallback;
}

// A number, or the decimal number that the value's text form spells.
std::optional<double> decimalOf(const Json *value)
{
    if (!value || value->is_null())
        return std::nullopt;
    if (value->is_number())
        return value->get<double>();
    const QString text = value->is_string() ? fromJsonString(value->get<std::string>())
                                            : QString::fromStdString(value->dump());
    bool ok = false;
    // The text " 640.5 " gives 640.5, and a boolean's text form fails to parse. Qt also accepts
    // "nan" and "inf" here, so callers must check the range themselves.
    const double parsed = text.trimmed().toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return parsed;
}

std::optional<QRectF> boundsOf(const Json *value)
{
    if (!value || !value->is_object())
        return std::nullopt;
    const auto left = decimalOf(member(*value, "left"));
    const auto top = decimalOf(member(*value, "top"));
    const auto width = decimalOf(member(*value, "width"));
    const auto height = decimalOf(member(*value, "height"));
    // The placement is taken whole or not at all. A size of 480 x 320 is kept and 479 x 600 is
    // dropped; negative positions are allowed.
    if (!left || !top || !width || !height)
        return std::nullopt;
    // NaN fails both comparisons; infinite positions would poison every clamp.
    if (!(*width >= DesktopWindowPreferences::minimumSavedWidth) ||
        !(*height >= DesktopWindowPreferences::minimumSavedHeight))
        return std::nullopt;
    // An infinite width or height passes the minimum above, so the sizes need this test as well as
    // the positions.
    if (!std::isfinite(*left) || !std::isfinite(*top) || !std::isfinite(*width) || !std::isfinite(*height))
        return std::nullopt;
    return QRectF(*left, *top, *width, *height);
}

std::optional<QString> monitorOf(const Json *value)
{
    if (!value || value->is_null())
        return std::nullopt;
    if (value->is_string())
        return fromJsonString(value->get<std::string>());
    // Other types are kept as their JSON text, so the number 2 becomes the identifier "2".
    return QString::fromStdString(value->dump());
}

} // namespace

DesktopWindowPreferences DesktopWindowPreferences::copyWith(const Change &change) const
{
    DesktopWindowPreferences next = *this;
    // value_or() asks whether the change holds a value, not whether it is true: closeToTray set to
    // false replaces true, while an unset one keeps it.
    next.startWithWindows = change.startWithWindows.value_or(startWithWindows);
    next.closeToTray = change.closeToTray.value_or(closeToTray);
    next.minimizeToTray = change.minimizeToTray.value_or(minimizeToTray);
    next.alwaysOnTop = change.alwaysOnTop.value_or(alwaysOnTop);
    if (change.normalBounds)
        next.normalBounds = change.normalBounds;
    if (change.monitorId)
        next.monitorId = change.monitorId;
    next.maximized = change.maximized.value_or(maximized);
    return next;
}

DesktopWindowPreferences DesktopWindowPreferences::fromJson(const Json &object)
{
    DesktopWindowPreferences preferences;
    if (!object.is_object())
        return preferences;
    // The fallbacks here must agree with the field initialisers in the struct; otherwise a missing
    // file and a file lacking one member would give different preferences.
    preferences.startWithWindows = trueOnly(object, "startWithWindows");
    preferences.closeToTray = booleanOr(object, "closeToTray", true);
    preferences.minimizeToTray = trueOnly(object, "minimizeToTray");
    preferences.alwaysOnTop = booleanOr(object, "alwaysOnTop", true);
    preferences.maximized = trueOnly(object, "maximized");
    preferences.monitorId = monitorOf(member(object, "monitorId"));
    preferences.normalBounds = boundsOf(member(object, "normalBounds"));
    return preferences;
}

Json DesktopWindowPreferences::toJson() const
{
    Json json = Json::object();
    json["version"] = 1;
    json["startWithWindows"] = startWithWindows;
    json["closeToTray"] = closeToTray;
    json["minimizeToTray"] = minimizeToTray;
    json["alwaysOnTop"] = alwaysOnTop;
    json["maximized"] = maximized;
    // An unset monitor or placement is left out, which reads back as unset.
    if (monitorId)
        json["monitorId"] = toJsonString(*monitorId);
    // The member names must match those boundsOf() looks up. A placement below the minimum size is
    // still written, but dropped on the next read.
    if (normalBounds) {
        Json bounds = Json::object();
        bounds["left"] = normalBounds->left();
        bounds["top"] = normalBounds->top();
        bounds["width"] = normalBounds->width();
        bounds["height"] = normalBounds->height();
        json["normalBounds"] = std::move(bounds);
    }
    return json;
}

DesktopWindowPreferencesStore::DesktopWindowPreferencesStore(QString directory, FileSaves *saves)
    : _file(std::make_shared<JsonPreferenceFile>([directory] { return directory; }, QString::fromLatin1(fileName), saves))
{
}

DesktopWindowPreferences DesktopWindowPreferencesStore::read() const
{
    try {
        if (const auto object = _file->readObject())
            return DesktopWindowPreferences::fromJson(*object);
    } catch (...) {
    }
    return {};
}

// The preferences are taken by value, so the coroutine owns them and the caller's copy may change
// or go away meanwhile.
QCoro::Task<void> DesktopWindowPreferencesStore::write(DesktopWindowPreferences preferences)
{
    // The file outlives a store copied away while this write waits its turn.
    std::shared_ptr<JsonPreferenceFile> file = _file;
    try {
        co_await file->write(preferences.toJson());
    } catch (...) {
    }
}

QCoro::Task<void> DesktopWindowPreferencesStore::idle() const { return _file->idle(); }

QString DesktopWindowPreferencesStore::path() const { return _file->path(); }
