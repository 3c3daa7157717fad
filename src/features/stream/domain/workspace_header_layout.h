#pragma once

#include <QList>
#include <QPointF>
#include <QSizeF>

#include <optional>

// Where the workspace header puts its platform chips and session actions:
// one line (chips left, actions right) when both fit, else the chips
// wrapped left-aligned above the actions wrapped right-aligned. Pure.
struct WorkspaceHeaderLayout {
    static constexpr double statusSpacing = 8;
    static constexpr double actionSpacing = 4;
    static constexpr double spacing = 8;
    static constexpr double runSpacing = 12;
    static constexpr double tolerance = 0.000001;

    QList<QPointF> offsets; // one per child, in child order
    QSizeF size;
    bool singleLine = false;

    // `sizes`: the children's measured sizes, the first `statusCount` being
    // the chips; `availableWidth` none when unbounded.
    static WorkspaceHeaderLayout compute(const QList<QSizeF> &sizes, qsizetype statusCount,
                                         std::optional<double> availableWidth);
};
