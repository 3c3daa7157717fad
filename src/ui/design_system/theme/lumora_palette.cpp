/*
 * Holds the colour values of the light and dark palettes and the accent presets, and derives other
 * colours from them. The palettes are function-local statics, so references to them stay valid
 * until the program ends. LumoraTheme::build reads a palette to fill its colour roles and stores a
 * copy, from which the workspace palette is later resolved. Unknown or absent accent names end up
 * as lavender, so a caller needs no error path.
 */
#include "ui/design_system/theme/lumora_palette.h"

#include "ui/design_system/theme/lumora_color_values.h"
#include "ui/design_system/theme/lumora_theme.h"

namespace {

// Expects "#RRGGBB", which gives an opaque colour. A malformed string raises no error but yields
// an invalid QColor, so a typo shows up only on screen.
QColor hex(const char *text)
{
    return QColor(QLatin1String(text));
}

} // namespace

const LumoraPalette &LumoraPalette::light()
{
    // Positional, in declaration order: the first row runs from background to border, the second
    // from borderStrong to danger, the third from info to onLightText.
    static const LumoraPalette palette{
        hex("#F3F1F6"), hex("#FAF9FC"), hex("#F0EDF5"), hex("#ECE8F1"), hex("#E4DFEB"), hex("#E2DDEA"),
        hex("#D3CCDE"), hex("#282532"), hex("#7E788A"), hex("#2F956E"), hex("#A97828"), hex("#BD5666"),
        hex("#4D7FB8"), hex("#292431"), hex("#312D3B"), hex("#FFFFFF"), hex("#FFFFFF"), hex("#211E29"),
    };
    return palette;
}

const LumoraPalette &LumoraPalette::dark()
{
    // Same order as in light(). Here the fills get lighter from background to surfacePressed,
    // whereas in light() they get darker from surface to surfacePressed.
    static const LumoraPalette palette{
        hex("#242430"), hex("#292936"), hex("#2E2E3C"), hex("#323241"), hex("#393949"), hex("#373746"),
        hex("#47475B"), hex("#F4F2F8"), hex("#9996AA"), hex("#72CDA7"), hex("#D6B978"), hex("#DE7C8B"),
        hex("#84AFE9"), hex("#111118"), hex("#363646"), hex("#F8F7FB"), hex("#FFFFFF"), hex("#1E1B27"),
    };
    return palette;
}

QList<QColor> LumoraPalette::colors() const
{
    // Written out by hand, so a new colour field must be added here and in lerp() too. The
    // defaulted comparison picks it up by itself.
    return {background, surface, surfaceRaised, surfaceHover, surfacePressed, border,
            borderStrong, textPrimary, textMuted, success, warning, danger,
            info, shadow, tooltipBackground, tooltipText, onDarkText, onLightText};
}

LumoraPalette LumoraPalette::lerp(const LumoraPalette *other, qreal t) const
{
    if (!other)
        return *this;
    // Captures t so that the list below names only the pairs of colours.
    auto mix = [t](const QColor &a, const QColor &b) { return lerpColor(a, b, t); };
    const LumoraPalette &o = *other;
    return LumoraPalette{
        mix(background, o.background),     mix(surface, o.surface),
        mix(surfaceRaised, o.surfaceRaised), mix(surfaceHover, o.surfaceHover),
        mix(surfacePressed, o.surfacePressed), mix(border, o.border),
        mix(borderStrong, o.borderStrong), mix(textPrimary, o.textPrimary),
        mix(textMuted, o.textMuted),       mix(success, o.success),
        mix(warning, o.warning),           mix(danger, o.danger),
        mix(info, o.info),                 mix(shadow, o.shadow),
        mix(tooltipBackground, o.tooltipBackground), mix(tooltipText, o.tooltipText),
        mix(onDarkText, o.onDarkText),     mix(onLightText, o.onLightText),
    };
}

QColor LumoraPalette::contrastTextOn(const QColor &color) const
{
    // Works for any fill, not just palette colours; the theme uses it for the accent and its
    // container.
    return isDarkColor(color) ? onDarkText : onLightText;
}

LumoraAccentPreset accentPresetFromName(const std::optional<QString> &name)
{
    if (!name)
        return LumoraAccentPreset::lavender;
    // Matches the enum name, not the label: "amber" is found, while "Orange" falls back to
    // lavender.
    return fromName<LumoraAccentPreset>(QStringView(*name)).value_or(LumoraAccentPreset::lavender);
}

QString accentPresetLabel(LumoraAccentPreset preset)
{
    // There is no default case, so a compiler can warn when a new preset is not handled. The
    // return after the switch serves values outside the enumeration.
    switch (preset) {
    case LumoraAccentPreset::lavender: return QStringLiteral("Lavender");
    case LumoraAccentPreset::violet: return QStringLiteral("Violet");
    case LumoraAccentPreset::blue: return QStringLiteral("Blue");
    case LumoraAccentPreset::cyan: return QStringLiteral("Cyan");
    case LumoraAccentPreset::mint: return QStringLiteral("Mint");
    case LumoraAccentPreset::rose: return QStringLiteral("Rose");
    // The one label that differs from its preset name, so labels must not be stored in place of
    // names.
    case LumoraAccentPreset::amber: return QStringLiteral("Orange");
    }
    return QStringLiteral("Lavender");
}

QColor accentPresetColor(LumoraAccentPreset preset)
{
    switch (preset) {
    case LumoraAccentPreset::lavender: return hex("#A78BFA");
    case LumoraAccentPreset::violet: return hex("#8B5CF6");
    case LumoraAccentPreset::blue: return hex("#60A5FA");
    case LumoraAccentPreset::cyan: return hex("#22D3EE");
    case LumoraAccentPreset::mint: return hex("#34D399");
    case LumoraAccentPreset::rose: return hex("#FB7185");
    case LumoraAccentPreset::amber: return hex("#F59E0B");
    }
    // Same colour as the lavender case; keep the two equal so that the fallback matches its label.
    return hex("#A78BFA");
}

LumoraWorkspacePalette LumoraWorkspacePalette::resolve(const LumoraTheme &theme)
{
    // Throws StateError through palette() when the theme carries no palette.
    return fromPalette(theme.palette());
}

LumoraWorkspacePalette LumoraWorkspacePalette::fromPalette(const LumoraPalette &p)
{
    // Positional as well: navigation, header and panel all share the plain surface colour, so
    // dividers have to set them apart.
    return LumoraWorkspacePalette{p.background, p.surface,     p.surface,      p.surface,   p.surfaceRaised,
                                  p.surfacePressed, p.border, p.borderStrong, p.textMuted, p.shadow};
}
