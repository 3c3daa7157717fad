/*
 * Turns a platform into its long or short text. The switches have no default, so a compiler that
 * warns about unhandled enumerators can point out a platform added later.
 */
#include "core/platform/domain/stream_platform.h"
#include "core/platform/domain/stream_platform_code.h"

QString displayLabel(StreamPlatform platform)
{
    switch (platform) {
    case StreamPlatform::youtube:
        return QStringLiteral("YouTube");
    case StreamPlatform::twitch:
        return QStringLiteral("Twitch");
    case StreamPlatform::tiktok:
        return QStringLiteral("TikTok");
    case StreamPlatform::kick:
        return QStringLiteral("Kick");
    }
    // Reached only by a value outside the four enumerators; shortCode() answers a null string
    // there.
    return toName(platform);
}

QString shortCode(StreamPlatform platform)
{
    switch (platform) {
    case StreamPlatform::youtube:
        return QStringLiteral("YT");
    case StreamPlatform::twitch:
        return QStringLiteral("TW");
    case StreamPlatform::tiktok:
        return QStringLiteral("TT");
    case StreamPlatform::kick:
        return QStringLiteral("KI");
    }
    return QString();
}
