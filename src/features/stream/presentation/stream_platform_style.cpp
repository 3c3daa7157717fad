#include "features/stream/presentation/stream_platform_style.h"

#include "app/design_system/controls/lumora_svg_icon.h"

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
    return QColor(0x9B, 0x6C, 0xFF);
}

QString streamPlatformLogoAsset(StreamPlatform platform)
{
    return QStringLiteral("assets/svg/") + toName(platform) + QStringLiteral(".svg");
}

QColor streamBlend(const QColor &color, qreal opacity, const QColor &base)
{
    const auto mix = [opacity](int top, int bottom) {
        return static_cast<int>(std::lround(top * opacity + bottom * (1 - opacity)));
    };
    return QColor(mix(color.red(), base.red()), mix(color.green(), base.green()), mix(color.blue(), base.blue()),
                  base.alpha());
}

QColor streamWithAlpha(QColor color, qreal opacity)
{
    color.setAlphaF(static_cast<float>(color.alphaF() * opacity));
    return color;
}

LumoraSvgIcon *newStreamPlatformSvgIcon(StreamPlatform platform, qreal size, QWidget *parent)
{
    return new LumoraSvgIcon(streamPlatformLogoAsset(platform), size, std::nullopt, parent);
}
