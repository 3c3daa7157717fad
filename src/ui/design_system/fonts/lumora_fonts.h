#pragma once

#include <QFont>
#include <QStringList>

struct LumoraDesignProfile;

// Registers the design system's resources (fonts and icons, compiled into the
// static library) with Qt. Safe to call more than once; the application root
// and the tests call it before any control is drawn.
void initLumoraDesignSystemResources();

// Loads the bundled Montserrat faces (regular, medium, semi-bold, bold) into
// the application's font database. Returns the families that loaded; a face
// that fails to load is logged and skipped (text then falls back to the
// system's sans-serif). CJK text falls back to the Noto Sans CJK families the
// theme lists after the design font.
QStringList loadLumoraFonts();

// The one call the application root makes at start-up, right after creating
// the QApplication and before any window is built: loads the kit's fonts and
// makes the design font the application's default font (the profile's family
// and fallbacks in the body-medium style of the type scale), so text the kit
// does not style itself (labels in cards, plain widgets) is in Montserrat too.
// Returns the font it installed. The GUI test mains call it as well.
QFont installLumoraFonts();
QFont installLumoraFonts(const LumoraDesignProfile &profile);
