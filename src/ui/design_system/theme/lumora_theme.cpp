/*
 * Builds complete themes from an accent colour, a palette and a design profile, and blends two
 * themes for a transition. build() derives the colour roles once and copies the palette and metric
 * sets into optional members, so a finished theme does not depend on the profile's lifetime. The
 * accessors read those members: a missing metric set is answered by its fallback, a missing
 * palette by an exception. lerp() blends the derived colours directly and does not run build()
 * again.
 */
#include "ui/design_system/theme/lumora_theme.h"

#include "ui/design_system/theme/lumora_color_values.h"
#include "core/common/lumora_exception.h"

const LumoraDesignProfile &LumoraDesignProfile::standard()
{
    // The palettes and metric sets are bound as references, which works because each standard(),
    // light() and dark() returns a static. Any other profile must likewise refer to objects that
    // outlive it.
    static const LumoraDesignProfile profile{
        QStringLiteral("Montserrat"),
        {QStringLiteral("Noto Sans CJK JP"), QStringLiteral("Noto Sans CJK KR"), QStringLiteral("Noto Sans CJK SC"),
         QStringLiteral("Noto Sans CJK TC"), QStringLiteral("Noto Color Emoji")},
        LumoraPalette::light(),
        LumoraPalette::dark(),
        LumoraComponentTheme::standard(),
        LumoraPageTheme::standard(),
        LumoraNavigationTheme::standard(),
        LumoraWorkspaceTheme::standard(),
    };
    return profile;
}

namespace {

// Covers four cases: both present blends them, only a keeps a, only b gives b at once, and neither
// stays empty. A set held by one side is thus present at full value during the whole transition.
template <typename T>
std::optional<T> lerpExtension(const std::optional<T> &a, const std::optional<T> &b, qreal t)
{
    if (a)
        return a->lerp(b ? &*b : nullptr, t);
    return b;
}

} // namespace

LumoraColorScheme LumoraColorScheme::lerp(const LumoraColorScheme &o, qreal t) const
{
    auto mix = [t](const QColor &a, const QColor &b) { return lerpColor(a, b, t); };
    // Brightness cannot be mixed, so it switches at 0.5 while the colours around it move
    // gradually.
    return LumoraColorScheme{
        t >= 0.5 ? o.brightness : brightness,
        mix(primary, o.primary),
        mix(onPrimary, o.onPrimary),
        mix(primaryContainer, o.primaryContainer),
        mix(onPrimaryContainer, o.onPrimaryContainer),
        mix(surface, o.surface),
        mix(surfaceContainerLowest, o.surfaceContainerLowest),
        mix(surfaceContainerLow, o.surfaceContainerLow),
        mix(surfaceContainer, o.surfaceContainer),
        mix(surfaceContainerHigh, o.surfaceContainerHigh),
        mix(surfaceContainerHighest, o.surfaceContainerHighest),
        mix(outline, o.outline),
        mix(outlineVariant, o.outlineVariant),
        mix(onSurface, o.onSurface),
        mix(onSurfaceVariant, o.onSurfaceVariant),
        mix(error, o.error),
    };
}

LumoraTheme LumoraTheme::light(const QColor &accent, const LumoraDesignProfile &profile)
{
    return build(accent, LumoraBrightness::light, profile.lightPalette, profile);
}

LumoraTheme LumoraTheme::dark(const QColor &accent, const LumoraDesignProfile &profile)
{
    return build(accent, LumoraBrightness::dark, profile.darkPalette, profile);
}

QColor LumoraTheme::contrastText(const QColor &color, const LumoraPalette &palette)
{
    return palette.contrastTextOn(color);
}

LumoraTheme LumoraTheme::build(const QColor &accentColor, LumoraBrightness brightness, const LumoraPalette &p,
                               const LumoraDesignProfile &profile)
{
    // Drops any transparency of the given accent, since text contrast and the tints below are
    // worked out from an opaque colour.
    const QColor accent = withAlpha(accentColor, 1.0);
    const bool dark = brightness == LumoraBrightness::dark;
    // Tints the raised surface with the accent, twice as strongly in dark themes. Lavender (167,
    // 139, 250) at 0.24 over the dark raised surface (46, 46, 60) gives about (75, 68, 106).
    const QColor container = alphaBlend(withAlpha(accent, dark ? 0.24 : 0.12), p.surfaceRaised);

    LumoraTheme theme;
    // Positional, in the order of LumoraColorScheme. Text contrast is worked out separately for
    // accent and container, because one may count as dark and the other not. The palette's surface
    // fills two roles, surface and surfaceContainerLow.
    theme._scheme = LumoraColorScheme{
        brightness,
        accent,
        contrastText(accent, p),
        container,
        contrastText(container, p),
        p.surface,
        p.background,
        p.surface,
        p.surfaceRaised,
        p.surfaceHover,
        p.surfacePressed,
        p.borderStrong,
        p.border,
        p.textPrimary,
        p.textMuted,
        p.danger,
    };
    theme._scaffoldBackground = p.background;
    theme._fontFamily = profile.fontFamily;
    theme._fallbackFamilies = profile.fallbackFamilies;
    // Must be set before the tooltip below, which copies its labelSmall style.
    theme._textTheme = LumoraTextTheme::standard();
    theme._focusColor = withAlpha(accent, 0.08);
    theme._dividerColor = p.border;
    // The radius is copied from the profile's component set, so removing the metric sets later
    // does not change the tooltip.
    theme._tooltip = LumoraTooltipTheme{p.tooltipBackground, profile.components.popoverRadius,
                                        theme._textTheme.labelSmall, p.tooltipText,
                                        std::chrono::milliseconds(420)};
    // Stores the palette passed in, which need not be one of the profile's two when build() is
    // called directly.
    theme._palette = p;
    theme._components = profile.components;
    theme._page = profile.pageTheme;
    theme._navigation = profile.navigationTheme;
    theme._workspace = profile.workspaceTheme;
    return theme;
}

LumoraTheme LumoraTheme::lerp(const LumoraTheme &a, const LumoraTheme &b, qreal t)
{
    // Returning the ends themselves avoids rounding, so a finished transition compares equal to
    // its target. It also clamps t, so values outside 0..1 never reach the blends below.
    if (t <= 0)
        return a;
    if (t >= 1)
        return b;
    // Supplies whatever cannot be blended: fonts, text styles and the tooltip delay. At exactly
    // 0.5 this is b, in step with lerpFlag and the brightness.
    const LumoraTheme &near = t >= 0.5 ? b : a;
    LumoraTheme theme;
    theme._scheme = a._scheme.lerp(b._scheme, t);
    theme._scaffoldBackground = lerpColor(a._scaffoldBackground, b._scaffoldBackground, t);
    theme._fontFamily = near._fontFamily;
    theme._fallbackFamilies = near._fallbackFamilies;
    theme._textTheme = near._textTheme;
    theme._focusColor = lerpColor(a._focusColor, b._focusColor, t);
    theme._dividerColor = lerpColor(a._dividerColor, b._dividerColor, t);
    theme._tooltip = LumoraTooltipTheme{lerpColor(a._tooltip.background, b._tooltip.background, t),
                                        lerpReal(a._tooltip.radius, b._tooltip.radius, t), near._tooltip.textStyle,
                                        lerpColor(a._tooltip.textColor, b._tooltip.textColor, t),
                                        near._tooltip.waitDuration};
    // From here on either theme may lack a set, for example after withoutMetricSets().
    theme._palette = lerpExtension(a._palette, b._palette, t);
    theme._components = lerpExtension(a._components, b._components, t);
    theme._page = lerpExtension(a._page, b._page, t);
    theme._navigation = lerpExtension(a._navigation, b._navigation, t);
    theme._workspace = lerpExtension(a._workspace, b._workspace, t);
    return theme;
}

QStringList LumoraTheme::fontFamilies() const
{
    // The design font has to come first, as QFont tries families in list order.
    return QStringList{_fontFamily} + _fallbackFamilies;
}

const LumoraPalette &LumoraTheme::palette() const
{
    // Unlike the metric sets, the palette has no fallback, so code that may meet a plain theme
    // should ask hasPalette() first.
    if (!_palette)
        throw StateError(QStringLiteral("The theme has no LumoraPalette installed."));
    return *_palette;
}

const LumoraComponentTheme &LumoraTheme::components() const
{
    // The reference points into this theme or to a static fallback, so it must not be kept longer
    // than the theme. The same holds for the three accessors below.
    return _components ? *_components : LumoraComponentTheme::fallback();
}

const LumoraPageTheme &LumoraTheme::pageTheme() const
{
    return _page ? *_page : LumoraPageTheme::fallback();
}

const LumoraNavigationTheme &LumoraTheme::navigationTheme() const
{
    return _navigation ? *_navigation : LumoraNavigationTheme::fallback();
}

const LumoraWorkspaceTheme &LumoraTheme::workspaceTheme() const
{
    return _workspace ? *_workspace : LumoraWorkspaceTheme::fallback();
}

LumoraTheme LumoraTheme::withoutExtensions() const
{
    LumoraTheme copy = withoutMetricSets();
    // Only the stored palette goes. Colours already derived from it, such as the scheme, divider
    // and tooltip, remain usable, but palette() throws on the copy.
    copy._palette.reset();
    return copy;
}

LumoraTheme LumoraTheme::withoutMetricSets() const
{
    // Resets a copy, so the original keeps its sets. On the copy the accessors then answer with
    // the fallback values.
    LumoraTheme copy = *this;
    copy._components.reset();
    copy._page.reset();
    copy._navigation.reset();
    copy._workspace.reset();
    return copy;
}
