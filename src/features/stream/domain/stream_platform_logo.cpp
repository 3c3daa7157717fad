/*
 * Builds the path of a platform's logo from its name.
 */
#include "features/stream/domain/stream_platform_logo.h"

QString streamPlatformLogoAsset(StreamPlatform platform)
{
    return QStringLiteral("assets/svg/%1.svg").arg(toName(platform));
}
