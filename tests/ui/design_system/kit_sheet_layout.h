#pragma once

#include <QImage>
#include <QList>
#include <QString>

class LumoraThemeScope;
class QWidget;

// The sheets are drawn at twice the pixel density, as on a high-density
// display, so they show the kit as sharp as it must look there.
inline constexpr qreal kitSheetPixelRatio = 2;

// A widget rendered over `background` at the sheets' pixel ratio.
QImage renderKitCell(QWidget *widget, const QColor &background);

// One rendered control with its caption.
struct KitSheetCell {
    QString caption;
    QImage image;
};

// A titled row of cells.
struct KitSheetRow {
    QString title;
    QList<KitSheetCell> cells;
};

// The kit sheets' page: titles in a left column (at least `titleWidth` wide,
// wider when a word of a title needs it; titles wrap between words and are
// never cut), each row's cells to their right (wrapping at `maxWidth`) with
// captions under them, on the theme's page background.
QImage composeKitSheet(LumoraThemeScope &scope, const QList<KitSheetRow> &rows, int titleWidth, int maxWidth);

// Where the sheets are written: $TEST_ARTIFACTS/design_system, else
// design_system under the temporary folder.
QString kitSheetDirectory();
