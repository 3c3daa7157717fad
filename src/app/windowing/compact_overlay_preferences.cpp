#include "app/windowing/compact_overlay_preferences.h"

#include "core/common/json.h"
#include "core/common/json_number.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cmath>

namespace {

bool overlayFlag(const Json &object, const char *key, bool fallback)
{
    const auto found = object.find(key);
    return found != object.end() && found->is_boolean() ? found->get<bool>() : fallback;
}

int overlayCount(const Json &object, const char *key, int fallback, int low, int high)
{
    const auto found = object.find(key);
    if (found == object.end() || !found->is_number())
        return fallback;
    return int(checkedInteger(std::round(found->get<double>()), low, high, OutOfRange::clamp).value_or(fallback));
}

double overlayRatio(const Json &object, const char *key, double fallback, double low, double high)
{
    const auto found = object.find(key);
    if (found == object.end() || !found->is_number())
        return fallback;
    const double value = found->get<double>();
    return std::isfinite(value) ? std::clamp(value, low, high) : fallback;
}

} // namespace

CompactOverlayPreferencesStore::CompactOverlayPreferencesStore(QString directory) : _directory(std::move(directory)) {}

QString CompactOverlayPreferencesStore::filePath() const { return QDir(_directory).filePath(fileName()); }

QCoro::Task<CompactOverlayPreferences> CompactOverlayPreferencesStore::read() const
{
    CompactOverlayPreferences preferences;
    QFile file(filePath());
    if (!file.open(QIODevice::ReadOnly))
        co_return preferences;
    const Json json = Json::parse(file.readAll().toStdString(), nullptr, false);
    if (!json.is_object())
        co_return preferences;
    const CompactOverlayPreferences defaults;
    preferences.locked = overlayFlag(json, "locked", defaults.locked);
    preferences.showChat = overlayFlag(json, "showChat", defaults.showChat);
    preferences.showCounters = overlayFlag(json, "showCounters", defaults.showCounters);
    preferences.showEvents = overlayFlag(json, "showEvents", defaults.showEvents);
    preferences.showImportant = overlayFlag(json, "showImportant", defaults.showImportant);
    preferences.maxMessages = overlayCount(json, "maxMessages", defaults.maxMessages, 4, 30);
    preferences.maxEvents = overlayCount(json, "maxEvents", defaults.maxEvents, 1, 12);
    preferences.contentOpacity = overlayRatio(json, "contentOpacity", defaults.contentOpacity, 0.25, 1.0);
    preferences.backgroundOpacity = overlayRatio(json, "backgroundOpacity", defaults.backgroundOpacity, 0.0, 0.92);
    preferences.fontScale = overlayRatio(json, "fontScale", defaults.fontScale, 0.75, 1.5);
    co_return preferences;
}
