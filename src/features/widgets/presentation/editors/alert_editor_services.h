#pragma once

#include "features/widgets/domain/alert_event_kind.h"

#include <QList>
#include <QString>

#include <memory>

class LumoraFontCatalog;
class LumoraText;
class LumoraThemeScope;
class Translator;
class WidgetStudioDialogs;

// What the alert editor's parts are built with.
struct AlertEditorServices {
    LumoraThemeScope &theme;
    const Translator &translator;
    WidgetStudioDialogs &dialogs;
    std::shared_ptr<LumoraFontCatalog> fonts;

    QString text(const char *key) const;
    QString text(const char *key, const QHash<QString, QString> &arguments) const;
};

// The label an alert kind is shown with: a translated text, or the fixed
// English name of a Kick kind.
QString alertKindLabel(AlertEventKind kind, const Translator &translator);

// A platform group of the add dialog: its heading and the kinds of it.
struct AlertKindGroup {
    QString label;
    QList<AlertEventKind> kinds;
};

// The kinds not yet configured, grouped by platform in the order Twitch,
// YouTube, TikTok, Kick; a platform without such a kind has no group.
QList<AlertKindGroup> alertKindGroups(const QList<AlertEventKind> &configured);

// Lets a text wrap and take the height its lines need (a text that does
// not wrap keeps one fixed line).
void wrapAlertEditorText(LumoraText *text);
