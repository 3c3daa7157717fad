#include "ui/design_system/controls/lumora_animated_list.h"
#include "ui/design_system/controls/lumora_overlay.h"
#include "ui/design_system/controllers/lumora_live_scroll_controller.h"
#include "support/paint_counter.h"
#include "support/virtual_clock.h"
#include "animated_list_test_rows.h"

#include <QAccessible>
#include <QApplication>
#include <QBoxLayout>
#include <QCursor>
#include <QLabel>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QSignalSpy>
#include <QWheelEvent>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace std::chrono_literals;

namespace {

using animated_list_test::labelRow;
using animated_list_test::Row;
using animated_list_test::rowKey;
using animated_list_test::rows;

class AnimatedListTest : public ::testing::Test {
protected:
    AnimatedListTest()
        : list(
              clock, rowKey,
              [this](const Row &row) {
                  ++built;
                  auto *label = new QLabel(row.text);
                  label->setFixedHeight(row.height);
                  return label;
              })
    {
        list.setInsertDuration(260ms);
        list.setRemoveDuration(180ms);
        list.resize(320, 240);
        // Away from the list, wherever an earlier test left it: a pointer
        // over the rows has the list follow the hover as they move.
        QCursor::setPos(QGuiApplication::primaryScreen()->geometry().bottomRight());
    }

    void show(const QList<Row> &items)
    {
        list.setItems(items);
        list.show();
        list.layoutRows();
        list.layoutRows();
    }

    void frames(std::chrono::milliseconds duration)
    {
        clock.advance(duration);
        list.layoutRows();
    }

    QWidget *row(int id) { return list.rowForKey(QString::number(id)); }
    // A row's top edge in the list's viewport.
    int screenTop(int id)
    {
        QWidget *widget = row(id);
        return widget ? widget->mapTo(list.viewport(), QPoint(0, 0)).y() : -1;
    }

    void wheel(int angle)
    {
        QWheelEvent event(QPointF(10, 10), list.viewport()->mapToGlobal(QPointF(10, 10)), QPoint(),
                          QPoint(0, angle), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(list.viewport(), &event);
        list.layoutRows();
    }

    VirtualClock clock;
    int built = 0;
    LumoraAnimatedList<Row> list;
};

TEST_F(AnimatedListTest, TenThousandRowsBuildOnlyTheRowsInView)
{
    show(rows(0, 10'000));
    EXPECT_LE(list.builtRowCount(), 240 / 24 + 2 * 3 + 2);
    EXPECT_LE(built, list.builtRowCount() + 2);
    // Following: the newest row ends at the bottom edge.
    ASSERT_NE(row(9999), nullptr);
    EXPECT_EQ(screenTop(9999) + 24, list.viewport()->height());
}

TEST_F(AnimatedListTest, NewRowsWhileFollowingSlideInAndTheNewestEndsAtTheBottom)
{
    show(rows(0, 50));
    list.setItems(rows(0, 52));
    list.layoutRows();
    EXPECT_TRUE(list.model().isAnimating());
    frames(300ms);
    EXPECT_FALSE(list.model().isAnimating());
    EXPECT_EQ(screenTop(51) + 24, list.viewport()->height());
    EXPECT_EQ(clock.pendingTimers(), 0u); // the frame ticker stops with the last animation
}

// Under a dialog's barrier a slide would repaint the whole list in every
// frame: the rows take their places at once. A popup without a barrier (a
// menu) leaves the slide.
TEST_F(AnimatedListTest, UnderADialogNewRowsTakeTheirPlacesAtOnce)
{
    struct Case {
        const char *name;
        QColor barrier;
        bool slides;
    };
    const QColor dialogBarrier(0, 0, 0, 138);
    const auto openOver = [](QWidget *window, const QColor &barrier) {
        return new LumoraOverlay(window, LumoraOverlay::Options{barrier, true, true, false});
    };
    const auto close = [](LumoraOverlay *overlay) {
        overlay->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    show(rows(0, 50));
    int last = 50;
    const auto twoMoreRows = [&] {
        last += 2;
        list.setItems(rows(0, last));
        list.layoutRows();
    };
    for (const Case &c : {Case{"dialog", dialogBarrier, false}, Case{"popup", Qt::transparent, true}}) {
        SCOPED_TRACE(c.name);
        LumoraOverlay *overlay = openOver(&list, c.barrier);
        twoMoreRows();
        EXPECT_EQ(list.model().isAnimating(), c.slides);
        frames(300ms);
        EXPECT_EQ(screenTop(last - 1) + 24, list.viewport()->height());
        EXPECT_EQ(clock.pendingTimers(), 0u);
        close(overlay);
    }
    twoMoreRows();
    EXPECT_TRUE(list.model().isAnimating()) << "once the dialog closed, rows slide in again";

    // A dialog that opens while rows slide ends the slide in the next frame.
    LumoraOverlay *dialog = openOver(&list, dialogBarrier);
    frames(16ms);
    EXPECT_FALSE(list.model().isAnimating());
    EXPECT_EQ(screenTop(last - 1) + 24, list.viewport()->height());
    EXPECT_EQ(clock.pendingTimers(), 0u);
    close(dialog);

    // Moved into another window, the list goes by that window's dialogs.
    QWidget other;
    other.resize(400, 300);
    other.show();
    LumoraOverlay *otherDialog = openOver(&other, dialogBarrier);
    list.setParent(&other);
    list.show();
    twoMoreRows();
    EXPECT_FALSE(list.model().isAnimating()) << "under the dialog of the window it is in now";
    close(otherDialog);
    list.setParent(nullptr);
    list.show();
    LumoraOverlay *leftBehind = openOver(&other, dialogBarrier);
    twoMoreRows();
    EXPECT_TRUE(list.model().isAnimating()) << "a dialog of the window it left is not over it";
    close(leftBehind);
}

TEST_F(AnimatedListTest, OneWheelNotchStopsFollowingAndNewRowsLeaveTheReadRowsInPlace)
{
    show(rows(0, 200));
    QSignalSpy edge(&list, &LumoraAnimatedListView::liveEdgeChanged);
    wheel(120);
    ASSERT_EQ(edge.count(), 1);
    EXPECT_FALSE(edge.at(0).at(0).toBool());
    const int reading = screenTop(190);
    ASSERT_GE(reading, 0);

    auto more = rows(0, 260);
    more.erase(more.begin(), more.begin() + 40); // trimmed at the start as well
    list.setItems(more);
    list.layoutRows();
    EXPECT_FALSE(list.model().isAnimating());
    EXPECT_EQ(screenTop(190), reading);
    EXPECT_EQ(row(259), nullptr); // not built: out of view

    list.controller()->jumpToTail();
    list.layoutRows();
    EXPECT_EQ(edge.count(), 2);
    EXPECT_EQ(screenTop(259) + 24, list.viewport()->height());
}

TEST_F(AnimatedListTest, RowsOfDifferentHeightsAreMeasuredAndTheScrollBarCoversTheContent)
{
    QList<Row> items = rows(0, 40);
    for (int i = 0; i < items.size(); ++i)
        items[i].height = 20 + (i % 3) * 10; // 20, 30, 40
    show(items);
    const int last = static_cast<int>(items.size()) - 1;
    EXPECT_EQ(screenTop(last) + items[last].height, list.viewport()->height());
    // Scrolled to the top, every row is measured and the first sits at 0.
    list.controller()->jumpTo(list.controller()->minScrollExtent());
    list.layoutRows();
    list.layoutRows();
    EXPECT_EQ(screenTop(0), 0);
    EXPECT_EQ(screenTop(1), 20);
    EXPECT_EQ(screenTop(2), 50);
}

TEST_F(AnimatedListTest, AnEditedItemRebuildsOnlyItsRow)
{
    show(rows(0, 5));
    QWidget *first = row(0);
    auto edited = rows(0, 5);
    edited[3].text = QStringLiteral("edited");
    const int before = built;
    list.setItems(edited);
    list.layoutRows();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(built, before + 1);
    EXPECT_EQ(row(0), first);
    EXPECT_EQ(static_cast<QLabel *>(row(3))->text(), QStringLiteral("edited"));
    EXPECT_FALSE(list.model().isAnimating());
}

TEST_F(AnimatedListTest, AnUpdaterKeepsTheRowOfAnEditedItem)
{
    list.setItemUpdater([](QWidget *widget, const Row &row) {
        static_cast<QLabel *>(widget)->setText(row.text);
        return true;
    });
    show(rows(0, 5));
    QWidget *third = row(3);
    auto edited = rows(0, 5);
    edited[3].text = QStringLiteral("edited");
    list.setItems(edited);
    list.layoutRows();
    EXPECT_EQ(row(3), third);
    EXPECT_EQ(static_cast<QLabel *>(third)->text(), QStringLiteral("edited"));
}

// The labels that show in the viewport whose host the list does not hold
// for the entry the label names ("message <id>"): a kept row left in view,
// or a row showing another entry.
int strayRows(LumoraAnimatedListView &list)
{
    int stray = 0;
    for (QLabel *label : list.viewport()->findChildren<QLabel *>()) {
        const QWidget *host = label->parentWidget();
        if (!host->isVisibleTo(list.viewport()) || !host->geometry().intersects(list.viewport()->rect()))
            continue;
        const QString id = label->text().section(QLatin1Char(' '), 1, 1);
        if (list.rowForKey(id) != label)
            ++stray;
    }
    return stray;
}

TEST_F(AnimatedListTest, KeptRowsShowTheEntriesThatComeIntoViewAndNothingElseShows)
{
    // Rows with an id that is a multiple of 7 have no place in a kept row.
    list.setItemUpdater([](QWidget *widget, const Row &row) {
        if (row.id % 7 == 0)
            return false;
        auto *label = static_cast<QLabel *>(widget);
        label->setText(row.text);
        label->setFixedHeight(row.height);
        return true;
    });
    list.setReusesRows(true);
    // Opaque: rows that slide together are scrolled as pixels, spares too.
    list.setBackground([] { return QColor(Qt::white); });
    show(rows(0, 50));
    const auto flow = [&](int from, int to) {
        for (int n = from; n < to; n += 2) { // two new rows a frame
            list.setItems(rows(0, n));
            frames(16ms);
            ASSERT_EQ(strayRows(list), 0) << "at " << n;
        }
    };
    flow(52, 100);
    const int builtBefore = built;
    flow(100, 240);
    frames(300ms);
    // Only the declined entries were built: 20 of the 140.
    EXPECT_EQ(built - builtBefore, 20);
    EXPECT_EQ(screenTop(237) + 24, list.viewport()->height());

    // Reading back moves the rows the other way: spares stay out of sight.
    for (int notch = 0; notch < 6; ++notch) {
        wheel(120);
        frames(16ms);
        ASSERT_EQ(strayRows(list), 0) << "notch " << notch;
    }
    EXPECT_FALSE(list.liveEdge());
}

// What a screen reader reads of the list, asked in process: the entries
// ("message <id>") of the rows among the viewport's accessible children
// that are not invisible, in the order it reads them.
QList<int> readRows(LumoraAnimatedListView &list)
{
    QList<int> read;
    QAccessibleInterface *viewport = QAccessible::queryAccessibleInterface(list.viewport());
    for (int i = 0; viewport && i < viewport->childCount(); ++i) {
        QAccessibleInterface *host = viewport->child(i);
        if (!host || host->state().invisible || host->childCount() == 0)
            continue;
        read.append(host->child(0)->text(QAccessible::Name).section(QLatin1Char(' '), 1, 1).toInt());
    }
    return read;
}

// The entries of the rows the list holds, in the order they are drawn (top
// first): all of them, or only those that lie in its view (not the rows it
// keeps ready beyond it).
QList<int> drawnRows(LumoraAnimatedListView &list, int last, bool onlyInView = true)
{
    std::vector<std::pair<int, int>> byTop;
    for (int id = 0; id <= last; ++id)
        if (QWidget *row = list.rowForKey(QString::number(id));
            row && (!onlyInView || row->parentWidget()->geometry().intersects(list.viewport()->rect())))
            byTop.emplace_back(row->parentWidget()->y(), id);
    std::sort(byTop.begin(), byTop.end());
    QList<int> drawn;
    for (const auto &[top, id] : byTop)
        drawn.append(id);
    return drawn;
}

// Kept rows are hidden, and only the rows in view are read, in the order they
// are drawn (the rows built ready beyond the view are not): while entries
// come in at the end (in rows kept from the top) and while the streamer
// reads back (older entries come into view at the top, in rows kept from the
// bottom).
TEST_F(AnimatedListTest, KeptRowsAreHiddenAndTheRowsInViewReadInTheOrderTheyAreDrawn)
{
    list.setItemUpdater([](QWidget *widget, const Row &row) {
        static_cast<QLabel *>(widget)->setText(row.text);
        return true;
    });
    list.setReusesRows(true);
    list.setBackground([] { return QColor(Qt::white); });
    show(rows(0, 50));
    int last = 49;
    const auto expectReadAsDrawn = [&](const QString &where) {
        const QList<int> drawn = drawnRows(list, last);
        ASSERT_GE(drawn.size(), 240 / 24) << where.toStdString();
        const QList<int> held = drawnRows(list, last, false);
        ASSERT_GT(held.size(), drawn.size()) << where.toStdString() << ": no row is built beyond the view";
        EXPECT_EQ(readRows(list), drawn) << where.toStdString();
        int shown = 0;
        for (QObject *child : list.viewport()->children())
            if (child->isWidgetType() && !static_cast<QWidget *>(child)->isHidden())
                ++shown;
        EXPECT_EQ(shown, held.size()) << where.toStdString() << ": a kept row is shown";
    };
    for (int n = 52; n <= 120; n += 2) { // two new rows a frame
        list.setItems(rows(0, n));
        last = n - 1;
        frames(16ms);
        expectReadAsDrawn(QStringLiteral("following, %1 entries").arg(n));
    }
    frames(300ms);
    for (int notch = 0; notch < 8; ++notch) {
        wheel(120);
        frames(16ms);
        expectReadAsDrawn(QStringLiteral("reading back, notch %1").arg(notch));
    }
    EXPECT_FALSE(list.liveEdge());
}

// Rows of two kinds (a chat row with badges and one without): an entry
// takes a kept row of its kind, and a kept row of the other kind waits for
// one it can show instead of being destroyed.
TEST(AnimatedListKeptRowsTest, AnEntryTakesAKeptRowOfItsKindAndTheOthersStayKept)
{
    VirtualClock clock;
    int built = 0;
    const auto kindOf = [](const Row &row) { return row.id % 3 == 0 ? 1 : 0; };
    LumoraAnimatedList<Row> list(clock, rowKey, [&](const Row &row) {
        ++built;
        auto *label = new QLabel(row.text);
        label->setProperty("kind", kindOf(row));
        label->setFixedHeight(row.height);
        return label;
    });
    list.setItemUpdater([&](QWidget *widget, const Row &row) {
        if (widget->property("kind").toInt() != kindOf(row))
            return false;
        static_cast<QLabel *>(widget)->setText(row.text);
        return true;
    });
    list.setReusesRows(true);
    list.setBackground([] { return QColor(Qt::white); });
    list.setInsertDuration(260ms);
    list.resize(320, 240);
    list.setItems(rows(0, 50));
    list.show();
    list.layoutRows();
    const auto flow = [&](int from, int to) {
        for (int n = from; n < to; n += 2) { // two new rows a frame
            list.setItems(rows(0, n));
            clock.advance(16ms);
            list.layoutRows();
            ASSERT_EQ(strayRows(list), 0) << "at " << n;
        }
    };
    flow(52, 100);
    const int builtBefore = built;
    flow(100, 240);
    clock.advance(300ms);
    list.layoutRows();
    EXPECT_EQ(built - builtBefore, 0) << "every entry found a kept row of its kind";
    for (int id = 230; id < 238; ++id) {
        QWidget *shown = list.rowForKey(QString::number(id));
        ASSERT_NE(shown, nullptr) << id;
        EXPECT_EQ(static_cast<QLabel *>(shown)->text(), QStringLiteral("message %1").arg(id));
        EXPECT_EQ(shown->property("kind").toInt(), kindOf(Row{id, 24, QString()}));
    }
}

TEST_F(AnimatedListTest, ARowInUseIsNotKept)
{
    list.setItemUpdater([](QWidget *widget, const Row &row) {
        static_cast<QLabel *>(widget)->setText(row.text);
        return true;
    });
    list.setReusesRows(true);
    show(rows(0, 50));
    QWidget *focused = row(48);
    focused->setFocusPolicy(Qt::StrongFocus);
    focused->setFocus();
    ASSERT_EQ(list.focusWidget(), focused);
    QPointer<QWidget> watched(focused);
    list.setItems(rows(0, 80)); // the focused row leaves the view
    frames(400ms);
    ASSERT_EQ(row(48), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watched.isNull());
}

// Shows a list that keeps the rows leaving its view, its layout settled.
void showKeepingRows(LumoraAnimatedList<Row> &list, const QList<Row> &items)
{
    list.setInsertDuration(260ms);
    list.setReusesRows(true);
    list.resize(320, 240);
    list.setItems(items);
    list.show();
    list.layoutRows();
    list.layoutRows();
    QApplication::processEvents();
}

TEST_F(AnimatedListTest, ARowShowingOtherContentIsLaidOutInTheFrameThatShowsIt)
{
    // A row whose name sits in an inner layout, as a chat row's does.
    const auto nameOf = [](QWidget *row) { return row ? row->findChild<QLabel *>() : nullptr; };
    LumoraAnimatedList<Row> nested(
        clock, rowKey,
        [](const Row &row) {
            auto *widget = new QWidget;
            auto *column = new QVBoxLayout(widget);
            auto *header = new QHBoxLayout;
            header->addWidget(new QLabel(row.text));
            header->addStretch();
            column->addLayout(header);
            auto *inner = new QWidget;
            auto *innerRow = new QHBoxLayout(inner);
            innerRow->addWidget(new QLabel(row.text));
            innerRow->addStretch();
            column->addWidget(inner);
            return widget;
        });
    nested.setItemUpdater([](QWidget *widget, const Row &row) {
        for (QLabel *label : widget->findChildren<QLabel *>())
            label->setText(row.text);
        return true;
    });
    QList<Row> items = rows(0, 40);
    showKeepingRows(nested, items);

    const auto laidOut = [&](int id) {
        QWidget *row = nested.rowForKey(QString::number(id));
        if (!row)
            return false;
        for (QLabel *label : row->findChildren<QLabel *>())
            if (label->width() != label->sizeHint().width())
                return false;
        return nameOf(row) != nullptr;
    };
    // An edited entry, in the row it had.
    items[38].text = QStringLiteral("message 38, now longer");
    nested.setItems(items);
    nested.layoutRows();
    EXPECT_TRUE(laidOut(38));
    // New entries at the end, in kept rows of entries that left the view.
    for (int n = 41; n < 60; ++n) {
        clock.advance(100ms);
        items.append({n, 24, QStringLiteral("message %1, a longer one").arg(n)});
        nested.setItems(items);
        nested.layoutRows();
        EXPECT_TRUE(laidOut(n)) << n;
    }
}

TEST_F(AnimatedListTest, AKeptRowShowingAnEntryOfAnotherHeightIsMeasuredAtItsNewHeight)
{
    // The height sits two layouts deep, as a chat row's text does: the
    // layouts around cache the height they last worked out.
    LumoraAnimatedList<Row> nested(clock, rowKey, [](const Row &row) {
        auto *widget = new QWidget;
        auto *column = new QVBoxLayout(widget);
        column->setContentsMargins(0, 0, 0, 0);
        auto *inner = new QWidget;
        auto *innerColumn = new QVBoxLayout(inner);
        innerColumn->setContentsMargins(0, 0, 0, 0);
        auto *label = new QLabel(row.text);
        label->setFixedHeight(row.height);
        innerColumn->addWidget(label);
        column->addWidget(inner);
        return widget;
    });
    nested.setItemUpdater([](QWidget *widget, const Row &row) {
        auto *label = widget->findChild<QLabel *>();
        label->setText(row.text);
        label->setFixedHeight(row.height);
        return true;
    });
    QList<Row> items = rows(0, 40);
    showKeepingRows(nested, items);

    // New entries of changing heights, shown in kept rows: each is placed
    // at its height in the pass that builds it, not in a later one.
    for (int n = 40; n < 60; ++n) {
        clock.advance(300ms);
        const int height = n % 3 == 0 ? 60 : 24;
        items.append({n, height, QStringLiteral("message %1").arg(n)});
        nested.setItems(items);
        nested.layoutRows();
        QWidget *shown = nested.rowForKey(QString::number(n));
        ASSERT_NE(shown, nullptr) << n;
        EXPECT_EQ(shown->height(), height) << n;
    }
}

// The rows on screen: each row widget sits whole in its host, the host clips it.
struct ShownRows {
    int cut = 0;       // hosts showing part of their row
    int misfitted = 0; // rows not at the height their text needs
};

ShownRows shownRows(LumoraAnimatedListView &list)
{
    ShownRows shown;
    for (QLabel *label : list.viewport()->findChildren<QLabel *>()) {
        const QWidget *host = label->parentWidget();
        if (!label->isVisibleTo(list.viewport()) || !host->geometry().intersects(list.viewport()->rect()))
            continue;
        if (host->height() > 0 && host->height() < label->height())
            ++shown.cut;
        if (label->height() != label->heightForWidth(label->width()))
            ++shown.misfitted;
    }
    return shown;
}

// Wrapped chat lines of one to three lines.
class WrappedRowsListTest : public ::testing::Test {
protected:
    WrappedRowsListTest()
        : list(
              clock, [](const Row &row) { return QString::number(row.id); },
              [](const Row &row) {
                  auto *label = new QLabel(row.text);
                  label->setWordWrap(true);
                  return label;
              })
    {
        list.setInsertDuration(260ms);
        list.setRemoveDuration(180ms);
        list.setGrowInPlace(true);
        list.setEstimatedRowHeight(72);
        list.resize(320, 240);
    }

    static Row row(int id)
    {
        return {id, 0, QStringLiteral("message %1 ").arg(id).repeated(1 + id % 3 * 4)};
    }

    QList<Row> items;
    VirtualClock clock;
    LumoraAnimatedList<Row> list;
};

TEST_F(WrappedRowsListTest, AtTwoHundredRowsASecondOnlyTheNewestRowIsCutAndEveryRowEndsWhole)
{
    for (int id = 0; id < 40; ++id)
        items.append(row(id));
    list.setItems(items);
    list.show();
    clock.advance(16ms);
    int maxAnimations = 0;
    for (int id = 40; id < 240; ++id) { // one second of chat, one row every 5 ms
        items.append(row(id));
        if (items.size() > 100)
            items.removeFirst();
        list.setItems(items);
        clock.advance(5ms); // frames on the list's own 16 ms ticker
        maxAnimations = std::max(maxAnimations, list.model().animationCount());
        const ShownRows shown = shownRows(list);
        ASSERT_LE(shown.cut, 1) << "row " << id;
        ASSERT_EQ(shown.misfitted, 0) << "row " << id;
    }
    EXPECT_LE(maxAnimations, 2 * (260 / 16 + 1)); // one per frame for the rows entering, one for those leaving
    clock.advance(300ms);
    EXPECT_FALSE(list.model().isAnimating());
    EXPECT_EQ(clock.pendingTimers(), 0u);
    EXPECT_EQ(shownRows(list).cut, 0);
    QWidget *newest = list.rowForKey(QStringLiteral("239"));
    ASSERT_NE(newest, nullptr);
    EXPECT_EQ(newest->parentWidget()->height(), newest->heightForWidth(newest->width()));
    EXPECT_EQ(newest->mapTo(list.viewport(), QPoint(0, newest->height())).y(), list.viewport()->height());
}

TEST_F(WrappedRowsListTest, RowsMuchSmallerThanTheEstimateEndAtTheirMeasuredHeight)
{
    list.setEstimatedRowHeight(400); // more rows come into view with every pass
    for (int id = 0; id < 60; ++id)
        items.append(row(id * 3)); // one line each
    list.setItems(items);
    list.show();
    list.layoutRows();
    QCoreApplication::processEvents(); // the layout goes on with what came into view
    EXPECT_EQ(shownRows(list).misfitted, 0);
    QWidget *newest = list.rowForKey(QStringLiteral("177"));
    ASSERT_NE(newest, nullptr);
    EXPECT_EQ(newest->mapTo(list.viewport(), QPoint(0, newest->height())).y(), list.viewport()->height());
}

} // namespace

TEST_F(AnimatedListTest, TheScrollBarShowsOnlyWhileTheRowsOverflowTheView)
{
    const auto barShown = [this] {
        QCoreApplication::processEvents();
        return list.verticalScrollBar()->isVisibleTo(&list);
    };
    show(rows(0, 3));
    EXPECT_FALSE(barShown());

    list.setItems(rows(0, 40));
    list.layoutRows();
    frames(300ms);
    EXPECT_TRUE(barShown());
    // Rows entering one after another change the range in every frame and
    // leave the bar shown.
    for (int last = 41; last < 45; ++last) {
        list.setItems(rows(0, last));
        list.layoutRows();
        frames(100ms);
        EXPECT_TRUE(barShown());
    }

    list.setItems(rows(40, 42));
    list.layoutRows();
    frames(300ms);
    EXPECT_FALSE(barShown());
}

TEST_F(AnimatedListTest, RowsSlidingUnderAPointerAtRestPassTheHoverOn)
{
    show(rows(0, 50));
    const QPoint pointer = list.viewport()->mapToGlobal(list.viewport()->rect().center());
    const auto rowUnderPointer = [&]() -> QWidget * {
        for (int id = 0; id < 60; ++id)
            if (QWidget *widget = row(id); widget && widget->isVisibleTo(&list) &&
                                           QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size()).contains(pointer))
                return widget;
        return nullptr;
    };
    QApplication::processEvents(); // the window shows before the pointer comes
    QCursor::setPos(pointer);
    QApplication::processEvents();
    QPointer<QWidget> before = rowUnderPointer();
    ASSERT_NE(before, nullptr);
    ASSERT_TRUE(before->underMouse());

    list.setItems(rows(0, 53)); // three rows of 24 px slide the others up
    list.layoutRows();
    for (int frame = 0; frame < 20; ++frame)
        frames(16ms);
    clock.advance(100ms); // the hover follows at most ten times a second
    QApplication::processEvents();

    QWidget *now = rowUnderPointer();
    ASSERT_NE(now, nullptr);
    ASSERT_NE(now, before.data());
    EXPECT_TRUE(now->underMouse());
    if (before) {
        EXPECT_FALSE(before->underMouse());
    }
}

TEST_F(AnimatedListTest, RowsMovingInEveryFrameUnderAPointerAtRestRefreshTheHoverAtMostTenTimesASecond)
{
    show(rows(0, 50));
    QApplication::processEvents(); // the window shows before the pointer comes
    QCursor::setPos(list.viewport()->mapToGlobal(list.viewport()->rect().center()));
    QApplication::processEvents();
    ASSERT_TRUE(list.viewport()->underMouse());
    const EventCounter moves(list.windowHandle(), QEvent::MouseMove);

    // A second of chat: a new row in every frame keeps every row moving.
    for (int frame = 1; frame <= 62; ++frame) {
        list.setItems(rows(0, 50 + frame));
        frames(16ms);
    }
    EXPECT_GE(moves.count, 5);
    EXPECT_LE(moves.count, 11);
}
