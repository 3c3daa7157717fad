/*
 * Refuses addresses that are invalid, lack a host or carry user info before it looks at the
 * scheme, so even https ones fail.
 */
#include "features/yandex_music/data/yandex_music_endpoints.h"

bool YandexMusicEndpoints::isAllowedAddress(const QUrl &address) const
{
    if (!address.isValid() || address.host().isEmpty() || !address.userInfo().isEmpty())
        return false;
    const QString scheme = address.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    return loopbackHttpAllowed && scheme == QLatin1String("http") && address.host() == QLatin1String("127.0.0.1");
}
