#pragma once

#include <QString>

class Translator;
class WidgetDefinition;

// The icon asset of a widget kind's catalog icon key.
class WidgetCatalogIcon {
public:
    static QString resolve(const QString &iconKey);
};

// A kind's catalog name and description in the interface language, the
// English fallback where the key has no text.
QString widgetCatalogName(const WidgetDefinition &definition, const Translator &translator);
QString widgetCatalogDescription(const WidgetDefinition &definition, const Translator &translator);
// The file type part of a kind's theme template name ("top-likers").
QString widgetThemeFileType(const QString &widgetType);
