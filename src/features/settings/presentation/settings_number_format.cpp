#include "features/settings/presentation/settings_number_format.h"

#include <cmath>

int settingsRoundHalfAwayFromZero(double value)
{
    if (!std::isfinite(value))
        return 0;
    // Products of a picked fraction and 100 miss the decimal value by a few
    // units in the last place; snapping to nine decimals first puts an exact
    // half back on the half before rounding.
    const double snapped = std::round(value * 1e9) / 1e9;
    return static_cast<int>(std::round(snapped));
}

QString settingsPercentText(double fraction)
{
    return QString::number(settingsRoundHalfAwayFromZero(fraction * 100.0)) + QLatin1Char('%');
}
