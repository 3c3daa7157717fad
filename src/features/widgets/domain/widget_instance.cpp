/*
 * Creates widget instances and derives changed copies from them; the original is left untouched,
 * and settings are shared by pointer between copies until replaced.
 */
#include "features/widgets/domain/widget_instance.h"

WidgetInstance::WidgetInstance() : _settings(std::make_shared<OpaqueWidgetSettings>(Json::object())) {}

// Null settings become an empty opaque object, as in the default constructor, so settings() can be
// read without a null check.
WidgetInstance::WidgetInstance(QString id, QString widgetType, QString name, WidgetSettingsPtr settings,
                               int settingsSchemaVersion, WidgetThemeConfig theme, UtcTime createdAt,
                               UtcTime updatedAt, std::optional<QString> loadError)
    : _id(std::move(id)), _widgetType(std::move(widgetType)), _name(std::move(name)),
      _settings(settings ? std::move(settings) : std::make_shared<OpaqueWidgetSettings>(Json::object())),
      _settingsSchemaVersion(settingsSchemaVersion), _theme(std::move(theme)), _createdAt(createdAt),
      _updatedAt(updatedAt), _loadError(std::move(loadError))
{
}

WidgetInstance WidgetInstance::copyWith(Changes changes) const
{
    WidgetInstance copy(*this);
    if (changes.name)
        copy._name = std::move(*changes.name);
    // Null means "keep", so settings cannot be cleared this way.
    if (changes.settings)
        copy._settings = std::move(changes.settings);
    if (changes.settingsSchemaVersion)
        copy._settingsSchemaVersion = *changes.settingsSchemaVersion;
    if (changes.theme)
        copy._theme = std::move(*changes.theme);
    // The update time does not move by itself; the caller has to supply it.
    if (changes.updatedAt)
        copy._updatedAt = *changes.updatedAt;
    return copy;
}

WidgetInstance WidgetInstance::withTheme(WidgetThemeConfig theme, UtcTime updatedAt) const
{
    WidgetInstance copy(*this);
    copy._theme = std::move(theme);
    copy._updatedAt = updatedAt;
    return copy;
}

WidgetInstance WidgetInstance::withSettings(WidgetSettingsPtr settings, UtcTime updatedAt) const
{
    WidgetInstance copy(*this);
    // With null settings the old ones stay, yet the update time still changes. The schema version
    // is not touched; use copyWith to change both together.
    if (settings)
        copy._settings = std::move(settings);
    copy._updatedAt = updatedAt;
    return copy;
}
