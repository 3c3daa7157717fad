// The animated list's painting: its own background, rows that slide, and the
// scroll bar that repaints only when its handle moves.

#include "ui/design_system/controls/lumora_animated_list.h"
#include "ui/design_system/controllers/lumora_live_scroll_controller.h"
#include "support/paint_counter.h"
#include "support/virtual_clock.h"
#include "animated_list_test_rows.h"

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

#include <functional>

using namespace std::chrono_literals;

namespace {

using animated_list_test::labelRow;
using animated_list_test::Row;
using animated_list_test::rowKey;
using animated_list_test::rows;

} // namespace

namespace {

// Counts its own paints: the widget beneath a list, as a panel would be.
class PaintCountingSurface final : public QWidget {
public:
    int paints = 0;
    QRegion painted;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        ++paints;
        painted += event->region();
    }
};

} // namespace

TEST(AnimatedListBackgroundTest, AListWithItsOwnBackgroundAnimatesWithoutRepaintingWhatLiesBeneath)
{
    for (const bool ownBackground : {false, true}) {
        SCOPED_TRACE(ownBackground ? "own background" : "transparent");
        VirtualClock clock;
        PaintCountingSurface surface;
        auto *list = new LumoraAnimatedList<Row>(clock, rowKey, labelRow, &surface);
        if (ownBackground)
            list->setBackground([] { return QColor(30, 40, 50); });
        list->setInsertDuration(260ms);
        list->setGeometry(0, 0, 320, 240);
        surface.resize(320, 240);
        list->setItems(rows(0, 40));
        surface.show();
        list->layoutRows();
        QApplication::processEvents();

        const int paintsBefore = surface.paints;
        list->setItems(rows(0, 45));
        for (int frame = 0; frame < 20; ++frame) {
            clock.advance(16ms);
            list->layoutRows();
            QApplication::processEvents();
        }
        EXPECT_FALSE(list->model().isAnimating());
        if (ownBackground) {
            EXPECT_EQ(surface.paints, paintsBefore) << surface.painted.boundingRect().x() << ","
                                                    << surface.painted.boundingRect().y() << " "
                                                    << surface.painted.boundingRect().width() << "x"
                                                    << surface.painted.boundingRect().height();
            const QImage shown = list->viewport()->grab().toImage();
            EXPECT_EQ(shown.pixelColor(shown.width() - 2, 1), QColor(30, 40, 50)) << "the fill shows beside the rows";
        } else {
            EXPECT_GT(surface.paints, paintsBefore) << "a transparent list repaints the surface beneath";
        }
    }
}

namespace {

// A row that counts its paints.
class CountingRow final : public QLabel {
public:
    explicit CountingRow(const QString &text) : QLabel(text) {}
    int paints = 0;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        ++paints;
        QLabel::paintEvent(event);
    }
};

// A row of counted paints, of the item's height.
QWidget *countingRow(const Row &row)
{
    auto *label = new CountingRow(row.text);
    label->setFixedHeight(row.height);
    return label;
}

// How many of the window's pixels on the screen differ from a paint of the
// whole window now.
int pixelsUnlikeAFreshPaint(QWidget &window)
{
    const QImage shown = window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    const QImage fresh = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    if (shown.size() != fresh.size())
        return shown.width() * shown.height();
    int differing = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            differing += shown.pixel(x, y) != fresh.pixel(x, y);
    return differing;
}

} // namespace

TEST(AnimatedListSlideTest, RowsThatSlideAreMovedNotRepaintedAndTheWindowShowsWhatAFreshPaintWould)
{
    VirtualClock clock;
    QWidget window;
    auto *list = new LumoraAnimatedList<Row>(clock, rowKey, countingRow, &window);
    list->setBackground([] { return QColor(30, 40, 50); });
    list->setInsertDuration(260ms);
    list->setGeometry(0, 0, 320, 240);
    window.resize(320, 240);
    QList<Row> items = rows(0, 40);
    list->setItems(items);
    window.show();
    list->layoutRows();
    QApplication::processEvents();

    auto *settled = static_cast<CountingRow *>(list->rowForKey(QStringLiteral("35")));
    ASSERT_NE(settled, nullptr);
    const int paintsBefore = settled->paints;
    int editedFrame = 0;
    for (int frame = 0; frame < 20; ++frame) {
        if (frame % 5 == 0) { // a new row every fifth frame keeps the list sliding
            items.append({100 + frame, 24, QStringLiteral("new %1").arg(frame)});
            list->setItems(items);
        }
        if (frame == 7) {
            // A row asks for a repaint that has not happened yet when the
            // next frame moves the pixels.
            auto *edited = static_cast<CountingRow *>(list->rowForKey(QStringLiteral("39")));
            ASSERT_NE(edited, nullptr);
            edited->setText(QStringLiteral("edited while sliding"));
            editedFrame = frame;
        }
        clock.advance(16ms);
        if (frame != editedFrame || frame == 0)
            QApplication::processEvents();
    }
    clock.advance(300ms);
    QApplication::processEvents();
    ASSERT_FALSE(list->model().isAnimating());

    EXPECT_EQ(settled->paints, paintsBefore) << "a row that only slides is moved, not painted again";
    EXPECT_EQ(pixelsUnlikeAFreshPaint(window), 0) << "the window shows what a fresh paint of it shows";
}

// Rows entering a list with a background, inside a panel that paints
// nothing of its own over a shadow that lies beneath the panel: the list
// repaints what its rows uncover itself. Were the strips repainted from the
// window down, the shadow beneath (and every widget between the window and
// the list) would paint in every frame of an entry.
TEST(AnimatedListSlideTest, EnteringRowsRepaintTheListAloneNotTheWidgetsAroundOrBeneathIt)
{
    for (const bool growInPlace : {false, true}) {
        SCOPED_TRACE(growInPlace ? "rows grow in place" : "rows slide into their slots");
        VirtualClock clock;
        PaintCountingSurface window;
        window.resize(360, 280);
        auto *shadow = new PaintCountingSurface;
        shadow->setParent(&window);
        shadow->setGeometry(0, 0, 360, 280);
        auto *panel = new QWidget(&window);
        panel->setGeometry(20, 20, 320, 240);
        auto *list = new LumoraAnimatedList<Row>(clock, rowKey, countingRow, panel);
        list->setBackground([] { return QColor(30, 40, 50); });
        list->setInsertDuration(260ms);
        list->setGrowInPlace(growInPlace);
        list->setGeometry(0, 0, 320, 240);
        QList<Row> items = rows(0, 40);
        list->setItems(items);
        window.show();
        list->layoutRows();
        QApplication::processEvents();

        const int windowPaints = window.paints;
        const int shadowPaints = shadow->paints;
        for (int frame = 0; frame < 30; ++frame) {
            if (frame % 3 == 0) { // entries overlap, as in a busy chat
                items.append({100 + frame, 24 + frame % 7, QStringLiteral("new %1").arg(frame)});
                list->setItems(items);
            }
            clock.advance(16ms);
            QApplication::processEvents();
        }
        clock.advance(300ms);
        QApplication::processEvents();
        ASSERT_FALSE(list->model().isAnimating());

        EXPECT_EQ(shadow->paints, shadowPaints) << "painted " << shadow->painted.boundingRect().y() << " +"
                                                << shadow->painted.boundingRect().height();
        EXPECT_EQ(window.paints, windowPaints);
        EXPECT_EQ(pixelsUnlikeAFreshPaint(window), 0) << "the window shows what a fresh paint of it shows";
    }
}

// Counts the timer events an object receives.
class TimerEventCounter final : public QObject {
public:
    explicit TimerEventCounter(QObject *watched) { watched->installEventFilter(this); }
    bool eventFilter(QObject *, QEvent *event) override
    {
        timers += event->type() == QEvent::Timer;
        return false;
    }
    int timers = 0;
};

// A shown list of label rows on a virtual clock, entering in 260 ms.
class ScrollBarTestList {
public:
    explicit ScrollBarTestList(int rowCount, std::function<QColor()> background = {})
        : list(clock, rowKey, labelRow), items(rows(0, rowCount))
    {
        if (background)
            list.setBackground(std::move(background));
        list.setEstimatedRowHeight(24);
        list.setInsertDuration(260ms);
        list.resize(320, 240);
        list.setItems(items);
        list.show();
    }

    VirtualClock clock;
    LumoraAnimatedList<Row> list;
    QList<Row> items;
};

TEST(AnimatedListScrollBarTest, TheScrollBarRepaintsOnlyWhenItsHandleMovesAndFramesSetNoTimerOnIt)
{
    // A long chat: one row more moves the handle by a fraction of a pixel.
    ScrollBarTestList shown(4000, [] { return QColor(30, 40, 50); });
    VirtualClock &clock = shown.clock;
    LumoraAnimatedList<Row> &list = shown.list;
    QList<Row> &items = shown.items;
    QScrollBar *bar = list.verticalScrollBar();
    std::unique_ptr<PaintCounter> counter;
    const auto addRows = [&](int count) {
        items.append(rows(items.size(), items.size() + count));
        list.setItems(items);
        for (int frame = 0; frame < 20; ++frame) {
            clock.advance(16ms);
            list.layoutRows();
            QApplication::processEvents();
        }
        ASSERT_FALSE(list.model().isAnimating());
    };
    addRows(1);
    ASSERT_TRUE(bar->isVisible());
    counter = std::make_unique<PaintCounter>(bar);
    // Qt's scroll area answers each new value of its bar with a timer on it.
    const TimerEventCounter barTimers(bar);

    addRows(1);
    EXPECT_EQ(counter->paints, 0) << "the handle did not move";
    EXPECT_EQ(bar->value(), bar->maximum()) << "the bar still knows where the list is";

    // Many more rows: the range grows before the value follows, but the
    // handle ends where it was (at the end, at its least length).
    addRows(400);
    EXPECT_EQ(counter->paints, 0) << "the handle ended where it was";
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_EQ(barTimers.timers, 0) << "the frames told the bar its place without a timer on it";

    list.controller()->jumpTo(list.controller()->minScrollExtent());
    list.layoutRows();
    QApplication::processEvents();
    EXPECT_GT(counter->paints, 0) << "the handle moved to the top";
    EXPECT_EQ(bar->value(), 0);
}

TEST(AnimatedListScrollBarTest, WhileRowsEnterTheBarFollowsTenTimesASecondAndIsExactWhenTheyEndOrItIsUsed)
{
    ScrollBarTestList shown(40);
    VirtualClock &clock = shown.clock;
    LumoraAnimatedList<Row> &list = shown.list;
    QList<Row> &items = shown.items;
    list.layoutRows();
    QScrollBar *bar = list.verticalScrollBar();
    const auto exactValue = [&] {
        return static_cast<int>(std::round(list.controller()->pixels() - list.controller()->minScrollExtent()));
    };
    ASSERT_EQ(bar->value(), exactValue());

    // A row every 50 ms for a second: the list moves in every frame.
    std::vector<std::chrono::microseconds> changes;
    int last = bar->value();
    for (int frame = 0; frame < 62; ++frame) {
        if (frame % 3 == 0) {
            items.append(rows(items.size(), items.size() + 1));
            list.setItems(items);
        }
        clock.advance(16ms);
        if (bar->value() != last) {
            changes.push_back(clock.monotonicNow());
            last = bar->value();
        }
    }
    ASSERT_TRUE(list.model().isAnimating());
    ASSERT_GE(changes.size(), 5u) << "the bar follows while rows enter";
    for (std::size_t i = 1; i < changes.size(); ++i)
        EXPECT_GE(changes[i] - changes[i - 1], 100ms) << "change " << i;
    // Between two updates the bar lags behind the list.
    for (int frame = 0; frame < 6 && bar->value() == exactValue(); ++frame)
        clock.advance(16ms);
    ASSERT_NE(bar->value(), exactValue());

    // Used, it is brought up to date before it acts: a drag of the handle
    // starts from where the list is.
    const int placeBeforePress = exactValue();
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.orientation = Qt::Vertical;
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.sliderPosition = bar->sliderPosition();
    option.sliderValue = bar->value();
    option.pageStep = bar->pageStep();
    option.singleStep = bar->singleStep();
    const QPointF handle =
        bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, bar).center();
    QMouseEvent press(QEvent::MouseButtonPress, handle, bar->mapToGlobal(handle), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(bar, &press);
    EXPECT_TRUE(bar->isSliderDown());
    EXPECT_EQ(bar->value(), placeBeforePress);
    QMouseEvent release(QEvent::MouseButtonRelease, handle, bar->mapToGlobal(handle), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(bar, &release);

    // Back at the live end, when the entries end the last frame tells the
    // bar exactly.
    list.controller()->jumpToTail();
    items.append(rows(items.size(), items.size() + 1));
    list.setItems(items);
    clock.advance(16ms);
    clock.advance(16ms);
    for (int frame = 0; frame < 30 && list.model().isAnimating(); ++frame)
        clock.advance(16ms);
    ASSERT_FALSE(list.model().isAnimating());
    EXPECT_EQ(bar->value(), exactValue());
    EXPECT_EQ(bar->maximum(),
              static_cast<int>(std::ceil(list.controller()->maxScrollExtent() - list.controller()->minScrollExtent())));
}

TEST(AnimatedListScrollBarTest, OnAListWithABackgroundTheBarPaintsItAndRepaintsWithoutWhatLiesBeneath)
{
    // As in a workspace panel: a widget under a container that is not
    // opaque itself (the panel's shadow under the rounded panel).
    for (const bool ownBackground : {false, true}) {
        SCOPED_TRACE(ownBackground ? "own background" : "transparent");
        VirtualClock clock;
        QWidget window;
        window.resize(320, 240);
        auto *beneath = new PaintCountingSurface;
        beneath->setParent(&window);
        beneath->setGeometry(window.rect());
        auto *container = new QWidget(&window);
        container->setGeometry(window.rect());
        auto *list = new LumoraAnimatedList<Row>(clock, rowKey, labelRow, container);
        if (ownBackground)
            list->setBackground([] { return QColor(30, 40, 50); });
        list->setGeometry(container->rect());
        list->setItems(rows(0, 200));
        window.show();
        list->layoutRows();
        QApplication::processEvents();
        QScrollBar *bar = list->verticalScrollBar();
        ASSERT_TRUE(bar->isVisible());

        const int paintsBefore = beneath->paints;
        bar->update();
        QApplication::processEvents();
        if (!ownBackground) {
            EXPECT_GT(beneath->paints, paintsBefore) << "a clear bar shows what lies beneath";
            continue;
        }
        EXPECT_EQ(beneath->paints, paintsBefore);
        // The window shows what a fresh paint of it shows: the bar covers
        // what it no longer lets through.
        const QImage shown = window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
        const QImage fresh = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(shown, fresh);
    }
}
