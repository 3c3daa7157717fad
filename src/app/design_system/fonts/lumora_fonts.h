#pragma once

#include <QStringList>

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
