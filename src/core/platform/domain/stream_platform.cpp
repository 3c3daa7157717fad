#include "core/platform/domain/stream_platform.h"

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
    return toName(platform);
}
