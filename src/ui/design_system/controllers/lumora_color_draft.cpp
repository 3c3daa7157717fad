/*
 * Holds an editable colour as hue, saturation, value and opacity, and converts to and from 8-bit
 * RGB only at its edges. Changes from sliders or presets go into those numbers first and then
 * rewrite the hex text. Typed text takes the opposite path: it is stored, parsed, split into the
 * same numbers, and then compared with the text they produce.
 */
#include "ui/design_system/controllers/lumora_color_draft.h"

#include "ui/design_system/theme/lumora_color_values.h"

#include <algorithm>
#include <cmath>

LumoraColorDraft::LumoraColorDraft(const QColor &initial)
{
    setOpaque(initial);
    _alpha = initial.alpha() / 255.0;
    _hexText = cssHexColor(initial).mid(1);
}

const QList<QColor> &LumoraColorDraft::presets()
{
    static const QList<QColor> colors{
        QColor(0xFF, 0xFF, 0xFF), QColor(0x00, 0x00, 0x00), QColor(0xF4, 0x43, 0x36), QColor(0xFF, 0xC1, 0x07),
        QColor(0x4C, 0xAF, 0x50), QColor(0x21, 0x96, 0xF3), QColor(0x9C, 0x27, 0xB0), QColor(0xFF, 0x57, 0x22),
    };
    return colors;
}

QColor LumoraColorDraft::color() const
{
    return fromHsv(_hue, _saturation, _value, _alpha);
}

QColor LumoraColorDraft::opaqueColor() const
{
    return fromHsv(_hue, _saturation, _value);
}

void LumoraColorDraft::setHue(double hue)
{
    // 360 is kept rather than wrapped to 0, so the top end of the range stays distinct although
    // both ends give the same red.
    _hue = std::clamp(hue, 0.0, 360.0);
    syncHexText();
}

void LumoraColorDraft::setSaturation(double saturation)
{
    _saturation = std::clamp(saturation, 0.0, 1.0);
    syncHexText();
}

void LumoraColorDraft::setValue(double value)
{
    _value = std::clamp(value, 0.0, 1.0);
    syncHexText();
}

void LumoraColorDraft::setAlpha(double alpha)
{
    _alpha = std::clamp(alpha, 0.0, 1.0);
    syncHexText();
}

void LumoraColorDraft::choosePreset(const QColor &preset)
{
    setOpaque(preset);
    syncHexText();
}

bool LumoraColorDraft::isPresetSelected(const QColor &preset) const
{
    // Compared after rounding to 8 bits, so slightly different hue or saturation numbers can still
    // match; both opacities are ignored.
    const QColor current = opaqueColor();
    return preset.red() == current.red() && preset.green() == current.green() && preset.blue() == current.blue();
}

void LumoraColorDraft::hexEdited(const QString &text)
{
    _hexText = text;
    updateFromHex(text, false);
}

void LumoraColorDraft::hexSubmitted(const QString &text)
{
    _hexText = text;
    updateFromHex(text, true);
}

void LumoraColorDraft::setOpaque(const QColor &color)
{
    // All three numbers are overwritten, so a grey brings hue 0 with it. Opacity is left to the
    // caller.
    const Hsv hsv = toHsv(color);
    _hue = hsv.hue;
    _saturation = hsv.saturation;
    _value = hsv.value;
}

void LumoraColorDraft::updateFromHex(const QString &text, bool restoreInvalid)
{
    QString digits = text.trimmed();
    // Only the first hash is dropped, wherever it stands. The length test below then keeps shorter
    // forms, such as three digits, from being parsed while the user is still typing.
    if (const qsizetype hash = digits.indexOf(QLatin1Char('#')); hash >= 0)
        digits.remove(hash, 1);
    std::optional<QColor> parsed;
    if (digits.size() == 6 || digits.size() == 8)
        parsed = parseCssHexColor(QLatin1Char('#') + digits);
    if (parsed) {
        setOpaque(*parsed);
        _alpha = parsed->alpha() / 255.0;
        syncHexText();
    } else if (restoreInvalid) {
        syncHexText();
    }
}

void LumoraColorDraft::syncHexText()
{
    const QString wanted = cssHexColor(color()).mid(1);
    // Upper-casing only the typed side lets lower-case digits for the same colour stay as typed.
    if (_hexText.toUpper() != wanted)
        _hexText = wanted;
}

LumoraColorDraft::Hsv LumoraColorDraft::toHsv(const QColor &color)
{
    const double red = color.red() / 255.0;
    const double green = color.green() / 255.0;
    const double blue = color.blue() / 255.0;
    const double max = std::max({red, green, blue});
    const double min = std::min({red, green, blue});
    const double delta = max - min;
    double hue = 0;
    if (max > 0 && delta > 0) {
        // Exact comparison works because max is a copy of one channel. Adding 6 keeps the red case
        // from going negative: red 1, green 0, blue 0.2 gives 5.8, hence 348 degrees.
        if (max == red)
            hue = 60 * std::fmod((green - blue) / delta + 6, 6);
        else if (max == green)
            hue = 60 * ((blue - red) / delta + 2);
        else
            hue = 60 * ((red - green) / delta + 4);
    }
    return Hsv{hue, max == 0 ? 0 : delta / max, max};
}

QColor LumoraColorDraft::fromHsv(double hue, double saturation, double value, double alpha)
{
    hue = std::clamp(hue, 0.0, 360.0);
    const double chroma = std::clamp(saturation, 0.0, 1.0) * std::clamp(value, 0.0, 1.0);
    // The middle channel rises and falls within each 120 degrees: hue 30 at full saturation and
    // value gives 0.5, so the result is 255, 128, 0.
    const double secondary = chroma * (1 - std::abs(std::fmod(hue / 60, 2) - 1));
    const double match = std::clamp(value, 0.0, 1.0) - chroma;
    double r = 0;
    double g = 0;
    double b = 0;
    if (hue < 60) {
        r = chroma;
        g = secondary;
    } else if (hue < 120) {
        r = secondary;
        g = chroma;
    } else if (hue < 180) {
        g = chroma;
        b = secondary;
    } else if (hue < 240) {
        g = secondary;
        b = chroma;
    } else if (hue < 300) {
        r = secondary;
        b = chroma;
    } else {
        r = chroma;
        b = secondary;
    }
    // Rounding, not truncating, absorbs small floating-point errors when a colour passes through
    // toHsv and back.
    const auto channel = [](double c) { return static_cast<int>(std::lround(std::clamp(c, 0.0, 1.0) * 255)); };
    return QColor(channel(r + match), channel(g + match), channel(b + match),
                  channel(std::clamp(alpha, 0.0, 1.0)));
}
