#pragma once

#include "ui/design_system/theme/lumora_metric_themes.h"
#include "ui/design_system/theme/lumora_palette.h"

#include <QString>
#include <QStringList>

// The one constant bundle of the design: font, both palettes and the theme
// instances of the four metric sets. The theme builder installs exactly these.
struct LumoraDesignProfile {
    QString fontFamily;
    // Families tried, in order, for characters the design font lacks (CJK,
    // emoji in colour).
    QStringList fallbackFamilies;
    const LumoraPalette &lightPalette;
    const LumoraPalette &darkPalette;
    const LumoraComponentTheme &components;
    const LumoraPageTheme &pageTheme;
    const LumoraNavigationTheme &navigationTheme;
    const LumoraWorkspaceTheme &workspaceTheme;

    static const LumoraDesignProfile &standard();
};
