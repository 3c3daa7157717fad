#pragma once

#include <QColor>
#include <QImage>

class QWidget;

// A widget and its children drawn at twice their size over `background`,
// for the pictures the UI tests write into build/artifacts/. Children only:
// the widget's own window background would be the platform's default grey,
// not the theme's.
QImage renderAtTwiceTheSize(QWidget &widget, const QColor &background);
