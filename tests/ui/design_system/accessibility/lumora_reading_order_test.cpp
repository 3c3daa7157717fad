#include "ui/design_system/accessibility/lumora_reading_order.h"

#include "support/paint_counter.h"

#include <QApplication>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <vector>

namespace {

struct ReadingOrderCase {
    const char *name;
    // The rows as they are drawn top to bottom, by the order they were made.
    QList<int> drawn;
    // The fewest rows that must move.
    int moves;
};

void PrintTo(const ReadingOrderCase &c, std::ostream *out)
{
    *out << c.name;
}

class ReadingOrderTest : public ::testing::TestWithParam<ReadingOrderCase> {};

// Rows made in one order and drawn in another (a list that shows new
// entries in rows it made before) stand among their parent's children in
// the order they are drawn; only the rows out of place move, and nothing is
// repainted, since what is drawn stays as it was. A child that is no widget,
// and a hidden row the list keeps, stay among them.
TEST_P(ReadingOrderTest, TheRowsStandInTheOrderTheyAreDrawnAndNothingRepaints)
{
    const ReadingOrderCase &c = GetParam();
    QWidget column;
    column.resize(200, 40 * static_cast<int>(c.drawn.size()));
    QList<QWidget *> made;
    for (qsizetype i = 0; i < c.drawn.size(); ++i) {
        made.append(new QWidget(&column));
        if (i == 1)
            new QObject(&column); // not a widget
    }
    auto *kept = new QWidget(&column);
    kept->hide();
    QList<QWidget *> drawn;
    for (qsizetype place = 0; place < c.drawn.size(); ++place) {
        QWidget *row = made[c.drawn[place]];
        row->setGeometry(0, 40 * static_cast<int>(place), 200, 40);
        drawn.append(row);
    }
    column.show();
    QApplication::processEvents();
    PaintCounter columnPaints(&column);
    std::vector<std::unique_ptr<PaintCounter>> rowPaints;
    // A widget that changes its place among its siblings is told so.
    std::vector<std::unique_ptr<EventCounter>> restacked;
    for (QWidget *row : made) {
        rowPaints.push_back(std::make_unique<PaintCounter>(row));
        restacked.push_back(std::make_unique<EventCounter>(row, QEvent::ZOrderChange));
    }

    EXPECT_EQ(lumoraPutInReadingOrder(drawn), c.moves > 0);
    QApplication::processEvents();

    QList<QWidget *> order;
    for (QObject *child : column.children())
        if (auto *row = qobject_cast<QWidget *>(child); row && row != kept)
            order.append(row);
    EXPECT_EQ(order, drawn);
    int moves = 0;
    for (const auto &counter : restacked)
        moves += counter->count;
    EXPECT_EQ(moves, c.moves);
    EXPECT_EQ(column.children().size(), c.drawn.size() + 2);
    EXPECT_EQ(columnPaints.paints, 0);
    for (const auto &paints : rowPaints)
        EXPECT_EQ(paints->paints, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Orders, ReadingOrderTest,
    ::testing::Values(ReadingOrderCase{"in_order", {0, 1, 2, 3}, 0},
                      ReadingOrderCase{"a_row_made_first_drawn_last", {1, 2, 3, 0}, 1},
                      ReadingOrderCase{"a_row_made_last_drawn_first", {3, 0, 1, 2}, 1},
                      ReadingOrderCase{"rows_swapped_at_both_ends", {4, 1, 2, 3, 0}, 2},
                      ReadingOrderCase{"reversed", {3, 2, 1, 0}, 3},
                      ReadingOrderCase{"interleaved", {2, 0, 3, 1, 4}, 2}),
    [](const ::testing::TestParamInfo<ReadingOrderCase> &row) { return std::string(row.param.name); });

} // namespace
