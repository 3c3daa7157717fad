#pragma once

#include <QColor>
#include <QString>

#include <optional>

// Colours as CSS hexadecimal texts: "#RRGGBBAA", alpha last as in CSS.
// Opaque white is "#FFFFFFFF".
QString cssHexColor(const QColor &color);

// Reads "#RRGGBB" or "#RRGGBBAA" (either case, blanks around it allowed, the
// first "#" wherever it stands is dropped). Anything else gives none.
std::optional<QColor> parseCssHexColor(const QString &text);

// The colour with its alpha replaced by `alpha` (0..1).
QColor withAlpha(const QColor &color, qreal alpha);

// The colour with its alpha multiplied by `factor` (0..1).
QColor scaleAlpha(const QColor &color, qreal factor);

// `foreground` composited over `background` (source-over).
QColor alphaBlend(const QColor &foreground, const QColor &background);

// Channel by channel, alpha included: a at t = 0, b at t = 1.
QColor lerpColor(const QColor &a, const QColor &b, qreal t);

inline qreal lerpReal(qreal a, qreal b, qreal t)
{
    return a + (b - a) * t;
}

// WCAG 2.0 relative luminance of the colour's RGB channels (alpha ignored).
qreal relativeLuminance(const QColor &color);

// WCAG 2.0 contrast ratio of two colours (alpha ignored): 1 to 21.
qreal wcagContrastRatio(const QColor &a, const QColor &b);

// `color` (opaque) as text or a mark on `background`: itself when it reads
// at `minimumContrast` there, else mixed towards `toward` (the theme's text
// colour, say) in steps of 5 % until it does; `toward` when nothing does.
QColor readableColorOn(const QColor &color, const QColor &background, const QColor &toward, qreal minimumContrast);

// Whether text on this colour must be light: (L + 0.05)^2 <= 0.15.
bool isDarkColor(const QColor &color);
