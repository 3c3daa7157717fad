/*
 * Follows toasts from the call that shows a message to their removal, first in the controller
 * alone and then as cards in a window. Showing adds an entry with a numbered id and starts its
 * life timer; when that ends, or on dismissal, the entry is marked as leaving and stays listed
 * until an exit timer removes it. The host tests check that entries appear as cards, where these
 * lie, and which widget a click reaches. Toast lifetimes run on a clock the tests advance by hand,
 * while checks of the stacking order first let Qt process its pending events.
 */
#include "ui/design_system/controls/lumora_button.h"
#include "ui/design_system/controls/lumora_dialog_actions.h"
#include "ui/design_system/controls/lumora_dialog_shell.h"
#include "ui/design_system/controls/lumora_icon_button.h"
#include "ui/design_system/toast/lumora_toast_card.h"
#include "ui/design_system/toast/lumora_toast_controller.h"
#include "ui/design_system/toast/lumora_toast_host.h"
#include "kit_fixture.h"

#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// Keeps the controller's order, oldest first, so one comparison checks both which toasts are left
// and how they are ordered.
QStringList ids(const LumoraToastController &controller)
{
    QStringList out;
    for (const auto &entry : controller.entries())
        out.append(entry.id);
    return out;
}

class ToastControllerTest : public ::testing::Test {
protected:
    // Must stay declared before the controller, which is built with a reference to it. Members are
    // destroyed in reverse order, so the clock also outlives the controller.
    VirtualClock clock;
    LumoraToastController toasts{clock};
};

TEST_F(ToastControllerTest, AtMostFourOldestGoesWithoutExit)
{
    QSignalSpy changed(&toasts, &LumoraToastController::changed);
    // The numbers keep the messages different; equal ones would replace each other and the limit
    // would not be reached.
    for (int i = 1; i <= 5; ++i)
        toasts.info(QStringLiteral("message %1").arg(i));
    EXPECT_EQ(ids(toasts), (QStringList{"toast-2", "toast-3", "toast-4", "toast-5"}));
    EXPECT_TRUE(toasts.leaving().isEmpty());
    // The fifth call both drops toast-1 and adds toast-5, yet signals just once.
    EXPECT_EQ(changed.count(), 5);
    // The dropped toast's timer is gone with it.
    EXPECT_EQ(clock.pendingTimers(), 4u);
}

TEST_F(ToastControllerTest, SameMessageReplacesTheShownToast)
{
    toasts.warning(QStringLiteral("Disk full"));
    toasts.info(QStringLiteral("Other"));
    // The message is trimmed before it is compared, so this matches "Disk full" although its tone
    // differs. The old entry goes and the new one joins the end under a fresh id, toast-3.
    toasts.error(QStringLiteral("  Disk full \n"));
    ASSERT_EQ(toasts.entries().size(), 2);
    EXPECT_EQ(toasts.entries().last().id, QStringLiteral("toast-3"));
    EXPECT_EQ(toasts.entries().last().message, QStringLiteral("Disk full"));
    EXPECT_EQ(toasts.entries().last().tone, LumoraToastTone::error);
}

TEST_F(ToastControllerTest, BlankMessagesShowNothing)
{
    QSignalSpy changed(&toasts, &LumoraToastController::changed);
    toasts.show(QStringLiteral("   "), LumoraToastTone::info);
    // A blank message gives back an empty id. A caller may hand that on to updateTracked(), which
    // ignores it.
    EXPECT_EQ(toasts.showTracked(QStringLiteral("\t"), 60s, LumoraToastTone::info), QString());
    EXPECT_TRUE(toasts.entries().isEmpty());
    EXPECT_EQ(changed.count(), 0);
    // The counter did not move.
    EXPECT_EQ(toasts.showTracked(QStringLiteral("x"), 1s, LumoraToastTone::info), QStringLiteral("toast-1"));
}

TEST_F(ToastControllerTest, LifeThenExitAnimationThenGone)
{
    toasts.success(QStringLiteral("Saved"));
    // The default life is 4600 ms and the exit takes 180 ms. Stopping 1 ms short of each limit,
    // 4599 and then 179, pins both exactly.
    clock.advance(4599ms);
    EXPECT_FALSE(toasts.isLeaving(QStringLiteral("toast-1")));
    clock.advance(1ms);
    EXPECT_TRUE(toasts.isLeaving(QStringLiteral("toast-1")));
    // A leaving toast is still an entry, so its card stays there to be animated out.
    EXPECT_EQ(toasts.entries().size(), 1);
    clock.advance(179ms);
    EXPECT_EQ(toasts.entries().size(), 1);
    clock.advance(1ms);
    EXPECT_TRUE(toasts.entries().isEmpty());
    EXPECT_TRUE(toasts.leaving().isEmpty());
    EXPECT_EQ(clock.pendingTimers(), 0u);
}

TEST_F(ToastControllerTest, DismissStartsOneExitAndIgnoresUnknownIds)
{
    const QString id = toasts.showTracked(QStringLiteral("Hello"), 60s, LumoraToastTone::info);
    // The spy starts after the toast is shown, so its count covers just what follows: one change
    // for the exit's start and one for the removal.
    QSignalSpy changed(&toasts, &LumoraToastController::changed);
    toasts.dismiss(id);
    // A second dismissal of the same toast must not signal again or add another exit timer.
    toasts.dismiss(id);
    toasts.dismiss(QStringLiteral("toast-99"));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(clock.pendingTimers(), 1u); // the exit timer; the dismiss timer is gone
    clock.advance(180ms);
    EXPECT_TRUE(toasts.entries().isEmpty());
    EXPECT_EQ(changed.count(), 2);
    toasts.removeImmediately(id);
    EXPECT_EQ(changed.count(), 2);
}

TEST_F(ToastControllerTest, UpdateOfAnExpiredIdShowsANewToast)
{
    const QString id = toasts.showTracked(QStringLiteral("Checking"), 1s, LumoraToastTone::info);
    // 1000 ms of life and 180 ms of exit: the toast is gone just as the clock stops.
    clock.advance(1180ms);
    ASSERT_TRUE(toasts.entries().isEmpty());
    toasts.updateTracked(id, QStringLiteral("Up to date"), LumoraToastTone::success);
    ASSERT_EQ(toasts.entries().size(), 1);
    // The update behaves as a new toast, with the default life and the next number; the expired id
    // is not used again.
    EXPECT_EQ(toasts.entries().first().id, QStringLiteral("toast-2"));
    toasts.updateTracked(QString(), QStringLiteral("x"), LumoraToastTone::success);
    // Neither call changes anything: the first has no id, the second has no text to show.
    toasts.updateTracked(QStringLiteral("toast-2"), QStringLiteral("  "), LumoraToastTone::success);
    EXPECT_EQ(toasts.entries().size(), 1);
    EXPECT_EQ(toasts.entries().first().message, QStringLiteral("Up to date"));
}

TEST_F(ToastControllerTest, UpdateBringsALeavingToastBackWithAFreshLife)
{
    const QString id = toasts.showTracked(QStringLiteral("Checking"), 60s, LumoraToastTone::info);
    toasts.info(QStringLiteral("Other"));
    toasts.dismiss(id);
    // 100 ms into the 180 ms exit, so the exit timer is still pending when the update arrives and
    // has to be cancelled.
    clock.advance(100ms);
    ASSERT_TRUE(toasts.isLeaving(id));
    toasts.updateTracked(id, QStringLiteral("Up to date"), LumoraToastTone::success);
    EXPECT_FALSE(toasts.isLeaving(id));
    EXPECT_EQ(toasts.entries().first().id, id); // same place, same id
    EXPECT_EQ(toasts.entries().first().tone, LumoraToastTone::success);
    clock.advance(200ms); // the old exit timer would have fired by now
    EXPECT_EQ(toasts.entries().first().id, id);
    // 200 + 4400 makes 4600 ms since the update: its life is counted from there, not from the
    // first showing.
    clock.advance(4400ms);
    EXPECT_TRUE(toasts.isLeaving(id));
}

TEST_F(ToastControllerTest, TrackedToastEndsDefaultLifeAfterItsUpdate)
{
    const QString id = toasts.showTracked(QStringLiteral("Checking for updates"), 60s, LumoraToastTone::info);
    // Well past the default 4.6 s, which shows that the toast really has the 60 s it was given.
    clock.advance(10s);
    EXPECT_FALSE(toasts.isLeaving(id));
    toasts.updateTracked(id, QStringLiteral("You are up to date"), LumoraToastTone::success);
    // The update replaces the remaining 50 s with the default life.
    clock.advance(4599ms);
    EXPECT_FALSE(toasts.isLeaving(id));
    clock.advance(1ms);
    EXPECT_TRUE(toasts.isLeaving(id));
    clock.advance(180ms);
    EXPECT_TRUE(toasts.entries().isEmpty());
}

// ---- Host and cards --------------------------------------------------------

class ToastHostTest : public KitTest {
protected:
    ToastHostTest()
    {
        // Fills the window beneath the host, so a test can tell whether a click passes through to
        // it. The window is the parent of both widgets and deletes them.
        screen = new QWidget(&window);
        screen->setGeometry(window.rect());
        screen->show();
        host = new LumoraToastHost(toasts, scope, &window);
    }

    LumoraToastController toasts{clock};
    QWidget *screen = nullptr;
    LumoraToastHost *host = nullptr;
};

TEST_F(ToastHostTest, CardsStackAtTheBottomRightOldestOnTop)
{
    toasts.info(QStringLiteral("First"));
    toasts.warning(QStringLiteral("A second, much longer message that has to wrap onto more than one line"));
    ASSERT_EQ(host->cards().size(), 2);
    // A card's geometry is relative to the host, so it is moved by the host's position to compare
    // it with the window.
    const QRect older = host->card(QStringLiteral("toast-1"))->geometry().translated(host->pos());
    const QRect newer = host->card(QStringLiteral("toast-2"))->geometry().translated(host->pos());
    // QRect::right() and bottom() name the last pixel inside, one less than the edge, hence the +
    // 1 before comparing with the 16 px margin.
    EXPECT_EQ(newer.right() + 1, window.width() - 16);
    EXPECT_EQ(newer.bottom() + 1, window.height() - 16);
    EXPECT_EQ(older.right() + 1, window.width() - 16);
    EXPECT_EQ(older.bottom() + 1 + 8, newer.top());
    // Cards size themselves to their text between two bounds: the short message stops at the lower
    // one, the long one at the upper and wraps.
    EXPECT_EQ(older.width(), LumoraToastCard::minWidth);
    EXPECT_EQ(newer.width(), LumoraToastCard::maxWidth);
    EXPECT_GT(newer.height(), older.height()); // wrapped
    EXPECT_EQ(older.height(), 12 + 32 + 12);
}

TEST_F(ToastHostTest, StaysAboveSiblingsAddedOrRaisedLater)
{
    toasts.info(QStringLiteral("Hello"));
    QCoreApplication::processEvents();
    // Qt keeps child widgets in stacking order, so the last child is the one on top.
    EXPECT_EQ(window.children().last(), host);
    auto *modal = new QWidget(&window);
    modal->setGeometry(window.rect());
    modal->show();
    modal->raise();
    QCoreApplication::processEvents();
    EXPECT_EQ(window.children().last(), host);
    // The screen already existed, so this covers a sibling that is raised without being added
    // anew.
    screen->raise();
    QCoreApplication::processEvents();
    EXPECT_EQ(window.children().last(), host);
}

TEST_F(ToastHostTest, KeepsClearOfTheButtonsOfAnOpenDialog)
{
    // A dialog as tall as the window: its footer lies where the toasts go.
    auto *tall = new QWidget;
    tall->setFixedHeight(2000);
    LumoraDialogOptions options;
    options.title = QStringLiteral("Notes");
    options.content = tall;
    auto *close = new LumoraButton(scope, QStringLiteral("Close"), LumoraButtonVariant::secondary);
    options.actions = new LumoraDialogActions({close});
    LumoraDialogShell::show(&window, scope, options);
    toasts.warning(QStringLiteral("The disk is full, so Lumora cannot save."));
    toasts.info(QStringLiteral("Second"));
    QCoreApplication::processEvents();

    // The button sits deep inside the dialog, so its corner is mapped to the window, where the
    // cards are measured as well.
    const QRect button(close->mapTo(&window, QPoint(0, 0)), close->geometry().size());
    // Without this the test could pass for nothing: a footer higher up would never meet the
    // toasts.
    ASSERT_GT(button.bottom(), window.height() - 100) << "the footer is at the bottom";
    for (LumoraToastCard *card : host->cards()) {
        const QRect placed = card->geometry().translated(host->pos());
        EXPECT_FALSE(placed.intersects(button));
        EXPECT_EQ(placed.right() + 1, window.width() - 16) << "still at the right edge";
    }
    // childAt() gives the topmost widget at a point, so the host's own area must not cover the
    // button either.
    EXPECT_EQ(window.childAt(button.center()), close);
}

TEST_F(ToastHostTest, ClicksOutsideTheCardsReachTheScreen)
{
    toasts.info(QStringLiteral("Hello"));
    const QRect card = host->card(QStringLiteral("toast-1"))->geometry().translated(host->pos());
    EXPECT_EQ(window.childAt(card.center()), host->card(QStringLiteral("toast-1")));
    // Left of the card, inside the host's shadow area.
    const QPoint beside(card.left() - 8, card.center().y());
    // Confirms that the point lies within the host. Otherwise finding the screen there would say
    // nothing about clicks passing through it.
    ASSERT_TRUE(host->geometry().contains(beside));
    EXPECT_EQ(window.childAt(beside), screen);
}

TEST_F(ToastHostTest, CloseButtonDismissesWithTheExitAnimation)
{
    toasts.info(QStringLiteral("Hello"));
    LumoraToastCard *card = host->card(QStringLiteral("toast-1"));
    ASSERT_NE(card, nullptr);
    QTest::mouseClick(card->closeButton(), Qt::LeftButton);
    EXPECT_TRUE(toasts.isLeaving(QStringLiteral("toast-1")));
    EXPECT_TRUE(card->isLeaving());
    EXPECT_DOUBLE_EQ(card->drawnOpacity(), 0); // animations are off: the exit look is final
    clock.advance(180ms);
    EXPECT_TRUE(toasts.entries().isEmpty());
    // The card is looked up by id again, and the earlier pointer is left alone once the entry has
    // gone.
    EXPECT_EQ(host->card(QStringLiteral("toast-1")), nullptr);
    EXPECT_FALSE(host->isVisible());
}

TEST_F(ToastHostTest, SwipePastAQuarterRemovesAtOnceShorterSpringsBack)
{
    // The limit lies between the two drags tried here, 0.2 and 0.3 of the width: on a card 300 px
    // wide, 60 px springs back and 90 px removes it.
    toasts.info(QStringLiteral("Swipe me"));
    LumoraToastCard *card = host->card(QStringLiteral("toast-1"));
    const int width = card->width();
    mouse(card, QEvent::MouseButtonPress, QPointF(100, 20));
    mouse(card, QEvent::MouseMove, QPointF(100 + width * 0.2, 20));
    EXPECT_NEAR(card->drawnOffset(), width * 0.2, 1);
    // On a release the button is no longer held, so the set of pressed buttons is empty.
    mouse(card, QEvent::MouseButtonRelease, QPointF(100 + width * 0.2, 20), Qt::NoButton);
    EXPECT_DOUBLE_EQ(card->drawnOffset(), 0);
    EXPECT_EQ(toasts.entries().size(), 1);

    mouse(card, QEvent::MouseButtonPress, QPointF(100, 20));
    // This drag goes left and the first went right. It skips the exit state: neither entries nor
    // leaving ids remain straight after the release.
    mouse(card, QEvent::MouseMove, QPointF(100 - width * 0.3, 20));
    mouse(card, QEvent::MouseButtonRelease, QPointF(100 - width * 0.3, 20), Qt::NoButton);
    EXPECT_TRUE(toasts.entries().isEmpty());
    EXPECT_TRUE(toasts.leaving().isEmpty());
}

TEST_F(ToastHostTest, CardsSlideAndFadeInWhenAnimated)
{
    scope.setAnimationsEnabled(true);
    toasts.info(QStringLiteral("Hello"));
    LumoraToastCard *card = host->card(QStringLiteral("toast-1"));
    // Read before the event loop runs again, so the entrance has not had time to finish.
    EXPECT_LT(card->drawnOpacity(), 1);
    EXPECT_GT(card->drawnOffset(), 0);
    // The animation is waited for in real time, up to 2 s, and not with the virtual clock.
    EXPECT_TRUE(QTest::qWaitFor([&] { return card->drawnOpacity() == 1.0 && card->drawnOffset() == 0.0; }, 2000));
    const QRect placed = card->geometry().translated(host->pos());
    EXPECT_EQ(placed.right() + 1, window.width() - 16);
}

} // namespace
