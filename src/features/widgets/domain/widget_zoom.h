#pragma once

#include <QString>

#include <optional>

class WidgetThemeConfig;

// The widget zoom: an instance preference kept in its theme as the variable
// "--lm-widget-zoom", from 0.5 to 2.0 in steps of 0.05, 1 when absent. No
// theme schema lists it; it survives every theme change.
class WidgetZoom {
public:
    static constexpr double minimum = 0.5;
    static constexpr double maximum = 2.0;
    static constexpr double step = 0.05;

    static QString variable() { return QStringLiteral("--lm-widget-zoom"); }
    // Clamped, rounded to the step (halves away from zero), clamped again.
    static double normalize(double zoom);
    // The stored text of a zoom: none for 100 % (the variable is left out),
    // else two decimals without trailing zeros ("1.05", "1.5", "2").
    static std::optional<QString> cssValueFor(double zoom);
    // The theme's zoom clamped to the range (not rounded to the step); 1 when
    // absent or not a finite number.
    static double valueFor(const WidgetThemeConfig &theme);
    // A stored zoom text: a finite number within the range after trimming.
    static bool accepts(const QString &value);
};
