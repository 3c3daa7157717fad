#pragma once

#include <QScrollArea>
#include <QWidget>

#include <string>

// Where a focused field's box (`box`: its frame, not only its editor) is cut
// off by a scroll area around it: "at y … of a view … px high" for the first
// area whose view does not hold it whole (or, for a box taller than the
// view, does not show any of it). Empty when every view around it shows it.
inline std::string focusCutOffByScrollAreas(const QWidget &box)
{
    for (const QWidget *up = box.parentWidget(); up; up = up->parentWidget()) {
        const auto *scroll = qobject_cast<const QScrollArea *>(up);
        if (!scroll || !scroll->widget() || !scroll->widget()->isAncestorOf(&box))
            continue;
        const QRect drawn(box.mapTo(scroll->viewport(), QPoint(0, 0)), box.size());
        const QRect view = scroll->viewport()->rect();
        if (box.height() <= view.height() ? !view.contains(drawn) : !view.intersects(drawn))
            return "at y " + std::to_string(drawn.top()) + " of a view " + std::to_string(view.height()) +
                   " px high";
    }
    return {};
}
