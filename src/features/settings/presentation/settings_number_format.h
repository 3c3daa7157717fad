#pragma once

#include <QString>

// Rounds to the nearest whole number, halves away from zero, as the value
// reads in decimal: a value the user picked such as 0.285 x 100 (which binary
// floating point holds as 28.4999...) rounds as 28.5 does, to 29.
int settingsRoundHalfAwayFromZero(double value);

// A fraction as a whole percentage without a blank before "%" ("38%").
QString settingsPercentText(double fraction);
