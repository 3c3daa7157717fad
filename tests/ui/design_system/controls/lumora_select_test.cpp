/*
 * Drives a drop-down select and an action menu with simulated mouse and key events, then compares
 * what their getters report, what their callbacks recorded and, in places, pixels grabbed from the
 * test window. A choice travels from a click on a popup row to the callback, which appends to a
 * list that the test reads. The select does not take over the chosen value: that stays with
 * whoever calls setValue. Whether a control can be used follows from its callbacks, so a select or
 * a menu without one is disabled. Click positions are worked out from row, padding and divider
 * heights in pixels, so a change to those sizes must be carried over here.
 */
#include "ui/design_system/controls/lumora_action_menu.h"
#include "ui/design_system/controls/lumora_overlay.h"
#include "ui/design_system/controls/lumora_scroll_bar_style.h"
#include "ui/design_system/controls/lumora_select.h"
#include "ui/design_system/theme/lumora_color_values.h"
#include "active_kit_test.h"

#include <QLineEdit>

#include <cmath>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

namespace {

// Every test starts with a closed select of four items and no value. Items and popup rows share
// their order, so item 5 is row 1 and covers y 32 to 63 of the list.
class SelectTest : public ActiveKitTest {
protected:
    SelectTest()
    {
        // The label function gets the value itself, not a row number, so a value missing from the
        // items still has a text.
        select = place(new LumoraSelect<int>(scope, [](int minutes) { return QStringLiteral("%1 min").arg(minutes); }));
        select->resize(220, 40);
        select->setItems({1, 5, 10, 30});
        // Besides recording choices, having this callback is what keeps the select enabled. It
        // does not call setValue, so the select's value changes just where a test sets it.
        select->setOnChanged([this](int value) { chosen.append(value); });
    }
    // Gives null when no overlay is open, because value(0) on an empty list returns a default
    // pointer. The cast is needed since window is const inside a const method.
    LumoraOverlay *popup() const { return LumoraOverlay::openOverlays(const_cast<QWidget *>(&window)).value(0); }

    // Dangles once a test deletes the select, so nothing may use it after that.
    LumoraSelect<int> *select;
    QList<int> chosen;
};

TEST_F(SelectTest, WithoutAValueTheFieldShowsTheDefaultPlaceholderMuted)
{
    EXPECT_TRUE(select->showsPlaceholder());
    EXPECT_EQ(select->shownText(), QStringLiteral("Select an option"));
    // 7 is not among 1, 5, 10 and 30. The text comes from the label function while the index comes
    // from the items, so the field reads "7 min" and the index is -1.
    select->setValue(7);
    EXPECT_EQ(select->shownText(), QStringLiteral("7 min"));
    EXPECT_EQ(select->selectedIndex(), -1); // no row is marked
}

TEST_F(SelectTest, ClickOpensUnderTheFieldAndAChoiceReportsAndCloses)
{
    select->setValue(5);
    QTest::mouseClick(select, Qt::LeftButton);
    ASSERT_TRUE(select->isOpen());
    // This is the widget holding the rows. Its parent is the scroll area's viewport and its
    // grandparent the scroll area, which is the box measured next.
    QWidget *list = select->listWidget();
    ASSERT_NE(list, nullptr);
    // 4 px under the field, as wide as it.
    const QPoint listTop = list->parentWidget()->parentWidget()->mapTo(&window, QPoint());
    // The list starts 48 px below the field's top: 44 for the field and 4 for the gap. The field
    // counts as 44 here although the fixture asked for a height of 40.
    EXPECT_EQ(listTop.y(), select->mapTo(&window, QPoint()).y() + 44 + 4);
    // Choosing the current value reports it too.
    QTest::mouseClick(list, Qt::LeftButton, {}, QPoint(20, 1 * 32 + 10));
    // The click at y = 1 * 32 + 10 = 42 lands in row 1, which holds 5, the value already set.
    EXPECT_EQ(chosen, QList<int>{5});
    EXPECT_FALSE(select->isOpen());
    EXPECT_EQ(select->value(), 5); // the owner sets the value
}

TEST_F(SelectTest, TheOpenListIgnoresKeysButEscapeWhichClosesItAlone)
{
    auto *field = place(new QLineEdit);
    field->move(10, 300);
    // A widget has focus in Qt's sense only while its window is active, so the focus checks in
    // this test depend on the fixture's window being active.
    field->setFocus(Qt::OtherFocusReason);
    select->setValue(5);
    QTest::mouseClick(select, Qt::LeftButton);
    ASSERT_TRUE(select->isOpen());
    QWidget *list = select->listWidget();
    EXPECT_EQ(list->focusPolicy(), Qt::NoFocus);
    // The list leaves the focus where it was.
    EXPECT_TRUE(field->hasFocus());
    // Each key goes to the list directly and to the focused field as well, so neither a key
    // handler on the list nor a filter on the page's keys may move a mark or choose a row.
    for (const Qt::Key key : {Qt::Key_Down, Qt::Key_Up, Qt::Key_End, Qt::Key_Return, Qt::Key_Space}) {
        QTest::keyClick(list, key);
        QTest::keyClick(field, key);
    }
    EXPECT_TRUE(select->isOpen());
    EXPECT_TRUE(chosen.isEmpty());
    // No row but the chosen one looks different: the first row's edge shows the list's own surface.
    const QImage shot = window.grab().toImage();
    // Row 0 covers y 0 to 31, so (1, 16) is the middle of its left edge, clear of the text. The
    // chosen value 5 is in row 1 and cannot colour this pixel.
    const QColor edge = shot.pixelColor(list->mapTo(&window, QPoint(1, 16)));
    const QColor raised = scope.palette().surfaceRaised;
    // lightness() runs from 0 to 255, so a difference of 4 is under two percent and leaves room
    // for rounding.
    EXPECT_LE(std::abs(edge.lightness() - raised.lightness()), 4)
        << qPrintable(edge.name()) << " instead of " << qPrintable(raised.name());

    // Escape typed in the page's field closes the list without a choice;
    // the field keeps the focus and its text.
    field->setText(QStringLiteral("kept"));
    // The key is sent to the field because that is where the focus stayed; the select has to
    // notice it from there.
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_FALSE(select->isOpen());
    EXPECT_TRUE(chosen.isEmpty());
    EXPECT_TRUE(field->hasFocus());
    EXPECT_EQ(field->text(), QStringLiteral("kept"));
}

TEST_F(SelectTest, AClickOutsideClosesWithoutAChoice)
{
    QTest::mouseClick(select, Qt::LeftButton);
    ASSERT_TRUE(select->isOpen());
    // QTest hands the click straight to the overlay, at a point chosen to miss the list, which is
    // as wide as the 220 px field and has 4 * 32 = 128 px of rows.
    QTest::mouseClick(popup(), Qt::LeftButton, {}, QPoint(600, 400));
    EXPECT_FALSE(select->isOpen());
    QTest::mouseClick(select, Qt::LeftButton);
    QTest::mouseClick(select, Qt::LeftButton); // a tap on the field closes it too
    EXPECT_FALSE(select->isOpen());
    EXPECT_TRUE(chosen.isEmpty());
}

TEST_F(SelectTest, DisabledSelectIsDimmedAndDoesNotOpen)
{
    // An empty callback is the way to disable the select; no call to setEnabled is involved.
    select->setOnChanged({});
    EXPECT_FALSE(select->isEnabled());
    EXPECT_EQ(select->cursor().shape(), Qt::ArrowCursor);
    QTest::mouseClick(select, Qt::LeftButton);
    EXPECT_FALSE(select->isOpen());
    const qreal dimmed = scope.components().disabledOpacity;
    EXPECT_EQ(select->fieldFill(), withAlpha(scope.palette().surfaceHover, dimmed));
    EXPECT_EQ(select->textColor(), withAlpha(scope.palette().textMuted, dimmed)); // the placeholder
    // A value can be set while disabled. The text moves from the muted to the primary colour, and
    // both carry the same reduced alpha.
    select->setValue(5);
    EXPECT_EQ(select->textColor(), withAlpha(scope.palette().textPrimary, dimmed));
    EXPECT_EQ(select->chevronColor(), withAlpha(scope.palette().textMuted, dimmed));
    // Giving a callback back enables the select again. The value 5 set meanwhile is kept, so the
    // text is primary and not the muted placeholder.
    select->setOnChanged([](int) {});
    EXPECT_EQ(select->textColor(), scope.palette().textPrimary);
    EXPECT_EQ(select->chevronColor(), scope.palette().textMuted);
}

TEST_F(SelectTest, FiftyItemsStopAt256PixelsAndScroll)
{
    QList<int> many;
    for (int i = 0; i < 50; ++i)
        many.append(i);
    select->setItems(many);
    select->open();
    // The cast yields null if the row widget is no longer nested in a scroll area, and the
    // assertion then stops the test before the pointer is used.
    auto *scroll = qobject_cast<QScrollArea *>(select->listWidget()->parentWidget()->parentWidget());
    ASSERT_NE(scroll, nullptr);
    // The popup ends at 256 px and loses 4 px at the top and at the bottom, which leaves 248.
    // Fifty rows of 32 px need 1600, so the scroll bar must have a range.
    EXPECT_EQ(scroll->height(), 256 - 2 * 4);
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(scroll->verticalScrollBar()->value(), 0);
    // The kit's thin scroll bar, inside the list's rounded box.
    EXPECT_EQ(scroll->verticalScrollBar()->width(), LumoraScrollBarStyle::extent);
    EXPECT_NE(qobject_cast<LumoraScrollBarStyle *>(scroll->verticalScrollBar()->style()), nullptr);
}

TEST_F(SelectTest, FiftyItemsWithTheThirdChosenOpenWithThatRowFullyInView)
{
    QList<int> many;
    for (int i = 0; i < 50; ++i)
        many.append(i);
    select->setItems(many);
    // The numbers start at 0, so value and row index coincide and 2 is the third item.
    select->setValue(2);
    QTest::mouseClick(select, Qt::LeftButton);
    ASSERT_TRUE(select->isOpen());
    QWidget *rows = select->listWidget();
    auto *scroll = qobject_cast<QScrollArea *>(rows->parentWidget()->parentWidget());
    ASSERT_NE(scroll, nullptr);
    // The list opens at its first row, 4 px inside a box 4 px under the field,
    // so the third row sits two rows below the top of the list.
    EXPECT_EQ(scroll->verticalScrollBar()->value(), 0);
    // With this height the third row covers y 64 to 95, well inside a viewport of 248 px, so it
    // can be in full view without any scrolling.
    const int rowHeight = 32;
    const QPoint viewportTop = scroll->viewport()->mapTo(&window, QPoint());
    EXPECT_EQ(viewportTop.y(), select->mapTo(&window, QPoint()).y() + 44 + 4);
    const QRect chosenRow(rows->mapTo(&window, QPoint(0, 2 * rowHeight)), QSize(rows->width(), rowHeight));
    EXPECT_EQ(chosenRow.top(), viewportTop.y() + 2 * rowHeight);
    const QRect visible(viewportTop, scroll->viewport()->size());
    EXPECT_TRUE(visible.contains(chosenRow)) << chosenRow.top() << " in " << visible.top() << ".." << visible.bottom();
    // It is the marked row: a click on it reports the third item.
    QTest::mouseClick(rows, Qt::LeftButton, {}, QPoint(20, 2 * rowHeight + rowHeight / 2));
    // The click at y = 2 * 32 + 16 = 80 hits the middle of the third row.
    EXPECT_EQ(chosen, QList<int>{2});
}

TEST_F(SelectTest, TheOpenListShowsItsRowsOnTheRaisedSurface)
{
    // Value 1 marks row 0, which keeps row 3, the one sampled below, unmarked.
    select->setValue(1);
    select->open();
    QWidget *list = select->listWidget();
    ASSERT_NE(list, nullptr);
    // Far right of the last row: neither highlighted nor selected, so the list's own surface shows.
    const QPoint spot = list->mapTo(&window, QPoint(list->width() - 4, 3 * 32 + 16));
    const QColor shown = window.grab().toImage().pixelColor(spot);
    const QColor raised = scope.palette().surfaceRaised;
    EXPECT_LE(std::abs(shown.lightness() - raised.lightness()), 8)
        << qPrintable(shown.name()) << " instead of " << qPrintable(raised.name());
}

TEST_F(SelectTest, OpenLooksAndChevronTurn)
{
    EXPECT_EQ(select->chevronTurn(), 0);
    select->open();
    // The full half turn is expected straight after open(), with no step in between.
    EXPECT_EQ(select->chevronTurn(), 180);
    EXPECT_EQ(select->fieldBorder(), withAlpha(scope.accent(), scope.components().controlBorderOpacity));
    EXPECT_EQ(select->fieldFill(), scope.palette().surfacePressed);
    delete select; // removed while open: the list goes too
    // Objects released with deleteLater go away when their deferred event is handled. Sending
    // those events here lets such an overlay disappear before the list is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(LumoraOverlay::openOverlays(&window).isEmpty());
}

// ---- Action menu -------------------------------------------------------------

class ActionMenuTest : public ActiveKitTest {
protected:
    // In an item's braces come the label, the icon, the action, a flag for the danger colour and a
    // flag for a divider above the entry. An empty action disables the entry.
    LumoraActionMenuButton *button(QList<LumoraActionMenuItem> items)
    {
        return place(new LumoraActionMenuButton(scope, std::move(items)));
    }
    QStringList ran;
};

TEST_F(ActionMenuTest, AMenuWithoutActionsIsDimmedAndDoesNotOpen)
{
    // The one entry has no action, which leaves nothing to choose and disables the whole button.
    auto *menu = button({{QStringLiteral("Unlink"), QStringLiteral("assets/svg/unlink.svg"), {}, true, false}});
    EXPECT_FALSE(menu->isEnabled());
    EXPECT_EQ(menu->iconColor(), withAlpha(scope.palette().textMuted, scope.components().disabledOpacity));
    QTest::mouseClick(menu, Qt::LeftButton);
    EXPECT_FALSE(menu->isMenuOpen());
    EXPECT_EQ(menu->toolTipText(), QStringLiteral("More actions"));
}

TEST_F(ActionMenuTest, ChoosingAnEntryClosesTheMenuAndRunsItsAction)
{
    auto *menu = button({{QStringLiteral("Open"), QStringLiteral("assets/svg/external-link.svg"),
                          [this] { ran << QStringLiteral("open"); }, false, true},
                         {QStringLiteral("Copy"), QStringLiteral("assets/svg/copy.svg"), {}, false, false},
                         {QStringLiteral("Remove"), QStringLiteral("assets/svg/trash.svg"),
                          [this] { ran << QStringLiteral("remove"); }, true, true}});
    QTest::mouseClick(menu, Qt::LeftButton);
    ASSERT_TRUE(menu->isMenuOpen());
    QWidget *list = menu->menuWidget();
    // The first item's divider is not drawn: entries start 8 px into the box;
    // the third entry follows an 8 px divider.
    const int top = 16 + 8;
    // Entries are 40 px high, so y = 24 + 40 + 20 = 84 is the middle of the second one, which
    // covers 64 to 103.
    QTest::mouseClick(list, Qt::LeftButton, {}, QPoint(40, top + 40 + 20)); // disabled: nothing
    EXPECT_TRUE(menu->isMenuOpen());
    EXPECT_TRUE(ran.isEmpty());
    // The third entry starts at 24 + 80 + 8 = 112, so y = 132 is its middle. Without the divider's
    // 8 px it would start at 104.
    QTest::mouseClick(list, Qt::LeftButton, {}, QPoint(40, top + 80 + 8 + 20));
    EXPECT_EQ(ran, QStringList{QStringLiteral("remove")});
    EXPECT_FALSE(menu->isMenuOpen());
    // 176 px in all: 24 above the entries, three entries of 40, one divider of 8 and 24 below. A
    // drawn divider above the first entry would add another 8.
    EXPECT_EQ(list->height(), 16 + 8 + 3 * 40 + 8 + 8 + 16);
}

TEST_F(ActionMenuTest, KeyboardSkipsDisabledEntries)
{
    auto *menu = button({{QStringLiteral("Copy"), QStringLiteral("assets/svg/copy.svg"), {}, false, false},
                         {QStringLiteral("Open"), QStringLiteral("assets/svg/external-link.svg"),
                          [this] { ran << QStringLiteral("open"); }, false, false},
                         {QStringLiteral("Remove"), QStringLiteral("assets/svg/trash.svg"),
                          [this] { ran << QStringLiteral("remove"); }, true, false}});
    QTest::mouseClick(menu, Qt::LeftButton);
    ASSERT_TRUE(menu->isMenuOpen());
    // Nothing is highlighted at first: Return alone chooses nothing.
    QTest::keyClick(menu->menuWidget(), Qt::Key_Return);
    EXPECT_TRUE(ran.isEmpty());
    // The first Down passes over the disabled Copy to Open, the second reaches Remove. If Copy
    // took a step, Return would run Open instead.
    QTest::keyClick(menu->menuWidget(), Qt::Key_Down);
    QTest::keyClick(menu->menuWidget(), Qt::Key_Down);
    QTest::keyClick(menu->menuWidget(), Qt::Key_Return);
    EXPECT_EQ(ran, QStringList{QStringLiteral("remove")});
}

// An open menu highlights nothing until the pointer (or Down) reaches an
// enabled entry; the fill glides in over 120 ms of the clock and out again
// when the pointer moves on to a disabled entry or the menu's padding.
TEST_F(ActionMenuTest, HoverGlidesOnEnabledEntriesOnlyAndLeavesOverTheRest)
{
    scope.setAnimationsEnabled(true);
    auto *menu = button({{QStringLiteral("Open"), QStringLiteral("assets/svg/external-link.svg"), [] {}, false, false},
                         {QStringLiteral("Copy"), QStringLiteral("assets/svg/copy.svg"), {}, false, false}});
    QTest::mouseClick(menu, Qt::LeftButton);
    ASSERT_TRUE(menu->isMenuOpen());
    QWidget *list = menu->menuWidget();
    EXPECT_EQ(menu->highlightedEntry(), -1) << "the menu opens with an entry painted hovered";
    EXPECT_EQ(menu->entryHover(0), 0.0);

    const int top = 16 + 8;
    const auto pointAt = [&](QPoint at) { mouse(list, QEvent::MouseMove, at, Qt::NoButton); };
    // The order matters: each move starts where the last one ended. The expected entry alternates
    // between 0 and -1, so the fill has a way to go every time.
    const struct {
        const char *where;
        QPoint at;
        int highlighted;
    } moves[] = {
        {"over the enabled entry", QPoint(40, top + 20), 0},
        {"over the disabled entry", QPoint(40, top + 40 + 20), -1},
        {"back over the enabled entry", QPoint(40, top + 20), 0},
        {"over the padding", QPoint(40, top - 4), -1},
    };
    for (const auto &move : moves) {
        SCOPED_TRACE(move.where);
        const qreal from = menu->entryHover(0);
        const qreal to = move.highlighted == 0 ? 1.0 : 0.0;
        pointAt(move.at);
        EXPECT_EQ(menu->highlightedEntry(), move.highlighted);
        // 48 ms is inside the 120 ms glide, so the fill must have left its start without reaching
        // its end. The further 80 ms make 128 and must bring it exactly to the end.
        clock.advance(std::chrono::milliseconds(48));
        EXPECT_GT(std::abs(menu->entryHover(0) - from), 0.0) << "the fill does not move";
        EXPECT_GT(std::abs(menu->entryHover(0) - to), 0.0) << "the fill jumps";
        clock.advance(std::chrono::milliseconds(80));
        EXPECT_EQ(menu->entryHover(0), to);
        EXPECT_EQ(menu->entryHover(1), 0.0) << "a disabled entry is never hovered";
    }
}

TEST_F(ActionMenuTest, EntryColoursFollowTheItem)
{
    auto *menu = button({{QStringLiteral("Remove"), QString(), {}, true, false},
                         {QStringLiteral("Open"), QString(), [] {}, false, false},
                         {QStringLiteral("Copy"), QString(), {}, false, false}});
    const auto &items = menu->items();
    // The danger colour wins over the missing action: this entry is disabled too, yet unlike Copy
    // it keeps its full colour.
    EXPECT_EQ(menu->entryColor(items[0]), scope.palette().danger);
    EXPECT_EQ(menu->entryColor(items[1]), scope.palette().textPrimary);
    EXPECT_EQ(menu->entryColor(items[2]), withAlpha(scope.palette().textMuted, scope.components().disabledOpacity));
}

} // namespace
