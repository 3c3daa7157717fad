#pragma once

#include <QList>

class QWidget;

// A screen reader reads the children of a widget in the order they were
// made (raised widgets last), not in the order they are drawn. A list that
// moves its rows about, or shows other entries in rows it made before,
// puts them back in the order the streamer sees.
//
// Puts `widgets`, siblings of one parent, in that order among the parent's
// children, moving as few as it can, and tells assistive technology the
// parent's children were reordered. Only for siblings that do not overlap:
// nothing is repainted, since what is drawn does not change. True when
// anything moved.
bool lumoraPutInReadingOrder(const QList<QWidget *> &widgets);
