#pragma once

#include <QString>

// A theme offered for a widget kind by one of the theme catalogs.
struct WidgetThemeDescriptor {
    QString id;
    QString widgetType;
    QString name;
    QString source; // "embedded", "hosted" or "imported"
};
