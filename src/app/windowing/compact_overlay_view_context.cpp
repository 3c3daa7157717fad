/*
 * Turns a theme text style into a font at the overlay's scale, and takes platform colours from the
 * design system.
 */
#include "app/windowing/compact_overlay_view_context.h"

#include "ui/design_system/theme/lumora_theme_scope.h"
#include "ui/design_system/theme/stream_platform_colors.h"

QFont CompactOverlayViewContext::font(const LumoraTextStyle &style, double fontScale) const
{
    LumoraTextStyle scaled = style;
    scaled.fontSize = style.fontSize * fontScale;
    // Scaled with the size to keep proportions: 20 and 0.5 at 1.5 give 30 and 0.75.
    scaled.letterSpacing = style.letterSpacing * fontScale;
    return theme.font(scaled);
}

QColor compactOverlayPlatformColor(const QString &platform) { return streamPlatformColorNamed(platform); }
