/*
 * Converts the zoom between a number and the text stored in the theme's variables. Writing goes
 * through normalize() and lands on a step, while reading clamps but keeps values between steps.
 */
#include "features/widgets/domain/widget_zoom.h"

#include "features/widgets/domain/widget_theme_config.h"

#include <algorithm>
#include <cmath>

double WidgetZoom::normalize(double zoom)
{
    const double clamped = std::clamp(zoom, minimum, maximum);
    // For example 1.07 / 0.05 is about 21.4, which rounds to 21 and gives 1.05. The second clamp
    // catches floating-point error at the ends.
    return std::clamp(std::round(clamped / step) * step, minimum, maximum);
}

std::optional<QString> WidgetZoom::cssValueFor(double zoom)
{
    const double normalized = normalize(zoom);
    // The tolerance absorbs floating-point error from multiplying by the step.
    if (std::abs(normalized - 1.0) < 0.0001)
        return std::nullopt;
    QString text = QString::number(normalized, 'f', 2);
    // "1.50" becomes "1.5"; "2.00" stops at "2.", and the point is cut below.
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

double WidgetZoom::valueFor(const WidgetThemeConfig &theme)
{
    for (const auto &[name, value] : theme.cssVariables()) {
        // The first entry with the name decides, even when its text is not a number.
        if (name != variable())
            continue;
        bool parsed = false;
        const double zoom = value.trimmed().toDouble(&parsed);
        if (!parsed || !std::isfinite(zoom))
            return 1.0;
        return std::clamp(zoom, minimum, maximum);
    }
    return 1.0;
}

bool WidgetZoom::accepts(const QString &value)
{
    bool parsed = false;
    const double zoom = value.trimmed().toDouble(&parsed);
    return parsed && std::isfinite(zoom) && zoom >= minimum && zoom <= maximum;
}
