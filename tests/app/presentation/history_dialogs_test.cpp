/*
 * Drives the notes dialog, the notes panel, the note picker and the marker dialogs with clicks and
 * key presses on widgets inside the shared host, then reads the result back from the notes
 * controller. Both note views work on one controller, so a change made through one has to show in
 * the other. Time moves by hand through the clock, which makes autosaves, save retries and
 * animations come due. A test acts, settles so that queued work reaches the widgets, and checks;
 * views are closed or deleted before the controller's shutdown is awaited. The last suite scans
 * the pages for leftover English words.
 */
#include "history_dialogs_fixture.h"
#include "support/full_disk.h"
#include "support/untranslated_texts.h"

// Follows one note through the list, the editor, the deletion of its neighbour and a second load
// from disk. The checks go by the id of `older` because its row number changes on the way: it
// starts as row 1 and becomes row 0 once it is edited.
TEST_F(HistoryDialogsTest, NotesDialogListsEditsAndDeletesThroughTheController)
{
    std::unique_ptr<LumoraNotesController> notes = loadNotes();
    const LumoraNote older = notes->create(QStringLiteral("Raid plan"), QStringLiteral("Friday"));
    // The list is sorted by the time of the last change and the clock stands still by itself.
    // Without this second both notes would carry the same time and "newest first" would have
    // nothing to decide by.
    clock.advance(std::chrono::seconds(1));
    notes->create(QStringLiteral("Sponsor"), QStringLiteral("Read at 20:00"));

    LumoraNotesDialog::Parts parts = LumoraNotesDialog::open(&host, dialog, *notes);
    settle();
    // ASSERT rather than EXPECT, because the following lines go through this pointer; the same
    // holds for the row count, which guards the indexed access to the rows.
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
    // The field takes the keys through its inner editor. The expected "Friday and Saturday" also
    // pins the caret: it has to stand behind the loaded text when the note opens. The clock is not
    // moved before the check, so this reads the controller's state and not the result of an
    // autosave.
    QTest::keyClicks(parts.view->bodyField()->input()->editor(), QStringLiteral(" and Saturday"));
    EXPECT_EQ(notes->byId(older.id())->body(), QStringLiteral("Friday and Saturday"));
    EXPECT_EQ(notes->byId(older.id())->title(), QStringLiteral("Raid plan"));

    // Deleting asks first; cancelling keeps the note.
    click(parts.allNotes);
    settle();
    EXPECT_FALSE(parts.view->isEditorView());
    // The rest of the test depends on this order. With the edited note on row 0, delete button 1
    // belongs to "Sponsor", the note that is meant to go.
    ASSERT_EQ(parts.view->rows()[0]->noteId(), older.id()) << "the edited note is now the newest change";
    click(parts.view->deleteButtons()[1]);
    settle();
    click(topButton(localization.text(QStringLiteral("ui.cancel_77dfd2"))));
    settle();
    EXPECT_EQ(notes->notes().size(), 2);
    // The buttons are fetched again rather than kept from the first try, as the list may have
    // rebuilt its rows since then.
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
    // Both controllers are shut down and awaited while they still exist; their owners destroy them
    // when the test returns.
    awaitTask(reread->shutdown());
    awaitTask(notes->shutdown());
}

// Typing on a full disk: the dialog and the stream's notes panel name the
// note by its title (the file that holds every note has a name the streamer
// never chose) and the message goes once the note is written with room again.
TEST_F(HistoryDialogsTest, NotesDialogNamesTheNoteAFullDiskRefusedByItsTitle)
{
    std::unique_ptr<LumoraNotesController> notes = loadNotes();
    const LumoraNote plan = notes->create(QStringLiteral("Raid plan"), QStringLiteral("Friday"));
    // Writes the note while there is still room. After this the typed words are the one change
    // waiting to be saved, so the later failure can come from nothing else.
    awaitTask(notes->flush());
    // The panel is a child of the host, which outlives this test, yet it keeps a plain pointer to
    // the controller. That is why it is deleted by hand at the end, before the controller shuts
    // down.
    auto *panel = new StreamNotesPanel(dialog, notes.get(), {}, &host);
    panel->resize(320, 500);
    panel->show();
    panel->openNote(plan.id());
    LumoraNotesDialog::Parts parts = LumoraNotesDialog::open(&host, dialog, *notes, plan.id());
    settle();
    ASSERT_TRUE(parts.view);
    ASSERT_TRUE(parts.view->isEditorView());
    ASSERT_TRUE(panel->isEditorMode());
    {
        // The disk counts as full until the closing brace. The checks of the message come after
        // it, which shows that the message stays until a later write succeeds and does not vanish
        // as soon as there is room.
        const ScopedFullDisk full;
        QTest::keyClicks(parts.view->bodyField()->input()->editor(), QStringLiteral(" and Saturday"));
        // Typing leaves the save to a delay on the test clock, so the clock is moved by exactly
        // that delay. The write itself ends at a time of its own, hence the wait for the
        // controller to report an error before the views are looked at.
        clock.advance(LumoraNotesController::autosaveDelay);
        ASSERT_TRUE(waitUntil([&] { return notes->lastSaveError().has_value(); }));
        settle();
    }
    EXPECT_FALSE(parts.view->saveErrorText()->isHidden());
    // Kept in a variable because the panel's message is compared with the same text further down:
    // both views have to word the failure alike.
    const QString shown = parts.view->saveErrorText()->text();
    EXPECT_EQ(shown, localization.text(QStringLiteral("ui.noteNotSavedNoRoom"),
                                       {{QStringLiteral("title"), QStringLiteral("Raid plan")}}));
    // "notes_" is a piece of the storage file's name. Finding it here would mean that the raw file
    // error reached the user in place of the note's title.
    EXPECT_FALSE(shown.contains(QStringLiteral("notes_"))) << shown.toStdString();
    EXPECT_FALSE(panel->errorText()->isHidden());
    EXPECT_EQ(panel->errorText()->text(), shown);

    // The retry waits on the same clock, so nothing is written again until this step. The
    // predicate settles on each poll, because the widgets hide their messages only after the
    // events of the successful write are handled.
    clock.advance(LumoraNotesController::saveRetryDelay);
    EXPECT_TRUE(waitUntil([&] {
        settle();
        return parts.view->saveErrorText()->isHidden() && panel->errorText()->isHidden();
    }));
    delete panel;
    parts.route->close();
    settle();
    awaitTask(notes->shutdown());
}

// The full disk refused one note and the streamer opens another: both views
// still name the refused note, and say how many wait once a second does.
TEST_F(HistoryDialogsTest, AFullDiskNamesTheRefusedNoteNotTheOneOpen)
{
    std::unique_ptr<LumoraNotesController> notes = loadNotes();
    const LumoraNote plan = notes->create(QStringLiteral("Raid plan"), QStringLiteral("Friday"));
    const LumoraNote sponsor = notes->create(QStringLiteral("Sponsor"), QStringLiteral("Read at 20:00"));
    // Both notes reach the disk first, so that neither counts as unsaved until it is typed into
    // below.
    awaitTask(notes->flush());
    auto *panel = new StreamNotesPanel(dialog, notes.get(), {}, &host);
    panel->resize(320, 500);
    panel->show();
    panel->openNote(plan.id());
    LumoraNotesDialog::Parts parts = LumoraNotesDialog::open(&host, dialog, *notes, plan.id());
    settle();
    ASSERT_TRUE(parts.view);
    // Returns the message the dialog shows, or an empty string when it is hidden, and checks that
    // the panel shows the same. With the dialog's message hidden it returns before looking at the
    // panel, so the final wait has to ask the panel separately.
    const auto shown = [&] {
        settle();
        if (parts.view->saveErrorText()->isHidden())
            return QString();
        EXPECT_FALSE(panel->errorText()->isHidden());
        EXPECT_EQ(panel->errorText()->text(), parts.view->saveErrorText()->text());
        return parts.view->saveErrorText()->text();
    };
    {
        const ScopedFullDisk full;
        QTest::keyClicks(parts.view->bodyField()->input()->editor(), QStringLiteral(" and Saturday"));
        clock.advance(LumoraNotesController::autosaveDelay);
        ASSERT_TRUE(waitUntil([&] { return notes->lastSaveError().has_value(); }));

        click(parts.allNotes);
        settle();
        // The list is held in a local so that begin, end and the iterator that is found belong to
        // the same container. The row is searched by id, which leaves this test independent of the
        // sort order.
        const auto rows = parts.view->rows();
        const auto row = std::find_if(rows.begin(), rows.end(), [&](auto *r) { return r->noteId() == sponsor.id(); });
        ASSERT_NE(row, rows.end());
        click(*row);
        // The panel moves to the second note as well. Now neither view has "Raid plan" open, and
        // its title in the message can only come from the failed save.
        panel->openNote(sponsor.id());
        settle();
        ASSERT_EQ(parts.view->selectedNoteId(), sponsor.id());
        EXPECT_EQ(shown(), localization.text(QStringLiteral("ui.noteNotSavedNoRoom"),
                                             {{QStringLiteral("title"), QStringLiteral("Raid plan")}}));

        // This makes "Sponsor" the second note with unsaved text. From two notes on, the message
        // changes from a title to a number, so the other text key with a count of 2 is expected.
        QTest::keyClicks(parts.view->bodyField()->input()->editor(), QStringLiteral(" sharp"));
        clock.advance(LumoraNotesController::autosaveDelay);
        EXPECT_EQ(shown(), localization.text(QStringLiteral("ui.notesNotSavedNoRoom"),
                                             {{QStringLiteral("count"), QStringLiteral("2")}}));
    }
    // One retry delay has to be enough for both notes. The check of the unsaved ids then makes
    // sure that the message went because the texts were written, and not because it was merely
    // hidden.
    clock.advance(LumoraNotesController::saveRetryDelay);
    EXPECT_TRUE(waitUntil([&] { return shown().isEmpty() && panel->errorText()->isHidden(); }));
    EXPECT_TRUE(notes->unsavedNoteIds().isEmpty());
    delete panel;
    parts.route->close();
    settle();
    awaitTask(notes->shutdown());
}

// A draft exists in the view alone until it holds something other than blanks. The test watches
// the controller's list to see the moment at which the draft turns into a stored note.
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
    // Three blanks are real input to the field, yet the stored list stays empty and the view goes
    // on drafting.
    QTest::keyClicks(parts.view->bodyField()->input()->editor(), QStringLiteral("   "));
    EXPECT_TRUE(notes->notes().isEmpty()) << "blanks create nothing";
    // keyClicks sends eight separate keys. The "G" turns the draft into a note and the other seven
    // letters have to update that note; a view that kept drafting would leave up to eight notes
    // behind instead of one.
    QTest::keyClicks(parts.view->titleField()->input()->editor(), QStringLiteral("Giveaway"));
    ASSERT_EQ(notes->notes().size(), 1);
    const QString created = notes->notes().first().id();
    EXPECT_EQ(notes->byId(created)->title(), QStringLiteral("Giveaway"));
    EXPECT_FALSE(parts.view->isDrafting());
    EXPECT_EQ(parts.view->selectedNoteId(), created);
    // One more key after the view left its drafting state: the id stays the same and the number of
    // notes stays at 1.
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
    // The first dialog is closed before the second opens, and `parts` is then reused; from there
    // on its members belong to the second dialog.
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

// Exercises the four ways in which a chat row finds its note: picking an existing one, asking for
// a new one, dismissing the question, and having a note already open in the panel. The notes are
// checked after each way, the file once at the end.
TEST_F(HistoryDialogsTest, AddToNotesFromAChatRowGoesThroughThePickerIntoTheStore)
{
    std::unique_ptr<LumoraNotesController> notes = loadNotes();
    // The core belongs to the fixture and outlives `notes`, so this borrowed pointer is set back
    // to null before the controller is shut down.
    core.notes = notes.get();
    const LumoraNote plan = notes->create(QStringLiteral("Plan"), QStringLiteral("Intro"));
    StreamViewContext view{core, scope, localization, images, toasts, clock, temp.path(), {}, {}};
    // Captured by reference, so flipping it later in the test changes the outcome of the next call
    // without building the row again.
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
    // The picker is found through its rows below the host's window. Exactly one is expected, as
    // the store holds a single note at this point.
    const QList<LumoraNoteListRow *> picked = host.window()->findChildren<LumoraNoteListRow *>();
    ASSERT_EQ(picked.size(), 1);
    click(picked.first());
    awaitTask(std::move(adding));
    // An append leaves the old text alone and starts after a blank line: "Intro", two line breaks,
    // then the viewer's name. Start and end are checked apart, which leaves open what stands
    // between the name and the message.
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
    // Dismissing the topmost overlay answers the picker with no choice. The task still has to
    // finish, or the await below would not return, and it must leave the store at two notes.
    LumoraOverlay::openOverlays(host.window()).last()->dismiss();
    awaitTask(std::move(adding));
    EXPECT_EQ(notes->notes().size(), 2);

    // While the panel shows a note, no question is asked.
    notes->selectPanelNote(plan.id());
    // With a note selected for the panel and the panel shown, the target is already known. The
    // task can be awaited directly here, because no picker comes up that would need a click. The
    // count of 2 is the first pick plus this append; the message in between went to the other
    // note.
    panelShown = true;
    awaitTask(row->addToNotes());
    EXPECT_EQ(notes->byId(plan.id())->body().count(QStringLiteral("gg wp")), 2);

    awaitTask(notes->flush());
    // Loaded after the flush and read by a separate controller, so the two appended copies are
    // proven to be in the file and not just in memory.
    std::unique_ptr<LumoraNotesController> reread = loadNotes();
    EXPECT_EQ(reread->byId(plan.id())->body().count(QStringLiteral("gg wp")), 2) << "the appends reach the notes file";
    awaitTask(reread->shutdown());
    // The row is a child of the host but works with `view`, a local of this test. It has to go
    // while `view` and the controller are still there.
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
    // The panel follows the same drafting rule as the dialog, here with a single text field:
    // blanks alone store nothing.
    QTest::keyClicks(panel->editor(), QStringLiteral("   "));
    EXPECT_TRUE(notes->notes().isEmpty());
    QTest::keyClicks(panel->editor(), QStringLiteral("Ideas"));
    ASSERT_EQ(notes->notes().size(), 1);
    const QString id = notes->notes().first().id();
    EXPECT_EQ(notes->selectedPanelNoteId(), id);
    EXPECT_FALSE(panel->isDrafting());
    // The three blanks typed before were held in the draft and are part of the note. The "I"
    // creates it with the body "   I", and the remaining four letters extend the same body.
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
    // Going back also clears the panel's selection in the controller. The check follows without a
    // settle, so this has to happen within the call.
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
    // Page moves need animations switched on; the last part of this test turns them off to show
    // that the pages then change at once.
    scope.setAnimationsEnabled(true);
    std::unique_ptr<LumoraNotesController> notes = loadNotes();
    const LumoraNote first = notes->create(QStringLiteral("First"), QStringLiteral("One"));
    const LumoraNote second = notes->create(QStringLiteral("Second"), QStringLiteral("Two"));
    auto *panel = new StreamNotesPanel(dialog, notes.get(), {}, &host);
    panel->setGeometry(0, 0, 320, 520);
    panel->show();
    settle();
    // A reference to the panel's own transition, so each check reads its current state. It ends
    // with the panel and is not used after the delete.
    const NotesPageTransition &move = panel->pageTransition();
    EXPECT_FALSE(move.isRunning()) << "the first page just appears";
    // The editor's parent is one page, and the parent of that page is the box holding both pages.
    // The slide distance is a fraction of the box's width, so it is computed from the real width
    // and not written down as a number.
    QWidget *editorPage = panel->editor()->parentWidget();
    const double slide = NotesPageTransition::slideFraction * editorPage->parentWidget()->width();

    // `side` is +1 when the new page comes from the right and -1 when it comes from the left; the
    // leaving page moves the opposite way. At 96 ms the incoming page has opacity 1 - (1 -
    // 96/260)³, about 0.749, and still lies 0.251 of the slide away. The leaving one is at 1 -
    // (96/180)³, about 0.848. The min() holds a finished half at its end value.
    const auto expectAt = [&](int ms, double side) {
        const double in = QEasingCurve(QEasingCurve::OutCubic).valueForProgress(std::min(1.0, ms / 260.0));
        const double out = QEasingCurve(QEasingCurve::InCubic).valueForProgress(std::min(1.0, ms / 180.0));
        EXPECT_NEAR(move.comingOpacity(), in, 1e-6) << ms;
        EXPECT_NEAR(move.comingOffset(), side * slide * (1 - in), 1e-6) << ms;
        EXPECT_NEAR(move.leavingOpacity(), 1 - out, 1e-6) << ms;
        EXPECT_NEAR(move.leavingOffset(), -side * slide * out, 1e-6) << ms;
    };
    // Samples the move at 0, 96 and 192 ms and checks the end at 272 ms. At 192 ms the 180 ms fade
    // out is over while the 260 ms slide in still runs, so the two durations are told apart. An
    // ASSERT in here leaves only the lambda, not the test.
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
    // After the move the page must rest at its normal place and carry no graphics effect, or it
    // would go on being drawn through one.
    EXPECT_EQ(editorPage->x(), 0);
    EXPECT_EQ(editorPage->graphicsEffect(), nullptr);

    // Typing is no move.
    QTest::keyClicks(panel->editor(), QStringLiteral("!"));
    settle();
    EXPECT_FALSE(move.isRunning());

    // Another note is a new page, from the right again.
    panel->openNote(second.id());
    runThrough(+1);

    // Going back uses -1: the same curves and durations, with both directions mirrored.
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
    // At rest and at full hover the colours must match the palette exactly. In between the test
    // only asks that they equal neither end, which leaves the way of blending open while the
    // progress itself is pinned to 1e-9.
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

    // The event is built by hand and sent directly, so the result does not depend on where the
    // real pointer is. The same object is sent again for the second entry.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), row->mapToGlobal(QPointF(5, 5)));
    QCoreApplication::sendEvent(row, &enter);
    expectLook(0, "at the enter");
    pass(96);
    // The progress is linear in time: 96 of 180 ms give 0.533. The next 96 ms make 192, past the
    // end, and the value must stop at 1.
    expectLook(96 / 180.0, "96 ms in");
    pass(96);
    expectLook(1, "past 180 ms");

    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(row, &leave);
    pass(96);
    // The fade out starts at 1 and loses 96/180, which leaves 0.467.
    const qreal partway = 1 - 96 / 180.0;
    expectLook(partway, "96 ms out");
    // Back in before the fade out ended: from where it stands, not from rest.
    QCoreApplication::sendEvent(row, &enter);
    expectLook(partway, "re-entered");
    pass(96);
    // The new fade in covers the remaining distance in a full 180 ms: 0.467 + 0.533 × 0.533 is
    // about 0.751. Starting from rest would give 0.533, so the two cases cannot be mixed up.
    expectLook(partway + (1 - partway) * 96 / 180.0, "96 ms back in");
    pass(96);
    expectLook(1, "back in");
    delete row;
    awaitTask(notes->shutdown());
}

// Fills the stores once, then photographs the dialogs and the panel in both themes. Each view is
// closed or destroyed before the next one opens, so that the pictures do not overlap.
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
    // The second stream starts 20 seconds after the first, so one marker lies at a different
    // offset in each of the two.
    core.historyStore = {LumoraSession(
        QStringLiteral("s1"), mediaStart, std::nullopt, true,
        {PlatformStream(QStringLiteral("ps-1"), StreamPlatform::youtube, QStringLiteral("vid42"), mediaStart, mediaStart),
         PlatformStream(QStringLiteral("ps-2"), StreamPlatform::twitch, QStringLiteral("tw-1"),
                        mediaStart + std::chrono::seconds(20), mediaStart)})};
    core.active = core.historyStore.first();
    // Rebuilds the second marker from its own values, with timestamps computed from the session.
    // This has to come after the session store is filled, because the session's streams are what
    // the timestamps are worked out from.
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
            // Lives on the stack in its own block, so it is gone from the host before the notes
            // dialog opens over it.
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
            // Animations are on just for this picture. After 80 ms the list has reached opacity 1
            // - (1 - 80/260)³, about 0.67, while the editor has lost only (80/180)³, about 0.09,
            // so both pages can be seen.
            panel.backToList();
            settle();
            clock.advance(std::chrono::milliseconds(80));
            saveScreenshot(QStringLiteral("notes_panel_transition"), dark);
            // 380 ms in all, more than the 260 ms of the longer half: the move is over before the
            // animations are switched off and the panel is destroyed.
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
    // The base set-up comes first; the size given here then replaces the one the host had.
    void SetUp() override
    {
        HistoryDialogsTest::SetUp();
        host.resize(1280, 720);
    }
    // Collects instead of failing on the spot. A finding reads like markers: "shown text" (word,
    // word), with the part's name in front, the text on one line and the suspicious words at the
    // end. The filter at the end of the test relies on that shape. The whole host is scanned, so a
    // view has to be closed before the next part or it would be reported twice.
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
    // Grows over the parts of one test, so a single failure lists the leftovers of all the pages
    // together.
    QStringList english;
};

TEST_P(HistoryLanguagesTest, EveryHistoryTextIsInTheLanguage)
{
    const auto [dark, language] = GetParam();
    // The language has to be in place before the first widget is built. An ASSERT, because without
    // the language the scan would report nearly everything.
    ASSERT_TRUE(localization.setLanguage(QString::fromLatin1(language)));
    scope.setTheme(dark ? LumoraTheme::dark(QColor(0xA7, 0x8B, 0xFA)) : LumoraTheme::light(QColor(0xA7, 0x8B, 0xFA)));
    const UtcTime start = historyCaptureTime - std::chrono::minutes(42);
    // "past" ran for two hours, from 30 to 28 hours before the live session began, and its stream
    // has no live id. "s1" started 42 minutes before the capture time and is still open. Between
    // them the page has to write both a finished and a running duration.
    core.historyStore = {
        LumoraSession(QStringLiteral("past"), start - std::chrono::hours(30), start - std::chrono::hours(28), true,
                      {PlatformStream(QStringLiteral("ps-0"), StreamPlatform::twitch, std::nullopt,
                                      start - std::chrono::hours(30), start - std::chrono::hours(30),
                                      start - std::chrono::hours(28))}),
        LumoraSession(QStringLiteral("s1"), start, std::nullopt, true,
                      {PlatformStream(QStringLiteral("ps-1"), StreamPlatform::youtube, QStringLiteral("vid42"), start,
                                      start)})};
    core.active = core.historyStore.last();

    // The page comes without a parent, so it is placed in the host by hand. It is deleted before
    // the dialogs open, since the scan takes in whatever the host shows.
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

    // The markers are stored only now, because the empty list had to be seen first. The second one
    // has a named moderator as its author, which brings the author line into the scan.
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
    // An empty title makes the views show their own words for an untitled note, and these must
    // come from the language tables too.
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

// Two themes times two languages give four runs.
INSTANTIATE_TEST_SUITE_P(ThemesAndLanguages, HistoryLanguagesTest,
                         ::testing::Combine(::testing::Bool(), ::testing::Values("ru", "ja")),
                         [](const ::testing::TestParamInfo<std::tuple<bool, const char *>> &row) {
                             // Makes names such as "ru_dark" or "ja_light". GoogleTest wants these
                             // suffixes to be unique and free of spaces and dashes, which the
                             // underscore respects.
                             return std::string(std::get<1>(row.param)) + (std::get<0>(row.param) ? "_dark" : "_light");
                         });

} // namespace
