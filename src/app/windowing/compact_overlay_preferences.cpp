/*
 * Turns the compact overlay's preferences into JSON and back, and keeps them in a file. Reading
 * takes each key on its own with a default, moves old defaults forward and then passes the whole
 * value through clamped(); copyWith() ends in the same function, so both paths give numbers within
 * range. The store wraps one shared JsonPreferenceFile: read() feeds its object to fromJson(), and
 * write() hands it the result of toJson().
 */
#include "app/windowing/compact_overlay_preferences.h"

#include "core/common/json_number.h"

#include <algorithm>
#include <cmath>

namespace {

bool overlayFlag(const Json &object, const char *key, bool fallback)
{
    const auto found = object.find(key);
    return found != object.end() && found->is_boolean() ? found->get<bool>() : fallback;
}

// Gives no value for a missing key or a non-number, so the caller picks the default with
// value_or(); the range is left to clamped().
std::optional<double> overlayNumber(const Json &object, const char *key)
{
    const auto found = object.find(key);
    if (found == object.end() || !found->is_number())
        return std::nullopt;
    return found->get<double>();
}

// A JSON number truncated toward zero and held within int; the range of
// the field itself is applied by clamped().
int overlayInteger(const Json &object, const char *key, int fallback)
{
    const auto found = object.find(key);
    if (found == object.end())
        return fallback;
    return jsonIntegerAs<int>(*found, OutOfRange::clamp).value_or(fallback);
}

CompactOverlayPreferences clamped(CompactOverlayPreferences preferences)
{
    preferences.maxMessages = std::clamp(preferences.maxMessages, 4, 30);
    preferences.maxEvents = std::clamp(preferences.maxEvents, 1, 12);
    // NaN needs its own test: comparisons with it are false, so std::clamp would hand it back
    // unchanged. Infinity does clamp, so 2.0 and +infinity both give 1.0 for contentOpacity.
    const auto ratio = [](double value, double fallback, double low, double high) {
        return std::isnan(value) ? fallback : std::clamp(value, low, high);
    };
    preferences.contentOpacity = ratio(preferences.contentOpacity, 0.96, 0.25, 1.0);
    preferences.backgroundOpacity = ratio(preferences.backgroundOpacity, 0.38, 0.0, 0.92);
    preferences.fontScale = ratio(preferences.fontScale, 1.0, 0.75, 1.5);
    return preferences;
}

} // namespace

CompactOverlayPreferences CompactOverlayPreferences::copyWith(const Change &change) const
{
    // Starting from a copy keeps showImportant, which Change has no field for.
    CompactOverlayPreferences next = *this;
    next.locked = change.locked.value_or(locked);
    next.showChat = change.showChat.value_or(showChat);
    next.showCounters = change.showCounters.value_or(showCounters);
    next.showEvents = change.showEvents.value_or(showEvents);
    next.maxMessages = change.maxMessages.value_or(maxMessages);
    next.maxEvents = change.maxEvents.value_or(maxEvents);
    next.contentOpacity = change.contentOpacity.value_or(contentOpacity);
    next.backgroundOpacity = change.backgroundOpacity.value_or(backgroundOpacity);
    next.fontScale = change.fontScale.value_or(fontScale);
    return clamped(next);
}

CompactOverlayPreferences CompactOverlayPreferences::fromJson(const Json &object)
{
    CompactOverlayPreferences preferences;
    if (!object.is_object())
        return preferences;
    // An object without a version counts as version 1, so both migrations below apply to it. They
    // run before clamped(), on the values as stored.
    const int version = overlayInteger(object, "schemaVersion", 1);
    preferences.maxMessages = overlayInteger(object, "maxMessages", 10);
    preferences.maxEvents = overlayInteger(object, "maxEvents", 1);
    preferences.backgroundOpacity = overlayNumber(object, "backgroundOpacity").value_or(0.38);
    // Version 3 made the background a little denser.
    if (version < 3 && std::abs(preferences.backgroundOpacity - 0.34) < 0.000001)
        preferences.backgroundOpacity = 0.38;
    // Version 2 showed fewer lines by default.
    if (version < 2) {
        // Only the exact number moves: in a version 1 file 12 messages become 10 and 5 events
        // become 1, while 20 messages stay 20.
        if (preferences.maxMessages == 12)
            preferences.maxMessages = 10;
        if (preferences.maxEvents == 5)
            preferences.maxEvents = 1;
    }
    preferences.locked = overlayFlag(object, "locked", false);
    preferences.showChat = overlayFlag(object, "showChat", true);
    preferences.showCounters = overlayFlag(object, "showCounters", true);
    preferences.showEvents = overlayFlag(object, "showEvents", true);
    preferences.showImportant = overlayFlag(object, "showImportant", false);
    preferences.contentOpacity = overlayNumber(object, "contentOpacity").value_or(0.96);
    preferences.fontScale = overlayNumber(object, "fontScale").value_or(1.0);
    return clamped(preferences);
}

Json CompactOverlayPreferences::toJson() const
{
    Json json = Json::object();
    // Writes the current version, not the one that was read, so a 12 or 0.34 saved from now on is
    // not migrated by the next read.
    json["schemaVersion"] = schemaVersion;
    json["locked"] = locked;
    json["showChat"] = showChat;
    json["showCounters"] = showCounters;
    json["showEvents"] = showEvents;
    json["showImportant"] = showImportant;
    json["maxMessages"] = maxMessages;
    json["maxEvents"] = maxEvents;
    json["contentOpacity"] = contentOpacity;
    json["backgroundOpacity"] = backgroundOpacity;
    json["fontScale"] = fontScale;
    return json;
}

// The lambda holds its own copy of directory, so it does not depend on the constructor's argument
// once that is gone.
CompactOverlayPreferencesStore::CompactOverlayPreferencesStore(QString directory, FileSaves *saves)
    : _file(std::make_shared<JsonPreferenceFile>([directory] { return directory; }, fileName(), saves))
{
}

QString CompactOverlayPreferencesStore::filePath() const { return _file->path(); }

QCoro::Task<CompactOverlayPreferences> CompactOverlayPreferencesStore::read() const
{
    const std::optional<Json> object = _file->readObject();
    co_return object ? CompactOverlayPreferences::fromJson(*object) : CompactOverlayPreferences();
}

QCoro::Task<void> CompactOverlayPreferencesStore::write(CompactOverlayPreferences preferences)
{
    // The coroutine may resume after the store is destroyed, so it holds its own share of the file
    // object. Taking preferences by value likewise frees it from the caller's object.
    std::shared_ptr<JsonPreferenceFile> file = _file;
    try {
        co_await file->write(preferences.toJson());
    } catch (...) {
    }
}

QCoro::Task<void> CompactOverlayPreferencesStore::idle() const { return _file->idle(); }
