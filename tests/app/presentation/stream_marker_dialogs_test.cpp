// The stream markers dialog and the marker editor: listing, deleting,
// links, the live-session rule, adjustment limits and saving.
#include "history_dialogs_fixture.h"
#include "ui/design_system/controls/lumora_icon_tile.h"
#include "ui/design_system/controls/lumora_overlay.h"

#include <QScrollArea>
#include <QTest>
#include <QScrollBar>

#include <algorithm>

TEST_F(HistoryDialogsTest, MarkersDialogListsTheSessionsMarkersAndDeletesAfterConfirmation)
{
    // Stored out of order and with a marker of another session, so the dialog has to filter by
    // session and sort by time: m-early at -5 s comes before m-late at +90 s.
    core.markers = {storedMarker(QStringLiteral("m-late"), QStringLiteral("s1"), 90, QStringLiteral("Boss fight")),
                    storedMarker(QStringLiteral("m-other"), QStringLiteral("s2"), 10, QStringLiteral("Elsewhere")),
                    storedMarker(QStringLiteral("m-early"), QStringLiteral("s1"), -5, std::nullopt,
                                 StreamMarkerAuthor(StreamMarkerAuthorRole::moderator, QStringLiteral("Ann"),
                                                    QStringLiteral("mod-1")))};
    const StreamMarkersDialog::Parts parts = StreamMarkersDialog::open(&host, dialog, core, QStringLiteral("s1"));
    settle();
    ASSERT_TRUE(parts.view);
    ASSERT_EQ(parts.view->markers().size(), 2);
    const QList<QStringList> rows = parts.view->rowTexts();
    EXPECT_EQ(rows[0][0], QStringLiteral("1"));
    EXPECT_EQ(rows[0][1], localization.text(QStringLiteral("ui.untitledMoment_705693")));
    // The row shows the adjusted moment, five seconds before the capture, and the adjustment with
    // the minus sign U+2212 rather than a hyphen.
    EXPECT_EQ(rows[0][2],
              localization.text(QStringLiteral("ui.markedTimeAdjustmentFromCapture_f35e36"),
                                {{QStringLiteral("time"),
                                  formatStreamMarkerClock(historyCaptureTime - std::chrono::seconds(5))},
                                 {QStringLiteral("adjustment"), QStringLiteral("\u221200:05")}}));
    EXPECT_TRUE(rows[0][3].contains(core.markers[2].createdBy().label()));
    EXPECT_EQ(rows[0][4], localization.text(QStringLiteral("ui.sessionMarkerOnly_a7b4e0")));
    EXPECT_EQ(rows[1][0], QStringLiteral("2"));
    EXPECT_EQ(rows[1][1], QStringLiteral("Boss fight"));
    // Counts the rows of this session, 2 of the 3 stored markers.
    EXPECT_EQ(parts.view->countText()->text(), QStringLiteral("2"));
    EXPECT_FALSE(parts.view->emptyText()->isVisible());

    // Cancelled: nothing deleted.
    click(parts.view->deleteButtons()[1]);
    settle();
    click(topButton(localization.text(QStringLiteral("ui.cancel_77dfd2"))));
    settle();
    // The store still holds all three, the other session's marker included.
    EXPECT_EQ(core.markers.size(), 3);

    // Buttons follow the shown order, not the stored one: index 1 is m-late, although it comes
    // first in the store.
    click(parts.view->deleteButtons()[1]);
    settle();
    confirmTopDialog(QStringLiteral("ui.deleteTimestamp_4cc344"));
    EXPECT_TRUE(core.calls.contains(QStringLiteral("deleteStreamMarker m-late")));
    // The open dialog must drop the row by itself; it is not opened again here.
    ASSERT_EQ(parts.view->markers().size(), 1);
    EXPECT_EQ(parts.view->markers()[0].markerId(), QStringLiteral("m-early"));

    // A refused delete shows its error and keeps the list.
    core.failNext.insert(QStringLiteral("deleteStreamMarker"), QStringLiteral("disk full"));
    // One row is left after the first deletion, so m-early is still at index 0.
    click(parts.view->deleteButtons()[0]);
    settle();
    confirmTopDialog(QStringLiteral("ui.deleteTimestamp_4cc344"));
    EXPECT_TRUE(parts.view->errorText().contains(QStringLiteral("disk full")));
    EXPECT_EQ(parts.view->markers().size(), 1);
    parts.route->close();
    settle();
}

TEST_F(HistoryDialogsTest, MarkerChipsLinkOnlyYouTubeVideosAndOpenOnlyWebAddresses)
{
    // Three cases: a YouTube stamp whose id has blanks around it, one whose id is nothing but
    // blanks, and a Twitch stamp with a usable id. The first offset has a fraction to show how it
    // is cut.
    const QList<StreamMarkerPlatformTimestamp> stamps{
        {StreamPlatform::youtube, QStringLiteral("ps-1"), QStringLiteral(" vid42 "),
         std::chrono::seconds(3723) + std::chrono::milliseconds(900)},
        {StreamPlatform::youtube, QStringLiteral("ps-2"), QStringLiteral("  "), std::chrono::seconds(10)},
        {StreamPlatform::twitch, QStringLiteral("ps-3"), QStringLiteral("twitch-vod"), std::chrono::seconds(10)}};
    const UtcTime marked = historyCaptureTime;
    core.markers = {StreamMarker(QStringLiteral("m-1"), QStringLiteral("s1"), historyCaptureTime, marked,
                                 QStringLiteral("Clip"), marked, marked, StreamMarkerAuthor::streamer(), stamps)};
    const StreamMarkersDialog::Parts parts = StreamMarkersDialog::open(&host, dialog, core, QStringLiteral("s1"));
    settle();
    QList<QUrl> opened;
    bool answer = true;
    // Replaces the real opener, so no browser starts. The lambda records each address and returns
    // whatever "answer" holds at that moment.
    parts.view->setUrlOpener([&](const QUrl &url) {
        opened.append(url);
        return answer;
    });
    ASSERT_EQ(parts.view->chips().size(), 1);
    const QList<StreamMarkerTimestampChip *> chips = parts.view->chips().first();
    ASSERT_EQ(chips.size(), 3);
    ASSERT_TRUE(chips[0]->link());
    // 3723.9 s is 1 h, 2 min and 3 s; the fraction is dropped, not rounded up to 04.
    EXPECT_EQ(chips[0]->offsetText(), QStringLiteral("01:02:03"));
    EXPECT_FALSE(chips[1]->link()) << "a YouTube stamp without a video id is plain";
    EXPECT_FALSE(chips[2]->link()) << "a Twitch stamp never links";

    click(chips[0]);
    ASSERT_EQ(opened.size(), 1);
    // The id is trimmed before it goes into the address, and the time is given in whole seconds.
    EXPECT_EQ(opened.first().toString(), QStringLiteral("https://www.youtube.com/watch?v=vid42&t=3723s"));
    EXPECT_TRUE(parts.view->errorText().isEmpty());

    answer = false;
    click(chips[0]);
    // An opener that returns false must lead to a visible error, since otherwise the click would
    // seem to do nothing.
    EXPECT_EQ(parts.view->errorText(), localization.text(QStringLiteral("ui.windowsCouldNotOpenTheYouTubeLink_0f41a1")));
    // Only web addresses leave the program.
    opened.clear();
    answer = true;
    // Called directly because the only linked chip here carries a web address and could not reach
    // this check. The opener would answer true, so an empty list shows that it was not asked.
    parts.view->openLink(QUrl(QStringLiteral("file:///etc/passwd")));
    EXPECT_TRUE(opened.isEmpty());
    parts.route->close();
    settle();
}

// "Add timestamp" clicked twice quickly through the window, as a hand does:
// the editor opens and stays open (the second press lands on its barrier).
TEST_F(HistoryDialogsTest, AddTimestampClickedTwiceQuicklyKeepsItsEditorOpen)
{
    core.historyStore = {LumoraSession(QStringLiteral("s1"), historyCaptureTime)};
    // The add button is shown only while the session is the active one, so it is set both in the
    // history and as active.
    core.active = LumoraSession(QStringLiteral("s1"), historyCaptureTime);
    const StreamMarkersDialog::Parts parts = StreamMarkersDialog::open(&host, dialog, core, QStringLiteral("s1"));
    settle();
    LumoraButton *add = parts.view->addButton();
    ASSERT_TRUE(add->isVisible());
    // The events go to the window and not to the button. This way the second press is given to
    // whatever lies on top at that point; sent straight to the button, it would pass under the
    // editor's barrier and prove nothing.
    QTest::mouseDClick(host.window()->windowHandle(), Qt::LeftButton, {}, add->mapTo(host.window(), add->rect().center()));
    settle();
    // Two overlays are the markers dialog and the editor above it. One would mean that the second
    // press closed the editor.
    ASSERT_EQ(LumoraOverlay::openOverlays(host.window()).size(), 2) << "the editor was dismissed as it opened";
    for (LumoraOverlay *overlay : LumoraOverlay::openOverlays(host.window()))
        overlay->close();
    settle();
}

TEST_F(HistoryDialogsTest, MarkersCanBeAddedOnlyToTheLiveSessionWithoutDemoData)
{
    core.historyStore = {LumoraSession(QStringLiteral("s1"), historyCaptureTime)};
    const StreamMarkersDialog::Parts parts = StreamMarkersDialog::open(&host, dialog, core, QStringLiteral("s1"));
    settle();
    // The session is in the history but not active, so markers can be read and not added.
    EXPECT_FALSE(parts.view->canAdd());
    EXPECT_FALSE(parts.view->addButton()->isVisibleTo(parts.view));
    EXPECT_EQ(parts.view->emptyHint()->text(), localization.text(QStringLiteral("ui.thisLumoraSessionDoesNotHaveAny_f5ff13")));

    core.active = LumoraSession(QStringLiteral("s1"), historyCaptureTime);
    // The dialog stays open: the signal alone has to make it read the active session again and
    // change the button and the hint.
    Q_EMIT core.changed();
    settle();
    EXPECT_TRUE(parts.view->canAdd());
    EXPECT_FALSE(parts.view->addButton()->isHidden());
    EXPECT_EQ(parts.view->emptyHint()->text(),
              localization.text(QStringLiteral("ui.pressAltKWhenSomethingWorthRevisiting_5014ae")));

    // The session is still the active one here, so the demo data alone must be what forbids
    // adding.
    DemoWorkspaceData demo = DemoWorkspaceData::build(historyCaptureTime);
    core.demo = &demo;
    Q_EMIT core.changed();
    settle();
    EXPECT_FALSE(parts.view->canAdd()) << "no marker for a demo session";
    // The core holds a plain pointer to the local demo data, so it is cleared before that goes out
    // of scope.
    core.demo = nullptr;
    parts.route->close();
    settle();
}

// One row of the table below: where the editor starts, the moves made in order, and the value and
// badge expected at the end.
struct MarkerAdjustmentCase {
    const char *name;
    std::optional<int> existingSeconds; // an existing marker's adjustment
    // A step adds its signed amount to the current value, a slide goes to the given position, and
    // "now" ignores its amount.
    QList<std::pair<char, double>> moves; // 's' step, 'l' slide, 'n' now
    double value;
    // UTF-8 text, because the badges use the signs U+00B1 and U+2212. It is read with fromUtf8()
    // for the same reason.
    const char *badge;
};

class MarkerEditorLimitsTest : public HistoryDialogsTest, public ::testing::WithParamInterface<MarkerAdjustmentCase> {};

TEST_P(MarkerEditorLimitsTest, KeepsTheAdjustmentWithinTenMinutesOnFiveSecondSlides)
{
    const MarkerAdjustmentCase &c = GetParam();
    core.historyStore = {LumoraSession(QStringLiteral("s1"), historyCaptureTime)};
    std::optional<StreamMarker> existing;
    // Without an existing marker the editor opens for a new one, which starts at the capture
    // itself.
    if (c.existingSeconds)
        existing = storedMarker(QStringLiteral("m-1"), QStringLiteral("s1"), *c.existingSeconds, std::nullopt);
    const StreamMarkerEditorDialog::Parts parts =
        StreamMarkerEditorDialog::open(&host, dialog, core, historyCaptureTime, QStringLiteral("s1"), existing);
    settle();
    for (const auto &[kind, amount] : c.moves) {
        if (kind == 's')
            parts.view->step(amount);
        else if (kind == 'l')
            parts.view->slideTo(amount);
        else
            parts.view->resetToCapture();
    }
    EXPECT_DOUBLE_EQ(parts.view->adjustmentValue(), c.value);
    EXPECT_EQ(parts.view->adjustmentBadge()->text(), QString::fromUtf8(c.badge));
    // The slider must follow steps and resets too, not only its own moves.
    EXPECT_DOUBLE_EQ(parts.view->slider()->value(), c.value);
    parts.route->close();
    settle();
}

INSTANTIATE_TEST_SUITE_P(
    Moves, MarkerEditorLimitsTest,
    ::testing::Values(
        MarkerAdjustmentCase{"newStartsAtCapture", std::nullopt, {}, 0, "\u00B100:00"},
        MarkerAdjustmentCase{"existingKeepsItsAdjustment", -45, {}, -45, "\u221200:45"},
        MarkerAdjustmentCase{"stepFromSeven", 7, {{'s', 15}}, 22, "+00:22"},
        MarkerAdjustmentCase{"slideSnapsToFive", 7, {{'s', 15}, {'l', 21.0}}, 20, "+00:20"},
        MarkerAdjustmentCase{"slideSnapsUp", std::nullopt, {{'l', 23.0}}, 25, "+00:25"},
        MarkerAdjustmentCase{"stepStopsAtMinusTen", std::nullopt, {{'l', -590}, {'s', -60}}, -600, "\u221210:00"},
        MarkerAdjustmentCase{"stepStopsAtPlusTen", std::nullopt, {{'s', 60}, {'l', 598}, {'s', 15}}, 600, "+10:00"},
        MarkerAdjustmentCase{"existingBeyondTenIsClamped", 900, {}, 600, "+10:00"},
        MarkerAdjustmentCase{"nowResets", 30, {{'n', 0}}, 0, "\u00B100:00"}),
    [](const ::testing::TestParamInfo<MarkerAdjustmentCase> &row) { return std::string(row.param.name); });

TEST_F(HistoryDialogsTest, MarkerEditorSavesTheRoundedMomentOnceTheSessionIsLoaded)
{
    // The stream started ten minutes before the capture, which makes the preview's first offset
    // 00:10:00; a step of -30 s then gives 00:09:30.
    const PlatformStream youtube(QStringLiteral("ps-1"), StreamPlatform::youtube, QStringLiteral("vid"),
                                 historyCaptureTime - std::chrono::minutes(10), historyCaptureTime - std::chrono::minutes(10));
    core.historyStore = {LumoraSession(QStringLiteral("s1"), historyCaptureTime - std::chrono::minutes(10), std::nullopt,
                                       true, {youtube})};
    StreamMarkerEditorDialog::Parts parts =
        StreamMarkerEditorDialog::open(&host, dialog, core, historyCaptureTime, QStringLiteral("s1"));
    settle();
    EXPECT_TRUE(parts.save->isEnabled());
    ASSERT_EQ(parts.view->previewChips().size(), 1);
    EXPECT_EQ(static_cast<StreamMarkerTimestampChip *>(parts.view->previewChips()[0])->offsetText(),
              QStringLiteral("00:10:00"));
    parts.view->step(-30);
    EXPECT_EQ(static_cast<StreamMarkerTimestampChip *>(parts.view->previewChips()[0])->offsetText(),
              QStringLiteral("00:09:30"))
        << "the preview follows the adjustment";
    // Blanks at both ends, to show that the editor passes the text on unchanged.
    QTest::keyClicks(parts.view->descriptionField()->input()->editor(), QStringLiteral("  Clutch play  "));
    click(parts.save);
    settle();
    ASSERT_EQ(core.markers.size(), 1);
    const StreamMarker &made = core.markers[0];
    EXPECT_EQ(made.sessionId(), QStringLiteral("s1"));
    // The capture time and the adjustment are stored apart, so moving the moment never rewrites
    // when it was captured.
    EXPECT_EQ(made.capturedAt(), historyCaptureTime);
    EXPECT_EQ(made.adjustment(), std::chrono::seconds(-30));
    EXPECT_EQ(made.description(), std::optional<QString>(QStringLiteral("  Clutch play  ")))
        << "sent as typed: the marker service trims it";
    // The result is held behind a pointer to an optional: it has a value only after a successful
    // save, and the refused save below leaves it empty.
    ASSERT_TRUE(parts.saved->has_value());
    EXPECT_TRUE(!parts.route || parts.route->isClosed()) << "a saved marker closes the editor";

    // A refused save keeps the editor open with the store's text.
    parts = StreamMarkerEditorDialog::open(&host, dialog, core, historyCaptureTime, QStringLiteral("s1"));
    settle();
    // The failure is set up under the name of the operation it should hit, and its text must reach
    // the editor's error line.
    core.failNext.insert(QStringLiteral("createStreamMarker"), QStringLiteral("Lumora Session no longer exists."));
    click(parts.save);
    settle();
    EXPECT_TRUE(parts.view->errorText().contains(QStringLiteral("Lumora Session no longer exists.")));
    EXPECT_FALSE(parts.route->isClosed());
    EXPECT_FALSE(parts.saved->has_value());
    EXPECT_TRUE(parts.save->isEnabled()) << "another try is possible";
    parts.route->close();
    settle();

    // A session that is gone leaves nothing to save.
    parts = StreamMarkerEditorDialog::open(&host, dialog, core, historyCaptureTime, QStringLiteral("s-gone"));
    settle();
    // No session with this id is in the store, so there is nothing a new marker could belong to
    // and saving stays off from the start.
    EXPECT_FALSE(parts.save->isEnabled());
    EXPECT_EQ(parts.view->errorText(), localization.text(QStringLiteral("ui.lumoraSessionNoLongerExists_c2de18")));
    parts.route->close();
    settle();
}

TEST_F(HistoryDialogsTest, MarkerEditorUpdatesAnExistingMarkerKeepingItsCapture)
{
    core.historyStore = {LumoraSession(QStringLiteral("s1"), historyCaptureTime)};
    core.markers = {storedMarker(QStringLiteral("m-1"), QStringLiteral("s1"), 12, QStringLiteral("Old"))};
    const StreamMarkersDialog::Parts list = StreamMarkersDialog::open(&host, dialog, core, QStringLiteral("s1"));
    settle();
    ASSERT_EQ(list.view->editButtons().size(), 1);
    click(list.view->editButtons()[0]);
    settle();
    // The editor is opened by the list's own button, so no parts are returned for it and it has to
    // be searched for in the window.
    auto *editor = host.window()->findChild<StreamMarkerEditorView *>();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->isEditing());
    EXPECT_DOUBLE_EQ(editor->adjustmentValue(), 12);
    EXPECT_EQ(editor->descriptionField()->input()->text(), QStringLiteral("Old"));
    // 12 + 15 gives 27. The value is off the five-second grid on purpose, as steps do not snap.
    editor->step(15);
    editor->descriptionField()->input()->setText(QString());
    click(topButton(localization.text(QStringLiteral("ui.saveChanges_179359"))));
    settle();
    EXPECT_TRUE(core.calls.contains(QStringLiteral("updateStreamMarker m-1")));
    ASSERT_EQ(core.markers.size(), 1);
    EXPECT_EQ(core.markers[0].capturedAt(), historyCaptureTime);
    EXPECT_EQ(core.markers[0].adjustment(), std::chrono::seconds(27));
    EXPECT_FALSE(core.markers[0].description()) << "an emptied description is none";
    // The list was open underneath all the time and must show the new moment, 27 s after the
    // capture, without being opened again.
    ASSERT_EQ(list.view->rowTexts().size(), 1);
    EXPECT_TRUE(list.view->rowTexts()[0][2].contains(formatStreamMarkerClock(historyCaptureTime + std::chrono::seconds(27))))
        << "the list reads the saved marker back";
    list.route->close();
    settle();
}

// A new marker's editor opens in its description: keys typed into the
// window land there without a click. An existing marker's does not.
TEST_F(HistoryDialogsTest, NewMarkerEditorTakesTypingInItsDescriptionAtOnce)
{
    // Keys sent to a window reach the focused widget, so the window has to be active before the
    // dialog opens and sets the focus.
    host.activateWindow();
    ASSERT_TRUE(waitUntil([&] { return host.isActiveWindow(); })) << "focus moves only in the active window";
    core.historyStore = {LumoraSession(QStringLiteral("s1"), historyCaptureTime)};
    StreamMarkerEditorDialog::Parts parts =
        StreamMarkerEditorDialog::open(&host, dialog, core, historyCaptureTime, QStringLiteral("s1"));
    settle();
    // The focus belongs to the inner edit widget, not to the field that wraps it.
    QWidget *field = parts.view->descriptionField()->input()->editor();
    EXPECT_EQ(QApplication::focusWidget(), field);
    // A string_view leaves out the closing zero of the literal, which a loop over the array itself
    // would send as a fourth key.
    for (const char key : std::string_view("Ace"))
        QTest::keyClick(host.windowHandle(), key);
    settle();
    EXPECT_EQ(parts.view->descriptionField()->input()->text(), QStringLiteral("Ace"));
    parts.route->close();
    settle();

    // This marker has no description and no adjustment either, so the only difference from the
    // editor above is that it already exists.
    parts = StreamMarkerEditorDialog::open(&host, dialog, core, historyCaptureTime, QStringLiteral("s1"),
                                           storedMarker(QStringLiteral("m-1"), QStringLiteral("s1"), 0, std::nullopt));
    settle();
    EXPECT_FALSE(parts.view->descriptionField()->input()->editor()->hasFocus());
    parts.route->close();
    settle();
}

namespace {

// A description typed over three lines, one long enough to wrap, and none:
// the rows through the real dialog, its delete confirmation and the editor
// at 1280 x 720, in English, Russian and Japanese, light and dark
// (shell/stream_markers_lines_<language>_<theme>.png and the others below).
class MarkerDescriptionLinesTest : public HistoryDialogsTest,
                                   public ::testing::WithParamInterface<std::tuple<const char *, bool>> {
protected:
    // A failed assertion in here keeps the test body from running. Later steps use what earlier
    // ones set: the session list must be filled before the active session and the markers are
    // taken from it.
    void SetUp() override
    {
        HistoryDialogsTest::SetUp();
        host.resize(1280, 720);
        const auto [language, dark] = GetParam();
        // The language is set only when it differs from the current one, so the assertion does not
        // depend on what setLanguage() returns when there is nothing to change.
        ASSERT_TRUE(localization.languageCode() == QLatin1String(language)
                    || localization.setLanguage(QString::fromLatin1(language)));
        scope.setTheme(dark ? LumoraTheme::dark(QColor(0xA7, 0x8B, 0xFA)) : LumoraTheme::light(QColor(0xA7, 0x8B, 0xFA)));
        const UtcTime start = historyCaptureTime - std::chrono::minutes(42);
        // "s1" has no end and two streams, the second starting 20 s after the first. "past" ended
        // after two hours and has no markers, which the empty list test needs.
        core.historyStore = {
            LumoraSession(QStringLiteral("s1"), start, std::nullopt, true,
                          {PlatformStream(QStringLiteral("ps-1"), StreamPlatform::youtube, QStringLiteral("vid42"),
                                          start, start),
                           PlatformStream(QStringLiteral("ps-2"), StreamPlatform::twitch, QStringLiteral("tw-1"),
                                          start + std::chrono::seconds(20), start)}),
            LumoraSession(QStringLiteral("past"), start - std::chrono::hours(30), start - std::chrono::hours(28), true,
                          {})};
        // Takes the first entry, so "s1" has to stay at the head of the list.
        core.active = core.historyStore.first();
        // Rebuilds a stored marker with the same fields plus the platform timestamps worked out
        // from the first session, so the rows get chips for both streams.
        const auto marker = [this](const char *id, int seconds, std::optional<QString> description) {
            const StreamMarker plain = storedMarker(QString::fromLatin1(id), QStringLiteral("s1"), seconds, description);
            return StreamMarker(plain.markerId(), plain.sessionId(), plain.capturedAt(), plain.markedAt(),
                                plain.description(), plain.createdAt(), plain.updatedAt(), plain.createdBy(),
                                core.previewStreamMarkerTimestampsForSession(plain.adjustment(), plain.capturedAt(),
                                                                             core.historyStore.first()));
        };
        // Adjustments of 0, 60 and 120 s fix the order of the rows, so the tests can find the
        // three kinds of description by index.
        core.markers = {marker("m-lines", 0, QStringLiteral("Raid arrived\nline two\nline three")),
                        marker("m-long", 60, longDescription()), marker("m-none", 120, std::nullopt)};
    }

    static QString longDescription()
    {
        // One line without breaks: all the breaks seen in its row come from wrapping.
        return QStringLiteral("The chat counted down together and the whole raid party arrived at once, "
                              "so the boss fell before anyone could reach for a potion; clip this for the recap, "
                              "it was the best moment of the night and everyone should see it again.");
    }

    QString name(const char *part) const
    {
        // Gives for example "stream_markers_lines_ja". The theme is not part of it, as
        // saveScreenshot() is told separately whether it is dark.
        return QStringLiteral("%1_%2").arg(QLatin1String(part), QLatin1String(std::get<0>(GetParam())));
    }
};

} // namespace

TEST_P(MarkerDescriptionLinesTest, RowsShowTwoLinesWithTheBreaksAndTheConfirmationQuotesThemAll)
{
    const StreamMarkersDialog::Parts parts = StreamMarkersDialog::open(&host, dialog, core, QStringLiteral("s1"));
    settle();
    ASSERT_TRUE(parts.view);
    const QList<LumoraText *> descriptions = parts.view->descriptionTexts();
    ASSERT_EQ(descriptions.size(), 3);
    const QString ellipsis(QChar(0x2026));
    // Typed over three lines: the first two as typed, the second saying there is more.
    EXPECT_EQ(descriptions[0]->wrappedLines(),
              (QStringList{QStringLiteral("Raid arrived"), QStringLiteral("line two") + ellipsis}));
    // One long line: wrapped into two, cut with an ellipsis.
    const QStringList wrapped = descriptions[1]->wrappedLines();
    ASSERT_EQ(wrapped.size(), StreamMarkersView::descriptionLines);
    EXPECT_TRUE(wrapped.last().endsWith(ellipsis)) << wrapped.last().toStdString();
    // Trimmed, because a line broken at a space may keep that space at its end.
    EXPECT_TRUE(longDescription().startsWith(wrapped.first().trimmed())) << wrapped.first().toStdString();
    EXPECT_EQ(descriptions[2]->wrappedLines(), QStringList{localization.text(QStringLiteral("ui.untitledMoment_705693"))});
    // The height needed depends on the width after wrapping, so it is asked for at the width the
    // text really has.
    for (LumoraText *description : descriptions)
        EXPECT_GE(description->height(), description->heightForWidth(description->width())) << "no line is cut off";
    saveScreenshot(name("stream_markers_lines"), std::get<1>(GetParam()));

    // The confirmation quotes the description line by line, never glued.
    click(parts.view->deleteButtons()[0]);
    settle();
    // The confirmation opened last and so is the last entry, with the markers dialog before it.
    const QList<LumoraOverlay *> open = LumoraOverlay::openOverlays(host.window());
    ASSERT_GE(open.size(), 2);
    auto *message = open.last()->findChild<LumoraText *>(QStringLiteral("message"));
    ASSERT_NE(message, nullptr);
    // This looks at the whole text, all three lines, although the row behind it shows only two.
    EXPECT_TRUE(message->text().contains(QStringLiteral("Raid arrived\nline two\nline three")))
        << message->text().toStdString();
    const QStringList shown = message->wrappedLines();
    // The text may hold its breaks and still be drawn without them, so the lines as laid out are
    // checked too.
    for (const QString &line : shown)
        EXPECT_FALSE(line.contains(QStringLiteral("arrivedline")) || line.contains(QStringLiteral("twoline")))
            << line.toStdString();
    // Blanks at the ends are ignored, but nothing else may share the line with it.
    EXPECT_TRUE(std::any_of(shown.cbegin(), shown.cend(),
                            [](const QString &line) { return line.trimmed() == QStringLiteral("line two"); }))
        << shown.join(QStringLiteral(" | ")).toStdString();
    EXPECT_GE(message->height(), message->heightForWidth(message->width()));
    saveScreenshot(name("stream_markers_delete_lines"), std::get<1>(GetParam()));
    click(topButton(localization.text(QStringLiteral("ui.cancel_77dfd2"))));
    settle();
    EXPECT_EQ(core.markers.size(), 3);
    parts.route->close();
    settle();
}

// The editor of the three-line marker in a 1280 x 720 window: the moment
// card and the description box get all the height they need; in a lower
// window the body scrolls to the box rather than squeezing it.
TEST_P(MarkerDescriptionLinesTest, TheEditorFitsOrScrollsAt1280x720)
{
    const StreamMarkerEditorDialog::Parts parts = StreamMarkerEditorDialog::open(
        &host, dialog, core, historyCaptureTime, QStringLiteral("s1"), core.markers.first());
    settle();
    ASSERT_TRUE(parts.view);
    // Sizes are measured below, so the editor must have finished loading.
    ASSERT_FALSE(parts.view->isLoading());
    // One chip for each of the two streams of "s1".
    ASSERT_EQ(parts.view->previewChips().size(), 2);
    EXPECT_TRUE(host.rect().contains(parts.route->surface()->geometry())) << "the dialog stays inside the window";
    QWidget *card = parts.view->momentCard();
    EXPECT_GE(card->height(), card->minimumSizeHint().height()) << "the moment card is cut";
    LumoraTextField *field = parts.view->descriptionField();
    EXPECT_GE(field->height(), field->minimumSizeHint().height()) << "the description box is cut";
    // Measured against the preferred height, a stricter test than the minimum used for the field
    // around it, so that all three lines show without scrolling.
    EXPECT_GE(field->input()->height(), field->input()->sizeHint().height()) << "the box shows its three lines";
    EXPECT_EQ(field->input()->text(), QStringLiteral("Raid arrived\nline two\nline three"));
    saveScreenshot(name("stream_marker_editor_lines"), std::get<1>(GetParam()));

    // In a window too low for the whole editor it scrolls to the box; nothing is squeezed.
    host.resize(1280, 480);
    settle();
    // The card and the field are the same widgets as before, measured again after the resize.
    EXPECT_TRUE(host.rect().contains(parts.route->surface()->geometry())) << "the dialog stays inside the window";
    EXPECT_GE(card->height(), card->minimumSizeHint().height()) << "the moment card is cut";
    EXPECT_GE(field->height(), field->minimumSizeHint().height()) << "the description box is cut";
    // A scroll area puts its content inside a viewport widget, so the area itself is two parents
    // up. Should the nesting change, the cast gives null and the next check reports it.
    auto *scroll = parts.view->parentWidget() ? qobject_cast<QScrollArea *>(parts.view->parentWidget()->parentWidget())
                                              : nullptr;
    ASSERT_NE(scroll, nullptr) << "the editor sits in a scrolling body";
    // A maximum of 0 would mean that everything fits, and the scrolling below would prove nothing.
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0) << "the low window scrolls the editor";
    scroll->ensureWidgetVisible(field);
    settle();
    // The field's rectangle in the coordinates of the viewport. Only there does "contained" mean
    // fully visible, since the field keeps its own size wherever the body is scrolled.
    const QRect inViewport(field->mapTo(scroll->viewport(), QPoint(0, 0)), field->size());
    EXPECT_TRUE(scroll->viewport()->rect().contains(inViewport))
        << "the description box can be scrolled into view";
    saveScreenshot(name("stream_marker_editor_lines_low"), std::get<1>(GetParam()));
    parts.route->close();
    settle();
}

// A session without markers: the bookmark in its tile above the title and the hint.
TEST_P(MarkerDescriptionLinesTest, TheEmptyListShowsTheBookmarkTheTitleAndTheHint)
{
    // All three markers belong to "s1", so this session's list is empty.
    const StreamMarkersDialog::Parts parts = StreamMarkersDialog::open(&host, dialog, core, QStringLiteral("past"));
    settle();
    ASSERT_TRUE(parts.view);
    ASSERT_NE(parts.view->emptyIcon(), nullptr);
    EXPECT_TRUE(parts.view->emptyIcon()->isVisibleTo(parts.view));
    EXPECT_EQ(parts.view->emptyIcon()->icon(), QStringLiteral("assets/svg/bookmark.svg"));
    EXPECT_TRUE(parts.view->emptyText()->isVisibleTo(parts.view));
    EXPECT_TRUE(parts.view->emptyHint()->isVisibleTo(parts.view));
    // geometry() is relative to the parent widget, so the comparison holds as long as the icon and
    // the title share one.
    EXPECT_LT(parts.view->emptyIcon()->geometry().bottom(), parts.view->emptyText()->geometry().top())
        << "the icon heads the empty state";
    saveScreenshot(name("stream_markers_empty"), std::get<1>(GetParam()));
    parts.route->close();
    settle();

    // With markers the empty state is gone, icon and all.
    const StreamMarkersDialog::Parts listed = StreamMarkersDialog::open(&host, dialog, core, QStringLiteral("s1"));
    settle();
    EXPECT_FALSE(listed.view->emptyIcon()->isVisibleTo(listed.view));
    listed.route->close();
    settle();
}

// Three languages times two themes give six runs of each test. The names, such as "ja_dark", use
// only letters and an underscore, as GoogleTest does not accept other punctuation there.
INSTANTIATE_TEST_SUITE_P(
    Languages, MarkerDescriptionLinesTest,
    ::testing::Combine(::testing::Values("en", "ru", "ja"), ::testing::Bool()),
    [](const ::testing::TestParamInfo<std::tuple<const char *, bool>> &row) {
        return std::string(std::get<0>(row.param)) + (std::get<1>(row.param) ? "_dark" : "_light");
    });
