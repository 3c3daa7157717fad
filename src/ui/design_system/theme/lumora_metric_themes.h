#pragma once

#include <QMarginsF>
#include <QtGlobal>

// The four metric sets of the theme. Each has the values the application
// theme installs (`standard()`) and the values a view gets under a theme that
// lacks the set (`fallback()`). All lengths are logical pixels, opacities 0..1.
// lerp() blends towards `other` (t = 1): numbers and paddings linearly, flags
// switch to other's value from t >= 0.5; a missing other keeps this value.

// Corner radii, paddings and opacities of the control kit.
struct LumoraComponentTheme {
    qreal cardRadius;
    qreal controlRadius;
    qreal dialogRadius;
    qreal popoverRadius;
    qreal menuElevation;
    qreal tileRadius;
    QMarginsF cardPadding;
    QMarginsF dialogInsetPadding;
    qreal cardBorderOpacity;
    qreal controlBorderOpacity;
    qreal emphasisOpacity;
    qreal hoverOpacity;
    qreal disabledOpacity;
    qreal accentStripeWidth;
    qreal accentStripeInset;

    static const LumoraComponentTheme &standard();
    static const LumoraComponentTheme &fallback();
    LumoraComponentTheme lerp(const LumoraComponentTheme *other, qreal t) const;
    bool operator==(const LumoraComponentTheme &) const = default;
};

// Page layout metrics.
struct LumoraPageTheme {
    qreal maxContentWidth;
    qreal messageMaxWidth;
    qreal headerStackBreakpoint;
    QMarginsF pagePadding;
    qreal headerGap;
    qreal navigationGap;

    static const LumoraPageTheme &standard();
    static const LumoraPageTheme &fallback();
    LumoraPageTheme lerp(const LumoraPageTheme *other, qreal t) const;
    bool operator==(const LumoraPageTheme &) const = default;
};

// Metrics of the home navigation rail.
struct LumoraNavigationTheme {
    qreal railWidth;
    qreal itemSize;
    qreal iconSize;
    qreal indicatorWidth; // 0 draws no bar (a selection marker is drawn instead)
    qreal itemRadius;
    qreal dividerInset;
    qreal itemGap;
    qreal groupGap;
    qreal topPadding;
    qreal bottomPadding;
    qreal logoSize; // 0 shows no logo
    qreal logoGap;
    bool showRailBorder;
    qreal selectedFillOpacity;
    qreal hoverFillOpacity;

    static const LumoraNavigationTheme &standard();
    static const LumoraNavigationTheme &fallback();
    LumoraNavigationTheme lerp(const LumoraNavigationTheme *other, qreal t) const;
    bool operator==(const LumoraNavigationTheme &) const = default;
};

// Metrics of the stream workspace; the fallback is the flat layout.
struct LumoraWorkspaceTheme {
    bool separatedPanels;
    qreal panelGap;
    qreal panelRadius;
    qreal panelBorderOpacity;
    qreal panelShadowOpacity;
    qreal chatRowRadius;
    qreal chatRowHoverOpacity;

    static const LumoraWorkspaceTheme &standard();
    static const LumoraWorkspaceTheme &fallback();
    LumoraWorkspaceTheme lerp(const LumoraWorkspaceTheme *other, qreal t) const;
    bool operator==(const LumoraWorkspaceTheme &) const = default;
};

QMarginsF lerpMargins(const QMarginsF &a, const QMarginsF &b, qreal t);
