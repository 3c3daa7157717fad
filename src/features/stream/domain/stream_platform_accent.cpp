/*
 * Gives the accent colour of a platform and the path of its logo, which is built from the
 * platform's name.
 */
#include "features/stream/domain/stream_platform_accent.h"

QColor streamPlatformAccent(StreamPlatform platform)
{
    switch (platform) {
    case StreamPlatform::youtube:
        return QColor(0xFF, 0x5A, 0x5F);
    case StreamPlatform::twitch:
        return QColor(0x9B, 0x6C, 0xFF);
    case StreamPlatform::tiktok:
        return QColor(0x5E, 0xDF, 0xE0);
    case StreamPlatform::kick:
        return QColor(0x53, 0xFC, 0x18);
    }
    // Reached only by a value outside the four cases above; it shares Twitch's colour.
    return QColor(0x9B, 0x6C, 0xFF);
}

QString streamPlatformLogoAsset(StreamPlatform platform)
{
    return QStringLiteral("assets/svg/%1.svg").arg(toName(platform));
}
