/*
 * Tests the history screen over a fake core: the list of session cards, the detail of one session
 * with its event log, and the merge dialog. The fixture fills the core with three sessions,
 * statistics and events, and the expected texts and counts follow from those numbers. The tests
 * click or call the view, wait until its controller has finished loading, and then check the
 * widgets and the calls the core recorded. The core can be told to refuse its next call of a given
 * name, which is how the error paths are reached. Screen and cards are fetched anew after a
 * reload, because the list rebuilds them.
 */
#include "app/presentation/history/desktop_history_core.h"
#include "core/events/domain/chat/chat_message_fragment.h"
#include "core/events/domain/payloads/chat_message_payload.h"
#include "core/events/domain/payloads/follow_payload.h"
#include "core/sessions/domain/platform_stream.h"
#include "features/history/application/history_merge_controller.h"
#include "features/history/application/history_session_detail_controller.h"
#include "features/history/application/history_session_list_controller.h"
#include "features/history/presentation/history_event_log.h"
#include "features/history/presentation/history_event_row.h"
#include "features/history/presentation/history_merge_dialog.h"
#include "features/history/presentation/history_metrics_grid.h"
#include "features/history/presentation/history_screen.h"
#include "features/history/presentation/history_session_card.h"
#include "features/history/presentation/history_session_list.h"
#include "features/history/presentation/history_view_parts.h"
#include "features/stream/presentation/stream_selectable_text.h"
#include "features/stream/presentation/stream_view_context.h"
#include "ui/design_system/controls/lumora_button.h"
#include "ui/design_system/controls/lumora_chip.h"
#include "ui/design_system/controls/lumora_overlay.h"
#include "ui/design_system/controls/lumora_text.h"
#include "shell_fixture.h"
#include "support/fake_desktop_core.h"
#include "support/widget_artifact.h"
#include "support/clickable_controls.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QDir>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

namespace {

const UtcTime screenBase = UtcTime::fromMicros(1'741'000'000'000'000);
// Microseconds in an hour, as a 64-bit value: 3.6 billion does not fit into a 32-bit int, so the
// products below have to be computed in this type.
constexpr qint64 screenHourUs = 3'600'000'000LL;

// Session n starts n × 26 hours after the base time, so a higher index is a newer session and no
// two overlap. An ended one lasts 2 h 47 min, which the list test expects to read as "2h 47m";
// without an end it counts as open. The same index gives the same times on each call, so a
// throwaway session can be built just to read its start.
LumoraSession screenSession(int index, bool ended, QList<PlatformStream> streams = {})
{
    const UtcTime start = UtcTime::fromMicros(screenBase.micros() + index * 26 * screenHourUs);
    std::optional<UtcTime> end;
    if (ended)
        end = UtcTime::fromMicros(start.micros() + 2 * screenHourUs + 47 * 60'000'000LL);
    return LumoraSession(QStringLiteral("session-%1").arg(index), start, end, true, std::move(streams));
}

// A stream whose two start times are the same. The live id comes last and is optional, since most
// of the streams here do without one.
PlatformStream screenStream(const QString &id, StreamPlatform platform, UtcTime start, std::optional<UtcTime> end,
                            std::optional<QString> live = std::nullopt)
{
    return PlatformStream(id, platform, std::move(live), start, start, end);
}

// The events lie 30 seconds apart, counted from the base time and not from the start of their own
// session: sequence 13 is 6.5 minutes after the base. Session id and sequence together make the
// event id, so events of different sessions do not collide.
UnifiedEvent screenEvent(const QString &sessionId, qint64 sequence, StreamPlatform platform, const PlatformUser &user,
                         EventPayloadPtr payload, UnifiedEventType type = UnifiedEventType::chatMessage)
{
    const UtcTime at = UtcTime::fromMicros(screenBase.micros() + sequence * 30'000'000LL);
    return UnifiedEvent(QStringLiteral("event-%1-%2").arg(sessionId).arg(sequence), 1, type, platform,
                        QStringLiteral("p-%1").arg(sequence), std::nullopt, sessionId, at, at, sequence, user,
                        std::move(payload), EventPolicyDecision());
}

// Holds one set of data for the tests of this file. The tests change the stores and the failure
// table directly and then have the screen load again.
class HistoryScreenTest : public ShellTest {
protected:
    void SetUp() override
    {
        host.resize(1100, 860);
        host.show();
        const UtcTime start1 = screenSession(1, true).startedAt();
        // Stored from oldest to newest, while the list shows them the other way round. Card 0 is
        // therefore session 2, the open one, and removeLast() on the store takes exactly that one
        // away.
        core.historyStore = {
            screenSession(0, true, {screenStream(QStringLiteral("ps-a"), StreamPlatform::twitch,
                                                 screenSession(0, true).startedAt(), screenSession(0, true).endedAt())}),
            screenSession(1, true,
                          {screenStream(QStringLiteral("ps-b"), StreamPlatform::youtube, start1,
                                        UtcTime::fromMicros(start1.micros() + screenHourUs), QStringLiteral("yt-live-9")),
                           screenStream(QStringLiteral("ps-c"), StreamPlatform::kick, start1,
                                        UtcTime::fromMicros(start1.micros() + 2 * screenHourUs))}),
            screenSession(2, false, {screenStream(QStringLiteral("ps-d"), StreamPlatform::tiktok,
                                                  screenSession(2, false).startedAt(), std::nullopt)})};
        // Statistics exist for session 1 alone. Its three moderation actions give its card a third
        // chip in the footer, while the card of session 0 has to do with two. The total of 1234567
        // is long enough to show the grouping by three.
        SessionEventStatistics stats;
        stats.totalEvents = 1234567;
        stats.messages = 98765;
        stats.uniqueChatters = 4321;
        stats.likes = 120000;
        stats.follows = 87;
        stats.subscriptions = 12;
        stats.gifts = 5;
        stats.moderationActions = 3;
        core.historyStats.insert(QStringLiteral("session-1"), stats);
        const PlatformUser anna(StreamPlatform::youtube, QStringLiteral("yt-anna"), QStringLiteral("Anna"));
        const PlatformUser kai(StreamPlatform::kick, QStringLiteral("k-kai"), QStringLiteral("kai_k"));
        // A name the streamer gave to this viewer. It is stored under the user's key and is
        // expected to be shown ahead of the platform name.
        core.customNames.insert(kai.key(), QStringLiteral("Kai"));
        // Odd numbers are Anna on YouTube, even ones kai_k on Kick: six messages from each.
        for (int i = 1; i <= 12; ++i) {
            const bool even = i % 2 == 0;
            core.historyEventStore.append(screenEvent(
                QStringLiteral("session-1"), i, even ? StreamPlatform::kick : StreamPlatform::youtube, even ? kai : anna,
                std::make_shared<ChatMessagePayload>(QStringLiteral("Message number %1 from the chat").arg(i))));
        }
        // The thirteenth event is the only one that is not a chat message. With the highest
        // sequence it should be the last row of the log, and it is the one that carries a type
        // label.
        core.historyEventStore.append(screenEvent(QStringLiteral("session-1"), 13, StreamPlatform::youtube, anna,
                                                  std::make_shared<FollowPayload>(), UnifiedEventType::follow));
    }

    // What takes a click in each state pictured is a control to a screen reader.
    void saveScreenshot(QWidget &widget, const QString &name, bool dark)
    {
        // Checks the whole window and not just the widget that is pictured, so an open dialog is
        // covered as well.
        EXPECT_TRUE(everyClickableIsAControl(*widget.window())) << name.toStdString();
        const QString directory = qEnvironmentVariable("TEST_ARTIFACTS", QDir::tempPath()) + QStringLiteral("/history");
        QDir().mkpath(directory);
        // Children only: the widget's own window background would be the
        // platform's default grey, not the theme's.
        QImage image = renderAtTwiceTheSize(widget, scope.theme().scaffoldBackground());
        // The theme is part of the file name, so the pictures of both themes can stand side by
        // side in the same folder.
        const QString file = QStringLiteral("%1/%2_%3.png").arg(directory, name, dark ? "dark" : "light");
        EXPECT_TRUE(image.save(file)) << file.toStdString();
    }

    LumoraButton *topButton(const QString &label)
    {
        return topDialogButton(host, label);
    }

    // Replaces what the real screen would ask the user. Resumes are counted and timestamp requests
    // collected, the merge choice comes from a member, and confirming always says yes. The merge
    // and delete tests can therefore await their tasks directly, with no dialog to click.
    HistoryScreen::Actions screenActions()
    {
        HistoryScreen::Actions actions;
        actions.onSessionResumed = [this] { ++resumedCalls; };
        actions.onOpenTimestamps = [this](const QString &id) { timestampRequests.append(id); };
        actions.detailOverrides.chooseMerge = [this](QWidget *, QString) -> QCoro::Task<std::optional<QString>> {
            co_return mergeChoice;
        };
        actions.detailOverrides.confirm = [](QWidget *, QString, QString, QString,
                                             QString) -> QCoro::Task<bool> { co_return true; };
        return actions;
    }

    // The order matters: members are built from top to bottom, and `history` and `view` take
    // `core`, which has to stand before them. They are destroyed the other way round, so the core
    // also outlives both.
    QWidget host;
    FakeDesktopCore core;
    DesktopHistoryCore history{core};
    HistoryDialogContext dialog{scope, localization, toasts};
    StreamViewContext view{core, scope, localization, images, toasts, clock, QString(), {}, {}};
    int resumedCalls = 0;
    QStringList timestampRequests;
    // Read at the moment the merge asks for it, so a test sets it right before calling merge().
    // Left empty, it stands for a dialog closed without a choice.
    std::optional<QString> mergeChoice;
};

// A language, and whether the newest ended card's header is wider than the
// room beside Resume at 540 px.
struct NarrowCardCase {
    // Points to a string literal, which lives as long as the program. It also serves as the suffix
    // of the test's name, hence the plain two letters.
    const char *language;
    bool overflowsBesideResume;
};

class HistoryNarrowCardTest : public HistoryScreenTest, public testing::WithParamInterface<NarrowCardCase> {};

} // namespace

// At 540 px the header's parts do not fit side by side: each keeps its whole
// text, and the strip scrolls sideways to the last of them.
TEST_P(HistoryNarrowCardTest, TheHeaderStripKeepsEveryTextWholeAndScrollsToTheEnd)
{
    // Set before the screen is built, and checked through the language code, because a run in the
    // wrong language would measure the wrong text widths.
    localization.setLanguage(QString::fromLatin1(GetParam().language));
    ASSERT_EQ(localization.languageCode(), QString::fromLatin1(GetParam().language));
    host.resize(540, 860);
    HistoryScreen screen(dialog, history, &view, screenActions(), &host);
    screen.resize(host.size());
    screen.show();
    // Waits for the load and returns the cards that exist after it. It has to be called again
    // after each reload, as the earlier pointers then belong to the old list. It uses EXPECT
    // because an ASSERT needs a function that returns nothing.
    const auto loadedCards = [&] {
        EXPECT_TRUE(waitUntil([&] { return screen.list() && !screen.list()->controller().isLoading(); }));
        settle();
        return screen.list()->cards();
    };
    const auto expectWholeHeaders = [](const QList<HistorySessionCard *> &cards) {
        for (HistorySessionCard *card : cards) {
            SCOPED_TRACE(card->session().sessionId().toStdString());
            HistoryHeaderStrip *strip = card->headerStrip();
            ASSERT_NE(strip, nullptr);
            ASSERT_EQ(card->headerTextViews().size(), 3);
            // A shortened text differs from the full one, so comparing the two finds any part that
            // was cut to fit.
            for (LumoraText *part : card->headerTextViews())
                EXPECT_EQ(part->shownText(), part->text()) << "cut: " << part->text().toStdString();
            if (card->liveChip()) {
                EXPECT_GE(card->liveChip()->width(), card->liveChip()->sizeHint().width());
            }
            // The last part comes into view whole at the strip's end.
            strip->horizontalScrollBar()->setValue(strip->horizontalScrollBar()->maximum());
            // On a live card the chip comes behind the texts and is the last part. On the others
            // the last text takes that place.
            QWidget *last = card->liveChip() ? static_cast<QWidget *>(card->liveChip()) : card->headerTextViews().last();
            // The rectangle is taken in the viewport's coordinates after scrolling to the maximum.
            // To lie inside, the part must be narrower than the viewport and the strip's range
            // must reach far enough.
            const QRect inViewport(last->mapTo(strip->viewport(), QPoint(0, 0)), last->size());
            EXPECT_TRUE(strip->viewport()->rect().contains(inViewport))
                << inViewport.x() << "+" << inViewport.width() << " in " << strip->viewport()->width();
            // Back to the start, because the same strip is measured, pictured and scrolled again
            // later.
            strip->horizontalScrollBar()->setValue(0);
            if (card->resumeButton()) {
                // Both edges are converted to the card's coordinates, since strip and button may
                // have different parents. The right edge of the strip may touch the button but not
                // run under it.
                EXPECT_LE(strip->mapTo(card, QPoint(strip->width(), 0)).x(), card->resumeButton()->mapTo(card, QPoint()).x())
                    << "the strip ends before Resume";
            }
        }
    };
    QList<HistorySessionCard *> cards = loadedCards();
    ASSERT_EQ(cards.size(), 3);
    expectWholeHeaders(cards);

    // Without the open session the newest ended one offers Resume; its
    // header may no longer fit beside the button.
    core.historyStore.removeLast();
    screen.list()->controller().initialize();
    cards = loadedCards();
    ASSERT_EQ(cards.size(), 2);
    ASSERT_NE(cards[0]->resumeButton(), nullptr);
    expectWholeHeaders(cards);
    HistoryHeaderStrip *strip = cards[0]->headerStrip();
    // An ASSERT, because the part with the wheel makes sense only for a strip that really
    // overflows. The reverse is checked too: a strip that fits must have no range to scroll.
    ASSERT_EQ(strip->horizontalScrollBar()->maximum() > 0, GetParam().overflowsBesideResume);
    saveScreenshot(screen, QStringLiteral("history_list_540_resume_") + QString::fromLatin1(GetParam().language),
                   scope.theme().isDark());
    if (GetParam().overflowsBesideResume) {
        // A sideways turn of the wheel scrolls it, an upward one is the list's.
        const QPointF at(strip->width() / 2.0, strip->height() / 2.0);
        // One notch to the side: -120 in the horizontal angle and 0 in the vertical. It goes to
        // the viewport, as that is the widget that gets wheel events in a scroll area.
        QWheelEvent sideways(at, strip->mapToGlobal(at), QPoint(), QPoint(-120, 0), Qt::NoButton, Qt::NoModifier,
                             Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(strip->viewport(), &sideways);
        EXPECT_GT(strip->horizontalScrollBar()->value(), 0);
        const int scrolled = strip->horizontalScrollBar()->value();
        // One notch upward with no sideways part. The strip must not turn it into sideways
        // movement, so its position is compared with the value from before.
        QWheelEvent upward(at, strip->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                           Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(strip->viewport(), &upward);
        EXPECT_EQ(strip->horizontalScrollBar()->value(), scrolled);
    }
    // A click on the strip still opens the session.
    QTest::mouseClick(strip->viewport(), Qt::LeftButton, {}, QPoint(4, strip->height() / 2));
    settle();
    EXPECT_NE(screen.detail(), nullptr);
}

TEST_P(HistoryNarrowCardTest, WritesTheNarrowListScreenshots)
{
    localization.setLanguage(QString::fromLatin1(GetParam().language));
    host.resize(540, 860);
    // The screen is built inside the loop, after the theme is set, and is destroyed at the end of
    // each turn. No widget is carried over from the light picture to the dark one.
    for (const bool dark : {false, true}) {
        scope.setTheme(dark ? LumoraTheme::dark(QColor(0xA7, 0x8B, 0xFA)) : LumoraTheme::light(QColor(0xA7, 0x8B, 0xFA)));
        HistoryScreen screen(dialog, history, &view, screenActions(), &host);
        screen.resize(host.size());
        screen.show();
        ASSERT_TRUE(waitUntil([&] { return screen.list() && !screen.list()->controller().isLoading(); }));
        settle();
        saveScreenshot(screen, QStringLiteral("history_list_540_") + QString::fromLatin1(GetParam().language), dark);
    }
}

// Of the three languages only Russian is expected to overflow beside the Resume button at this
// width; the other two have to fit.
INSTANTIATE_TEST_SUITE_P(Languages, HistoryNarrowCardTest,
                         testing::Values(NarrowCardCase{"en", false}, NarrowCardCase{"ru", true}, NarrowCardCase{"ja", false}),
                         [](const testing::TestParamInfo<NarrowCardCase> &row) { return std::string(row.param.language); });

// Covers the order and the contents of the cards, then the rule for resuming: an open session at
// the top means that no card offers it, and without one the newest ended session does.
TEST_F(HistoryScreenTest, ListShowsCardsNewestFirstAndOffersResumeOnlyOnTheNewestEndedOne)
{
    HistoryScreen screen(dialog, history, &view, screenActions(), &host);
    screen.resize(host.size());
    screen.show();
    ASSERT_TRUE(waitUntil([&] { return screen.list() && !screen.list()->controller().isLoading(); }));
    settle();
    const QList<HistorySessionCard *> cards = screen.list()->cards();
    ASSERT_EQ(cards.size(), 3);
    EXPECT_EQ(cards[0]->session().sessionId(), QStringLiteral("session-2"));
    EXPECT_TRUE(cards[0]->showsLive());
    // The third header text is the duration. While the session is open the text for "live now"
    // stands there instead.
    EXPECT_EQ(cards[0]->headerTexts()[2], localization.text(QStringLiteral("ui.liveNow_6235bf")));
    EXPECT_EQ(cards[1]->headerTexts()[2], QStringLiteral("2h 47m"));
    EXPECT_EQ(cards[1]->platformIconCount(), 2);
    EXPECT_EQ(cards[0]->resumeButton(), nullptr) << "an open session is never resumed";
    EXPECT_EQ(cards[1]->resumeButton(), nullptr) << "only the first card may offer Resume";
    // Footer: streams, totals grouped by three, moderation only when above 0.
    ASSERT_EQ(cards[1]->footerChips().size(), 3);
    EXPECT_EQ(cards[1]->footerChips()[1]->label(),
              localization.text(QStringLiteral("ui.historyTotalEvents"), {{QStringLiteral("count"), QStringLiteral("1 234 567")}}));
    EXPECT_EQ(cards[2]->footerChips().size(), 2);
    // A single stream uses a text of its own for the singular.
    EXPECT_EQ(cards[2]->footerChips()[0]->label(),
              localization.text(QStringLiteral("ui.countAttachedStream_52342d"), {{QStringLiteral("count"), QStringLiteral("1")}}));

    // With the open session gone, the newest ended one offers Resume.
    core.historyStore.removeLast();
    screen.list()->controller().initialize();
    ASSERT_TRUE(waitUntil([&] { return !screen.list()->controller().isLoading(); }));
    settle();
    ASSERT_NE(screen.list()->cards()[0]->resumeButton(), nullptr);
    // The task waits for the confirmation, so it is started, the dialog is given time to appear,
    // its button is clicked, and only then is the task awaited. Awaiting it first would never get
    // to the click.
    QCoro::Task<void> resuming = screen.list()->resume(QStringLiteral("session-1"));
    settle();
    click(topButton(localization.text(QStringLiteral("ui.resumeSession_bcc407"))));
    awaitTask(std::move(resuming));
    EXPECT_EQ(resumedCalls, 1);
    // The recorded call includes the id, so this also proves that the right session went to the
    // core.
    EXPECT_TRUE(core.calls.contains(QStringLiteral("resumeHistorySession session-1")));

    // A refused resume keeps the page and shows the core's text.
    core.failNext.insert(QStringLiteral("resumeHistorySession"), QStringLiteral("Only the newest Lumora Session can be resumed."));
    resuming = screen.list()->resume(QStringLiteral("session-1"));
    settle();
    click(topButton(localization.text(QStringLiteral("ui.resumeSession_bcc407"))));
    awaitTask(std::move(resuming));
    EXPECT_EQ(resumedCalls, 1);
    ASSERT_FALSE(toasts.entries().isEmpty());
    EXPECT_TRUE(toasts.entries().last().message.contains(QStringLiteral("Only the newest Lumora Session")));
}

// A further page that fails shows its error row; the row itself grows the
// list, yet only another scroll or its Retry asks for the page again.
TEST_F(HistoryScreenTest, AFailedFurtherPageIsAskedForAgainOnlyByAScrollOrRetry)
{
    // Thirty sessions against pages of 25: the first page is full, and the second would bring the
    // remaining five.
    core.historyStore.clear();
    for (int i = 0; i < 30; ++i)
        core.historyStore.append(screenSession(i, true));
    HistoryScreen screen(dialog, history, &view, screenActions(), &host);
    screen.resize(host.size());
    screen.show();
    ASSERT_TRUE(waitUntil([&] { return screen.list() && !screen.list()->controller().isLoading(); }));
    settle();
    HistorySessionList *list = screen.list();
    ASSERT_EQ(list->cards().size(), 25);
    // Counts how often the core was asked for a page. The whole test turns on this number, because
    // a loop of failed requests would look the same on the screen.
    const auto pageRequests = [&] { return core.calls.count(QStringLiteral("historySessions")); };
    ASSERT_EQ(pageRequests(), 1);
    // Taken once for the search for the Retry button below; the rows of the list live inside it.
    QWidget *viewport = list->scrollArea()->viewport();
    // The streamer pages down with the keyboard: the press that comes near
    // the end lands on it.
    const auto pageDown = [&] {
        QTest::keyClick(list->scrollArea(), Qt::Key_PageDown);
        settle();
    };

    // Set before the first key press, because the request goes out as soon as the view comes near
    // the end.
    core.failNext.insert(QStringLiteral("historySessions"), QStringLiteral("database is locked"));
    // Pages down until a second request has gone out. The limit of 100 ends the loop if none ever
    // comes, and the checks below then report it.
    for (int presses = 0; presses < 100 && pageRequests() == 1; ++presses)
        pageDown();
    const QScrollBar *bar = list->scrollArea()->verticalScrollBar();
    // The view has to stand close enough to the end for another request to be possible. Otherwise
    // the unchanged count below would prove nothing.
    ASSERT_LT(bar->maximum() - bar->value(), 300) << "the error row stands near the end";
    ASSERT_TRUE(waitUntil([&] { return list->controller().loadMoreError().has_value(); }));
    // The condition is never met, so this just lets 50 ms pass with events being handled. A
    // request set off by the error row itself would turn up in that time.
    waitUntil([] { return false; }, 50);
    EXPECT_EQ(pageRequests(), 2) << "the error row asked for nothing";
    EXPECT_EQ(list->cards().size(), 25);
    ASSERT_TRUE(list->loadMoreError()->isVisible());
    EXPECT_TRUE(list->loadMoreError()->text().contains(QStringLiteral("database is locked")));

    // Paging on to the end asks again (refused once more).
    core.failNext.insert(QStringLiteral("historySessions"), QStringLiteral("database is locked"));
    pageDown();
    ASSERT_TRUE(waitUntil([&] { return pageRequests() == 3 && list->controller().loadMoreError().has_value(); }));
    waitUntil([] { return false; }, 50);
    EXPECT_EQ(pageRequests(), 3);

    // Retry loads the page.
    LumoraButton *retry = nullptr;
    // Retry is looked up by its visible label in the current language, among the buttons inside
    // the list.
    for (LumoraButton *button : viewport->findChildren<LumoraButton *>())
        if (button->isVisible() && button->label() == localization.text(QStringLiteral("ui.retry_9f5cd8")))
            retry = button;
    ASSERT_NE(retry, nullptr);
    click(retry);
    ASSERT_TRUE(waitUntil([&] { return list->cards().size() == 30; }));
    // Four requests in all: the first page, the two refusals and the one from Retry. The five
    // further cards were added to the 25 already there.
    EXPECT_EQ(pageRequests(), 4);
    EXPECT_FALSE(list->controller().loadMoreError().has_value());
}

TEST_F(HistoryScreenTest, DetailOpensFromTheListAndBackReloadsTheList)
{
    HistoryScreen screen(dialog, history, &view, screenActions(), &host);
    screen.resize(host.size());
    screen.show();
    ASSERT_TRUE(waitUntil([&] { return !screen.list()->controller().isLoading(); }));
    // The number of loads before the detail is opened. Coming back must add exactly one to it.
    const int listLoads = core.calls.count(QStringLiteral("historySessions"));
    // Card 1 is session 1, since the open session 2 stands above it.
    click(screen.list()->cards()[1]->openButton());
    settle();
    ASSERT_EQ(screen.selectedSessionId(), QStringLiteral("session-1"));
    ASSERT_TRUE(screen.detail());
    // The screen holds either the list or the detail. Any list pointer from before is no longer
    // valid at this point, so the list is fetched again after going back.
    EXPECT_FALSE(screen.list());
    ASSERT_TRUE(waitUntil([&] { return !screen.detail()->controller().isLoading(); }));
    settle();
    HistoryEventLog *log = screen.detail()->eventLog();
    // Twelve messages and one follow. The follow coming last shows that the log runs upward by
    // sequence, unlike the list of sessions.
    ASSERT_EQ(log->rows().size(), 13);
    EXPECT_EQ(log->rows().last()->typeLabel()->text(), QStringLiteral("Follow"));
    // The screen does not open the timestamps itself but passes the session's id to the callback,
    // which the fixture collects.
    click(screen.detail()->timestampsButton());
    EXPECT_EQ(timestampRequests, QStringList{QStringLiteral("session-1")});

    click(screen.detail()->backButton());
    settle();
    EXPECT_FALSE(screen.selectedSessionId());
    ASSERT_TRUE(screen.list());
    ASSERT_TRUE(waitUntil([&] { return !screen.list()->controller().isLoading(); }));
    EXPECT_EQ(core.calls.count(QStringLiteral("historySessions")), listLoads + 1) << "the list loads anew";
}

// Runs through a merge, a refused merge and a deletion one after the other. The steps build on
// each other: session 0 is gone after the first and session 1 after the last, which leaves the
// live session for the final checks.
TEST_F(HistoryScreenTest, MergeAndDeleteFromTheDetailReturnToAListWithoutTheSource)
{
    HistoryScreen screen(dialog, history, &view, screenActions(), &host);
    screen.resize(host.size());
    screen.show();
    screen.openSession(QStringLiteral("session-1"));
    ASSERT_TRUE(waitUntil([&] { return !screen.detail()->controller().isLoading(); }));
    settle();
    EXPECT_TRUE(screen.detail()->mergeButton()->isEnabled());
    // The chosen session is the source and the opened one the target, and the core's call names
    // them in that order. Session 0 therefore disappears from the list, while session 1 stays.
    mergeChoice = QStringLiteral("session-0");
    awaitTask(screen.detail()->merge());
    EXPECT_TRUE(core.calls.contains(QStringLiteral("mergeHistorySessions session-0 session-1")));
    settle();
    ASSERT_TRUE(screen.list());
    ASSERT_TRUE(waitUntil([&] { return !screen.list()->controller().isLoading(); }));
    QStringList ids;
    for (const LumoraSession &session : screen.list()->controller().sessions())
        ids.append(session.sessionId());
    // The expected list is in parentheses because its comma inside the braces would otherwise
    // split the macro's arguments.
    EXPECT_EQ(ids, (QStringList{QStringLiteral("session-2"), QStringLiteral("session-1")}));

    // A refused merge shows the failure under the header and stays.
    screen.openSession(QStringLiteral("session-1"));
    ASSERT_TRUE(waitUntil([&] { return !screen.detail()->controller().isLoading(); }));
    // The refusal comes from this entry and not from the unknown id chosen in the next line. The
    // detail must stay open, as the streamer still has to read the reason.
    core.failNext.insert(QStringLiteral("mergeHistorySessions"), QStringLiteral("The active Lumora Session cannot be merged."));
    mergeChoice = QStringLiteral("session-x");
    awaitTask(screen.detail()->merge());
    settle();
    ASSERT_TRUE(screen.detail());
    EXPECT_TRUE(screen.detail()->actionErrorText()->isVisible());
    EXPECT_TRUE(screen.detail()->actionErrorText()->text().contains(QStringLiteral("cannot be merged")));

    // The fixture's confirm answers yes, so the deletion runs to its end without a dialog.
    awaitTask(screen.detail()->remove());
    settle();
    EXPECT_TRUE(core.calls.contains(QStringLiteral("deleteHistorySession session-1")));
    ASSERT_TRUE(screen.list());

    // The live session can be neither merged nor deleted.
    screen.openSession(QStringLiteral("session-2"));
    ASSERT_TRUE(waitUntil([&] { return !screen.detail()->controller().isLoading(); }));
    settle();
    EXPECT_TRUE(screen.detail()->showsLive());
    EXPECT_FALSE(screen.detail()->mergeButton()->isEnabled());
    EXPECT_FALSE(screen.detail()->deleteButton()->isEnabled());
}

// Checks each row as text, colour, initial and clipboard content, mostly with names that are hard
// to draw: a broken character, an emoji, nothing but blanks, and one that reverses the writing
// direction.
TEST_F(HistoryScreenTest, EventRowsNameTheViewerAndDrawTheirParts)
{
    const PlatformUser anna(StreamPlatform::youtube, QStringLiteral("yt-anna"), QStringLiteral("Anna"));
    const PlatformUser kai(StreamPlatform::kick, QStringLiteral("k-kai"), QStringLiteral("kai_k"));
    // Half of a surrogate pair on its own, which is not valid text. It is expected to be drawn as
    // U+FFFD, and that sign also becomes the initial.
    const PlatformUser broken(StreamPlatform::twitch, QStringLiteral("t-b"), QString(QChar(0xD800)) + QStringLiteral("x"));
    // The initial skips the blanks in front and keeps the emoji whole. The emoji takes two UTF-16
    // units, so taking just the first QChar would leave half a character.
    const PlatformUser emoji(StreamPlatform::twitch, QStringLiteral("t-e"), QStringLiteral("  \U0001F600 smile"));
    // No visible character gives an initial, so "?" is expected, while the row itself keeps the
    // three blanks as the name.
    const PlatformUser blank(StreamPlatform::twitch, QStringLiteral("t-0"), QStringLiteral("   "));
    // Holds a right-to-left override and a line break. The override stays but is kept inside the
    // isolates, and the break becomes a blank, so the row remains one paragraph.
    const PlatformUser reversing(StreamPlatform::twitch, QStringLiteral("t-r"), QStringLiteral("Eve\u202E\nmaps"));
    // A name is set apart from the message after it (U+2068 … U+2069).
    const auto apart = [](const QString &name) { return QStringLiteral("\u2068") + name + QStringLiteral("\u2069"); };
    core.customNames.insert(kai.key(), QStringLiteral("Kai"));
    const ChatFragmentList fragments{std::make_shared<ChatTextFragment>(QStringLiteral("hi ")),
                                     std::make_shared<ChatEmoteFragment>(QStringLiteral("e1"), QStringLiteral("Kappa"),
                                                                         QStringLiteral("https://cdn.example/e1.png"),
                                                                         false, 1.5)};
    // One event and what its row must show. The name colour goes with the platform, not with the
    // viewer, and an empty label means that the row has no type label, as is the case for chat
    // messages.
    struct RowCase {
        UnifiedEvent event;
        QString text;
        QString initial;
        QColor nameColor;
        QString label;
    };
    const QList<RowCase> cases{
        {screenEvent(QStringLiteral("s"), 1, StreamPlatform::youtube, anna, std::make_shared<ChatMessagePayload>(QStringLiteral("hello"))),
         apart(QStringLiteral("Anna")) + QStringLiteral(": hello"), QStringLiteral("A"), QColor(0xFF, 0x5A, 0x5F), QString()},
        {screenEvent(QStringLiteral("s"), 2, StreamPlatform::kick, kai, std::make_shared<ChatMessagePayload>(QStringLiteral("yo"))),
         apart(QStringLiteral("Kai")) + QStringLiteral(" (") + apart(QStringLiteral("kai_k")) + QStringLiteral("): yo"),
         QStringLiteral("K"), QColor(0x53, 0xFC, 0x18), QString()},
        {screenEvent(QStringLiteral("s"), 3, StreamPlatform::twitch, broken, std::make_shared<ChatMessagePayload>(QStringLiteral("ok"))),
         apart(QString(QChar(0xFFFD)) + QStringLiteral("x")) + QStringLiteral(": ok"), QString(QChar(0xFFFD)), QColor(0x9B, 0x6C, 0xFF), QString()},
        {screenEvent(QStringLiteral("s"), 4, StreamPlatform::twitch, emoji, std::make_shared<ChatMessagePayload>(QStringLiteral("ok"))),
         apart(QStringLiteral("  \U0001F600 smile")) + QStringLiteral(": ok"), QStringLiteral("\U0001F600"), QColor(0x9B, 0x6C, 0xFF), QString()},
        {screenEvent(QStringLiteral("s"), 5, StreamPlatform::twitch, blank, std::make_shared<ChatMessagePayload>(QStringLiteral("ok"))),
         apart(QStringLiteral("   ")) + QStringLiteral(": ok"), QStringLiteral("?"), QColor(0x9B, 0x6C, 0xFF), QString()},
        {screenEvent(QStringLiteral("s"), 6, StreamPlatform::youtube, anna, std::make_shared<FollowPayload>(), UnifiedEventType::follow),
         apart(QStringLiteral("Anna")) + QStringLiteral(": ") + FollowPayload().summary(), QStringLiteral("A"),
         QColor(0xFF, 0x5A, 0x5F), QStringLiteral("Follow")},
        // A reversing, line-breaking name reorders nothing after it and stays on its line.
        {screenEvent(QStringLiteral("s"), 8, StreamPlatform::twitch, reversing,
                     std::make_shared<ChatMessagePayload>(QStringLiteral("ok"))),
         apart(QStringLiteral("Eve\u202E maps")) + QStringLiteral(": ok"), QStringLiteral("E"), QColor(0x9B, 0x6C, 0xFF),
         QString()},
    };
    for (const RowCase &c : cases) {
        HistoryEventRow row(dialog, history, &view, c.event, &host);
        EXPECT_EQ(row.content()->toPlainText(), c.text) << c.text.toStdString();
        // One block means that no part of the name or the message began a new paragraph.
        EXPECT_EQ(row.content()->document()->blockCount(), 1) << c.text.toStdString();
        EXPECT_EQ(row.avatarInitial(), c.initial) << c.text.toStdString();
        // The very first piece of text in the row belongs to the name, so its format carries the
        // name's colour.
        const QTextCharFormat name = row.content()->document()->begin().begin().fragment().charFormat();
        EXPECT_EQ(name.foreground().color(), c.nameColor) << c.text.toStdString();
        EXPECT_EQ(row.typeLabel() ? row.typeLabel()->text() : QString(), c.label);
        // The time in front depends on the format in use, so only the end with the sequence number
        // is compared.
        EXPECT_TRUE(row.timeText()->text().endsWith(QStringLiteral(" \u00B7 #") + QString::number(c.event.sequence())));
        // The isolates shape the drawn row; the copied row is the text without them.
        row.content()->selectAll();
        row.content()->copy();
        // The expected clipboard text is derived from the drawn one by taking out U+2068 and
        // U+2069. The override in the last name is not removed here, so it has to survive the
        // copy.
        QString copied = c.text;
        copied.remove(QChar(0x2068)).remove(QChar(0x2069));
        EXPECT_EQ(QGuiApplication::clipboard()->text(), copied) << c.text.toStdString();
    }
    // The message comes with fragments, a text and an emote, so the row has to draw from these and
    // put an image where the emote's name stands in the plain text. At scale 1 the emote would be
    // 24 px high: 24 × 1.5 = 36.
    HistoryEventRow emote(dialog, history, &view,
                          screenEvent(QStringLiteral("s"), 7, StreamPlatform::twitch, anna,
                                      std::make_shared<ChatMessagePayload>(QStringLiteral("hi Kappa"), fragments)),
                          &host);
    EXPECT_EQ(emote.inlineImageSizes(), QList<qreal>{36.0}) << "an emote at scale 1.5 is 36 px";
}

// Pure arithmetic through static functions, so no screen is built and the border widths can be
// asked for directly.
TEST_F(HistoryScreenTest, GridColumnsAndEventLogHeightFollowTheirWidths)
{
    EXPECT_EQ(HistoryMetricsGrid::columnsFor(719), 2);
    // With two columns there is one gap of 8: (719 - 8) / 2 = 355.5. From 720 on there are three
    // columns and two gaps: (720 - 16) / 3 is about 234.67.
    EXPECT_DOUBLE_EQ(HistoryMetricsGrid::tileWidthFor(719), (719.0 - 8) / 2);
    EXPECT_EQ(HistoryMetricsGrid::columnsFor(720), 3);
    EXPECT_NEAR(HistoryMetricsGrid::tileWidthFor(720), 234.67, 0.01);
    // Eight tiles in three columns: rows of 3, 3 and 2.
    QList<int> perRow(3, 0);
    // A tile's row is its top edge divided by the height of a tile plus the gap. Tiles 0 to 2 give
    // row 0, 3 to 5 row 1, and 6 and 7 row 2.
    for (int i = 0; i < 8; ++i)
        ++perRow[static_cast<int>(HistoryMetricsGrid::tileRect(i, 720).top() / (HistoryMetricsGrid::tileHeight + 8))];
    EXPECT_EQ(perRow, (QList<int>{3, 3, 2}));
    // One width from each of the three steps of the log's height. The exact borders between the
    // steps are not tested here.
    for (const auto &[width, log] : std::vector<std::pair<int, int>>{{500, 420}, {1000, 560}, {1400, 680}})
        EXPECT_EQ(HistorySessionDetail::eventLogHeightFor(width), log) << width;
}

TEST_F(HistoryScreenTest, WritesScreenshots)
{
    for (const bool dark : {false, true}) {
        scope.setTheme(dark ? LumoraTheme::dark(QColor(0xA7, 0x8B, 0xFA)) : LumoraTheme::light(QColor(0xA7, 0x8B, 0xFA)));
        settle();
        {
            // In a block of its own, so the screen is gone from the host before the merge dialog
            // is opened and pictured.
            HistoryScreen screen(dialog, history, &view, screenActions(), &host);
            screen.resize(host.size());
            screen.show();
            ASSERT_TRUE(waitUntil([&] { return !screen.list()->controller().isLoading(); }));
            settle();
            saveScreenshot(screen, QStringLiteral("history_list"), dark);
            screen.openSession(QStringLiteral("session-1"));
            ASSERT_TRUE(waitUntil([&] { return !screen.detail()->controller().isLoading(); }));
            settle();
            settle();
            saveScreenshot(screen, QStringLiteral("history_detail"), dark);
        }
        const HistoryMergeDialog::Parts merge = HistoryMergeDialog::open(&host, dialog, history, QStringLiteral("session-1"));
        ASSERT_TRUE(waitUntil([&] { return merge.controller && !merge.controller->isLoading(); }));
        // Merging needs a chosen source, so one is selected before the button is expected to be
        // enabled. The picture thus shows the dialog ready to proceed.
        merge.controller->select(QStringLiteral("session-0"));
        settle();
        EXPECT_TRUE(merge.proceed->isEnabled());
        saveScreenshot(host, QStringLiteral("history_merge_dialog"), dark);
        // Closed before the next turn, which changes the theme and builds a new screen in the same
        // host.
        merge.route->close();
        settle();
    }
}
