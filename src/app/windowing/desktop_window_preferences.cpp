#include "app/windowing/desktop_window_preferences.h"

#include "core/common/json.h"
#include "core/common/json_number.h"
#include "core/common/lumora_exception.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace {

// Far beyond any desktop, and small enough that a position plus a size
// stays within an int.
constexpr qint64 maxPlacementCoordinate = 1 << 24;

} // namespace

DesktopWindowPreferencesStore::DesktopWindowPreferencesStore(QString directory) : _directory(std::move(directory)) {}

QString DesktopWindowPreferencesStore::path() const { return QDir(_directory).filePath(QLatin1String(fileName)); }

DesktopWindowPreferences DesktopWindowPreferencesStore::read() const
{
    DesktopWindowPreferences preferences;
    QFile file(path());
    if (!file.open(QIODevice::ReadOnly))
        return preferences;
    Json json;
    try {
        json = parseJson(file.readAll());
    } catch (const std::exception &) {
        return preferences;
    }
    if (!json.is_object())
        return preferences;
    if (const auto it = json.find("alwaysOnTop"); it != json.end() && it->is_boolean())
        preferences.alwaysOnTop = it->get<bool>();
    if (const auto it = json.find("placement"); it != json.end() && it->is_object()) {
        const Json &p = *it;
        // Whole numbers within any desktop; a larger one (which would also
        // overflow the rectangle's right edge) drops the placement.
        const auto integer = [&p](const char *key) -> std::optional<int> {
            const auto found = p.find(key);
            if (found == p.end() || !found->is_number_integer())
                return std::nullopt;
            const std::optional<qint64> value =
                jsonInteger(*found, -maxPlacementCoordinate, maxPlacementCoordinate, OutOfRange::refuse);
            return value ? std::optional<int>(int(*value)) : std::nullopt;
        };
        const auto x = integer("x"), y = integer("y"), w = integer("width"), h = integer("height");
        if (x && y && w && h && *w > 0 && *h > 0) {
            DesktopWindowPlacement placement{QRect(*x, *y, *w, *h), false};
            if (const auto m = p.find("maximized"); m != p.end() && m->is_boolean())
                placement.maximized = m->get<bool>();
            preferences.placement = placement;
        }
    }
    return preferences;
}

void DesktopWindowPreferencesStore::write(const DesktopWindowPreferences &preferences) const
{
    Json json = Json::object();
    json["alwaysOnTop"] = preferences.alwaysOnTop;
    if (preferences.placement) {
        const QRect &g = preferences.placement->geometry;
        json["placement"] = Json{{"x", g.x()},
                                 {"y", g.y()},
                                 {"width", g.width()},
                                 {"height", g.height()},
                                 {"maximized", preferences.placement->maximized}};
    }
    QDir().mkpath(_directory);
    QSaveFile file(path());
    const QByteArray bytes = QByteArray::fromStdString(json.dump(2));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw StateError(QStringLiteral("Could not write %1: %2").arg(path(), file.errorString()));
}
