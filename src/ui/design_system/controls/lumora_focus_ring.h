#pragma once

#include <QtGlobal>

class LumoraThemeScope;
class QColor;
class QPainter;
class QRectF;
class QWidget;

// The keyboard focus as the kit draws it: a ring in the accent colour along
// the inside of `edge`, rounded by `radius`, as a focused input shows its
// frame in the accent. On a surface filled with the accent (a primary
// button) the ring is drawn a little further in, in the surface's text
// colour (`onAccent`), where the accent would not show. The kit's pressable controls take no focus; what
// takes it for one (a shortcut recorder around its button, a section header
// over its card) asks that control to show it (`LumoraButton::setFocusShown`,
// `LumoraCard::setFocusShown`) or paints it itself.
void paintLumoraFocusRing(QPainter &painter, const LumoraThemeScope &theme, const QRectF &edge, qreal radius);
void paintLumoraFocusRingOnAccent(QPainter &painter, const QColor &onAccent, const QRectF &edge, qreal radius);

// The box a focused widget is drawn in, up to (not including) `within`: the
// outermost widget whose focus goes to it (an input's frame around its
// editor), else the widget itself. What brings the focus into view, or
// checks that it is drawn, looks at this box.
QWidget *lumoraFocusedBox(QWidget *focused, const QWidget *within = nullptr);
