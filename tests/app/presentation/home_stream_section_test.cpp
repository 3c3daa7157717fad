/*
 * Runs the live workspace of a composed home screen against a fake core. Most steps write the
 * core's fields, call `notify()` and then `settle()` before reading the widgets; clicks go the
 * other way and are checked by the core state they change or the dialog they open. Several tests
 * hold on to widgets across changes, to show that an update alters the existing widget and does
 * not replace it.
 */
#include "ui/design_system/controls/lumora_overlay.h"
#include "ui/design_system/controls/lumora_text.h"
#include "app/presentation/home/home_screen.h"
#include "app/presentation/home/home_stream_section.h"
#include "app/presentation/home/tts_queue_dialog.h"
#include "app/presentation/root_gate.h"
#include "core/events/domain/payloads/chat_message_payload.h"
#include "features/stream/presentation/stream_chat_area.h"
#include "features/stream/presentation/stream_chat_message_item.h"
#include "features/stream/presentation/stream_important_messages_panel.h"
#include "features/stream/presentation/stream_status_footer.h"
#include "features/stream/presentation/stream_summary_progress.h"
#include "features/stream/presentation/stream_tts_control.h"
#include "features/stream/presentation/stream_timeline_panel.h"
#include "features/stream/presentation/stream_workspace.h"
#include "ui/design_system/controls/lumora_workspace_icon_button.h"
#include "ui/design_system/controls/lumora_workspace_toggle.h"
#include "composed_home_fixture.h"
#include "support/fake_desktop_core.h"
#include "support/qt_printers.h"
#include "support/widget_hover.h"

#include <QPointer>
#include <QTest>

namespace {

// The live workspace as the home screen builds it, over the fake core.
class HomeStreamSectionTest : public ComposedHomeTest {
protected:
    // A failed assertion here keeps the test body from running, so the tests can use `section`
    // without checking it.
    void SetUp() override
    {
        composeHome(QSize(1280, 720));
        HomeScreen *home = awaitHome();
        ASSERT_NE(home, nullptr);
        ASSERT_TRUE(core);
        section = home->findChild<HomeStreamSection *>();
        ASSERT_NE(section, nullptr);
    }

    // Searches the tree afresh on each call, so that comparing the result with an earlier pointer
    // reveals a replaced footer.
    StreamStatusFooter *footer() const { return section->workspace()->findChild<StreamStatusFooter *>(); }

    // The speech queue dialogs open over the window.
    int openSpeechQueues() const
    {
        int open = 0;
        // An overlay counts only when it holds a `TtsQueueView`, so other dialogs over the same
        // window add nothing.
        for (LumoraOverlay *overlay : LumoraOverlay::openOverlays(gate->window()))
            open += overlay->findChild<TtsQueueView *>() ? 1 : 0;
        return open;
    }

    // Found in `SetUp` and owned by the home screen's widget tree, not by the test.
    HomeStreamSection *section = nullptr;
};

} // namespace

TEST_F(HomeStreamSectionTest, TheFooterFollowsTheSummaryAndTheModeratorsWithoutARebuild)
{
    // A `QPointer` turns null when its widget is destroyed, so a rebuilt footer cannot pass the
    // comparison below by reusing the old address.
    QPointer<StreamStatusFooter> shown = footer();
    ASSERT_TRUE(shown);
    // This plain pointer is used to the end of the test, which holds only as long as the footer is
    // kept.
    StreamSummaryProgress *summary = shown->summary();
    EXPECT_FALSE(summary->showsStatusText()) << "off: only \"Not enabled\"";
    EXPECT_TRUE(shown->presence()->showsNoOneOnline());

    core->summaryOn = true;
    core->summaryCollected = 7;
    core->summaryThreshold = 20;
    core->notify();
    settle();
    EXPECT_EQ(footer(), shown.data()) << "the same footer";
    EXPECT_TRUE(summary->showsStatusText());
    EXPECT_EQ(summary->shownStatusText(), QStringLiteral("7 / 20"));
    EXPECT_TRUE(summary->showsProgressBar());

    // The counts stay at 7 and 20, so the new text shows that the state takes precedence over
    // them.
    core->summaryState = QStringLiteral("generating");
    core->notify();
    settle();
    EXPECT_EQ(summary->shownStatusText(), QStringLiteral("Generating…"));

    core->moderators = {{QStringLiteral("m1"), QStringLiteral("Ada"), std::nullopt},
                        {QStringLiteral("m2"), QStringLiteral("Grace"), std::nullopt}};
    core->notify();
    settle();
    ASSERT_EQ(shown->presence()->chips().size(), 2);
    EXPECT_EQ(shown->presence()->chips()[0]->shownName(), QStringLiteral("Ada"));
    EXPECT_FALSE(shown->presence()->showsNoOneOnline());

    // A change elsewhere (chat) keeps the chips as they are.
    const QPointer<StreamModeratorChip> first = shown->presence()->chips()[0];
    // Nothing has changed between these two notifications, so the first chip must still be the
    // same object and not an equal copy.
    core->notify();
    core->notify();
    settle();
    EXPECT_EQ(shown->presence()->chips().value(0), first.data());

    // Dropping "m1" moves "m2" to the front, so the one chip left must read Grace; a footer that
    // merely cut off its last chip would still show Ada.
    core->moderators.removeFirst();
    core->notify();
    settle();
    ASSERT_EQ(shown->presence()->chips().size(), 1);
    EXPECT_EQ(shown->presence()->chips()[0]->shownName(), QStringLiteral("Grace"));
    core->moderators.clear();
    core->summaryOn = false;
    core->notify();
    settle();
    EXPECT_TRUE(shown->presence()->showsNoOneOnline());
    EXPECT_FALSE(summary->showsStatusText());
}

TEST_F(HomeStreamSectionTest, ClickingTheSpeechCounterOpensTheSpeechQueue)
{
    // With both counts at 5 the label ends in "5/5".
    core->tts.enabled = true;
    core->tts.received = 5;
    core->tts.spoken = 5;
    core->notify();
    settle();
    auto *control = section->workspace()->findChild<StreamTtsControl *>();
    ASSERT_NE(control, nullptr);
    StreamTtsQueueCounter *counter = control->queueCounter();
    ASSERT_TRUE(counter->isVisible());
    EXPECT_EQ(control->labelText(), QStringLiteral("TTS 0 · 5/5"));
    EXPECT_EQ(counter->accessibleName(), control->labelText()) << "the control is named after what it shows";
    EXPECT_TRUE(counter->isEnabled());
    // Establishes that no queue is open yet, so the one counted at the end comes from the click.
    EXPECT_EQ(openSpeechQueues(), 0);

    // On the text itself, where the label lies.
    const QPoint onText = counter->label()->geometry().center();
    // The event is sent to the counter itself at the label's position, so this checks that the
    // spot covered by text also opens the queue.
    QTest::mouseClick(counter, Qt::LeftButton, Qt::NoModifier, onText);
    settle();
    EXPECT_EQ(openSpeechQueues(), 1);
}

// Every change of the workspace (each chat frame) reaches the chat area;
// only the split opening or closing lays it out again: a burst of changes
// leaves the chat's frame where it is, with the split closed and open.
TEST_F(HomeStreamSectionTest, ChangesThatKeepTheSplitDoNotLayTheChatAreaOutAgain)
{
    auto *area = section->workspace()->findChild<StreamChatArea *>();
    ASSERT_NE(area, nullptr);
    // The chat's frame: the area's own child that holds the timeline.
    QWidget *frame = area->timeline();
    // Climbs from the timeline to the ancestor directly under the area. If the timeline were not
    // inside the area, the loop would end on null and the assertion would stop the test.
    while (frame && frame->parentWidget() != area)
        frame = frame->parentWidget();
    ASSERT_NE(frame, nullptr);
    // The closed split comes first, then the open one; the trace adds the current value to a
    // failure's message.
    for (const bool split : {false, true}) {
        SCOPED_TRACE(split);
        core->importantVisible = split;
        core->notify();
        settle();
        ASSERT_EQ(area->importantPanel() != nullptr, split);
        const QRect laidOut = frame->geometry();
        // A deliberately wrong place that any new layout would undo: a frame of 800 by 600 at (0,
        // 0) would become 792 by 594 at (3, 2).
        const QRect elsewhere = laidOut.adjusted(3, 2, -5, -4);
        frame->setGeometry(elsewhere);
        for (int change = 0; change < 20; ++change)
            core->notify();
        settle();
        EXPECT_EQ(frame->geometry(), elsewhere) << "laid out again by a change that kept the split";
        // One pixel wider and back again, because setting the size it already has would cause no
        // resize. The area ends at its former size, so the layout must give `laidOut` again, which
        // also proves that the displaced frame would have shown a layout had one run.
        area->resize(area->size() + QSize(1, 0));
        area->resize(area->size() - QSize(1, 0));
        settle();
        EXPECT_EQ(frame->geometry(), laidOut) << "a resize still lays it out";
    }
}

// Star a message, switch the chat header's "Important" on: the split opens
// beside the chat with the message as a timeline row in its panel form; its
// "remove from Important" unmarks it, and switching off closes the split.
TEST_F(HomeStreamSectionTest, TheImportantSwitchOpensTheSplitWithTheTimelinesRows)
{
    const UtcTime at = UtcTime::fromMicros(1'000'000);
    core->liveEvents = {UnifiedEvent(QStringLiteral("m1"), 1, UnifiedEventType::chatMessage, StreamPlatform::twitch,
                                     std::nullopt, std::nullopt, QStringLiteral("s1"), at, at, 1,
                                     PlatformUser(StreamPlatform::twitch, QStringLiteral("u1"), QStringLiteral("Mia")),
                                     std::make_shared<ChatMessagePayload>(QStringLiteral("remember this")),
                                     EventPolicyDecision{})};
    // Marks the message by its event id, which must match the id given to the event above.
    core->important = {QStringLiteral("m1")};
    core->notify();
    settle();
    auto *area = section->workspace()->findChild<StreamChatArea *>();
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->importantPanel(), nullptr);
    // Taken in the area's coordinates while the split is closed, for comparison once it has closed
    // again.
    const int chatLeft = area->timeline()->mapTo(area, QPoint()).x();

    LumoraWorkspaceToggle *toggle = area->timeline()->importantToggle();
    QTest::mouseClick(toggle, Qt::LeftButton, Qt::NoModifier, toggle->rect().center());
    // Waits for the click to reach the core; `settle()` then lets the workspace react to the flag.
    ASSERT_TRUE(waitUntil([&] { return core->importantVisible; }));
    settle();
    auto *panel = qobject_cast<StreamImportantMessagesPanel *>(area->importantPanel());
    ASSERT_NE(panel, nullptr) << "the split opens with the flag";
    EXPECT_TRUE(panel->isVisible());
    EXPECT_GE(panel->width(), 248);
    // `right()` is the last column inside the rectangle, so a panel 300 wide at x = 0 ends at 299
    // and the timeline may begin at 300.
    EXPECT_LE(panel->geometry().right(), area->timeline()->mapTo(area, QPoint()).x()) << "beside the chat";

    auto *row = panel->findChild<StreamChatMessageItem *>();
    ASSERT_NE(row, nullptr) << "the panel shows the timeline's row";
    EXPECT_EQ(row->event().eventId(), QStringLiteral("m1"));
    // The row is hovered before its action buttons are looked up.
    sendWidgetHover(row);
    settle();
    ASSERT_NE(row->importantButton(), nullptr);
    EXPECT_NE(row->pinButton(), nullptr);
    EXPECT_EQ(row->spoilerButton(), nullptr) << "the panel's row has the panel's actions";
    EXPECT_EQ(row->importantButton()->toolTipText(), localization.text(QStringLiteral("ui.removeFromImportant_4d7e7c")));
    LumoraWorkspaceIconButton *remove = row->importantButton();
    QTest::mouseClick(remove, Qt::LeftButton, Qt::NoModifier, remove->rect().center());
    // Removing the only marked message empties the list but leaves the flag on, so the panel stays
    // open and shows its empty state.
    ASSERT_TRUE(waitUntil([&] { return core->important.isEmpty(); }));
    settle();
    EXPECT_TRUE(panel->isShowingEmpty());

    // The same toggle is clicked again, so it has to outlive the opening of the split.
    QTest::mouseClick(toggle, Qt::LeftButton, Qt::NoModifier, toggle->rect().center());
    settle();
    EXPECT_FALSE(core->importantVisible);
    EXPECT_EQ(area->importantPanel(), nullptr) << "the split closes with the flag";
    EXPECT_EQ(area->timeline()->mapTo(area, QPoint()).x(), chatLeft) << "the chat takes the whole area again";
}
