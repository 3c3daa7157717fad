/*
 * Converts colours to and from hexadecimal text, mixes them, and measures how well one reads on
 * another. Most functions first turn their input into RGB, so colours given in another model work
 * too, and computed channels pass through one helper that rounds and clamps them. The contrast
 * functions build on each other: linearised channels give the luminance, two luminances give the
 * ratio, and readableColorOn searches along lerpColor for a sufficient ratio.
 */
#include "ui/design_system/theme/lumora_color_values.h"

#include <algorithm>
#include <cmath>

namespace {

int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

// The caller makes sure that `at` + 1 is inside the text. "1F" gives 31.
std::optional<int> hexByte(const QString &text, qsizetype at)
{
    const int high = hexDigit(text.at(at));
    const int low = hexDigit(text.at(at + 1));
    if (high < 0 || low < 0)
        return std::nullopt;
    return high * 16 + low;
}

int channel(qreal value)
{
    // Rounds to the nearest step, so an alpha of 0.5, or 127.5, becomes 128.
    return std::clamp(static_cast<int>(std::lround(value)), 0, 255);
}

qreal linearChannel(int value)
{
    const qreal c = value / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

} // namespace

QString cssHexColor(const QColor &color)
{
    const QColor rgb = color.toRgb();
    // Each channel is padded to two digits, so 5 becomes "05".
    return QStringLiteral("#%1%2%3%4")
        .arg(rgb.red(), 2, 16, QLatin1Char('0'))
        .arg(rgb.green(), 2, 16, QLatin1Char('0'))
        .arg(rgb.blue(), 2, 16, QLatin1Char('0'))
        .arg(rgb.alpha(), 2, 16, QLatin1Char('0'))
        .toUpper();
}

std::optional<QColor> parseCssHexColor(const QString &text)
{
    QString digits = text.trimmed();
    const qsizetype hash = digits.indexOf(QLatin1Char('#'));
    if (hash >= 0)
        digits.remove(hash, 1);
    if (digits.size() != 6 && digits.size() != 8)
        return std::nullopt;
    // Alpha starts opaque and stays so when only six digits are given.
    int channels[4] = {0, 0, 0, 255};
    for (qsizetype i = 0; i < digits.size() / 2; ++i) {
        const auto value = hexByte(digits, i * 2);
        if (!value)
            return std::nullopt;
        channels[i] = *value;
    }
    return QColor(channels[0], channels[1], channels[2], channels[3]);
}

QColor scaleAlpha(const QColor &color, qreal factor)
{
    QColor result = color;
    result.setAlphaF(std::clamp(factor, 0.0, 1.0) * color.alphaF());
    return result;
}

QColor withAlpha(const QColor &color, qreal alpha)
{
    QColor result = color.toRgb();
    result.setAlpha(channel(std::clamp(alpha, 0.0, 1.0) * 255.0));
    return result;
}

QColor alphaBlend(const QColor &foreground, const QColor &background)
{
    const QColor fg = foreground.toRgb();
    const QColor bg = background.toRgb();
    const qreal fa = fg.alphaF();
    if (fa <= 0)
        return bg;
    // The background counts only as far as the foreground lets it through. White with alpha 128
    // over opaque black gives grey 128 with full alpha.
    const qreal ba = bg.alphaF() * (1 - fa);
    const qreal outAlpha = fa + ba;
    if (outAlpha <= 0)
        return QColor(0, 0, 0, 0);
    auto mix = [&](int f, int b) { return channel((f * fa + b * ba) / outAlpha); };
    return QColor(mix(fg.red(), bg.red()), mix(fg.green(), bg.green()), mix(fg.blue(), bg.blue()),
                  channel(outAlpha * 255.0));
}

QColor lerpColor(const QColor &a, const QColor &b, qreal t)
{
    const QColor x = a.toRgb();
    const QColor y = b.toRgb();
    // `t` is not limited here; results outside 0 to 255 are clamped.
    auto mix = [t](int p, int q) { return channel(lerpReal(p, q, t)); };
    return QColor(mix(x.red(), y.red()), mix(x.green(), y.green()), mix(x.blue(), y.blue()),
                  mix(x.alpha(), y.alpha()));
}

qreal relativeLuminance(const QColor &color)
{
    const QColor rgb = color.toRgb();
    return 0.2126 * linearChannel(rgb.red()) + 0.7152 * linearChannel(rgb.green())
        + 0.0722 * linearChannel(rgb.blue());
}

qreal wcagContrastRatio(const QColor &a, const QColor &b)
{
    const qreal x = relativeLuminance(a), y = relativeLuminance(b);
    // The larger luminance goes on top, so argument order does not matter. White against black
    // gives 1.05 / 0.05 = 21.
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

QColor readableColorOn(const QColor &color, const QColor &background, const QColor &toward, qreal minimumContrast)
{
    // Starts with the unmixed colour and stops at the first mix that passes, the one nearest to
    // it.
    for (int step = 0; step <= 20; ++step) {
        const QColor mixed = lerpColor(color, toward, step / 20.0);
        if (wcagContrastRatio(mixed, background) >= minimumContrast)
            return mixed;
    }
    return toward;
}

bool isDarkColor(const QColor &color)
{
    const qreal l = relativeLuminance(color) + 0.05;
    // True up to a luminance of about 0.337; mid grey 128, at about 0.216, counts as dark.
    return l * l <= 0.15;
}
