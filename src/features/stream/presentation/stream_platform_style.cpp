/*
 * Small helpers that mix colours and build the tinted platform logo.
 */
#include "features/stream/presentation/stream_platform_style.h"

#include "ui/design_system/controls/lumora_svg_icon.h"

QColor streamBlend(const QColor &color, qreal opacity, const QColor &base)
{
    const auto mix = [opacity](int top, int bottom) {
        // At opacity 0.25, 200 over 100 gives 50 + 75 = 125.
        return static_cast<int>(std::lround(top * opacity + bottom * (1 - opacity)));
    };
    return QColor(mix(color.red(), base.red()), mix(color.green(), base.green()), mix(color.blue(), base.blue()),
                  base.alpha());
}

QColor streamWithAlpha(QColor color, qreal opacity)
{
    // Scales the alpha already there: a half-transparent colour at opacity 0.5 ends at 0.25.
    color.setAlphaF(static_cast<float>(color.alphaF() * opacity));
    return color;
}

LumoraSvgIcon *newStreamPlatformSvgIcon(StreamPlatform platform, qreal size, QWidget *parent)
{
    return new LumoraSvgIcon(streamPlatformLogoAsset(platform), size, streamPlatformColor(platform), parent);
}
