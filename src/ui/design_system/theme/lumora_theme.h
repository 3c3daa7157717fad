#pragma once

#include "ui/design_system/theme/lumora_design_profile.h"
#include "ui/design_system/theme/lumora_metric_themes.h"
#include "ui/design_system/theme/lumora_palette.h"
#include "ui/design_system/theme/lumora_text_theme.h"

#include <QColor>
#include <QFont>
#include <QStringList>

#include <chrono>
#include <optional>

enum class LumoraBrightness { light, dark };

// The colour roles the kit and the screens read. The accent is `primary`;
// every surface, outline and text role comes from the palette.
struct LumoraColorScheme {
    LumoraBrightness brightness = LumoraBrightness::dark;
    QColor primary;
    QColor onPrimary;
    QColor primaryContainer;
    QColor onPrimaryContainer;
    QColor surface;
    QColor surfaceContainerLowest;
    QColor surfaceContainerLow;
    QColor surfaceContainer;
    QColor surfaceContainerHigh;
    QColor surfaceContainerHighest;
    QColor outline;
    QColor outlineVariant;
    QColor onSurface;
    QColor onSurfaceVariant;
    QColor error;

    LumoraColorScheme lerp(const LumoraColorScheme &other, qreal t) const;
    bool operator==(const LumoraColorScheme &) const = default;
};

struct LumoraTooltipTheme {
    QColor background;
    qreal radius = 0;
    LumoraTextStyle textStyle;
    QColor textColor;
    std::chrono::milliseconds waitDuration{420};
    bool operator==(const LumoraTooltipTheme &) const = default;
};

// The application's theme: an immutable value built from an accent colour, a
// brightness and a palette. It carries the palette and the four metric sets
// as extensions; a theme without a set answers with that set's fallback, and
// a theme without the palette refuses to give one (a programming error).
class LumoraTheme {
public:
    static constexpr std::chrono::milliseconds changeDuration{200};

    static LumoraTheme light(const QColor &accent,
                             const LumoraDesignProfile &profile = LumoraDesignProfile::standard());
    static LumoraTheme dark(const QColor &accent,
                            const LumoraDesignProfile &profile = LumoraDesignProfile::standard());
    static LumoraTheme build(const QColor &accent, LumoraBrightness brightness, const LumoraPalette &palette,
                             const LumoraDesignProfile &profile = LumoraDesignProfile::standard());

    // onDarkText of `palette` when `color` counts as dark, else onLightText.
    static QColor contrastText(const QColor &color, const LumoraPalette &palette);

    // The theme between a (t = 0) and b (t = 1): colours channel by channel,
    // metrics number by number; brightness, fonts and flags switch at 0.5.
    static LumoraTheme lerp(const LumoraTheme &a, const LumoraTheme &b, qreal t);

    LumoraBrightness brightness() const { return _scheme.brightness; }
    bool isDark() const { return brightness() == LumoraBrightness::dark; }
    const LumoraColorScheme &colorScheme() const { return _scheme; }
    QColor accent() const { return _scheme.primary; }
    QColor scaffoldBackground() const { return _scaffoldBackground; }
    const QString &fontFamily() const { return _fontFamily; }
    // The design font followed by its fallbacks.
    QStringList fontFamilies() const;
    const LumoraTextTheme &textTheme() const { return _textTheme; }
    QFont font(const LumoraTextStyle &style) const { return style.font(fontFamilies()); }

    // Keyboard focus overlay of standard controls (the accent at alpha 0.08).
    QColor focusColor() const { return _focusColor; }
    QColor dividerColor() const { return _dividerColor; }
    qreal dividerThickness() const { return 1; }
    const LumoraTooltipTheme &tooltip() const { return _tooltip; }

    bool hasPalette() const { return _palette.has_value(); }
    // Throws StateError when the theme has no palette.
    const LumoraPalette &palette() const;
    const LumoraComponentTheme &components() const;
    const LumoraPageTheme &pageTheme() const;
    const LumoraNavigationTheme &navigationTheme() const;
    const LumoraWorkspaceTheme &workspaceTheme() const;
    bool hasComponents() const { return _components.has_value(); }

    // The same theme without its extensions (palette and metric sets), as a
    // plain theme would be; views under it see the fallback metric sets.
    LumoraTheme withoutExtensions() const;
    // The same theme without the four metric sets; the palette stays.
    LumoraTheme withoutMetricSets() const;

    bool operator==(const LumoraTheme &) const = default;

private:
    LumoraTheme() = default;

    LumoraColorScheme _scheme;
    QColor _scaffoldBackground;
    QString _fontFamily;
    QStringList _fallbackFamilies;
    LumoraTextTheme _textTheme;
    QColor _focusColor;
    QColor _dividerColor;
    LumoraTooltipTheme _tooltip;
    std::optional<LumoraPalette> _palette;
    std::optional<LumoraComponentTheme> _components;
    std::optional<LumoraPageTheme> _page;
    std::optional<LumoraNavigationTheme> _navigation;
    std::optional<LumoraWorkspaceTheme> _workspace;
};
