/*
 * Turns a widget's catalog data into what the interface shows: an icon path, a translated name and
 * description, and the spelling of its type used for theme files. The functions are independent of
 * each other and keep no state apart from one constant icon table.
 */
#include "features/widgets/presentation/widget_catalog_icon.h"

#include "features/widgets/domain/widget_definition.h"
#include "ui/localization/translator.h"

#include <QHash>

QString WidgetCatalogIcon::resolve(const QString &iconKey)
{
    // Built once, on the first call. Keys match exactly, so "Chat" or an empty key gets the
    // general widgets icon returned below.
    static const QHash<QString, QString> icons{
        {QStringLiteral("chat"), QStringLiteral("assets/svg/chat.svg")},
        {QStringLiteral("likes"), QStringLiteral("assets/svg/heart.svg")},
        {QStringLiteral("coins"), QStringLiteral("assets/svg/money.svg")},
        {QStringLiteral("notifications"), QStringLiteral("assets/svg/notification.svg")},
        {QStringLiteral("ticker"), QStringLiteral("assets/svg/list.svg")},
        {QStringLiteral("music"), QStringLiteral("assets/svg/music-queue.svg")},
    };
    return icons.value(iconKey, QStringLiteral("assets/svg/widgets.svg"));
}

QString widgetCatalogName(const WidgetDefinition &definition, const Translator &translator)
{
    return definition.catalog().name([&translator](const QString &key) { return translator.text(key); });
}

QString widgetCatalogDescription(const WidgetDefinition &definition, const Translator &translator)
{
    return definition.catalog().description([&translator](const QString &key) { return translator.text(key); });
}

// The three camel-case types need their own branches because lowercasing alone would lose the word
// break: "topLikers" would become "toplikers" instead of "top-likers". Another type that needs a
// hyphen must get a branch here too.
QString widgetThemeFileType(const QString &widgetType)
{
    if (widgetType == QLatin1String("topLikers"))
        return QStringLiteral("top-likers");
    if (widgetType == QLatin1String("topDonators"))
        return QStringLiteral("top-donators");
    if (widgetType == QLatin1String("spotifyQueue"))
        return QStringLiteral("spotify-queue");
    return widgetType.toLower();
}
