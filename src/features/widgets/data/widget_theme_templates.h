#pragma once

#include "features/widgets/domain/widget_customization_schema.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

// A starter theme package for one kind: manifest, style sheet, layout and
// the reference documents for a designer or an AI assistant, as relative
// paths ("/" between folders) and file bytes in archive order. The
// package imports as delivered. `schema` is the kind's customization
// schema (SETTINGS_REFERENCE.md is generated from it); only chat and the
// rankings use it.
QList<QPair<QString, QByteArray>> widgetThemeTemplateFiles(const QString &widgetType,
                                                           const WidgetCustomizationSchema &schema);

// The starting values of the appearance variables a template (and, for
// chat and the rankings, the built-in default theme) gives the kind.
QList<QPair<QString, QString>> widgetThemeStarterVariables(const QString &widgetType);

// "Chat", "Alerts", "Top Likers", "Top Donators", "Ticker".
QString widgetThemeKindDisplayName(const QString &widgetType);

// The guides, the generated settings table and the example layouts of the
// kinds with a composition layout.
class ChatThemeTemplateBundle {
public:
    static QList<QPair<QString, QString>> extraFiles(const WidgetCustomizationSchema &schema);
};

class TopLikersThemeTemplateBundle {
public:
    static QList<QPair<QString, QString>> extraFiles(const WidgetCustomizationSchema &schema);
};

class TopDonatorsThemeTemplateBundle {
public:
    static QList<QPair<QString, QString>> extraFiles(const WidgetCustomizationSchema &schema);
};

// SETTINGS_REFERENCE.md: every field of the schema in schema order.
QString widgetThemeSettingsReference(const QString &widgetType, const WidgetCustomizationSchema &schema);
