#pragma once

#include <QImage>
#include <QList>
#include <QString>

class LumoraThemeScope;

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

// The kit sheets' page: titles in a left column, each row's cells to their
// right (wrapping at `maxWidth`) with captions under them, on the theme's
// page background.
QImage composeKitSheet(LumoraThemeScope &scope, const QList<KitSheetRow> &rows, int titleWidth, int maxWidth);

// Where the sheets are written: $TEST_ARTIFACTS/design_system, else
// artifacts/design_system under the working directory.
QString kitSheetDirectory();
