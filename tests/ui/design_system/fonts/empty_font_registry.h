#pragma once

#include "ui/design_system/fonts/windows_font_catalog.h"

#include <QStringList>

// A registry without installed fonts: a WindowsFontCatalog over it lists the
// bundled families only.
class EmptyFontRegistry final : public FontRegistry {
public:
    QStringList fontValueNames(Hive) const override { return {}; }
};
