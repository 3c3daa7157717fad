#include "ui/design_system/controls/lumora_button.h"
#include "ui/design_system/controls/lumora_dialog_shell.h"
#include "ui/design_system/controls/lumora_input.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/controls/lumora_text_field.h"
#include "features/notes/application/lumora_notes_controller.h"
#include "features/notes/presentation/lumora_notes_dialog.h"
#include "app/presentation/stream_markers/stream_marker_editor_dialog.h"
#include "app/presentation/stream_markers/stream_markers_dialog.h"
#include "app/presentation/stream_markers/stream_marker_timestamp_chip.h"
#include "app/runtime/demo_workspace_data.h"
#include "core/events/domain/payloads/chat_message_payload.h"
#include "core/sessions/domain/platform_stream.h"
#include "features/notes/presentation/lumora_note_list_row.h"
#include "features/notes/presentation/lumora_notes_picker_dialog.h"
#include "features/notes/presentation/notes_page_transition.h"
#include "features/notes/presentation/stream_notes_panel.h"
#include "features/stream/presentation/stream_chat_message_item.h"
#include "features/stream/presentation/stream_view_context.h"
#include "features/stream_markers/presentation/stream_marker_format.h"
#include "ui/design_system/controls/lumora_slider.h"
#include "shell_fixture.h"
#include "support/fake_desktop_core.h"
#include "support/untranslated_texts.h"
#include "app/presentation/history/history_screen_dialog.h"

#include <QApplication>
#include <QDir>
#include <QEasingCurve>
#include <QEnterEvent>
#include <QGraphicsEffect>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QPainter>
#include <QTest>

#include <string_view>

namespace {

const UtcTime historyCaptureTime = UtcTime::fromMillis(1'700'000'000'000);

StreamMarker storedMarker(const QString &id, const QString &sessionId, int secondsAfterCapture,
                          std::optional<QString> description, StreamMarkerAuthor author = StreamMarkerAuthor::streamer())
{
    const UtcTime marked = historyCaptureTime + std::chrono::seconds(secondsAfterCapture);
    return StreamMarker(id, sessionId, historyCaptureTime, marked, std::move(description), marked, marked,
                        std::move(author), {});
}

class HistoryDialogsTest : public ShellTest {
protected:
    void SetUp() override
    {
        host.resize(900, 760);
        host.show();
    }

    std::unique_ptr<LumoraNotesController> loadNotes()
    {
        return awaitTask(LumoraNotesController::load(
            LumoraNotesStore(QStringLiteral("u1"), temp.filePath(QStringLiteral("support"))), clock));
    }

    // The topmost dialog's button with that label.
    LumoraButton *topButton(const QString &label)
    {
        const QList<LumoraOverlay *> open = LumoraOverlay::openOverlays(host.window());
        if (open.isEmpty())
            return nullptr;
        for (LumoraButton *button : open.last()->findChildren<LumoraButton *>())
            if (button->label() == label)
                return button;
        return nullptr;
    }

    void confirmTopDialog(const QString &key = QStringLiteral("ui.delete_f6fdbe"))
    {
        LumoraButton *confirm = topButton(localization.text(key));
        ASSERT_NE(confirm, nullptr);
        click(confirm);
        settle();
    }

    void saveScreenshot(const QString &name, bool dark)
    {
        const QString directory = qEnvironmentVariable("TEST_ARTIFACTS", QDir::tempPath()) + QStringLiteral("/shell");
        QDir().mkpath(directory);
        QImage image(host.size() * 2, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        // The theme's backdrop under the children, not the platform's
        // default window grey (a panel is drawn on the workspace backdrop).
        image.fill(scope.theme().scaffoldBackground());
        QPainter painter(&image);
        host.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
        painter.end();
        const QString file = QStringLiteral("%1/%2_%3.png").arg(directory, name, dark ? "dark" : "light");
        EXPECT_TRUE(image.save(file)) << file.toStdString();
    }

    QWidget host;
    FakeDesktopCore core;
    HistoryDialogContext dialog{scope, localization, toasts};
};

} // namespace

TEST_F(HistoryDialogsTest, NotesDialogListsEditsAndDeletesThroughTheController)
{
    std::unique_ptr<LumoraNotesController> notes = loadNotes();
    const LumoraNote older = notes->create(QStringLiteral("Raid plan"), QStringLiteral("Friday"));
    clock.advance(std::chrono::seconds(1));
    notes->create(QStringLiteral("Sponsor"), QStringLiteral("Read at 20:00"));

    LumoraNotesDialog::Parts parts = LumoraNotesDialog::open(&host, dialog, *notes);
    settle();
    ASSERT_TRUE(parts.view);
    EXPECT_FALSE(parts.view->isEditorView());
    ASSERT_EQ(parts.view->rows().size(), 2);
    EXPECT_EQ(parts.view->rows()[0]->titleText()->text(), QStringLiteral("Sponsor")) << "newest change first";
    EXPECT_EQ(parts.view->countText()->text(),
              localization.text(QStringLiteral("ui.countNotes_9fe38d"), {{QStringLiteral("count"), QStringLiteral("2")}}));

    // A row opens its note; typing edits it at once.
    click(parts.view->rows()[1]);
    settle();
    ASSERT_TRUE(parts.view->isEditorView());
    EXPECT_EQ(parts.view->selectedNoteId(), older.id());
    EXPECT_EQ(parts.view->titleField()->input()->text(), QStringLiteral("Raid plan"));
    QTest::keyClicks(parts.view->bodyField()->input()->editor(), QStringLiteral(" and Saturday"));
    EXPECT_EQ(notes->byId(older.id())->body(), QStringLiteral("Friday and Saturday"));
    EXPECT_EQ(notes->byId(older.id())->title(), QStringLiteral("Raid plan"));

    // Deleting asks first; cancelling keeps the note.
    click(parts.allNotes);
    settle();
    EXPECT_FALSE(parts.view->isEditorView());
    ASSERT_EQ(parts.view->rows()[0]->noteId(), older.id()) << "the edited note is now the newest change";
    click(parts.view->deleteButtons()[1]);
    settle();
    click(topButton(localization.text(QStringLiteral("ui.cancel_77dfd2"))));
    settle();
    EXPECT_EQ(notes->notes().size(), 2);
    click(parts.view->deleteButtons()[1]);
    settle();
    confirmTopDialog();
    EXPECT_EQ(notes->notes().size(), 1);
    EXPECT_TRUE(notes->byId(older.id())) << "the other note was deleted";
    EXPECT_EQ(parts.view->countText()->text(),
              localization.text(QStringLiteral("ui.countNote_d3377a"), {{QStringLiteral("count"), QStringLiteral("1")}}));

    // Everything typed reaches the notes file.
    parts.route->close();
    settle();
    awaitTask(notes->flush());
    std::unique_ptr<LumoraNotesController> reread = loadNotes();
    EXPECT_EQ(reread->byId(older.id())->body(), QStringLiteral("Friday and Saturday"));
    awaitTask(reread->shutdown());
    awaitTask(notes->shutdown());
}

TEST_F(HistoryDialogsTest, NotesDialogDraftsANewNoteUntilSomethingIsTyped)
{
    std::unique_ptr<LumoraNotesController> notes = loadNotes();
    LumoraNotesDialog::Parts parts = LumoraNotesDialog::open(&host, dialog, *notes);
    settle();
    EXPECT_TRUE(parts.view->emptyText()->isVisible());
    EXPECT_EQ(parts.view->countText()->text(),
              localization.text(QStringLiteral("ui.countNotes_9fe38d"), {{QStringLiteral("count"), QStringLiteral("0")}}));

    click(parts.view->newButton());
    settle();
    EXPECT_TRUE(parts.view->isDrafting());
    EXPECT_EQ(parts.view->editorTitle()->text(), localization.text(QStringLiteral("ui.newNote_2b7b05")));
    QTest::keyClicks(parts.view->bodyField()->input()->editor(), QStringLiteral("   "));
    EXPECT_TRUE(notes->notes().isEmpty()) << "blanks create nothing";
    QTest::keyClicks(parts.view->titleField()->input()->editor(), QStringLiteral("Giveaway"));
    ASSERT_EQ(notes->notes().size(), 1);
    const QString created = notes->notes().first().id();
    EXPECT_EQ(notes->byId(created)->title(), QStringLiteral("Giveaway"));
    EXPECT_FALSE(parts.view->isDrafting());
    EXPECT_EQ(parts.view->selectedNoteId(), created);
    QTest::keyClicks(parts.view->titleField()->input()->editor(), QStringLiteral("!"));
    EXPECT_EQ(notes->notes().size(), 1);
    EXPECT_EQ(notes->byId(created)->title(), QStringLiteral("Giveaway!"));

    // A note removed elsewhere while shown sends the dialog back to its list.
    notes->remove(created);
    settle();
    EXPECT_FALSE(parts.view->isEditorView());
    EXPECT_FALSE(parts.view->selectedNoteId());

    // Opened on one note, the dialog starts in its editor.
    const LumoraNote kept = notes->create(QStringLiteral("Kept"), QString());
    parts.route->close();
    settle();
    parts = LumoraNotesDialog::open(&host, dialog, *notes, kept.id());
    settle();
    EXPECT_TRUE(parts.view->isEditorView());
    EXPECT_EQ(parts.view->editorTitle()->text(), QStringLiteral("Kept"));
    parts.route->close();
    settle();
    awaitTask(notes->shutdown());
}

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

TEST_F(HistoryDialogsTest, AddToNotesFromAChatRowGoesThroughThePickerIntoTheStore)
{
    std::unique_ptr<LumoraNotesController> notes = loadNotes();
    core.notes = notes.get();
    const LumoraNote plan = notes->create(QStringLiteral("Plan"), QStringLiteral("Intro"));
    StreamViewContext view{core, scope, localization, images, toasts, clock, temp.path(), {}, {}};
    bool panelShown = false;
    view.chooseNote = [&](QWidget *parent) -> QCoro::Task<std::optional<QString>> {
        return chooseStreamNoteTarget(parent, dialog, *core.notes, panelShown);
    };
    const PlatformUser viewer(StreamPlatform::twitch, QStringLiteral("u-7"), QStringLiteral("Mira"));
    const UnifiedEvent chat(QStringLiteral("event-chat"), 1, UnifiedEventType::chatMessage, StreamPlatform::twitch,
                            QStringLiteral("p-1"), std::nullopt, QStringLiteral("s1"), historyCaptureTime,
                            historyCaptureTime, 5, viewer, std::make_shared<ChatMessagePayload>(QStringLiteral("gg wp")),
                            EventPolicyDecision());
    auto *row = new StreamChatMessageItem(view, chat, viewer, false, &host);
    row->show();

    // The picker: an existing note.
    QCoro::Task<void> adding = row->addToNotes();
    settle();
    const QList<LumoraNoteListRow *> picked = host.window()->findChildren<LumoraNoteListRow *>();
    ASSERT_EQ(picked.size(), 1);
    click(picked.first());
    awaitTask(std::move(adding));
    EXPECT_TRUE(notes->byId(plan.id())->body().startsWith(QStringLiteral("Intro\n\nMira")));
    EXPECT_TRUE(notes->byId(plan.id())->body().endsWith(QStringLiteral("gg wp")));

    // The picker: a new note titled "Chat notes", the newest change.
    clock.advance(std::chrono::seconds(1));
    adding = row->addToNotes();
    settle();
    LumoraButton *fresh = topButton(localization.text(QStringLiteral("ui.newNote_2b7b05")));
    ASSERT_NE(fresh, nullptr);
    click(fresh);
    awaitTask(std::move(adding));
    ASSERT_EQ(notes->notes().size(), 2);
    const LumoraNote created = notes->notes().first();
    EXPECT_EQ(created.title(), localization.text(QStringLiteral("ui.chatNotes_cf86bf")));
    EXPECT_TRUE(created.body().endsWith(QStringLiteral("gg wp")));

    // Closed: nothing is added.
    adding = row->addToNotes();
    settle();
    LumoraOverlay::openOverlays(host.window()).last()->dismiss();
    awaitTask(std::move(adding));
    EXPECT_EQ(notes->notes().size(), 2);

    // While the panel shows a note, no question is asked.
    notes->selectPanelNote(plan.id());
    panelShown = true;
    awaitTask(row->addToNotes());
    EXPECT_EQ(notes->byId(plan.id())->body().count(QStringLiteral("gg wp")), 2);

    awaitTask(notes->flush());
    std::unique_ptr<LumoraNotesController> reread = loadNotes();
    EXPECT_EQ(reread->byId(plan.id())->body().count(QStringLiteral("gg wp")), 2) << "the appends reach the notes file";
    awaitTask(reread->shutdown());
    delete row;
    core.notes = nullptr;
    awaitTask(notes->shutdown());
}

TEST_F(HistoryDialogsTest, NotesPanelDraftsEditsAndFollowsAppendedMessages)
{
    std::unique_ptr<LumoraNotesController> notes = loadNotes();
    auto *panel = new StreamNotesPanel(dialog, notes.get(), {}, &host);
    panel->resize(320, 500);
    panel->show();
    settle();
    EXPECT_FALSE(panel->isEditorMode());
    EXPECT_TRUE(panel->emptyText()->isVisible());

    // Blank text creates nothing; the first letter creates the note.
    panel->startNewNote();
    settle();
    EXPECT_TRUE(panel->isDrafting());
    QTest::keyClicks(panel->editor(), QStringLiteral("   "));
    EXPECT_TRUE(notes->notes().isEmpty());
    QTest::keyClicks(panel->editor(), QStringLiteral("Ideas"));
    ASSERT_EQ(notes->notes().size(), 1);
    const QString id = notes->notes().first().id();
    EXPECT_EQ(notes->selectedPanelNoteId(), id);
    EXPECT_FALSE(panel->isDrafting());
    EXPECT_EQ(notes->byId(id)->body(), QStringLiteral("   Ideas")) << "later keystrokes update the same note";

    // An appended chat message while the editor is not focused: caret to the end.
    panel->editor()->clearFocus();
    QTextCursor start = panel->editor()->textCursor();
    start.setPosition(0);
    panel->editor()->setTextCursor(start);
    notes->append(id, QStringLiteral("Mira: gg"));
    settle();
    EXPECT_EQ(panel->editor()->toPlainText(), notes->byId(id)->body());
    EXPECT_EQ(panel->editor()->textCursor().position(), panel->editor()->toPlainText().size());

    // Deleting the shown note elsewhere sends the panel back to its list.
    notes->remove(id);
    settle();
    EXPECT_FALSE(panel->isEditorMode());
    EXPECT_FALSE(panel->syncedNoteId());

    // Opening a note from the list.
    const LumoraNote other = notes->create(QStringLiteral("Other"), QStringLiteral("Body"));
    settle();
    ASSERT_EQ(panel->rows().size(), 1);
    click(panel->rows().first());
    settle();
    EXPECT_TRUE(panel->isEditorMode());
    EXPECT_EQ(notes->selectedPanelNoteId(), other.id());
    EXPECT_EQ(panel->editor()->toPlainText(), QStringLiteral("Body"));
    panel->backToList();
    EXPECT_FALSE(notes->selectedPanelNoteId());
    delete panel;
    awaitTask(notes->shutdown());
}

// Opening a note slides the editor in from the right while the list fades
// out to the left; going back brings the list from the left; another note
// is a new page too. 260 ms in (ease-out cubic), 180 ms out (ease-in cubic).
TEST_F(HistoryDialogsTest, NotesPanelSlidesAndFadesBetweenItsPages)
{
    scope.setAnimationsEnabled(true);
    std::unique_ptr<LumoraNotesController> notes = loadNotes();
    const LumoraNote first = notes->create(QStringLiteral("First"), QStringLiteral("One"));
    const LumoraNote second = notes->create(QStringLiteral("Second"), QStringLiteral("Two"));
    auto *panel = new StreamNotesPanel(dialog, notes.get(), {}, &host);
    panel->setGeometry(0, 0, 320, 520);
    panel->show();
    settle();
    const NotesPageTransition &move = panel->pageTransition();
    EXPECT_FALSE(move.isRunning()) << "the first page just appears";
    QWidget *editorPage = panel->editor()->parentWidget();
    const double slide = NotesPageTransition::slideFraction * editorPage->parentWidget()->width();

    const auto expectAt = [&](int ms, double side) {
        const double in = QEasingCurve(QEasingCurve::OutCubic).valueForProgress(std::min(1.0, ms / 260.0));
        const double out = QEasingCurve(QEasingCurve::InCubic).valueForProgress(std::min(1.0, ms / 180.0));
        EXPECT_NEAR(move.comingOpacity(), in, 1e-6) << ms;
        EXPECT_NEAR(move.comingOffset(), side * slide * (1 - in), 1e-6) << ms;
        EXPECT_NEAR(move.leavingOpacity(), 1 - out, 1e-6) << ms;
        EXPECT_NEAR(move.leavingOffset(), -side * slide * out, 1e-6) << ms;
    };
    const auto runThrough = [&](double side) {
        ASSERT_TRUE(move.isRunning());
        expectAt(0, side);
        clock.advance(std::chrono::milliseconds(96));
        expectAt(96, side);
        clock.advance(std::chrono::milliseconds(96));
        expectAt(192, side);
        EXPECT_EQ(move.leavingOpacity(), 0) << "the leaving page is gone after 180 ms";
        clock.advance(std::chrono::milliseconds(80));
        EXPECT_FALSE(move.isRunning());
        EXPECT_EQ(editorPage->parentWidget()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly).size(), 2)
            << "only the two pages stay";
    };

    panel->openNote(first.id());
    runThrough(+1);
    EXPECT_EQ(editorPage->x(), 0);
    EXPECT_EQ(editorPage->graphicsEffect(), nullptr);

    // Typing is no move.
    QTest::keyClicks(panel->editor(), QStringLiteral("!"));
    settle();
    EXPECT_FALSE(move.isRunning());

    // Another note is a new page, from the right again.
    panel->openNote(second.id());
    runThrough(+1);

    panel->backToList();
    runThrough(-1);
    EXPECT_FALSE(panel->isEditorMode());

    // Without animations the pages switch at once.
    scope.setAnimationsEnabled(false);
    panel->openNote(first.id());
    EXPECT_FALSE(move.isRunning());
    delete panel;
    awaitTask(notes->shutdown());
}

// The pointer over a note row fades the hover fill and the stronger border
// in over 180 ms on the clock, and back out from wherever it stands.
TEST_F(HistoryDialogsTest, NoteRowFadesItsHoverLookOnTheClock)
{
    scope.setAnimationsEnabled(true);
    std::unique_ptr<LumoraNotesController> notes = loadNotes();
    auto *row = new LumoraNoteListRow(scope, notes->create(QStringLiteral("Plan"), QStringLiteral("Intro")),
                                      QStringLiteral("Untitled"), QStringLiteral("Empty"), QStringLiteral("Open Plan"), false,
                                      nullptr, &host);
    row->setGeometry(0, 0, 320, 72);
    row->show();
    const LumoraPalette &palette = scope.palette();
    const auto expectLook = [&](qreal progress, const char *when) {
        EXPECT_NEAR(row->hoverProgress(), progress, 1e-9) << when;
        if (progress == 0 || progress == 1) {
            EXPECT_EQ(row->drawnFill(), progress == 1 ? palette.surfacePressed : palette.surfaceHover) << when;
            EXPECT_EQ(row->drawnBorder(), progress == 1 ? palette.borderStrong : palette.border) << when;
        } else {
            EXPECT_NE(row->drawnFill(), palette.surfaceHover) << when;
            EXPECT_NE(row->drawnFill(), palette.surfacePressed) << when;
            EXPECT_NE(row->drawnBorder(), palette.border) << when;
            EXPECT_NE(row->drawnBorder(), palette.borderStrong) << when;
        }
    };
    const auto pass = [&](int ms) { clock.advance(std::chrono::milliseconds(ms)); };

    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), row->mapToGlobal(QPointF(5, 5)));
    QCoreApplication::sendEvent(row, &enter);
    expectLook(0, "at the enter");
    pass(96);
    expectLook(96 / 180.0, "96 ms in");
    pass(96);
    expectLook(1, "past 180 ms");

    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(row, &leave);
    pass(96);
    const qreal partway = 1 - 96 / 180.0;
    expectLook(partway, "96 ms out");
    // Back in before the fade out ended: from where it stands, not from rest.
    QCoreApplication::sendEvent(row, &enter);
    expectLook(partway, "re-entered");
    pass(96);
    expectLook(partway + (1 - partway) * 96 / 180.0, "96 ms back in");
    pass(96);
    expectLook(1, "back in");
    delete row;
    awaitTask(notes->shutdown());
}

TEST_F(HistoryDialogsTest, WritesScreenshots)
{
    std::unique_ptr<LumoraNotesController> notes = loadNotes();
    const LumoraNote shown = notes->create(QStringLiteral("Stream plan"),
                                           QStringLiteral("Intro, then ranked games.\nRaid someone kind at the end."));
    notes->create(QStringLiteral("Sponsor lines"), QStringLiteral("Read at 20:00"));
    core.markers = {storedMarker(QStringLiteral("m-1"), QStringLiteral("s1"), 0, QStringLiteral("Opening")),
                    storedMarker(QStringLiteral("m-2"), QStringLiteral("s1"), 420, QStringLiteral("Boss fight"),
                                 StreamMarkerAuthor(StreamMarkerAuthorRole::moderator, QStringLiteral("Ann"),
                                                    QStringLiteral("mod-1")))};
    const UtcTime mediaStart = historyCaptureTime - std::chrono::minutes(42);
    core.historyStore = {LumoraSession(
        QStringLiteral("s1"), mediaStart, std::nullopt, true,
        {PlatformStream(QStringLiteral("ps-1"), StreamPlatform::youtube, QStringLiteral("vid42"), mediaStart, mediaStart),
         PlatformStream(QStringLiteral("ps-2"), StreamPlatform::twitch, QStringLiteral("tw-1"),
                        mediaStart + std::chrono::seconds(20), mediaStart)})};
    core.active = core.historyStore.first();
    core.markers[1] = StreamMarker(core.markers[1].markerId(), QStringLiteral("s1"), core.markers[1].capturedAt(),
                                   core.markers[1].markedAt(), core.markers[1].description(),
                                   core.markers[1].createdAt(), core.markers[1].updatedAt(), core.markers[1].createdBy(),
                                   core.previewStreamMarkerTimestampsForSession(
                                       core.markers[1].adjustment(), core.markers[1].capturedAt(), core.historyStore.first()));
    for (const bool dark : {false, true}) {
        scope.setTheme(dark ? LumoraTheme::dark(QColor(0xA7, 0x8B, 0xFA)) : LumoraTheme::light(QColor(0xA7, 0x8B, 0xFA)));
        const LumoraNotesPickerDialog::Parts picker = LumoraNotesPickerDialog::open(&host, dialog, *notes);
        settle();
        saveScreenshot(QStringLiteral("notes_picker"), dark);
        picker.route->close();
        settle();
        {
            StreamNotesPanel panel(dialog, notes.get(), {}, &host);
            panel.setGeometry(0, 0, 320, 520);
            panel.show();
            settle();
            saveScreenshot(QStringLiteral("notes_panel_list"), dark);
            panel.openNote(shown.id());
            settle();
            saveScreenshot(QStringLiteral("notes_panel_editor"), dark);
            // Half way back to the list: the editor fading out to the right,
            // the list sliding in from the left.
            scope.setAnimationsEnabled(true);
            panel.backToList();
            settle();
            clock.advance(std::chrono::milliseconds(80));
            saveScreenshot(QStringLiteral("notes_panel_transition"), dark);
            clock.advance(std::chrono::milliseconds(300));
            scope.setAnimationsEnabled(false);
        }
        const LumoraNotesDialog::Parts notesParts = LumoraNotesDialog::open(&host, dialog, *notes, shown.id());
        settle();
        saveScreenshot(QStringLiteral("notes_dialog"), dark);
        notesParts.route->close();
        settle();
        const StreamMarkersDialog::Parts markers = StreamMarkersDialog::open(&host, dialog, core, QStringLiteral("s1"));
        settle();
        saveScreenshot(QStringLiteral("stream_markers_dialog"), dark);
        markers.route->close();
        settle();
        const StreamMarkerEditorDialog::Parts editor =
            StreamMarkerEditorDialog::open(&host, dialog, core, historyCaptureTime, QStringLiteral("s1"));
        settle();
        saveScreenshot(QStringLiteral("stream_marker_editor"), dark);
        editor.route->close();
        settle();
    }
    awaitTask(notes->shutdown());
}

namespace {

// The history page, the markers of a past session (none, then some), the
// marker editor and the notes with an untitled note, in Russian and Japanese
// at 1280 x 720, light and dark: every text comes from the tables (dates and
// durations in the language's forms, the author, the nudges), and an empty
// marker list shows no bare count; shell/history_<part>_<language>_<theme>.png.
class HistoryLanguagesTest : public HistoryDialogsTest,
                             public ::testing::WithParamInterface<std::tuple<bool, const char *>> {
protected:
    void SetUp() override
    {
        HistoryDialogsTest::SetUp();
        host.resize(1280, 720);
    }
    void scanAndSave(const QString &part)
    {
        settle();
        for (const QString &text : shownTexts(&host))
            if (const QStringList words = englishWordsIn(text); !words.isEmpty())
                english.append(part + QStringLiteral(": \"") + text.simplified() + QStringLiteral("\" (")
                               + words.join(QStringLiteral(", ")) + QLatin1Char(')'));
        saveScreenshot(QStringLiteral("history_%1_%2").arg(part, QString::fromLatin1(std::get<1>(GetParam()))),
                       std::get<0>(GetParam()));
    }
    QStringList english;
};

TEST_P(HistoryLanguagesTest, EveryHistoryTextIsInTheLanguage)
{
    const auto [dark, language] = GetParam();
    ASSERT_TRUE(localization.setLanguage(QString::fromLatin1(language)));
    scope.setTheme(dark ? LumoraTheme::dark(QColor(0xA7, 0x8B, 0xFA)) : LumoraTheme::light(QColor(0xA7, 0x8B, 0xFA)));
    const UtcTime start = historyCaptureTime - std::chrono::minutes(42);
    core.historyStore = {
        LumoraSession(QStringLiteral("past"), start - std::chrono::hours(30), start - std::chrono::hours(28), true,
                      {PlatformStream(QStringLiteral("ps-0"), StreamPlatform::twitch, std::nullopt,
                                      start - std::chrono::hours(30), start - std::chrono::hours(30),
                                      start - std::chrono::hours(28))}),
        LumoraSession(QStringLiteral("s1"), start, std::nullopt, true,
                      {PlatformStream(QStringLiteral("ps-1"), StreamPlatform::youtube, QStringLiteral("vid42"), start,
                                      start)})};
    core.active = core.historyStore.last();

    QWidget *page = HistoryScreenDialog::page(context, core, [] {});
    page->setParent(&host);
    page->setGeometry(host.rect());
    page->show();
    scanAndSave(QStringLiteral("page"));
    delete page;

    // A past session without markers: the empty list says so, no "0" beside the close button.
    StreamMarkersDialog::Parts markers = StreamMarkersDialog::open(&host, dialog, core, QStringLiteral("past"));
    settle();
    ASSERT_NE(markers.view, nullptr);
    EXPECT_FALSE(markers.view->countText()->isVisibleTo(markers.route)) << "a bare count beside the close button";
    scanAndSave(QStringLiteral("markers_empty"));
    markers.route->close();
    settle();

    core.markers = {storedMarker(QStringLiteral("m-1"), QStringLiteral("s1"), 0, QStringLiteral("Opening")),
                    storedMarker(QStringLiteral("m-2"), QStringLiteral("s1"), 420, QStringLiteral("Boss fight"),
                                 StreamMarkerAuthor(StreamMarkerAuthorRole::moderator, QStringLiteral("Ann"),
                                                    QStringLiteral("mod-1")))};
    markers = StreamMarkersDialog::open(&host, dialog, core, QStringLiteral("s1"));
    settle();
    EXPECT_TRUE(markers.view->countText()->isVisibleTo(markers.route));
    scanAndSave(QStringLiteral("markers"));
    markers.route->close();
    settle();

    const StreamMarkerEditorDialog::Parts editor =
        StreamMarkerEditorDialog::open(&host, dialog, core, historyCaptureTime, QStringLiteral("s1"));
    scanAndSave(QStringLiteral("marker_editor"));
    editor.route->close();
    settle();

    std::unique_ptr<LumoraNotesController> notes = loadNotes();
    const LumoraNote untitled = notes->create(QString(), QStringLiteral("Raid at the end."));
    const LumoraNotesDialog::Parts notesParts = LumoraNotesDialog::open(&host, dialog, *notes, untitled.id());
    scanAndSave(QStringLiteral("notes"));
    notesParts.route->close();
    settle();
    awaitTask(notes->shutdown());

    // The streamer's own words ("Opening", "Boss fight", the note) and the
    // moderator's name are data.
    english.removeIf([](const QString &line) {
        return line.contains(QStringLiteral("Opening")) || line.contains(QStringLiteral("Boss fight"))
               || line.contains(QStringLiteral("Raid at the end")) || line.endsWith(QStringLiteral("(Ann)"));
    });
    EXPECT_TRUE(english.isEmpty()) << english.join(QLatin1Char('\n')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(ThemesAndLanguages, HistoryLanguagesTest,
                         ::testing::Combine(::testing::Bool(), ::testing::Values("ru", "ja")),
                         [](const ::testing::TestParamInfo<std::tuple<bool, const char *>> &info) {
                             return std::string(std::get<1>(info.param)) + (std::get<0>(info.param) ? "_dark" : "_light");
                         });

} // namespace
