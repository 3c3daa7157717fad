#pragma once

#include "core/common/enum_names.h"

#include <QColor>
#include <QList>
#include <QString>

#include <optional>

// The 18 opaque colours of the application, one set for light and one for dark.
// Every control and screen takes its colours from here, never from constants.
struct LumoraPalette {
    QColor background;        // page and window background, workspace canvas
    QColor surface;           // panels, cards, dialogs, bars
    QColor surfaceRaised;     // toasts, navigation panels; base of accent-tinted fills
    QColor surfaceHover;      // resting fill of controls
    QColor surfacePressed;    // fill of hovered, pressed or active controls; tracks
    QColor border;            // dividers and ordinary borders
    QColor borderStrong;      // borders of hovered controls and of toasts
    QColor textPrimary;       // main text and icons
    QColor textMuted;         // secondary text and icons
    QColor success;
    QColor warning;
    QColor danger;
    QColor info;
    QColor shadow;            // used with low alpha
    QColor tooltipBackground;
    QColor tooltipText;
    QColor onDarkText;        // text placed on a dark colour
    QColor onLightText;       // text placed on a light colour

    static const LumoraPalette &light();
    static const LumoraPalette &dark();

    // The 18 colours in declaration order.
    QList<QColor> colors() const;

    // Channel by channel towards `other` (t = 1); a missing other keeps this one.
    LumoraPalette lerp(const LumoraPalette *other, qreal t) const;

    // onDarkText or onLightText, whichever reads on `color`.
    QColor contrastTextOn(const QColor &color) const;

    bool operator==(const LumoraPalette &) const = default;
};

// The accent colours the user picks from, in the order of the accent picker.
// toName, fromName and enumValues come from EnumNames.
enum class LumoraAccentPreset { lavender, violet, blue, cyan, mint, rose, amber };

template <>
struct EnumNames<LumoraAccentPreset> {
    static constexpr std::array<std::string_view, 7> names{"lavender", "violet", "blue", "cyan",
                                                           "mint",     "rose",   "amber"};
};

// The preset whose name equals `name` exactly; lavender for anything else or none.
LumoraAccentPreset accentPresetFromName(const std::optional<QString> &name);
// Plain English label shown as the swatch tooltip ("Lavender", ..., "Orange").
QString accentPresetLabel(LumoraAccentPreset preset);
QColor accentPresetColor(LumoraAccentPreset preset);

class LumoraTheme;

// The ten colours of the stream workspace, taken from the active palette.
struct LumoraWorkspacePalette {
    QColor canvas;
    QColor navigationSurface;
    QColor headerSurface;
    QColor panelSurface;
    QColor raisedSurface;
    QColor pressedSurface;
    QColor divider;
    QColor dividerStrong;
    QColor mutedForeground;
    QColor panelShadow;

    static LumoraWorkspacePalette resolve(const LumoraTheme &theme);
    static LumoraWorkspacePalette fromPalette(const LumoraPalette &palette);
};
