#pragma once

#include "core/platform/domain/platform_media_url_resolver.h"

#include <QString>
#include <QUrl>

// Sends platform image addresses through the product API's image proxy
// ("<api base>/platform-media/image?url=…"), so avatars, emotes and gift
// images of Twitch, YouTube and TikTok load from one host the application
// trusts. Any other address comes back trimmed and otherwise unchanged.
class LumoraApiPlatformMediaUrlResolver final : public PlatformMediaUrlResolver {
public:
    // One trailing "/" of the API base address is removed.
    explicit LumoraApiPlatformMediaUrlResolver(const QString &apiBaseUrl);

    QString resolve(const QString &imageUrl) const override;

    // Whether a lower-cased host is one the proxy serves.
    static bool isProxiedHost(const QString &lowerCaseHost);

private:
    QUrl _baseUrl;
};
