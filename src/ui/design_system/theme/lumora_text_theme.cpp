/*
 * Defines the type scale and turns one of its styles into a QFont. standard() starts from a copy
 * of material() and changes a few styles, so an edit to the plain scale reaches both. The with
 * methods return changed copies, which keeps the shared scales constant.
 */
#include "ui/design_system/theme/lumora_text_theme.h"

LumoraTextStyle LumoraTextStyle::withWeight(int newWeight) const
{
    LumoraTextStyle copy = *this;
    copy.weight = newWeight;
    return copy;
}

LumoraTextStyle LumoraTextStyle::withHeight(qreal newHeight) const
{
    LumoraTextStyle copy = *this;
    copy.height = newHeight;
    return copy;
}

// The line height is not part of the returned font; text layout has to take it from lineHeight().
QFont LumoraTextStyle::font(const QStringList &families) const
{
    QFont font;
    font.setFamilies(families);
    // QFont takes whole pixels and rejects sizes of zero or less, hence the rounding and the
    // minimum of 1.
    font.setPixelSize(qMax(1, qRound(fontSize)));
    font.setWeight(static_cast<QFont::Weight>(weight));
    font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    font.setHintingPreference(QFont::PreferVerticalHinting);
    return font;
}

// Heights are written as line box over size so that lineHeight() gives the box back: 57 * (64 /
// 57) = 64.
const LumoraTextTheme &LumoraTextTheme::material()
{
    // size, weight, letter spacing, line height (size / line box)
    static const LumoraTextTheme scale{
        {57, 400, -0.25, 64.0 / 57}, {45, 400, 0, 52.0 / 45}, {36, 400, 0, 44.0 / 36},
        {32, 400, 0, 40.0 / 32},     {28, 400, 0, 36.0 / 28}, {24, 400, 0, 32.0 / 24},
        {22, 400, 0, 28.0 / 22},     {16, 500, 0.15, 1.5},    {14, 500, 0.1, 20.0 / 14},
        {14, 500, 0.1, 20.0 / 14},   {12, 500, 0.5, 16.0 / 12}, {11, 500, 0.5, 16.0 / 11},
        {16, 400, 0.5, 1.5},         {14, 400, 0.25, 20.0 / 14}, {12, 400, 0.4, 16.0 / 12},
    };
    return scale;
}

const LumoraTextTheme &LumoraTextTheme::standard()
{
    static const LumoraTextTheme scale = [] {
        // Works on a copy, so material() stays plain.
        LumoraTextTheme t = material();
        t.displaySmall.weight = 600;
        t.displaySmall.letterSpacing = -1.2;
        t.headlineSmall.weight = 600;
        t.headlineSmall.letterSpacing = -0.45;
        t.titleLarge.weight = 600;
        t.titleMedium.weight = 600;
        t.labelLarge.weight = 600;
        return t;
    }();
    return scale;
}
