/*
 * Drives a StreamTimelinePanel through the fixture's facade and clock and checks both the rows it
 * models and the widgets it builds for them. A test sets facade fields, creates the panel, then
 * changes the fields and calls facade.notify(); a layout pass must follow before row widgets or
 * positions are read. Two views of the result are compared: panel->rows() holds rows that are out
 * of view too, while the list has widgets just for the rows near the viewport. Much of the
 * checking turns on whether the reader is at the live edge or has scrolled up, since that decides
 * which rows are kept and whether positions hold. The last test steps the clock frame by frame to
 * watch hover state while rows move.
 */
#include "features/stream/presentation/stream_timeline_panel.h"

#include "ui/design_system/controllers/lumora_live_scroll_controller.h"
#include "ui/design_system/controls/lumora_control.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/controls/lumora_tool_tip.h"
#include "ui/design_system/controls/lumora_workspace_count_badge.h"
#include "ui/design_system/controls/lumora_workspace_icon_button.h"
#include "ui/design_system/controls/lumora_workspace_toggle.h"
#include "app/runtime/demo_workspace_data.h"
#include "core/common/lumora_exception.h"
#include "core/events/domain/payloads/follow_payload.h"
#include "core/events/domain/payloads/generic_event_payload.h"
#include "core/events/domain/payloads/like_batch_payload.h"
#include "features/stream/presentation/stream_chat_area.h"
#include "features/stream/presentation/stream_chat_message_item.h"
#include "features/stream/presentation/stream_pinned_message_banner.h"
#include "features/stream/presentation/stream_tts_control.h"
#include "features/stream/presentation/stream_user_avatar.h"
#include "stream_ui_fixture.h"
#include "support/qt_printers.h"

#include <QApplication>
#include <QCursor>
#include <QAccessible>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

using namespace std::chrono_literals;

namespace {

// Adds the timeline helpers to the shared UI fixture. Facade state set before makePanel() is what
// the panel starts with; later changes need a notification, which publish() sends and other tests
// send by hand. Apart from makePanel(), the helpers dereference the panel without a check, so
// makePanel() has to come first.
class StreamTimelinePanelTest : public StreamUiTest {
protected:
    // The default 900 by 600 size gives the wide header; tests of the compact header or of wrapped
    // text pass a smaller width. The panel is laid out before it is returned, so rows can be
    // looked up at once.
    StreamTimelinePanel *makePanel(int width = 900, int height = 600)
    {
        panel = place(new StreamTimelinePanel(context, {}), QRect(0, 0, width, height));
        layout();
        return panel;
    }

    // Runs the list's row layout directly after settling, and more than once, so that what one
    // pass changes can be taken up by the next before a test reads widgets or coordinates.
    void layout()
    {
        settle();
        for (int i = 0; i < 3; ++i)
            panel->list()->layoutRows();
    }

    // Lets the list's insert animations run to their end.
    void frames(std::chrono::milliseconds duration = 400ms)
    {
        // Time moves just through the fixture's clock, so an animation's end is reached by
        // advancing it, without a real wait. The layout afterwards places the rows at their final
        // positions.
        clock.advance(duration);
        layout();
    }

    // The controller publishes a new live list (the newest 300 events).
    void publish(QList<UnifiedEvent> events)
    {
        // Cuts from the front, so the oldest events go: for sequences 1 to 450, mid(150) leaves
        // 151 to 450. Lists of 300 or fewer pass unchanged.
        if (events.size() > 300)
            events = events.mid(events.size() - 300);
        facade.liveEvents = std::move(events);
        facade.notify();
        layout();
    }

    // A positive angle scrolls up towards older rows, a negative one down towards the newest. 120
    // is one notch of an ordinary wheel in Qt's units of an eighth of a degree. The pixel delta is
    // left null, so the angle is the only scroll distance the event carries.
    void wheel(int angle)
    {
        QWidget *viewport = panel->list()->viewport();
        QWheelEvent event(QPointF(10, 10), viewport->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, angle),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        // sendEvent() delivers synchronously, which is why the event can live on the stack and the
        // layout below already sees the new scroll position.
        QApplication::sendEvent(viewport, &event);
        layout();
    }

    // Gives null when the list has no widget for the row, which also happens to a row that exists
    // in the model but lies out of view. Use rowKeys() or panel->rows() to ask whether a row
    // exists at all.
    QWidget *row(qint64 sequence) const
    {
        return panel->list()->rowForKey(QStringLiteral("event:event-%1").arg(sequence));
    }
    // The top edge relative to the viewport, negative once the row has partly scrolled off above.
    // The -1 for a missing widget is also a possible real position, so a test that must tell them
    // apart checks row() for null as well.
    int screenTop(qint64 sequence) const
    {
        QWidget *widget = row(sequence);
        return widget ? widget->mapTo(panel->list()->viewport(), QPoint(0, 0)).y() : -1;
    }
    // Reads the model's rows in display order, independent of scrolling, so it can prove both
    // order and absence.
    QStringList rowKeys() const
    {
        QStringList keys;
        for (const StreamTimelineListItem &item : panel->rows())
            keys.append(item.row.key);
        return keys;
    }

    // Null until makePanel() runs; a second call would point it at the new panel.
    StreamTimelinePanel *panel = nullptr;
};

TEST_F(StreamTimelinePanelTest, WithoutRowsTheEmptyStateShowsWithACountOfZeroAndNoJumpButton)
{
    makePanel();
    EXPECT_TRUE(panel->emptyState()->isVisible());
    EXPECT_EQ(panel->countBadge()->text(), QStringLiteral("0"));
    EXPECT_FALSE(panel->jumpButton()->isVisible());
    EXPECT_EQ(panel->listKey(), QStringLiteral("timeline:session-1"));
}

TEST_F(StreamTimelinePanelTest, TheEmptyStateShowsEveryLineOfItsWrappedTexts)
{
    makePanel(420, 600);
    int wrapped = 0;
    // Text that wraps needs a height that depends on its width, so each label is compared with
    // heightForWidth() at the width it was really given. A smaller height would cut off its last
    // lines.
    for (const LumoraText *text : panel->emptyState()->findChildren<LumoraText *>()) {
        if (!text->wraps())
            continue;
        ++wrapped;
        EXPECT_GE(text->height(), text->heightForWidth(text->width())) << text->text().toStdString();
    }
    // Guards the loop above: without a count, it would pass even if no label wrapped.
    EXPECT_EQ(wrapped, 2);
}

TEST_F(StreamTimelinePanelTest, FollowsTheNewestRowsAsTheyArrive)
{
    facade.liveEvents = stream_events::chats(1, 40);
    makePanel();
    ASSERT_NE(row(40), nullptr);
    EXPECT_TRUE(panel->followingLiveEdge());
    EXPECT_EQ(panel->countBadge()->text(), QStringLiteral("40"));

    publish(stream_events::chats(1, 45));
    // The five new rows may still be animating in after publish(), so their animations are run out
    // before the exact tail position is measured.
    frames();
    ASSERT_NE(row(45), nullptr);
    EXPECT_TRUE(panel->scrollController()->isAtTail());
    // The newest row ends where the list's bottom padding starts.
    EXPECT_EQ(screenTop(45) + row(45)->height() + panel->list()->padding().bottom(),
              panel->list()->viewport()->height());
    // Only the rows in view exist as widgets.
    EXPECT_LT(panel->list()->builtRowCount(), 30);
    EXPECT_FALSE(panel->jumpButton()->isVisible());
}

TEST_F(StreamTimelinePanelTest, ALanguageChangeRedrawsTheHeaderAndTheRowsWhereTheReaderIs)
{
    // Looks for an exact text in labels below the root. isHidden() tests whether the label itself
    // was hidden, so a label inside a hidden ancestor would still count.
    const auto shows = [](QWidget *root, const QString &text) {
        for (const LumoraText *label : root->findChildren<LumoraText *>()) {
            if (label->text() == text && !label->isHidden())
                return true;
        }
        return false;
    };
    QList<UnifiedEvent> events = stream_events::chats(1, 80);
    events.append(stream_events::event(81, UnifiedEventType::follow, std::make_shared<FollowPayload>(),
                                       stream_events::viewer(StreamPlatform::twitch, QStringLiteral("f"),
                                                             QStringLiteral("follower"))));
    facade.liveEvents = events;
    makePanel();
    ASSERT_NE(row(81), nullptr);
    // One notch up leaves the live edge while row 81 stays built, so the test can check a redrawn
    // row and an unchanged reading position together. At the live edge, the position would prove
    // little.
    wheel(120);
    ASSERT_FALSE(panel->followingLiveEdge());
    const double reading = panel->scrollController()->pixels();
    LumoraAnimatedListView *list = panel->list();
    // Both texts are fetched before the marker is set, so they hold the old wording; the new
    // wording is then expected as marker plus old text.
    const QString liveChat = tr(QStringLiteral("ui.liveChat_842da2"));
    const QString following = tr(QStringLiteral("ui.startedFollowing_48b70e"));
    ASSERT_TRUE(shows(panel, liveChat));

    texts.marker = QStringLiteral("[xx] ");
    panel->retranslate();
    layout();

    EXPECT_TRUE(shows(panel, texts.marker + liveChat));
    EXPECT_FALSE(shows(panel, liveChat));
    ASSERT_NE(row(81), nullptr);
    EXPECT_TRUE(shows(row(81), texts.marker + following)) << "a row in view is drawn again";
    // The list object has to survive retranslation, because a replaced list could lose the scroll
    // position checked below.
    EXPECT_EQ(panel->list(), list) << "the same list";
    EXPECT_EQ(panel->countBadge()->text(), QStringLiteral("81"));
    EXPECT_FALSE(panel->followingLiveEdge());
    EXPECT_DOUBLE_EQ(panel->scrollController()->pixels(), reading) << "the reader stays where they were";
    EXPECT_TRUE(panel->jumpButton()->isVisible());
}

TEST_F(StreamTimelinePanelTest, AWheelUpStopsFollowingAndShowsTheJumpButton)
{
    facade.liveEvents = stream_events::chats(1, 80);
    makePanel();
    wheel(120);
    EXPECT_FALSE(panel->followingLiveEdge());
    EXPECT_TRUE(panel->jumpButton()->isVisible());
    // New rows no longer animate in while the streamer reads.
    EXPECT_EQ(panel->list()->model().options().insertDuration, std::chrono::milliseconds(0));
}

TEST_F(StreamTimelinePanelTest, ScrolledUpTheReadRowsKeepTheirPlaceAndStayAfterTheLiveListDropsThem)
{
    facade.liveEvents = stream_events::chats(1, 300);
    makePanel();
    for (int i = 0; i < 40; ++i)
        wheel(120);
    ASSERT_FALSE(panel->followingLiveEdge());
    // Asks for the rows crossing a one-pixel slice at the scroll offset, which yields the row
    // being read there. Its sequence number is then cut out of the key: "event:event-123" gives
    // 123.
    const auto placements = panel->list()->model().placements(panel->scrollController()->pixels(),
                                                             panel->scrollController()->pixels() + 1);
    ASSERT_FALSE(placements.empty());
    const QString readKey = placements.front().key;
    const qint64 read = readKey.mid(QStringLiteral("event:event-").size()).toLongLong();
    const int readTop = screenTop(read);
    ASSERT_GE(readTop, -200);

    // 150 more messages: the controller's list moves on past the read rows.
    publish(stream_events::chats(1, 450));
    EXPECT_EQ(screenTop(read), readTop);
    EXPECT_TRUE(rowKeys().contains(QStringLiteral("event:event-1")));
    EXPECT_EQ(panel->rows().size(), 450);
    EXPECT_EQ(panel->model().keptRowCount(), 150);
}

TEST_F(StreamTimelinePanelTest, TheJumpButtonReturnsToTheNewestRowsAndDropsTheKeptOnes)
{
    facade.liveEvents = stream_events::chats(1, 300);
    makePanel();
    for (int i = 0; i < 10; ++i)
        wheel(120);
    // The live list is now 51 to 350, yet the panel still shows 350 rows because the reader is
    // scrolled up and 1 to 50 are kept.
    publish(stream_events::chats(1, 350));
    ASSERT_EQ(panel->rows().size(), 350);

    click(panel->jumpButton());
    layout();
    EXPECT_TRUE(panel->followingLiveEdge());
    EXPECT_FALSE(panel->jumpButton()->isVisible());
    // Back at the live edge the 50 kept rows go, leaving the 300 live ones, the first of which is
    // event 51.
    EXPECT_EQ(panel->rows().size(), 300);
    EXPECT_EQ(panel->rows().first().row.key, QStringLiteral("event:event-51"));
    ASSERT_NE(row(350), nullptr);
    EXPECT_TRUE(panel->scrollController()->isAtTail());
}

TEST_F(StreamTimelinePanelTest, NearTheTopOlderPagesComeInFromTheStoreAndTheReadRowStaysInPlace)
{
    facade.storedEvents = stream_events::chats(1, 500);
    facade.liveEvents = stream_events::chats(401, 500);
    makePanel();
    wheel(120);
    // Scrolls in larger steps until the panel asks for older events. The cap of 200 turns a
    // request that never comes into a failed assertion below instead of an endless loop.
    for (int i = 0; i < 200 && facade.olderRequests.isEmpty(); ++i)
        wheel(360);
    ASSERT_FALSE(facade.olderRequests.isEmpty());
    // The request carries the sequence of the oldest row held, 401, so the page ends just before
    // it.
    EXPECT_EQ(facade.olderRequests.first(), 401);
    layout();
    // The 100 live rows plus a page of 120 make 220, and the page covers 281 to 400, which is why
    // 281 comes first. A gap or a duplicate at the join would change one of these two values.
    EXPECT_EQ(panel->rows().size(), 220);
    EXPECT_EQ(panel->rows().first().row.key, QStringLiteral("event:event-281"));
    // The rows in view before the page arrived are still in view.
    EXPECT_NE(row(401), nullptr);
    EXPECT_GE(screenTop(401), -80);
}

TEST_F(StreamTimelinePanelTest, AFailedOlderPageStopsPagingUntilTheLiveEndIsReachedAgain)
{
    facade.liveEvents = stream_events::chats(401, 500);
    // The co_return after the throw is never reached, but it makes the lambda a coroutine. The
    // exception is therefore stored in the returned task and surfaces when that is awaited, as a
    // failing store read would, instead of being thrown out of the call itself.
    facade.olderLiveEventsHandler = [](qint64) -> QCoro::Task<QList<UnifiedEvent>> {
        throw StateError(QStringLiteral("database closed"));
        co_return QList<UnifiedEvent>();
    };
    makePanel();
    for (int i = 0; i < 200 && facade.olderRequests.isEmpty(); ++i)
        wheel(360);
    ASSERT_EQ(facade.olderRequests.size(), 1);
    // Still near the top, these scrolls would ask again if the failure had not turned paging off,
    // so the request count has to stay at one.
    for (int i = 0; i < 5; ++i)
        wheel(360);
    EXPECT_EQ(facade.olderRequests.size(), 1);
    EXPECT_FALSE(panel->model().hasMoreOlder());
    EXPECT_EQ(panel->rows().size(), 100);
}

TEST_F(StreamTimelinePanelTest, ANotificationRebuildsOnlyTheRowsItTouched)
{
    facade.liveEvents = stream_events::chats(1, 20);
    makePanel();
    QWidget *untouched = row(19);
    QWidget *touched = row(20);
    ASSERT_NE(untouched, nullptr);
    ASSERT_NE(touched, nullptr);
    // Just the disposition of event 20 changes. Widget identity then shows what was rebuilt: row
    // 19 must be the same object, row 20 a new one.
    facade.moderation.insert(QStringLiteral("event-20"), MessageModerationDisposition::hidden);
    facade.notify();
    layout();
    EXPECT_EQ(row(19), untouched);
    EXPECT_NE(row(20), touched);
}

TEST_F(StreamTimelinePanelTest, SummariesSitAfterTheEventOfTheirAnchorInLocalOrder)
{
    facade.liveEvents = stream_events::chats(1, 3);
    // The last two numbers of an entry are its anchor and its local order. The list is given out
    // of order on purpose: r1 and r2 both anchor to event 2 and are sorted 1 before 2, while r0
    // with anchor 0 comes ahead of event 1.
    facade.summaries = {SummaryChatEntry{QStringLiteral("r2"), QStringLiteral("Lumora"), QStringLiteral("second"), {}, 2, 2},
                        SummaryChatEntry{QStringLiteral("r1"), QStringLiteral("Lumora"), QStringLiteral("first"), {}, 2, 1},
                        SummaryChatEntry{QStringLiteral("r0"), QStringLiteral("Lumora"), QStringLiteral("early"), {}, 0, 3}};
    makePanel();
    EXPECT_EQ(rowKeys(), QStringList({"summary:r0", "event:event-1", "event:event-2", "summary:r1", "summary:r2",
                                      "event:event-3"}));
    // The badge counts summaries too: three events and three summaries.
    EXPECT_EQ(panel->countBadge()->text(), QStringLiteral("6"));
}

TEST_F(StreamTimelinePanelTest, LikeBatchesNeverShowAndModerationEventsFollowTheSetting)
{
    const PlatformUser user = stream_events::viewer(StreamPlatform::tiktok, QStringLiteral("t"), QStringLiteral("t"));
    facade.liveEvents = {stream_events::chat(1),
                         stream_events::event(2, UnifiedEventType::likeBatch, std::make_shared<LikeBatchPayload>(5), user),
                         stream_events::event(3, UnifiedEventType::userBan,
                                              std::make_shared<GenericEventPayload>(QStringLiteral("banned")), user)};
    makePanel();
    EXPECT_EQ(rowKeys(), QStringList({"event:event-1"}));
    // The ban was in the live list from the start, so switching the setting on must bring in event
    // 3 on the next notification without new events. The like batch, event 2, stays out under
    // either setting.
    facade.moderationEventsInChat = true;
    facade.notify();
    layout();
    EXPECT_EQ(rowKeys(), QStringList({"event:event-1", "event:event-3"}));
}

TEST_F(StreamTimelinePanelTest, AnotherSessionStartsAFreshListAtItsNewestRows)
{
    facade.liveEvents = stream_events::chats(1, 50);
    makePanel();
    for (int i = 0; i < 5; ++i)
        wheel(120);
    ASSERT_FALSE(panel->followingLiveEdge());
    // The session is replaced before publish() notifies, so the panel learns of the new session
    // and its events in a single notification. The earlier scroll position must not carry over:
    // the list is to follow the live edge again with just the 11 rows from 60 to 70.
    facade.session = LumoraSession(QStringLiteral("session-2"), UtcTime::fromMicros(1'800'000'000'000'000));
    publish(stream_events::chats(60, 70, QStringLiteral("session-2")));
    frames();
    EXPECT_EQ(panel->listKey(), QStringLiteral("timeline:session-2"));
    EXPECT_TRUE(panel->followingLiveEdge());
    EXPECT_EQ(panel->rows().size(), 11);
    ASSERT_NE(row(70), nullptr);
}

TEST_F(StreamTimelinePanelTest, RowsStartBelowThePinnedMessage)
{
    facade.liveEvents = stream_events::chats(1, 3);
    facade.pinned = PinnedMessageState(QStringLiteral("p"), QStringLiteral("Giveaway at 9"),
                                       clock.now() + std::chrono::minutes(5), QStringLiteral("session-1"));
    makePanel();
    layout();
    const StreamPinnedMessageBanner *banner = panel->pinnedBanner();
    ASSERT_NE(banner, nullptr);
    ASSERT_NE(row(1), nullptr);
    // Both edges are mapped into the panel's coordinates, since the banner and the row have
    // different parents and their own positions cannot be compared.
    const int bannerBottom = banner->mapTo(panel, QPoint(0, banner->height())).y();
    EXPECT_GE(row(1)->mapTo(panel, QPoint(0, 0)).y(), bannerBottom);

    // Without the pin the rows take the room back.
    facade.pinned.reset();
    facade.notify();
    layout();
    EXPECT_EQ(panel->pinnedBanner(), nullptr);
    EXPECT_LT(panel->list()->mapTo(panel, QPoint(0, 0)).y(), bannerBottom);
}

TEST_F(StreamTimelinePanelTest, DemoDataShowsNoPinnedBannerAndKeysTheListByNone)
{
    facade.liveEvents = stream_events::chats(1, 5);
    facade.pinned = PinnedMessageState(QStringLiteral("p"), QStringLiteral("Giveaway at 9"),
                                       clock.now() + std::chrono::minutes(5), QStringLiteral("session-1"));
    makePanel();
    // Establishes that the banner shows for this pin first; otherwise its absence under demo data
    // would prove nothing. The pin stays set in the facade, so the demo data alone must hide it.
    ASSERT_NE(panel->pinnedBanner(), nullptr);
    EXPECT_TRUE(panel->pinButton()->isActive());
    EXPECT_EQ(panel->pinButton()->toolTipText(), tr(QStringLiteral("ui.editPinnedTextAboveChat_06ba9a")));

    DemoWorkspaceData demo;
    facade.demo = &demo;
    facade.notify();
    layout();
    EXPECT_EQ(panel->listKey(), QStringLiteral("timeline:none"));
    EXPECT_EQ(panel->pinnedBanner(), nullptr);
    EXPECT_FALSE(panel->pinButton()->isActive());
}

TEST_F(StreamTimelinePanelTest, ANarrowHeaderHidesTheImportantLabelAndCompactsTheSpeechControl)
{
    // 574 and 575 are the two sides of the switch: the header is compact up to 574 and wide from
    // 575 on, so an off-by-one in the comparison fails here.
    makePanel(574);
    EXPECT_TRUE(panel->isHeaderCompact());
    EXPECT_FALSE(panel->importantLabel()->isVisible());
    // The switch keeps the label's name while the label is hidden.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(panel->importantToggle())->text(QAccessible::Name),
              panel->importantLabel()->text());
    EXPECT_FALSE(panel->importantLabel()->text().isEmpty());
    panel->resize(575, 600);
    settle();
    EXPECT_FALSE(panel->isHeaderCompact());
    EXPECT_TRUE(panel->importantLabel()->isVisible());
}

TEST(StreamChatAreaLayout, TheImportantPanelKeepsWithinItsBoundsAndLeavesTheChatItsMinimum)
{
    EXPECT_EQ(StreamChatArea::importantPanelWidth(320, 1200), 320);
    // The first argument is the wanted width, the second the total. Here 900 is cut to 692,
    // leaving 508 of 1200 for the rest. With a total of 600 that share would leave just 92, so the
    // lower bound of 248 wins, and with 2000 the upper bound of 720 applies.
    EXPECT_EQ(StreamChatArea::importantPanelWidth(900, 1200), 692);
    EXPECT_EQ(StreamChatArea::importantPanelWidth(320, 600), 248);
    EXPECT_EQ(StreamChatArea::importantPanelWidth(100, 2000), 248);
    EXPECT_EQ(StreamChatArea::importantPanelWidth(900, 2000), 720);
}

} // namespace

TEST_F(StreamTimelinePanelTest, ARowChangedOutOfViewShowsItsNewStateWhenScrolledTo)
{
    const QList<UnifiedEvent> chat = stream_events::chats(1, 303); // one copy of each, as the controller keeps them
    facade.liveEvents = chat.mid(0, 300);
    makePanel();
    for (int i = 0; i < 40; ++i)
        wheel(120);
    ASSERT_FALSE(panel->followingLiveEdge());
    // Row 290 must have no widget at this point, so that its new state cannot come from updating
    // one already built.
    ASSERT_EQ(row(290), nullptr);

    // Chat arrives in the same notification that hides a row below the view.
    facade.moderation.insert(QStringLiteral("event-290"), MessageModerationDisposition::hidden);
    // 303 events are cut to 4 to 303, so this one notification drops old events, adds three new
    // ones and changes row 290. lastRowsPatched() then confirms that the model took its patching
    // path, the case where a change out of view could be missed.
    publish(chat);
    EXPECT_TRUE(panel->model().lastRowsPatched());
    // Half-notch steps down, ending as soon as the row is built, so the view stops short of the
    // live edge; the last check confirms it.
    for (int i = 0; i < 80 && !row(290); ++i)
        wheel(-60);
    auto *hidden = qobject_cast<StreamChatMessageItem *>(row(290));
    ASSERT_NE(hidden, nullptr);
    EXPECT_EQ(hidden->disposition(), MessageModerationDisposition::hidden);
    EXPECT_FALSE(panel->followingLiveEdge());
}

namespace {

// What the pointer, at rest at `at` in the window, finds over the chat.
struct HoverSeen {
    StreamChatMessageItem *under = nullptr;
    QList<StreamChatMessageItem *> withBar; // rows showing their action bar
    QStringList strayHover;                 // controls hovered that the pointer is not over
    QStringList strayTips;                  // tooltips open for a control the pointer is not over
};

HoverSeen hoverSeen(QWidget &window, QWidget *viewport, const QPoint &at)
{
    HoverSeen seen;
    // childAt() gives the innermost widget, such as a label or button, so the walk goes up through
    // the parents until it meets a message row. It stays null where the pointer is over no row.
    for (QWidget *widget = window.childAt(at); widget && !seen.under; widget = widget->parentWidget())
        seen.under = qobject_cast<StreamChatMessageItem *>(widget);
    // Compares geometry in window coordinates instead of asking the widget, so a hover flag left
    // behind after the row moved is caught.
    const auto contains = [&](QWidget *widget) {
        return QRect(widget->mapTo(&window, QPoint(0, 0)), widget->size()).contains(at);
    };
    for (StreamChatMessageItem *row : viewport->findChildren<StreamChatMessageItem *>())
        if (row->isVisibleTo(&window) && !row->visibleActions().isEmpty())
            seen.withBar.append(row);
    for (LumoraControl *control : viewport->findChildren<LumoraControl *>())
        if (control->isHovered() && control->isVisibleTo(&window) && !contains(control))
            seen.strayHover.append(control->toolTipText());
    // Tooltips are looked for among the top-level widgets, not below the viewport. The tooltip's
    // parent is taken as the control it belongs to, and that control's area is what the pointer is
    // checked against.
    for (QWidget *top : QApplication::topLevelWidgets())
        if (auto *tip = qobject_cast<LumoraToolTip *>(top); tip && tip->isVisible() && !contains(tip->parentWidget()))
            seen.strayTips.append(tip->text());
    return seen;
}

} // namespace

// The pointer at rest over the chat while a message a second pushes the
// rows up under it, in rows shown again for newer messages too: the row
// under the pointer shows its action bar, the one that moved away does not,
// never two at once (not for a frame), and no button or tooltip of the bar
// stays hovered where the pointer is not. The pointer rests on a row's
// avatar, its text and the place its bar shows in.
TEST_F(StreamTimelinePanelTest, TheActionBarFollowsAPointerAtRestAsMessagesPushTheRowsUnderIt)
{
    // Away from the window, wherever an earlier test left the pointer: it
    // comes in once the rows are there.
    QCursor::setPos(window.mapToGlobal(QPoint(window.width() + 50, window.height() + 50)));
    settle();
    QList<UnifiedEvent> events = stream_events::chats(1, 40);
    facade.liveEvents = events;
    makePanel();
    QWidget *viewport = panel->list()->viewport();
    // Finds the message row a third of the way across and at the given share of the viewport's
    // height, or null if there is none.
    const auto rowAt = [&](double share) {
        const QPoint point(viewport->width() / 3, static_cast<int>(viewport->height() * share));
        for (QWidget *widget = viewport->childAt(point); widget; widget = widget->parentWidget())
            if (auto *row = qobject_cast<StreamChatMessageItem *>(widget))
                return row;
        return static_cast<StreamChatMessageItem *>(nullptr);
    };
    struct Spot {
        const char *name;
        // A function, not a stored point: earlier spots have pushed the rows on, so the place is
        // worked out from the rows present when the spot's turn comes.
        std::function<QPoint()> place; // in the window
    };
    const QList<Spot> spots{
        {"the avatar",
         [&] {
             QWidget *avatar = rowAt(0.5)->avatar();
             return avatar->mapTo(&window, QPoint(avatar->width() / 2, 6));
         }},
        {"the text",
         [&] {
             StreamChatMessageItem *row = rowAt(0.8);
             return row->mapTo(&window, QPoint(row->width() / 3, row->height() * 2 / 3));
         }},
        {"where the bar shows",
         [&] {
             StreamChatMessageItem *row = rowAt(0.3);
             return row->mapTo(&window, QPoint(row->width() - 60, 30));
         }},
    };
    qint64 next = 41;
    for (const Spot &spot : spots) {
        SCOPED_TRACE(spot.name);
        // Fixed for all six messages of the spot. The mouse moves once and then rests, so later
        // hover changes must come from the rows moving and not from new mouse events.
        const QPoint at = spot.place();
        QTest::mouseMove(&window, at);
        settle();
        for (int message = 0; message < 6; ++message, ++next) {
            SCOPED_TRACE(next);
            events.append(stream_events::chat(next, QStringLiteral("message number %1").arg(next)));
            // Set directly instead of through publish(), whose layout() would force extra passes
            // and hide what the frames in between look like.
            facade.liveEvents = events;
            facade.notify();
            // A second of frames: the entry, the hover following it, a tooltip's wait.
            for (int frame = 0; frame < 62; ++frame) {
                clock.advance(16ms);
                QCoreApplication::processEvents();
                ASSERT_LE(hoverSeen(window, viewport, at).withBar.size(), 1) << "frame " << frame;
            }
            const HoverSeen seen = hoverSeen(window, viewport, at);
            ASSERT_NE(seen.under, nullptr);
            EXPECT_EQ(seen.withBar, QList<StreamChatMessageItem *>{seen.under});
            EXPECT_TRUE(seen.under->isHovered());
            EXPECT_EQ(seen.strayHover, QStringList());
            EXPECT_EQ(seen.strayTips, QStringList());
        }
    }
    // More messages came than there are rows: rows left the view and took new ones.
    EXPECT_GT(events.size(), 3 * panel->list()->builtRowCount());
}
