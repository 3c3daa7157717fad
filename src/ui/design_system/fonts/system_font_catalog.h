#pragma once

#include "ui/design_system/fonts/lumora_font_catalog.h"

// The font families of the system's font database (fontconfig on Linux),
// without private system families and without Qt's " [foundry]" suffix.
class SystemFontCatalog final : public LumoraFontCatalog {
public:
    QCoro::Task<QStringList> load() override;

    // The catalog from a list of family names as the font database gives them.
    static QStringList fromDatabaseFamilies(const QStringList &families);
};
