#include "features/youtube/data/youtube_built_in_emote_catalog.h"

#include <QHash>

std::optional<QString> YouTubeBuiltInEmoteCatalog::assetIdFor(const QString &shortcode)
{
    static const QHash<QString, QString> assets{
        {QStringLiteral(":hand-pink-waving:"),
         QStringLiteral("KOxdr_z3A5h1Gb7kqnxqOCnbZrBmxI2B_tRQ453BhTWUhYAlpg5ZP8IKEBkcvRoY8grY91Q")},
        {QStringLiteral(":face-blue-smiling:"),
         QStringLiteral("cktIaPxFwnrPwn-alHvnvedHLUJwbHi8HCK3AgbHpphrMAW99qw0bDfxuZagSY5ieE9BBrA")},
        {QStringLiteral(":face-red-droopy-eyes:"),
         QStringLiteral("oih9s26MOYPWC_uL6tgaeOlXSGBv8MMoDrWzBt-80nEiVSL9nClgnuzUAKqkU9_TWygF6CI")},
    };
    const auto found = assets.constFind(shortcode);
    if (found == assets.constEnd())
        return std::nullopt;
    return *found;
}

QString YouTubeBuiltInEmoteCatalog::imageUrlFor(const QString &assetId)
{
    return QStringLiteral("https://") + imageHost + QLatin1Char('/') + assetId + QStringLiteral("=s48-c");
}
