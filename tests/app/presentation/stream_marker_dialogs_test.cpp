// The stream markers dialog and the marker editor: listing, deleting,
// links, the live-session rule, adjustment limits and saving.
#include "history_dialogs_fixture.h"

TEST_F(HistoryDialogsTest, MarkersDialogListsTheSessionsMarkersAndDeletesAfterConfirmation)
{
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
    EXPECT_EQ(rows[0][2],
              localization.text(QStringLiteral("ui.markedTimeAdjustmentFromCapture_f35e36"),
                                {{QStringLiteral("time"),
                                  formatStreamMarkerClock(historyCaptureTime - std::chrono::seconds(5))},
                                 {QStringLiteral("adjustment"), QStringLiteral("\u221200:05")}}));
    EXPECT_TRUE(rows[0][3].contains(core.markers[2].createdBy().label()));
    EXPECT_EQ(rows[0][4], localization.text(QStringLiteral("ui.sessionMarkerOnly_a7b4e0")));
    EXPECT_EQ(rows[1][0], QStringLiteral("2"));
    EXPECT_EQ(rows[1][1], QStringLiteral("Boss fight"));
    EXPECT_EQ(parts.view->countText()->text(), QStringLiteral("2"));
    EXPECT_FALSE(parts.view->emptyText()->isVisible());

    // Cancelled: nothing deleted.
    click(parts.view->deleteButtons()[1]);
    settle();
    click(topButton(localization.text(QStringLiteral("ui.cancel_77dfd2"))));
    settle();
    EXPECT_EQ(core.markers.size(), 3);

    click(parts.view->deleteButtons()[1]);
    settle();
    confirmTopDialog(QStringLiteral("ui.deleteTimestamp_4cc344"));
    EXPECT_TRUE(core.calls.contains(QStringLiteral("deleteStreamMarker m-late")));
    ASSERT_EQ(parts.view->markers().size(), 1);
    EXPECT_EQ(parts.view->markers()[0].markerId(), QStringLiteral("m-early"));

    // A refused delete shows its error and keeps the list.
    core.failNext.insert(QStringLiteral("deleteStreamMarker"), QStringLiteral("disk full"));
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
    parts.view->setUrlOpener([&](const QUrl &url) {
        opened.append(url);
        return answer;
    });
    ASSERT_EQ(parts.view->chips().size(), 1);
    const QList<StreamMarkerTimestampChip *> chips = parts.view->chips().first();
    ASSERT_EQ(chips.size(), 3);
    ASSERT_TRUE(chips[0]->link());
    EXPECT_EQ(chips[0]->offsetText(), QStringLiteral("01:02:03"));
    EXPECT_FALSE(chips[1]->link()) << "a YouTube stamp without a video id is plain";
    EXPECT_FALSE(chips[2]->link()) << "a Twitch stamp never links";

    click(chips[0]);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first().toString(), QStringLiteral("https://www.youtube.com/watch?v=vid42&t=3723s"));
    EXPECT_TRUE(parts.view->errorText().isEmpty());

    answer = false;
    click(chips[0]);
    EXPECT_EQ(parts.view->errorText(), localization.text(QStringLiteral("ui.windowsCouldNotOpenTheYouTubeLink_0f41a1")));
    // Only web addresses leave the program.
    opened.clear();
    answer = true;
    parts.view->openLink(QUrl(QStringLiteral("file:///etc/passwd")));
    EXPECT_TRUE(opened.isEmpty());
    parts.route->close();
    settle();
}

TEST_F(HistoryDialogsTest, MarkersCanBeAddedOnlyToTheLiveSessionWithoutDemoData)
{
    core.historyStore = {LumoraSession(QStringLiteral("s1"), historyCaptureTime)};
    const StreamMarkersDialog::Parts parts = StreamMarkersDialog::open(&host, dialog, core, QStringLiteral("s1"));
    settle();
    EXPECT_FALSE(parts.view->canAdd());
    EXPECT_FALSE(parts.view->addButton()->isVisibleTo(parts.view));
    EXPECT_EQ(parts.view->emptyHint()->text(), localization.text(QStringLiteral("ui.thisLumoraSessionDoesNotHaveAny_f5ff13")));

    core.active = LumoraSession(QStringLiteral("s1"), historyCaptureTime);
    Q_EMIT core.changed();
    settle();
    EXPECT_TRUE(parts.view->canAdd());
    EXPECT_FALSE(parts.view->addButton()->isHidden());
    EXPECT_EQ(parts.view->emptyHint()->text(),
              localization.text(QStringLiteral("ui.pressAltKWhenSomethingWorthRevisiting_5014ae")));

    DemoWorkspaceData demo = DemoWorkspaceData::build(historyCaptureTime);
    core.demo = &demo;
    Q_EMIT core.changed();
    settle();
    EXPECT_FALSE(parts.view->canAdd()) << "no marker for a demo session";
    core.demo = nullptr;
    parts.route->close();
    settle();
}

struct MarkerAdjustmentCase {
    const char *name;
    std::optional<int> existingSeconds; // an existing marker's adjustment
    QList<std::pair<char, double>> moves; // 's' step, 'l' slide, 'n' now
    double value;
    const char *badge;
};

class MarkerEditorLimitsTest : public HistoryDialogsTest, public ::testing::WithParamInterface<MarkerAdjustmentCase> {};

TEST_P(MarkerEditorLimitsTest, KeepsTheAdjustmentWithinTenMinutesOnFiveSecondSlides)
{
    const MarkerAdjustmentCase &c = GetParam();
    core.historyStore = {LumoraSession(QStringLiteral("s1"), historyCaptureTime)};
    std::optional<StreamMarker> existing;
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
    QTest::keyClicks(parts.view->descriptionField()->input()->editor(), QStringLiteral("  Clutch play  "));
    click(parts.save);
    settle();
    ASSERT_EQ(core.markers.size(), 1);
    const StreamMarker &made = core.markers[0];
    EXPECT_EQ(made.sessionId(), QStringLiteral("s1"));
    EXPECT_EQ(made.capturedAt(), historyCaptureTime);
    EXPECT_EQ(made.adjustment(), std::chrono::seconds(-30));
    EXPECT_EQ(made.description(), std::optional<QString>(QStringLiteral("  Clutch play  ")))
        << "sent as typed: the marker service trims it";
    ASSERT_TRUE(parts.saved->has_value());
    EXPECT_TRUE(!parts.route || parts.route->isClosed()) << "a saved marker closes the editor";

    // A refused save keeps the editor open with the store's text.
    parts = StreamMarkerEditorDialog::open(&host, dialog, core, historyCaptureTime, QStringLiteral("s1"));
    settle();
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
    auto *editor = host.window()->findChild<StreamMarkerEditorView *>();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->isEditing());
    EXPECT_DOUBLE_EQ(editor->adjustmentValue(), 12);
    EXPECT_EQ(editor->descriptionField()->input()->text(), QStringLiteral("Old"));
    editor->step(15);
    editor->descriptionField()->input()->setText(QString());
    click(topButton(localization.text(QStringLiteral("ui.saveChanges_179359"))));
    settle();
    EXPECT_TRUE(core.calls.contains(QStringLiteral("updateStreamMarker m-1")));
    ASSERT_EQ(core.markers.size(), 1);
    EXPECT_EQ(core.markers[0].capturedAt(), historyCaptureTime);
    EXPECT_EQ(core.markers[0].adjustment(), std::chrono::seconds(27));
    EXPECT_FALSE(core.markers[0].description()) << "an emptied description is none";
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
    host.activateWindow();
    ASSERT_TRUE(waitUntil([&] { return host.isActiveWindow(); })) << "focus moves only in the active window";
    core.historyStore = {LumoraSession(QStringLiteral("s1"), historyCaptureTime)};
    StreamMarkerEditorDialog::Parts parts =
        StreamMarkerEditorDialog::open(&host, dialog, core, historyCaptureTime, QStringLiteral("s1"));
    settle();
    QWidget *field = parts.view->descriptionField()->input()->editor();
    EXPECT_EQ(QApplication::focusWidget(), field);
    for (const char key : std::string_view("Ace"))
        QTest::keyClick(host.windowHandle(), key);
    settle();
    EXPECT_EQ(parts.view->descriptionField()->input()->text(), QStringLiteral("Ace"));
    parts.route->close();
    settle();

    parts = StreamMarkerEditorDialog::open(&host, dialog, core, historyCaptureTime, QStringLiteral("s1"),
                                           storedMarker(QStringLiteral("m-1"), QStringLiteral("s1"), 0, std::nullopt));
    settle();
    EXPECT_FALSE(parts.view->descriptionField()->input()->editor()->hasFocus());
    parts.route->close();
    settle();
}
