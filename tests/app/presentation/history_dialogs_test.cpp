#include "ui/design_system/controls/lumora_button.h"
#include "ui/design_system/controls/lumora_dialog_shell.h"
#include "ui/design_system/controls/lumora_input.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/controls/lumora_text_field.h"
#include "features/notes/application/lumora_notes_controller.h"
#include "features/notes/presentation/lumora_notes_dialog.h"
#include "app/presentation/stream_markers/stream_marker_editor_dialog.h"
#include "app/presentation/stream_markers/stream_markers_dialog.h"
#include "shell_fixture.h"
#include "support/fake_desktop_core.h"

#include <QDir>
#include <QPainter>
#include <QTest>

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

    void confirmTopDialog()
    {
        LumoraButton *confirm = topButton(localization.text(QStringLiteral("ui.delete_f6fdbe")));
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
        image.fill(Qt::transparent);
        QPainter painter(&image);
        host.render(&painter);
        painter.end();
        const QString file = QStringLiteral("%1/%2_%3.png").arg(directory, name, dark ? "dark" : "light");
        EXPECT_TRUE(image.save(file)) << file.toStdString();
    }

    QWidget host;
    FakeDesktopCore core;
    HistoryDialogContext dialog{scope, localization, toasts};
};

} // namespace

TEST_F(HistoryDialogsTest, NotesDialogEditsCreatesAndDeletesThroughTheController)
{
    std::unique_ptr<LumoraNotesController> notes = loadNotes();
    const LumoraNote older = notes->create(QStringLiteral("Raid plan"), QStringLiteral("Friday"));
    clock.advance(std::chrono::seconds(1));
    notes->create(QStringLiteral("Sponsor"), QStringLiteral("Read at 20:00"));

    const LumoraNotesDialog::Parts parts = LumoraNotesDialog::open(&host, dialog, *notes, older.id());
    settle();
    ASSERT_TRUE(parts.view);
    EXPECT_EQ(parts.view->selectedNoteId(), older.id());
    EXPECT_EQ(parts.view->titleField()->input()->text(), QStringLiteral("Raid plan"));
    ASSERT_EQ(parts.view->noteButtons().size(), 2);
    EXPECT_EQ(parts.view->noteButtons()[0]->label(), QStringLiteral("Sponsor")) << "newest change first";

    // Typing edits the selected note at once.
    QTest::keyClicks(parts.view->bodyField()->input()->editor(), QStringLiteral(" and Saturday"));
    EXPECT_EQ(notes->byId(older.id())->body(), QStringLiteral("Friday and Saturday"));

    // A new note is selected with empty editors, and the title typed goes to it.
    click(parts.view->newButton());
    settle();
    ASSERT_EQ(notes->notes().size(), 3);
    const QString created = *parts.view->selectedNoteId();
    EXPECT_NE(created, older.id());
    EXPECT_TRUE(parts.view->titleField()->input()->text().isEmpty());
    QTest::keyClicks(parts.view->titleField()->input()->editor(), QStringLiteral("Giveaway"));
    EXPECT_EQ(notes->byId(created)->title(), QStringLiteral("Giveaway"));
    EXPECT_EQ(notes->byId(older.id())->title(), QStringLiteral("Raid plan")) << "the other note is untouched";

    // Selecting another note refills the editors from the controller.
    parts.view->select(older.id());
    settle();
    EXPECT_EQ(parts.view->bodyField()->input()->text(), QStringLiteral("Friday and Saturday"));

    // Everything typed reaches the notes file.
    awaitTask(notes->flush());
    std::unique_ptr<LumoraNotesController> reread = loadNotes();
    ASSERT_TRUE(reread->byId(created));
    EXPECT_EQ(reread->byId(created)->title(), QStringLiteral("Giveaway"));
    EXPECT_EQ(reread->byId(older.id())->body(), QStringLiteral("Friday and Saturday"));
    awaitTask(reread->shutdown());

    // Delete asks first; cancelling keeps the note.
    click(parts.view->deleteButton());
    settle();
    LumoraButton *cancel = topButton(localization.text(QStringLiteral("ui.cancel_77dfd2")));
    ASSERT_NE(cancel, nullptr);
    click(cancel);
    settle();
    EXPECT_TRUE(notes->byId(older.id()));
    click(parts.view->deleteButton());
    settle();
    confirmTopDialog();
    EXPECT_FALSE(notes->byId(older.id()));
    EXPECT_EQ(parts.view->noteButtons().size(), 2);
    ASSERT_TRUE(parts.view->selectedNoteId());
    EXPECT_NE(*parts.view->selectedNoteId(), older.id()) << "the selection moves to a remaining note";

    parts.route->close();
    settle();
    awaitTask(notes->shutdown());
}

TEST_F(HistoryDialogsTest, NotesDialogWithoutNotesOffersOnlyANewOne)
{
    std::unique_ptr<LumoraNotesController> notes = loadNotes();
    const LumoraNotesDialog::Parts parts = LumoraNotesDialog::open(&host, dialog, *notes);
    settle();
    EXPECT_FALSE(parts.view->selectedNoteId());
    EXPECT_TRUE(parts.view->emptyText()->isVisible());
    EXPECT_FALSE(parts.view->titleField()->isEnabled()) << "nothing to edit";
    // A note removed elsewhere while shown leaves the editors empty.
    click(parts.view->newButton());
    settle();
    ASSERT_TRUE(parts.view->selectedNoteId());
    notes->remove(*parts.view->selectedNoteId());
    settle();
    EXPECT_FALSE(parts.view->selectedNoteId());
    EXPECT_TRUE(parts.view->emptyText()->isVisible());
    parts.route->close();
    settle();
    awaitTask(notes->shutdown());
}

TEST_F(HistoryDialogsTest, MarkersDialogListsTheSessionsMarkersByTimeAndDeletesAfterConfirmation)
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
    EXPECT_EQ(rows[0][0], StreamMarkerEditorView::clockText(historyCaptureTime - std::chrono::seconds(5)));
    EXPECT_EQ(rows[0][1], localization.text(QStringLiteral("ui.untitledMoment_705693")));
    EXPECT_EQ(rows[0][2], core.markers[2].createdBy().label());
    EXPECT_EQ(rows[1][1], QStringLiteral("Boss fight"));
    EXPECT_FALSE(parts.view->emptyText()->isVisible());

    // Cancelled: nothing deleted.
    click(parts.view->deleteButtons()[1]);
    settle();
    click(topButton(localization.text(QStringLiteral("ui.cancel_77dfd2"))));
    settle();
    EXPECT_EQ(core.markers.size(), 3);

    click(parts.view->deleteButtons()[1]);
    settle();
    confirmTopDialog();
    EXPECT_TRUE(core.calls.contains(QStringLiteral("deleteStreamMarker m-late")));
    ASSERT_EQ(parts.view->markers().size(), 1);
    EXPECT_EQ(parts.view->markers()[0].markerId(), QStringLiteral("m-early"));

    // A refused delete shows its error and keeps the list.
    core.failNext.insert(QStringLiteral("deleteStreamMarker"), QStringLiteral("disk full"));
    click(parts.view->deleteButtons()[0]);
    settle();
    confirmTopDialog();
    EXPECT_TRUE(parts.view->errorText().contains(QStringLiteral("disk full")));
    EXPECT_EQ(parts.view->markers().size(), 1);
    parts.route->close();
    settle();
}

TEST_F(HistoryDialogsTest, MarkerEditorCreatesWithTheAdjustmentAndRefusesABadOne)
{
    StreamMarkerEditorDialog::Parts parts =
        StreamMarkerEditorDialog::open(&host, dialog, core, historyCaptureTime, QStringLiteral("s1"));
    settle();
    LumoraInput *adjustment = parts.view->adjustmentField()->input();
    EXPECT_EQ(adjustment->text(), QStringLiteral("0"));
    adjustment->setText(QString());
    QTest::keyClicks(adjustment->editor(), QStringLiteral("-30"));
    EXPECT_EQ(parts.view->markedLine()->text(),
              localization.text(QStringLiteral("ui.markerMarkedAt"),
                                {{QStringLiteral("time"),
                                  StreamMarkerEditorView::clockText(historyCaptureTime - std::chrono::seconds(30))}}));
    QTest::keyClicks(parts.view->descriptionField()->input()->editor(), QStringLiteral("  Clutch play  "));
    click(parts.save);
    settle();
    ASSERT_EQ(core.markers.size(), 1);
    const StreamMarker &made = core.markers[0];
    EXPECT_EQ(made.sessionId(), QStringLiteral("s1"));
    EXPECT_EQ(made.capturedAt(), historyCaptureTime);
    EXPECT_EQ(made.adjustment(), std::chrono::seconds(-30));
    EXPECT_EQ(made.description(), std::optional<QString>(QStringLiteral("Clutch play")));
    ASSERT_TRUE(parts.saved->has_value());
    EXPECT_TRUE(!parts.route || parts.route->isClosed()) << "a saved marker closes the editor";

    // More than a week either way is refused before anything is stored.
    parts = StreamMarkerEditorDialog::open(&host, dialog, core, historyCaptureTime, QStringLiteral("s1"));
    settle();
    parts.view->adjustmentField()->input()->setText(QStringLiteral("99999999"));
    click(parts.save);
    settle();
    EXPECT_EQ(parts.view->errorText(), localization.text(QStringLiteral("ui.markerAdjustmentInvalid")));
    EXPECT_EQ(core.markers.size(), 1);
    EXPECT_FALSE(parts.route->isClosed());

    // A refused save keeps the editor open with the store's text.
    parts.view->adjustmentField()->input()->setText(QStringLiteral("5"));
    core.failNext.insert(QStringLiteral("createStreamMarker"), QStringLiteral("Lumora Session no longer exists."));
    click(parts.save);
    settle();
    EXPECT_TRUE(parts.view->errorText().contains(QStringLiteral("Lumora Session no longer exists.")));
    EXPECT_FALSE(parts.route->isClosed());
    EXPECT_FALSE(parts.saved->has_value());
    parts.route->close();
    settle();
}

TEST_F(HistoryDialogsTest, MarkerEditorUpdatesAnExistingMarkerKeepingItsCapture)
{
    core.markers = {storedMarker(QStringLiteral("m-1"), QStringLiteral("s1"), 12, QStringLiteral("Old"))};
    const StreamMarkersDialog::Parts list = StreamMarkersDialog::open(&host, dialog, core, QStringLiteral("s1"));
    settle();
    ASSERT_EQ(list.view->editButtons().size(), 1);
    click(list.view->editButtons()[0]);
    settle();
    auto *editor = host.window()->findChild<StreamMarkerEditorView *>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->adjustmentField()->input()->text(), QStringLiteral("12"));
    EXPECT_EQ(editor->descriptionField()->input()->text(), QStringLiteral("Old"));
    editor->adjustmentField()->input()->setText(QStringLiteral("20"));
    editor->descriptionField()->input()->setText(QString());
    click(topButton(localization.text(QStringLiteral("ui.saveTimestamp_c91baa"))));
    settle();
    EXPECT_TRUE(core.calls.contains(QStringLiteral("updateStreamMarker m-1")));
    ASSERT_EQ(core.markers.size(), 1);
    EXPECT_EQ(core.markers[0].capturedAt(), historyCaptureTime);
    EXPECT_EQ(core.markers[0].adjustment(), std::chrono::seconds(20));
    EXPECT_FALSE(core.markers[0].description()) << "an emptied description is none";
    ASSERT_EQ(list.view->rowTexts().size(), 1);
    EXPECT_EQ(list.view->rowTexts()[0][0],
              StreamMarkerEditorView::clockText(historyCaptureTime + std::chrono::seconds(20)))
        << "the list reads the saved marker back";
    list.route->close();
    settle();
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
    for (const bool dark : {false, true}) {
        scope.setTheme(dark ? LumoraTheme::dark(QColor(0xA7, 0x8B, 0xFA)) : LumoraTheme::light(QColor(0xA7, 0x8B, 0xFA)));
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
