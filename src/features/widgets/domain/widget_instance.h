#pragma once

#include "core/common/json.h"
#include "core/common/utc_time.h"

#include <QString>

#include <optional>

// One configured overlay widget as stored: its kind, name, settings and
// theme (both as their stored JSON objects), times, and a load error when
// the stored row could not be read as it is (such an instance is unavailable).
class WidgetInstance {
public:
    WidgetInstance() = default;
    WidgetInstance(QString id, QString widgetType, QString name, Json settings, int settingsSchemaVersion, Json theme,
                   UtcTime createdAt, UtcTime updatedAt, std::optional<QString> loadError = std::nullopt)
        : _id(std::move(id)), _widgetType(std::move(widgetType)), _name(std::move(name)), _settings(std::move(settings)),
          _settingsSchemaVersion(settingsSchemaVersion), _theme(std::move(theme)), _createdAt(createdAt),
          _updatedAt(updatedAt), _loadError(std::move(loadError))
    {
    }

    // {"themeId": "lumora.default", "themeApiVersion": 1, "cssVariables": {}, "customCss": null}.
    static Json defaultTheme();

    const QString &id() const { return _id; }
    const QString &widgetType() const { return _widgetType; }
    const QString &name() const { return _name; }
    const Json &settings() const { return _settings; }
    int settingsSchemaVersion() const { return _settingsSchemaVersion; }
    const Json &theme() const { return _theme; }
    UtcTime createdAt() const { return _createdAt; }
    UtcTime updatedAt() const { return _updatedAt; }
    const std::optional<QString> &loadError() const { return _loadError; }
    bool isAvailable() const { return !_loadError.has_value(); }

private:
    QString _id;
    QString _widgetType;
    QString _name;
    Json _settings = Json::object();
    int _settingsSchemaVersion = 1;
    Json _theme = defaultTheme();
    UtcTime _createdAt;
    UtcTime _updatedAt;
    std::optional<QString> _loadError;
};
