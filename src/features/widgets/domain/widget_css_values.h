#pragma once

#include <QString>

// Checks of CSS values that reach renderer pages from settings and themes.

// "#" followed by six or eight hexadecimal digits, in either letter case.
bool isWidgetHexColor(const QString &value);
// Any carriage return, line feed or other character U+0000 to U+001F.
bool hasWidgetControlCharacter(const QString &value);
