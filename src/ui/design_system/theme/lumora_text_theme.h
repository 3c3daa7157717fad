#pragma once

#include <QFont>
#include <QStringList>

// One text style of the type scale: pixel size, weight (100..900), absolute
// letter spacing in pixels and line height as a factor of the size.
struct LumoraTextStyle {
    qreal fontSize = 14;
    int weight = 400;
    qreal letterSpacing = 0;
    qreal height = 1.4;

    LumoraTextStyle withWeight(int newWeight) const;
    LumoraTextStyle withHeight(qreal newHeight) const;
    // The font of this style in `families` (the first is the design font,
    // the others cover scripts it lacks).
    QFont font(const QStringList &families) const;
    qreal lineHeight() const { return fontSize * height; }
    bool operator==(const LumoraTextStyle &) const = default;
};

// The type scale of the application (the Material 3 scale with the design's
// changes: display and headline small at weight 600 with tighter spacing,
// title large and medium and label large at weight 600).
struct LumoraTextTheme {
    LumoraTextStyle displayLarge;
    LumoraTextStyle displayMedium;
    LumoraTextStyle displaySmall;
    LumoraTextStyle headlineLarge;
    LumoraTextStyle headlineMedium;
    LumoraTextStyle headlineSmall;
    LumoraTextStyle titleLarge;
    LumoraTextStyle titleMedium;
    LumoraTextStyle titleSmall;
    LumoraTextStyle labelLarge;
    LumoraTextStyle labelMedium;
    LumoraTextStyle labelSmall;
    LumoraTextStyle bodyLarge;
    LumoraTextStyle bodyMedium;
    LumoraTextStyle bodySmall;

    // The plain scale, before the design's changes.
    static const LumoraTextTheme &material();
    static const LumoraTextTheme &standard();
    bool operator==(const LumoraTextTheme &) const = default;
};
