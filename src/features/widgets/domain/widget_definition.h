#pragma once

#include <QString>

// One widget kind as the engine knows it: its type id, the schema version
// its settings are stored with and the theme API version its renderer
// speaks (1 for every kind).
class WidgetDefinition {
public:
    WidgetDefinition(QString type, int settingsSchemaVersion, QString rendererId)
        : _type(std::move(type)), _settingsSchemaVersion(settingsSchemaVersion), _rendererId(std::move(rendererId))
    {
    }

    const QString &type() const { return _type; }
    int settingsSchemaVersion() const { return _settingsSchemaVersion; }
    const QString &rendererId() const { return _rendererId; }
    int themeApiVersion() const { return 1; }

private:
    QString _type;
    int _settingsSchemaVersion;
    QString _rendererId;
};
