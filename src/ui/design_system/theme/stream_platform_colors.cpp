/*
 * Gives each streaming platform its fixed colour, by enum value or by stored name. The name is
 * first parsed to the enum and then takes the same path, so both ways agree.
 */
#include "ui/design_system/theme/stream_platform_colors.h"

QColor streamPlatformColor(StreamPlatform platform)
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
    // Reached only by a value outside the enumerators; it gets the same colour as Twitch.
    return QColor(0x9B, 0x6C, 0xFF);
}

QColor streamPlatformColorNamed(const QString &valueName)
{
    if (const std::optional<StreamPlatform> platform = fromName<StreamPlatform>(valueName))
        return streamPlatformColor(*platform);
    return QColor(0x93, 0xA0, 0xB4);
}
