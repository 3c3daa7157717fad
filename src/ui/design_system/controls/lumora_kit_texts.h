#pragma once

#include <QString>

// The texts the kit's own controls show, already translated. The defaults are
// the English texts of the keys named beside them; the application fills this
// from its translations and hands it to the controls that show such texts.
struct LumoraKitTexts {
    QString cancel = QStringLiteral("Cancel");                           // ui.cancel_77dfd2
    QString close = QStringLiteral("Close");                             // ui.close_bbfa77
    QString selectAnOption = QStringLiteral("Select an option");         // ui.selectAnOption_08d7aa
    QString moreActions = QStringLiteral("More actions");                // ui.moreActions_a1e34f
    QString decrease = QStringLiteral("Decrease");                       // ui.decrease_67e19d
    QString increase = QStringLiteral("Increase");                       // ui.increase_5a7fec
    QString chooseFont = QStringLiteral("Choose font");                  // ui.chooseFont_f1ba39
    QString loading = QStringLiteral("Loading…");                        // ui.loading_33ce41
    QString noFontsFound = QStringLiteral("No fonts found");             // ui.noFontsFound_5e6fd2
    QString useFont = QStringLiteral("Use font");                        // ui.useFont_cda96c
    QString searchInstalledOrThemeFonts = QStringLiteral("Search installed or theme fonts"); // ui.searchInstalledOrThemeFonts_cdcff5
    QString searchInstalledFonts = QStringLiteral("Search installed fonts"); // ui.searchInstalledFonts_4e9079
    QString applyColor = QStringLiteral("Apply colour");                 // ui.applyColor_389510
    QString hue = QStringLiteral("Hue");                                 // ui.hue_7e58a6
    QString saturation = QStringLiteral("Saturation");                   // ui.saturation_20a32b
    QString brightness = QStringLiteral("Brightness");                   // ui.brightness_e1a2b6
    QString opacity = QStringLiteral("Opacity");                         // ui.opacity_f0fa69
};
