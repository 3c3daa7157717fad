#pragma once

#include <QColor>
#include <QRegion>

class QPainter;

// Fills `region` with `color` in slices of a few dozen rows. Qt's raster
// engine hands a fill of more than about a hundred rows that a clip (the
// paint event's region) does not contain whole to a pool of threads, and
// waking them costs far more than a widget's fill: a tall background under
// a clip is the common case for anything painted under a rounded panel.
void fillLumoraRegionInBands(QPainter &painter, const QRegion &region, const QColor &color);
