/*
 * Checks dialogs and the plain modal layer from the outside: each test opens one over a test
 * window, sends mouse and key events or moves the clock by hand, then reads focus, geometry,
 * pixels or paint counts. The fixture's window, theme scope and clock are shared by its helpers,
 * so a test that changes one of them affects what it opens afterwards. Much of the work under test
 * happens on a later event turn, so events have to be processed between an action and its check.
 * Deferred deletes are flushed separately where a test needs the closed dialog to be really gone.
 */
#include "ui/design_system/controls/lumora_animated_list.h"
#include "ui/design_system/controls/lumora_button.h"
#include "ui/design_system/controls/lumora_confirmation_dialog.h"
#include "ui/design_system/controls/lumora_dialog_actions.h"
#include "ui/design_system/controls/lumora_dialog_shell.h"
#include "ui/design_system/controls/lumora_modal_layer.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/theme/lumora_theme_scope.h"
#include "ui/design_system/toast/lumora_toast_controller.h"
#include "ui/design_system/toast/lumora_toast_host.h"
#include "support/paint_counter.h"
#include "active_kit_test.h"
#include "animated_list_test_rows.h"

#include <QAccessible>
#include <QApplication>
#include <QBoxLayout>
#include <QCoroTask>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

namespace {

// Adds dialog helpers to the base fixture, which supplies window, scope and clock. The helpers
// open dialogs over that one window, so a test may have several open at once.
class DialogTest : public ActiveKitTest {
protected:
    // Returns the route as soon as the dialog is open, without waiting for an answer, so the test
    // can click and inspect it. Tests that need the answer itself use
    // LumoraConfirmationDialog::show and awaitResult instead.
    LumoraDialogRoute *openConfirmation(LumoraConfirmationDialog::Options options = {})
    {
        return LumoraConfirmationDialog::open(&window, scope, QStringLiteral("Unlink"),
                                              QStringLiteral("assets/svg/unlink.svg"),
                                              QStringLiteral("The channel stops sending events."),
                                              QStringLiteral("Unlink Kick?"), options);
    }
    // Searches beneath the given route only, so "confirm" of one dialog is not mistaken for that
    // of another open over the same window. The result is null when no such button exists, and
    // most callers use it unchecked.
    static LumoraButton *button(LumoraDialogRoute *route, const char *name)
    {
        return route->findChild<LumoraButton *>(QLatin1String(name));
    }
    // The event goes to the route itself at (3, 3), close to its top left corner. That point has
    // to stay outside the surface for the click to count as one on the barrier.
    void clickBarrier(LumoraDialogRoute *route) { QTest::mouseClick(route, Qt::LeftButton, {}, QPoint(3, 3)); }
    // A dialog titled "Words" over `content`, with the caret in its `field`.
    LumoraDialogRoute *openWithCaretIn(QWidget *content, QLineEdit *field)
    {
        LumoraDialogOptions options;
        options.title = QStringLiteral("Words");
        options.content = content;
        LumoraDialogRoute *route = LumoraDialogShell::show(&window, scope, std::move(options));
        // Lets the opening finish first, so that showing the dialog and its own focus handling
        // cannot move the caret after setFocus below.
        QApplication::processEvents();
        field->setFocus(Qt::OtherFocusReason);
        // EXPECT rather than ASSERT, because gtest's fatal checks return without a value and so
        // cannot stand in a function that returns one.
        EXPECT_TRUE(field->hasFocus());
        return route;
    }
    // Runs a nested event loop until the task finishes, so a task that never ends would hang the
    // test. The task is moved in because a QCoro task cannot be copied.
    bool awaitResult(QCoro::Task<bool> task) { return QCoro::waitFor(std::move(task)); }
};

// A row that counts its paints.
class PaintCountedRow final : public QLabel {
public:
    explicit PaintCountedRow(const QString &text) : QLabel(text) {}
    // Grows with each paint event this row gets, including those that a grab of the window causes.
    int paints = 0;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        ++paints;
        QLabel::paintEvent(event);
    }
};

// Counts paints of the list's viewport, the dialog and one new row while rows keep arriving under
// the barrier. Pixel checks then show that the still backdrop is nevertheless renewed on a resize
// and on a theme change. The last part closes the dialog and expects one paint that catches up on
// everything held back.
TEST_F(DialogTest, ALiveListUnderADialogRepaintsNothingUntilItClosesAndThenOnce)
{
    using animated_list_test::Row;
    QColor listFill(30, 40, 50); // as the page's theme gives it
    auto *list = new LumoraAnimatedList<Row>(
        clock, animated_list_test::rowKey,
        [](const Row &row) -> QWidget * {
            auto *label = new PaintCountedRow(row.text);
            label->setFixedHeight(row.height);
            return label;
        },
        &window);
    // The callback holds a reference, so assigning listFill later changes the fill it reports
    // without another call to setBackground.
    list->setBackground([&listFill] { return listFill; });
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(list);
    QList<Row> items = animated_list_test::rows(0, 40);
    list->setItems(items);
    list->layoutRows();
    QApplication::processEvents();

    LumoraDialogOptions options;
    options.title = QStringLiteral("Queue");
    LumoraDialogRoute *route = LumoraDialogShell::show(&window, scope, std::move(options));
    QApplication::processEvents();
    // Compares a pixel of the window with the list's fill under black of alpha 138, which keeps
    // 117/255 of each channel. For the first fill, red 30 becomes 13.8, rounded to 14, and blue 50
    // becomes 22.9, rounded to 23. One step either way is allowed for rounding. listFill is
    // captured by reference, so the same check works after its colour changes.
    const auto dimmedFillAt = [&](QPoint at) {
        const QColor shown = window.grab().toImage().pixelColor(at);
        const qreal keep = 1.0 - 138.0 / 255.0;
        return std::abs(shown.red() - qRound(listFill.red() * keep)) <= 1
               && std::abs(shown.blue() - qRound(listFill.blue() * keep)) <= 1;
    };
    EXPECT_TRUE(dimmedFillAt(QPoint(320, 5))) << "the barrier shows the list dimmed";
    // The counters start after the grab above, which renders the widgets itself and would
    // otherwise be counted.
    PaintCounter beneath(list->viewport());
    PaintCounter dialog(route);

    // A burst of chat: a new row every 50 ms for a second.
    for (int i = 0; i < 20; ++i) {
        items.append({100 + i, 24, QStringLiteral("new %1").arg(i)});
        // The list really takes the new row and lays it out each time, so the zero counts below
        // mean that painting was held back and not that nothing changed.
        list->setItems(items);
        list->layoutRows();
        clock.advance(std::chrono::milliseconds(50));
        // Delivers any paint requests still pending. Without this turn the counters would stay at
        // zero even if the list had asked for a repaint.
        QApplication::processEvents();
    }
    EXPECT_EQ(beneath.paints, 0) << "the covered list does not repaint under the barrier";
    EXPECT_EQ(dialog.paints, 0) << "nor does the dialog over it";
    // The loop's last row has the id 100 + 19, hence the key "119". The cast relies on the row
    // builder above, which makes nothing but PaintCountedRow.
    auto *newest = static_cast<PaintCountedRow *>(list->rowForKey(QStringLiteral("119")));
    ASSERT_NE(newest, nullptr);
    EXPECT_EQ(newest->paints, 0);

    // A larger window: the backdrop is pictured again and covers all of it.
    window.resize(800, 600);
    QApplication::processEvents();
    // A second turn, for work that handling the resize put off during the first.
    QApplication::processEvents();
    EXPECT_TRUE(dimmedFillAt(QPoint(400, 595))) << "the backdrop follows the window's size";
    // A theme change restyles the page beneath: so does the backdrop.
    listFill = QColor(200, 120, 60);
    // The new fill is assigned before this call, so it is already in place when the theme change
    // has the backdrop pictured again. Red 200 should then show as 92 and blue 60 as 28.
    scope.setTheme(LumoraTheme::light(QColor(0xA7, 0x8B, 0xFA)));
    QApplication::processEvents();
    EXPECT_TRUE(dimmedFillAt(QPoint(320, 5))) << "the backdrop follows the theme";
    EXPECT_TRUE(list->viewport()->isVisible()) << "the covered page stays in the accessibility tree";

    // Read only now because the grabs since the burst may have painted the list too. The checks
    // below therefore compare with this count and not with zero.
    const int paintsBeforeClose = beneath.paints;
    route->close();
    QApplication::processEvents();
    EXPECT_EQ(beneath.paints, paintsBeforeClose + 1) << "closing repaints the list once";
    EXPECT_GT(newest->paints, 0) << "and that paint shows the rows that came meanwhile";
    // One more turn, to catch a second repaint that closing might have left queued.
    QApplication::processEvents();
    EXPECT_EQ(beneath.paints, paintsBeforeClose + 1);
}

// Starts each dialog as a task, clicks a button while the task is pending and only then waits for
// the answer. This order matters: waiting first would block, with nobody left to click.
TEST_F(DialogTest, ConfirmAnswersTrueAndCancelFalse)
{
    auto confirmTask = LumoraConfirmationDialog::show(&window, scope, QStringLiteral("Delete"),
                                                      QStringLiteral("assets/svg/trash.svg"), QStringLiteral("Gone."),
                                                      QStringLiteral("Delete?"));
    // The task has already run far enough to open the dialog, though nothing has waited for it
    // yet. value(0) gives null for an empty list, which the assertion below catches.
    auto *route = LumoraOverlay::openOverlays(&window).value(0);
    ASSERT_NE(route, nullptr);
    QTest::mouseClick(button(static_cast<LumoraDialogRoute *>(route), "confirm"), Qt::LeftButton);
    EXPECT_TRUE(awaitResult(std::move(confirmTask)));

    auto cancelTask = LumoraConfirmationDialog::show(&window, scope, QStringLiteral("Delete"),
                                                     QStringLiteral("assets/svg/trash.svg"), QStringLiteral("Gone."),
                                                     QStringLiteral("Delete?"));
    auto *second = static_cast<LumoraDialogRoute *>(LumoraOverlay::openOverlays(&window).value(0));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(button(second, "cancel")->label(), QStringLiteral("Cancel"));
    QTest::mouseClick(button(second, "cancel"), Qt::LeftButton);
    EXPECT_FALSE(awaitResult(std::move(cancelTask)));
    // Deferred deletes are sent explicitly, since processing events at this level does not by
    // itself run them.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(LumoraOverlay::openOverlays(&window).isEmpty());
}

TEST_F(DialogTest, BarrierClickDismissesOnlyWhenAllowedAndEscapeAlwaysCancels)
{
    LumoraDialogRoute *route = openConfirmation();
    QSignalSpy closed(route, &LumoraOverlay::closed);
    // Qt passes a mouse press that a widget ignores on to its parent. The surface therefore has to
    // keep this click, or it would reach the route and could be taken for one on the barrier.
    QTest::mouseClick(route->surface(), Qt::LeftButton, {}, QPoint(20, 20)); // inside: stays
    EXPECT_FALSE(route->isClosed());
    clickBarrier(route);
    ASSERT_EQ(closed.count(), 1);
    EXPECT_FALSE(closed.at(0).at(1).toBool()); // no result

    LumoraConfirmationDialog::Options sticky;
    sticky.barrierDismissible = false;
    LumoraDialogRoute *kept = openConfirmation(sticky);
    clickBarrier(kept);
    EXPECT_FALSE(kept->isClosed());
    QTest::keyClick(kept, Qt::Key_Escape);
    EXPECT_TRUE(kept->isClosed());
}

// A dialog fades in over 160 ms and out over 180 ms of the clock, barrier
// and surface together; while it leaves it is already closed (its answer
// given) and takes no click. With the theme's animations off it comes and
// goes at once.
TEST_F(DialogTest, ADialogFadesInAndOutOnTheClock)
{
    scope.setAnimationsEnabled(true);
    LumoraDialogRoute *route = openConfirmation();
    // Tells at the end whether the dialog was destroyed, which the raw pointer cannot.
    QPointer<LumoraDialogRoute> alive(route);
    EXPECT_EQ(route->drawnOpacity(), 0.0);
    // Half of the 160 ms fade. Only the bounds are checked, so the test holds for any easing curve
    // that is strictly between 0 and 1 here.
    clock.advance(std::chrono::milliseconds(80));
    EXPECT_GT(route->drawnOpacity(), 0.0);
    EXPECT_LT(route->drawnOpacity(), 1.0);
    // Brings the total to 80 + 96 = 176 ms, past the end of the fade in.
    clock.advance(std::chrono::milliseconds(96));
    EXPECT_EQ(route->drawnOpacity(), 1.0);

    QTest::mouseClick(button(route, "cancel"), Qt::LeftButton);
    EXPECT_TRUE(route->isClosed());
    EXPECT_TRUE(route->isLeaving()) << "the dialog leaves at once, without a fade";
    // A dialog that is fading out no longer counts as open, although it is still drawn.
    EXPECT_TRUE(LumoraOverlay::openOverlays(&window).isEmpty());
    clock.advance(std::chrono::milliseconds(96));
    EXPECT_GT(route->drawnOpacity(), 0.0);
    EXPECT_LT(route->drawnOpacity(), 1.0);
    // 96 + 96 = 192 ms, past the 180 ms of the fade out. The dialog is now hidden but still
    // exists, so isVisible can be asked until the deferred deletes are sent below.
    clock.advance(std::chrono::milliseconds(96));
    EXPECT_FALSE(route->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());

    scope.setAnimationsEnabled(false);
    LumoraDialogRoute *instant = openConfirmation();
    EXPECT_EQ(instant->drawnOpacity(), 1.0);
    instant->close();
    EXPECT_FALSE(instant->isVisible());
}

// A button clicked twice quickly that opens a dialog: the second press lands
// on the new dialog's barrier as the double click's end, which leaves the
// dialog open; a click of its own on the barrier still dismisses it.
TEST_F(DialogTest, TheSecondPressOfADoubleClickThatOpenedADialogKeepsItOpen)
{
    auto *open = place(new LumoraButton(scope, QStringLiteral("Add"), LumoraButtonVariant::primary));
    // Turns null if the dialog is closed and deleted during the double click, so the assertion
    // fails cleanly instead of reading a dead object.
    QPointer<LumoraDialogRoute> route;
    QObject::connect(open, &LumoraButton::clicked, &window, [&] { route = openConfirmation(); });
    // Through the window, as the system delivers it: the second press goes
    // to whatever lies under the pointer by then.
    QTest::mouseDClick(window.windowHandle(), Qt::LeftButton, {}, open->mapTo(&window, open->rect().center()));
    ASSERT_TRUE(route);
    EXPECT_FALSE(route->isClosed()) << "the editor was dismissed by the click that opened it";
    // Waits in real time, since the double click interval is Qt's and not the test clock's. A
    // press any sooner could still be counted as part of the double click.
    QTest::qWait(QApplication::doubleClickInterval() + 20);
    clickBarrier(route);
    EXPECT_TRUE(route->isClosed());
}

// The variant of the confirm button also decides the tile's colour: danger gives the palette's
// danger colour, while the default, primary, gives the accent. The second dialog opens over the
// first, which stays open.
TEST_F(DialogTest, DangerConfirmationTintsTheTileAndTheConfirmButton)
{
    LumoraConfirmationDialog::Options danger;
    danger.confirmVariant = LumoraButtonVariant::danger;
    danger.cancelLabel = QStringLiteral("Keep");
    LumoraDialogRoute *route = openConfirmation(danger);
    EXPECT_EQ(route->surface()->tileColor(), scope.palette().danger);
    EXPECT_EQ(button(route, "confirm")->variant(), LumoraButtonVariant::danger);
    EXPECT_EQ(button(route, "cancel")->label(), QStringLiteral("Keep"));
    // Cancel at the left, confirm at the right.
    EXPECT_LT(button(route, "cancel")->mapTo(route, QPoint()).x(), button(route, "confirm")->mapTo(route, QPoint()).x());

    LumoraDialogRoute *plain = openConfirmation();
    EXPECT_EQ(plain->surface()->tileColor(), scope.accent());
    EXPECT_EQ(button(plain, "confirm")->variant(), LumoraButtonVariant::primary);
}

TEST_F(DialogTest, ClosingReturnsTheFocusAndTabStaysInsideTheDialog)
{
    auto *field = place(new QLineEdit);
    field->setFocus();
    ASSERT_TRUE(field->hasFocus());
    LumoraDialogRoute *route = openConfirmation();
    EXPECT_FALSE(field->hasFocus());
    // Tab is pressed several times because one press would not show whether the focus escapes
    // after the last stop. isAncestorOf is false for the widget itself, so the focus must be on
    // something inside the route, not on the route.
    for (int i = 0; i < 5; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_TRUE(route->isAncestorOf(QApplication::focusWidget()));
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_TRUE(field->hasFocus());
}

// A dialog's form turned off while the change it asked for runs: the dialog
// keeps the keys (Tab and Escape work there, nothing beneath gets a key) and
// its field has the caret again once the form is on. A field beneath taking
// the focus in code gives it back to the dialog's field; a field of the
// dialog that drops the focus leaves it with the dialog.
TEST_F(DialogTest, TheKeysStayInTheDialogWhileItsFieldIsOffAndTheFieldHasThemAgainAfter)
{
    auto *below = place(new QLineEdit);
    below->setFocus(Qt::OtherFocusReason);
    auto *content = new QWidget;
    auto *field = new QLineEdit;
    (new QVBoxLayout(content))->addWidget(field);
    LumoraDialogRoute *route = openWithCaretIn(content, field);

    // Disabling the parent disables the field too, and Qt takes the focus from a disabled widget.
    // That is the moment when the keys could fall through to the page.
    content->setEnabled(false);
    EXPECT_EQ(QApplication::focusWidget(), route) << "the dialog keeps the keys";
    // Keys go through the window here, so Qt routes them to whatever has the focus. Sent straight
    // to a widget, they would not show where typing really lands.
    QTest::keyClick(window.windowHandle(), Qt::Key_Tab);
    QTest::keyClick(window.windowHandle(), Qt::Key_X);
    EXPECT_EQ(QApplication::focusWidget(), route);
    EXPECT_EQ(below->text(), QString()) << "a key reached the field beneath";
    content->setEnabled(true);
    EXPECT_EQ(QApplication::focusWidget(), field) << "the field has the caret again";
    QTest::keyClick(window.windowHandle(), Qt::Key_A);
    EXPECT_EQ(field->text(), QStringLiteral("a"));

    below->setFocus(Qt::OtherFocusReason);
    EXPECT_EQ(QApplication::focusWidget(), field) << "the page beneath took the keys";
    field->clearFocus();
    EXPECT_EQ(QApplication::focusWidget(), route);
    const QPointer<LumoraDialogRoute> closing = route; // a closed dialog goes on a later turn
    QTest::keyClick(window.windowHandle(), Qt::Key_Escape);
    // Depending on when the delete runs, the pointer may already be null, and either state counts
    // as closed.
    EXPECT_TRUE(!closing || closing->isClosed());
    EXPECT_TRUE(below->hasFocus()) << "closed, the focus goes back where it was";
}

// A page that rebuilds (its list came in) and opens a dialog in the same
// turn: its layout shows the new rows on the next turn, and the dialog's
// backdrop pictures them.
TEST_F(DialogTest, APageRebuiltAsADialogOpensIsPicturedWholeBehindIt)
{
    // The rows are added to a page that is already visible, and no events are processed before the
    // dialog opens. Qt shows widgets added to a layout on a later turn, so a backdrop pictured too
    // early would lack them.
    auto *page = new QWidget(&window);
    auto *column = new QVBoxLayout(page);
    column->setAlignment(Qt::AlignTop);
    page->setGeometry(window.rect());
    page->show();
    QApplication::processEvents();
    const QColor fill(200, 60, 40);
    QList<QLabel *> rows;
    for (int i = 0; i < 4; ++i) {
        auto *row = new QLabel(QStringLiteral("row %1").arg(i));
        // Makes each label fill its whole area with the palette's Window colour, which gives the
        // pixel check a known colour to look for.
        row->setAutoFillBackground(true);
        QPalette palette = row->palette();
        palette.setColor(QPalette::Window, fill);
        row->setPalette(palette);
        row->setFixedHeight(60);
        column->addWidget(row);
        rows.append(row);
    }
    LumoraDialogOptions options;
    options.title = QStringLiteral("Devices");
    LumoraDialogShell::show(&window, scope, std::move(options));
    QApplication::processEvents();
    const QImage shown = window.grab().toImage();
    const qreal keep = 1.0 - 138.0 / 255.0;
    for (QLabel *row : std::as_const(rows)) {
        ASSERT_TRUE(row->isVisible());
        // The page covers the window from its origin, so a row's geometry can be used as window
        // coordinates. The point lies halfway down the 60 pixel row and near its left edge.
        // Through the barrier red 200 should read 92 and blue 40 should read 18, give or take 2.
        const QColor seen = shown.pixelColor(row->geometry().topLeft() + QPoint(4, 30));
        EXPECT_LE(std::abs(seen.red() - qRound(fill.red() * keep)), 2) << row->text().toStdString() << " is missing";
        EXPECT_LE(std::abs(seen.blue() - qRound(fill.blue() * keep)), 2);
    }
}

// A click on a button of the dialog (a pointer-only control) leaves the
// caret in the dialog's field: the next typed letter lands there.
TEST_F(DialogTest, AClickOnAButtonInsideLeavesTheCaretInTheDialogsField)
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    auto *field = new QLineEdit;
    auto *add = new LumoraButton(scope, QStringLiteral("Add"), LumoraButtonVariant::secondary, LumoraButtonSize::small);
    column->addWidget(field);
    column->addWidget(add);
    LumoraDialogRoute *route = openWithCaretIn(content, field);
    QTest::mouseClick(add, Qt::LeftButton, {}, add->rect().center());
    EXPECT_TRUE(field->hasFocus()) << "the focus went to " << QApplication::focusWidget();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A);
    EXPECT_EQ(field->text(), QStringLiteral("a"));
    route->close();
}

// Uses a window of its own, because the test destroys it while the answer is still pending. The
// task must then finish by itself with false, the same value as a cancel; otherwise awaitResult
// would never return.
TEST_F(DialogTest, AWindowThatGoesAwayEndsTheWaitWithNoAnswer)
{
    auto *other = new QWidget;
    other->resize(300, 300);
    other->show();
    auto task = LumoraConfirmationDialog::show(other, scope, QStringLiteral("Merge"),
                                               QStringLiteral("assets/svg/merge.svg"), QStringLiteral("For good."),
                                               QStringLiteral("Merge?"));
    delete other;
    EXPECT_FALSE(awaitResult(std::move(task)));
}

TEST_F(DialogTest, ToastsStayAboveDialogs)
{
    LumoraToastController toasts(clock);
    LumoraToastHost host(toasts, scope, &window);
    toasts.info(QStringLiteral("Saved"));
    LumoraDialogRoute *route = openConfirmation();
    QCoreApplication::processEvents();
    // Qt keeps child widgets in stacking order, the topmost last. The toast host was created
    // before the dialog, so a higher index means that it was put back on top when the dialog
    // opened.
    const QObjectList children = window.children();
    EXPECT_GT(children.indexOf(&host), children.indexOf(route));
    EXPECT_TRUE(host.updatesEnabled()) << "toasts keep moving over a dialog that holds the page still";
}

TEST_F(DialogTest, ATallBodyShrinksBetweenHeaderAndFooter)
{
    auto *tall = new QWidget;
    tall->setMinimumHeight(0);
    // Fixes the content at five times the dialog's maximum height, so the dialog can only fit if
    // its body gives way.
    tall->setFixedHeight(2000);
    tall->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    LumoraDialogOptions options;
    options.title = QStringLiteral("Long");
    options.content = tall;
    options.maxHeight = 400;
    options.actions = new LumoraDialogActions({new LumoraButton(scope, QStringLiteral("OK"), LumoraButtonVariant::primary)});
    LumoraDialogRoute *route = LumoraDialogShell::show(&window, scope, options);
    LumoraDialogSurface *surface = route->surface();
    EXPECT_EQ(surface->height(), 400);
    // Found by type alone, so another LumoraButton in this dialog could change which button is
    // measured.
    auto *ok = surface->findChild<LumoraButton *>();
    ASSERT_NE(ok, nullptr);
    const QRect okArea(ok->mapTo(surface, QPoint()), ok->geometry().size());
    // The whole button has to lie inside the 400 pixel surface. If the body kept its content's
    // height, the footer would be pushed out below.
    EXPECT_TRUE(surface->rect().contains(okArea));
    EXPECT_LT(surface->body()->height(), 400);
}

TEST_F(DialogTest, HeaderGapsFollowTheElementsGiven)
{
    LumoraDialogOptions options;
    options.title = QStringLiteral("Fonts");
    auto *trailing = new QWidget;
    trailing->setFixedSize(30, 20);
    options.trailing = trailing;
    options.showCloseButton = true;
    options.content = new QWidget;
    LumoraDialogRoute *route = LumoraDialogShell::show(&window, scope, options);
    QWidget *header = route->surface()->header();
    auto *title = header->findChild<LumoraText *>(QStringLiteral("title"));
    QWidget *close = route->surface()->closeButton();
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(title->geometry().left(), 16); // no icon: the title starts the header
    // QRect::right() is the last pixel inside the rectangle, hence the extra 1: with a right of 87
    // and a left of 100 the gap is 12. These differences are true gaps only while the three
    // widgets share one parent.
    EXPECT_EQ(trailing->geometry().left() - title->geometry().right() - 1, 12);
    EXPECT_EQ(close->geometry().left() - trailing->geometry().right() - 1, 8);
    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_TRUE(route->isClosed());
}

// One layout to try. The actions field does not count the leading element, and name becomes part
// of the test's name, so gtest allows only letters, digits and underscores in it.
struct ActionsCase {
    const char *name;
    int actions;
    bool leading;
};

class DialogActionsTest : public ActiveKitTest, public ::testing::WithParamInterface<ActionsCase> {};

// Places 60 pixel wide actions in a 400 pixel bar, so the last one starts at 340 and the one
// before it at 272. A single action stays at the right. With three and no leading element given,
// the bar must still report one at its left edge, which is the first action's place.
TEST_P(DialogActionsTest, FirstActionLeadsAndTheOthersAlignRight)
{
    QList<QWidget *> actions;
    for (int i = 0; i < GetParam().actions; ++i) {
        auto *action = new QWidget;
        action->setFixedSize(60, 40);
        actions.append(action);
    }
    QWidget *leading = nullptr;
    if (GetParam().leading) {
        leading = new QWidget;
        leading->setFixedSize(50, 40);
    }
    auto *bar = place(new LumoraDialogActions(actions, leading));
    bar->resize(400, bar->heightForWidth(400));
    QCoreApplication::processEvents();
    const QList<QWidget *> right = bar->trailingActions();
    ASSERT_FALSE(right.isEmpty());
    EXPECT_EQ(right.last()->mapTo(bar, QPoint()).x() + 60, 400);
    // Neighbours start 68 pixels apart: 60 for the action's width and 8 for the gap. With one
    // action at the right the loop does not run.
    for (qsizetype i = 1; i < right.size(); ++i)
        EXPECT_EQ(right[i]->mapTo(bar, QPoint()).x() - right[i - 1]->mapTo(bar, QPoint()).x(), 68);
    if (bar->leadingElement()) {
        EXPECT_EQ(bar->leadingElement()->mapTo(bar, QPoint()).x(), 0);
    }
    EXPECT_EQ(bar->leadingElement() != nullptr, GetParam().leading || GetParam().actions >= 2);
}

INSTANTIATE_TEST_SUITE_P(Layouts, DialogActionsTest,
                         ::testing::Values(ActionsCase{"one", 1, false}, ActionsCase{"three", 3, false},
                                           ActionsCase{"twoWithLeading", 2, true}),
                         [](const auto &row) { return std::string(row.param.name); });

TEST_F(ActiveKitTest, ModalLayerTakesEveryClickAndCentresItsChild)
{
    auto *below = place(new QLineEdit);
    auto *child = new QWidget;
    child->setFixedSize(100, 50);
    auto *layer = new LumoraModalLayer(child, &window);
    layer->setGeometry(window.rect());
    layer->show();
    QCoreApplication::processEvents();
    QTest::mouseClick(layer, Qt::LeftButton, {}, below->geometry().center());
    EXPECT_FALSE(below->hasFocus());
    EXPECT_TRUE(layer->isVisible());
    EXPECT_EQ(child->geometry().center(), window.rect().center());
    layer->resize(300, 140); // its owner sizes it
    // Centred again in the new size: (300 - 100) / 2 = 100 across and (140 - 50) / 2 = 45 down.
    EXPECT_EQ(child->geometry(), QRect(100, 45, 100, 50));
    // What it covers is offered to no screen reader while it shows.
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(below)->state().invisible);
    // The field itself is not hidden, only reported as invisible to accessibility. That report has
    // to follow the layer each time it hides, shows or is deleted while showing.
    EXPECT_TRUE(below->isVisible());
    layer->hide();
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(below)->state().invisible);
    layer->show();
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(below)->state().invisible);
    delete layer;
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(below)->state().invisible);
}

TEST_F(ActiveKitTest, AModalLayerKeepsTheKeysWhileItShowsAndGivesThemBackWhenItHides)
{
    auto *below = place(new QLineEdit);
    below->setFocus();
    QTest::keyClicks(below, QStringLiteral("ab"));
    auto *child = new QWidget;
    auto *first = new QLineEdit(child);
    auto *second = new QLineEdit(child);
    second->move(0, 30);
    child->setFixedSize(120, 60);
    auto *layer = new LumoraModalLayer(child, &window);
    layer->setGeometry(window.rect());
    layer->show();
    QCoreApplication::processEvents();
    // The keys are the layer's at once: typing reaches nothing beneath.
    ASSERT_EQ(QApplication::focusWidget(), layer);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("cd"));
    EXPECT_EQ(below->text(), QStringLiteral("ab"));
    // Tab goes round the layer's own fields and never beneath.
    QList<QWidget *> reached;
    // Four presses over two fields go round twice, which proves that Tab wraps. They also leave
    // the caret in the second field, which the checks after the window's return depend on.
    for (int press = 0; press < 4; ++press) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        reached.append(QApplication::focusWidget());
    }
    EXPECT_EQ(reached, (QList<QWidget *>{first, second, first, second}));
    // Its window hidden and shown again (minimised, or to the tray and
    // back): the layer still stands over the page, the caret where it was.
    window.hide();
    QCoreApplication::processEvents();
    window.show();
    // QApplication::focusWidget() is null while no window of the application is active, so the
    // window has to be made active again before the focus is read.
    QApplication::setActiveWindow(&window);
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), second);
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(below)->state().invisible);
    // Code beneath that takes the focus, or a field turned off, hands it back.
    below->setFocus();
    EXPECT_EQ(QApplication::focusWidget(), second);
    second->setEnabled(false);
    // With its field off the layer may hold the keys itself or give them to something inside. Both
    // are accepted, and layer is compared separately because isAncestorOf does not count the
    // widget itself.
    EXPECT_TRUE(QApplication::focusWidget() == layer || layer->isAncestorOf(QApplication::focusWidget()));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("ef"));
    EXPECT_EQ(below->text(), QStringLiteral("ab"));
    // Gone, it gives the caret back to the field it came from.
    layer->hide();
    EXPECT_EQ(QApplication::focusWidget(), below);
    QTest::keyClicks(below, QStringLiteral("g"));
    // Only the letters typed before the layer showed and after it hid are here; "cd" and "ef"
    // never arrived.
    EXPECT_EQ(below->text(), QStringLiteral("abg"));
    delete layer;
}

} // namespace
