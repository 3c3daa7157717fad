#pragma once

#include <QString>

// Turns a theme package's layout file into what the renderer uses. Layout
// API version 1 (alerts, ticker): named scopes and slots get a closed set of
// placement properties, compiled into CSS rules appended to the package's
// style sheet. Version 2 (chat, rankings) is a composition tree, validated by
// WidgetThemeComposition and carried with the theme as JSON. Holds no state.
// Every refusal is a FormatException naming the offending item.
class WidgetThemeLayoutCompiler {
public:
    // The CSS to append for a version 1 file, or a marker comment for a
    // valid version 2 file.
    QString compile(const QString &layout, const QString &widgetType) const;
};
