#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

// A theme offered for a widget kind by one of the theme catalogs.
struct WidgetThemeDescriptor {
    QString id;
    QString widgetType;
    QString name;
    QString source; // "embedded", "hosted" or "imported"
    QString author{};
    int themeApiVersion = 1;
    // The kinds the theme is made for; empty means the one `widgetType`.
    QStringList supportedWidgetTypes{};
    // The kind's default theme.
    bool isDefault = false;
    // The style sheet and layout of an installed package; none otherwise.
    std::optional<QString> customCss{};
    std::optional<QString> compositionJson{};
    // The theme's starting values of "--lm-*" variables, in order.
    QList<QPair<QString, QString>> defaultVariables{};
    // Chat settings that choosing the theme applies to a chat widget:
    // "showAvatars", "showPlatformIndicator", "showBadges", "showEventLabels"
    // (bool) and "messageLayout" ("inline" or "stacked").
    QList<QPair<QString, QVariant>> chatSettingsPreset{};
    // The Google Fonts families an installed package requests, in order.
    QStringList googleFontFamilies{};

    bool isImported() const { return source == QLatin1String("imported"); }
    // The theme API version is 1 and the theme is made for the kind.
    bool supports(const QString &type) const
    {
        if (themeApiVersion != 1)
            return false;
        return supportedWidgetTypes.isEmpty() ? widgetType == type : supportedWidgetTypes.contains(type);
    }
};
