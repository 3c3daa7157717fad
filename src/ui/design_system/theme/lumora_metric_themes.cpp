/*
 * Supplies the constant values of the four metric sets and blends one instance of a set into
 * another. Each standard() and fallback() hands out a reference to a function-local static, built
 * on the first call and kept until the program ends, so the design profile can hold references
 * instead of copies. The lerp methods return a new value and leave both inputs untouched.
 * LumoraTheme::lerp calls them only for t strictly between 0 and 1, and nothing here clamps t
 * itself.
 */
#include "ui/design_system/theme/lumora_metric_themes.h"

#include "ui/design_system/theme/lumora_color_values.h"

namespace {

QMarginsF all(qreal value)
{
    return QMarginsF(value, value, value, value);
}

// A flag has no middle state, so it jumps. At exactly 0.5 it already takes b, the same rule
// LumoraTheme::lerp applies to fonts and brightness, so they all switch at the same moment.
bool lerpFlag(bool a, bool b, qreal t)
{
    return t >= 0.5 ? b : a;
}

} // namespace

QMarginsF lerpMargins(const QMarginsF &a, const QMarginsF &b, qreal t)
{
    // Each side is blended on its own, so uneven paddings keep their shape: all(24) towards
    // all(16) at t = 0.5 gives 20 on every side.
    return QMarginsF(lerpReal(a.left(), b.left(), t), lerpReal(a.top(), b.top(), t),
                     lerpReal(a.right(), b.right(), t), lerpReal(a.bottom(), b.bottom(), t));
}

const LumoraComponentTheme &LumoraComponentTheme::standard()
{
    // The values are positional and must follow the field order in the header. Nearly all are
    // qreal, so two swapped numbers still compile. Here come six radii and elevations, two
    // paddings, five opacities, then the stripe's width and inset.
    static const LumoraComponentTheme value{16, 12, 20, 16, 12, 12, all(24), all(24),
                                            0.16, 0.24, 0.56, 0.56, 0.4, 2, 12};
    return value;
}

const LumoraComponentTheme &LumoraComponentTheme::fallback()
{
    // Tile radius, dialog inset padding, disabled opacity and stripe width equal those of
    // standard(). The other values differ, with smaller radii and stronger borders.
    static const LumoraComponentTheme value{8, 8, 8, 8, 8, 12, all(16), all(24),
                                            0.56, 0.72, 0.72, 0.84, 0.4, 2, 8};
    return value;
}

LumoraComponentTheme LumoraComponentTheme::lerp(const LumoraComponentTheme *other, qreal t) const
{
    // A null other comes from lerpExtension when the target theme lacks this set. The current
    // values then stay, rather than drifting towards fallback().
    if (!other)
        return *this;
    const auto &o = *other;
    // The order must match the declaration again, and a new field has to be added here by hand.
    // Halfway from standard() to fallback(), cardRadius goes from 16 to 12 and cardBorderOpacity
    // from 0.16 to 0.36.
    return LumoraComponentTheme{
        lerpReal(cardRadius, o.cardRadius, t),
        lerpReal(controlRadius, o.controlRadius, t),
        lerpReal(dialogRadius, o.dialogRadius, t),
        lerpReal(popoverRadius, o.popoverRadius, t),
        lerpReal(menuElevation, o.menuElevation, t),
        lerpReal(tileRadius, o.tileRadius, t),
        lerpMargins(cardPadding, o.cardPadding, t),
        lerpMargins(dialogInsetPadding, o.dialogInsetPadding, t),
        lerpReal(cardBorderOpacity, o.cardBorderOpacity, t),
        lerpReal(controlBorderOpacity, o.controlBorderOpacity, t),
        lerpReal(emphasisOpacity, o.emphasisOpacity, t),
        lerpReal(hoverOpacity, o.hoverOpacity, t),
        lerpReal(disabledOpacity, o.disabledOpacity, t),
        lerpReal(accentStripeWidth, o.accentStripeWidth, t),
        lerpReal(accentStripeInset, o.accentStripeInset, t),
    };
}

const LumoraPageTheme &LumoraPageTheme::standard()
{
    static const LumoraPageTheme value{1180, 560, 720, QMarginsF(24, 24, 24, 32), 32, 24};
    return value;
}

const LumoraPageTheme &LumoraPageTheme::fallback()
{
    // Differs from standard() in two places only: the content is at most 1120 wide instead of
    // 1180, and the header gap is 24 instead of 32.
    static const LumoraPageTheme value{1120, 560, 720, QMarginsF(24, 24, 24, 32), 24, 24};
    return value;
}

LumoraPageTheme LumoraPageTheme::lerp(const LumoraPageTheme *other, qreal t) const
{
    if (!other)
        return *this;
    const auto &o = *other;
    return LumoraPageTheme{
        lerpReal(maxContentWidth, o.maxContentWidth, t),
        lerpReal(messageMaxWidth, o.messageMaxWidth, t),
        lerpReal(headerStackBreakpoint, o.headerStackBreakpoint, t),
        lerpMargins(pagePadding, o.pagePadding, t),
        lerpReal(headerGap, o.headerGap, t),
        lerpReal(navigationGap, o.navigationGap, t),
    };
}

const LumoraNavigationTheme &LumoraNavigationTheme::standard()
{
    // The fourth value, indicatorWidth, is 0, which selects the marker instead of the bar.
    static const LumoraNavigationTheme value{92, 52, 20, 0, 16, 12, 8, 16, 12, 32, 48, 10, false, 0.12, 0.56};
    return value;
}

const LumoraNavigationTheme &LumoraNavigationTheme::fallback()
{
    // Items are as wide as the rail (72), and a 4 pixel bar marks the selection. Logo size 0 means
    // no logo, and the rail draws its border.
    static const LumoraNavigationTheme value{72, 72, 24, 4, 0, 12, 0, 8, 0, 0, 0, 0, true, 0.08, 0.72};
    return value;
}

LumoraNavigationTheme LumoraNavigationTheme::lerp(const LumoraNavigationTheme *other, qreal t) const
{
    if (!other)
        return *this;
    const auto &o = *other;
    // Zero has a meaning of its own for indicatorWidth and logoSize, but both still blend
    // linearly. A quarter of the way from standard() to fallback() the bar is 1 pixel wide and the
    // logo 36, so views must cope with such in-between sizes.
    return LumoraNavigationTheme{
        lerpReal(railWidth, o.railWidth, t),
        lerpReal(itemSize, o.itemSize, t),
        lerpReal(iconSize, o.iconSize, t),
        lerpReal(indicatorWidth, o.indicatorWidth, t),
        lerpReal(itemRadius, o.itemRadius, t),
        lerpReal(dividerInset, o.dividerInset, t),
        lerpReal(itemGap, o.itemGap, t),
        lerpReal(groupGap, o.groupGap, t),
        lerpReal(topPadding, o.topPadding, t),
        lerpReal(bottomPadding, o.bottomPadding, t),
        lerpReal(logoSize, o.logoSize, t),
        lerpReal(logoGap, o.logoGap, t),
        lerpFlag(showRailBorder, o.showRailBorder, t),
        lerpReal(selectedFillOpacity, o.selectedFillOpacity, t),
        lerpReal(hoverFillOpacity, o.hoverFillOpacity, t),
    };
}

const LumoraWorkspaceTheme &LumoraWorkspaceTheme::standard()
{
    static const LumoraWorkspaceTheme value{true, 16, 16, 0.16, 0.04, 12, 0.04};
    return value;
}

const LumoraWorkspaceTheme &LumoraWorkspaceTheme::fallback()
{
    // Zero gaps, radii and opacities together with the false flag make the panels touch without
    // borders or shadows.
    static const LumoraWorkspaceTheme value{false, 0, 0, 0, 0, 0, 0};
    return value;
}

LumoraWorkspaceTheme LumoraWorkspaceTheme::lerp(const LumoraWorkspaceTheme *other, qreal t) const
{
    if (!other)
        return *this;
    const auto &o = *other;
    // The flag and the numbers do not move together: halfway from standard() to fallback(),
    // separatedPanels is already false while panelGap is still 8.
    return LumoraWorkspaceTheme{
        lerpFlag(separatedPanels, o.separatedPanels, t),
        lerpReal(panelGap, o.panelGap, t),
        lerpReal(panelRadius, o.panelRadius, t),
        lerpReal(panelBorderOpacity, o.panelBorderOpacity, t),
        lerpReal(panelShadowOpacity, o.panelShadowOpacity, t),
        lerpReal(chatRowRadius, o.chatRowRadius, t),
        lerpReal(chatRowHoverOpacity, o.chatRowHoverOpacity, t),
    };
}
