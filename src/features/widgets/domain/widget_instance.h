#pragma once

#include "core/common/utc_time.h"
#include "features/widgets/domain/widget_settings.h"
#include "features/widgets/domain/widget_theme_config.h"

#include <QString>

#include <optional>

// One configured overlay widget as stored: its kind, name, settings (the
// kind's settings, or OpaqueWidgetSettings when they could not be used),
// theme, times, and a load error when the stored row could not be read as
// it is (such an instance is unavailable).
class WidgetInstance {
public:
    WidgetInstance();
    WidgetInstance(QString id, QString widgetType, QString name, WidgetSettingsPtr settings, int settingsSchemaVersion,
                   WidgetThemeConfig theme, UtcTime createdAt, UtcTime updatedAt,
                   std::optional<QString> loadError = std::nullopt);

    const QString &id() const { return _id; }
    const QString &widgetType() const { return _widgetType; }
    const QString &name() const { return _name; }
    const WidgetSettingsPtr &settings() const { return _settings; }
    int settingsSchemaVersion() const { return _settingsSchemaVersion; }
    const WidgetThemeConfig &theme() const { return _theme; }
    UtcTime createdAt() const { return _createdAt; }
    UtcTime updatedAt() const { return _updatedAt; }
    const std::optional<QString> &loadError() const { return _loadError; }
    bool isAvailable() const { return !_loadError.has_value(); }

    // What copyWith changes; an unset member keeps the value. The id, kind,
    // creation time and load error always carry over.
    struct Changes {
        std::optional<QString> name{};
        WidgetSettingsPtr settings{};
        std::optional<int> settingsSchemaVersion{};
        std::optional<WidgetThemeConfig> theme{};
        std::optional<UtcTime> updatedAt{};
    };

    WidgetInstance copyWith(Changes changes) const;
    WidgetInstance withTheme(WidgetThemeConfig theme, UtcTime updatedAt) const;
    WidgetInstance withSettings(WidgetSettingsPtr settings, UtcTime updatedAt) const;

private:
    QString _id;
    QString _widgetType;
    QString _name;
    WidgetSettingsPtr _settings;
    int _settingsSchemaVersion = 1;
    WidgetThemeConfig _theme;
    UtcTime _createdAt;
    UtcTime _updatedAt;
    std::optional<QString> _loadError;
};
