/*
 * Drives the notes controller together with its file store, from an edit in memory to the JSON on
 * disk and back. Edits mark the notes as unsaved; a delayed autosave, a retry or an explicit flush
 * then writes them, and the version replaced is kept as a backup. Loading reads the notes file,
 * turns to the backup when that file is missing or unreadable, and moves unreadable files aside.
 * The tests share a fixture with a temporary folder and a virtual clock, so timers fire when a
 * test advances the clock, while the file work itself still has to be awaited.
 */
#include "features/notes/application/lumora_notes_controller.h"
#include "features/notes/data/lumora_notes_store.h"

#include "support/await_task.h"
#include "support/full_disk.h"
#include "support/virtual_clock.h"
#include "support/without_permission_override.h"

#include "core/common/checked_file_save.h"
#include "core/common/lumora_exception.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QTemporaryDir>


using namespace std::chrono_literals;

namespace {

// The last digits are not zero, so a time cut to milliseconds on its way through the file would no
// longer compare equal.
const UtcTime notesTestBase = UtcTime::fromMicros(1'700'000'000'123'456);

// Gives empty bytes for a missing file as well as for an empty one; a test that must tell them
// apart also checks that the file exists.
QByteArray notesFileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The folder must already exist, and old content is replaced. A failed assertion leaves this
// helper but not the test that called it.
void writeNotesFileBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

class LumoraNotesTest : public ::testing::Test {
protected:
    // Builds a new store for the same user and folder on each call, so a test can read what the
    // controller's own store has written.
    LumoraNotesStore store() const { return LumoraNotesStore(QStringLiteral("user-1"), folder()); }
    // The fixture does not create this folder. Tests that place files before the first save must
    // make it, and others put a plain file in its place to make saving fail.
    QString folder() const { return directory.filePath(QStringLiteral("support")); }
    // The controller gets the fixture's clock, which sets both the times of its notes and the
    // moment its timers fire.
    std::unique_ptr<LumoraNotesController> load() { return awaitTask(LumoraNotesController::load(store(), clock)); }

    QTemporaryDir directory;
    VirtualClock clock{notesTestBase};
};

TEST_F(LumoraNotesTest, NotesRoundTripThroughTheFileWithTheirTimes)
{
    auto notes = load();
    EXPECT_TRUE(notes->notes().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(store().filePath())) << "nothing is written before the first change";

    const LumoraNote first = notes->create(QStringLiteral("Ideas"), QStringLiteral("line 1\nline \"2\" ü"));
    // Gives the second note a later time; the order after the reload depends on it.
    clock.advance(1ms);
    const LumoraNote second = notes->create(QString());
    awaitTask(notes->flush());

    // Reads through a separate store, so the values come from the file and not from the
    // controller's memory. The file lists the notes in the order of their creation, unlike the
    // reloaded controller below.
    const QList<LumoraNote> read = awaitTask(store().read());
    ASSERT_EQ(read.size(), 2);
    EXPECT_EQ(read[0].id(), first.id());
    EXPECT_EQ(read[0].body(), first.body());
    EXPECT_EQ(read[0].createdAt(), notesTestBase) << "microseconds survive the local time text";
    EXPECT_EQ(read[1].id(), second.id());
    // A note made without a title has none of its own, so the fallback passed in is shown.
    EXPECT_EQ(read[1].displayTitle(QStringLiteral("untitled")), u"untitled");
    EXPECT_TRUE(first.id().endsWith(u"-0"));
    EXPECT_TRUE(second.id().endsWith(u"-1"));
    EXPECT_FALSE(notesFileBytes(store().filePath()).contains('\n')) << "compact, the body's newline escaped";

    auto reloaded = load();
    ASSERT_EQ(reloaded->notes().size(), 2);
    EXPECT_EQ(reloaded->notes().first().id(), second.id()) << "newest change first";
}

TEST_F(LumoraNotesTest, ACorruptFileIsAClearErrorAndIsKept)
{
    QDir().mkpath(folder());
    // This is valid JSON of the wrong shape, so the parser accepts it and the check for a list has
    // to refuse it.
    const QByteArray corrupt = "{\"not\": \"a list\"}";
    writeNotesFileBytes(store().filePath(), corrupt);

    try {
        awaitTask(store().read());
        // Reached if the read returns normally; an exception of another type would leave the test
        // and fail it too.
        FAIL() << "a JSON object is not a notes file";
    } catch (const FormatException &error) {
        EXPECT_EQ(error.message(), u"Invalid notes file");
    }
    EXPECT_EQ(notesFileBytes(store().filePath()), corrupt) << "reading changes no file";

    // With the previous version beside it, that version is read.
    writeNotesFileBytes(store().backupPath(),
                        R"([{"id":"1-0","title":null,"body":"kept","createdAt":"2025-03-04T21:05:09.123",)"
                        R"("updatedAt":"2025-03-04T20:05:09.123456Z"}])");
    // A plain read falls back to the backup but leaves the bad file in place. Moving it aside
    // belongs to the controller's load, which the recovery test below covers.
    const QList<LumoraNote> read = awaitTask(store().read());
    ASSERT_EQ(read.size(), 1);
    EXPECT_EQ(read[0].body(), u"kept");
    EXPECT_EQ(read[0].title(), QString());
    // The trailing Z marks UTC, so this time reads the same in any local zone, and all six
    // decimals must survive.
    EXPECT_EQ(read[0].updatedAt(), UtcTime::parseIso8601(QStringLiteral("2025-03-04T20:05:09.123456Z")));
    EXPECT_EQ(notesFileBytes(store().filePath()), corrupt);
}

// Which of the two files is there and readable at start.
enum class NotesFileState { missing, readable, unreadable };

struct NotesRecoveryCase {
    const char *name;
    NotesFileState notes;
    NotesFileState backup;
    const char *loadedTitle; // nullptr: the notes start empty
    // True when the notes come from the backup because the notes file was unreadable. A missing
    // notes file with a good backup is not reported this way.
    bool olderCopy;
    int keptAside; // unreadable files moved aside
};

// GoogleTest finds this overload by its name and prints the case's name in messages instead of the
// bytes of the struct.
void PrintTo(const NotesRecoveryCase &c, std::ostream *out) { *out << c.name; }

class LumoraNotesRecoveryTest : public LumoraNotesTest, public ::testing::WithParamInterface<NotesRecoveryCase> {};

// The title is pasted into the JSON unescaped, so it must not contain quotes, backslashes or
// control characters.
QByteArray oneNoteFile(const char *title)
{
    return QByteArray(R"([{"id":"1-0","title":")") + title +
           R"(","body":"","createdAt":"2025-03-04T21:05:09.123","updatedAt":"2025-03-04T21:05:09.123"}])";
}

// Whichever file is unreadable, the account starts, the unreadable file is
// kept byte for byte where no save can reach it, and the load says what
// happened; saves afterwards never touch the kept file.
TEST_P(LumoraNotesRecoveryTest, TheNotesAlwaysLoadAndAnUnreadableFileIsKeptAside)
{
    const NotesRecoveryCase &c = GetParam();
    QDir().mkpath(folder());
    // The bytes serve as the key, so the two bad contents below must differ; otherwise the case
    // with both files unreadable would keep one entry instead of two.
    QHash<QByteArray, QString> unreadable; // bytes -> the file they were in
    const auto place = [&](NotesFileState state, const QString &path, const char *title, const QByteArray &bad) {
        if (state == NotesFileState::readable)
            writeNotesFileBytes(path, oneNoteFile(title));
        if (state == NotesFileState::unreadable) {
            writeNotesFileBytes(path, bad);
            unreadable.insert(bad, path);
        }
    };
    // One bad text is broken JSON and the other is valid JSON that is not a list, so both kinds of
    // unreadable file are covered.
    place(c.notes, store().filePath(), "newest", "[{\"id\": 1, broken");
    place(c.backup, store().backupPath(), "older", "{\"not\": \"a list\"}");

    auto notes = load();
    if (c.loadedTitle) {
        ASSERT_EQ(notes->notes().size(), 1);
        EXPECT_EQ(notes->notes().first().title(), QString::fromLatin1(c.loadedTitle));
    } else {
        EXPECT_TRUE(notes->notes().isEmpty());
    }
    // One pattern finds both kinds of kept file, because the backup's name begins with the name of
    // the notes file.
    const QStringList aside =
        QDir(folder()).entryList({QFileInfo(store().filePath()).fileName() + QStringLiteral("*.unreadable-*")});
    ASSERT_EQ(aside.size(), c.keptAside) << aside.join(u' ').toStdString();
    if (c.keptAside == 0) {
        // Nothing moved means nothing to report, even when the notes came from the backup after an
        // interrupted write.
        EXPECT_FALSE(notes->loadRecovery().has_value());
    } else {
        ASSERT_TRUE(notes->loadRecovery().has_value());
        EXPECT_EQ(notes->loadRecovery()->olderCopy, c.olderCopy);
        EXPECT_EQ(notes->loadRecovery()->setAside.size(), c.keptAside);
        EXPECT_FALSE(notes->loadRecovery()->stuckFile.has_value());
        EXPECT_FALSE(notes->loadRecovery()->reason.isEmpty());
    }
    QSet<QByteArray> kept;
    for (const QString &name : aside) {
        // Looks up the original path by the kept bytes and compares names. Changed bytes find no
        // path, which leaves a prefix without a file name, so they fail here as well.
        EXPECT_TRUE(name.startsWith(QFileInfo(unreadable.value(notesFileBytes(QDir(folder()).filePath(name)))).fileName() +
                                    QStringLiteral(".unreadable-")))
            << name.toStdString() << " holds the bytes of the file it is named after";
        kept.insert(notesFileBytes(QDir(folder()).filePath(name)));
    }
    // A ".bak" behind a readable notes file is never read: it is only the
    // previous version, and the next save replaces it as always.
    if (c.keptAside > 0) {
        // Skipped when nothing was moved, because an unreadable backup behind a good notes file is
        // listed as unreadable but stays where it is.
        EXPECT_EQ(kept, QSet<QByteArray>(unreadable.keyBegin(), unreadable.keyEnd())) << "every unreadable file is kept";
    }

    // Two saves rotate the ".bak"; the kept files stay as they were.
    const LumoraNote note = notes->create(QStringLiteral("fresh"));
    awaitTask(notes->flush());
    // The second save needs a real change, as an update with equal content would write nothing.
    notes->update(note.id(), QStringLiteral("fresher"), std::nullopt);
    awaitTask(notes->flush());
    EXPECT_EQ(notes->lastSaveError(), std::nullopt);
    // Reads the same names again, so a kept file that was removed or rewritten by the saves makes
    // the two sets differ.
    QSet<QByteArray> after;
    for (const QString &name : aside)
        after.insert(notesFileBytes(QDir(folder()).filePath(name)));
    EXPECT_EQ(after, kept);
    const QList<LumoraNote> saved = awaitTask(store().read());
    // The loaded note and the fresh one make two; a start without notes leaves just the fresh one.
    EXPECT_EQ(saved.size(), c.loadedTitle ? 2 : 1);
}

// The backup matters when the notes file fails: with a good notes file its bad backup stays put
// and counts 0, with the notes file missing the same backup is moved and counts 1, and with both
// unreadable the count is 2 and the notes start empty.
INSTANTIATE_TEST_SUITE_P(
    Files, LumoraNotesRecoveryTest,
    ::testing::Values(
        NotesRecoveryCase{"both_readable", NotesFileState::readable, NotesFileState::readable, "newest", false, 0},
        NotesRecoveryCase{"only_backup_after_an_interrupted_write", NotesFileState::missing, NotesFileState::readable,
                          "older", false, 0},
        NotesRecoveryCase{"unreadable_without_backup", NotesFileState::unreadable, NotesFileState::missing, nullptr,
                          false, 1},
        NotesRecoveryCase{"unreadable_with_readable_backup", NotesFileState::unreadable, NotesFileState::readable,
                          "older", true, 1},
        NotesRecoveryCase{"missing_with_unreadable_backup", NotesFileState::missing, NotesFileState::unreadable,
                          nullptr, false, 1},
        NotesRecoveryCase{"both_unreadable", NotesFileState::unreadable, NotesFileState::unreadable, nullptr, false,
                          2},
        NotesRecoveryCase{"readable_with_unreadable_backup", NotesFileState::readable, NotesFileState::unreadable,
                          "newest", false, 0}),
    [](const ::testing::TestParamInfo<NotesRecoveryCase> &testCase) { return std::string(testCase.param.name); });

// A file that can be neither read nor moved (a folder the streamer cannot
// write to): the notes still load, and no save replaces the file.
TEST_F(LumoraNotesTest, AnUnreadableFileThatCannotBeMovedIsNeverSavedOver)
{
    // A process that may ignore file permissions, such as one run by root, could still move the
    // file, so the case cannot be set up there.
    if (overridesFilePermissions())
        return expectThisTestPassesWithoutPermissionOverride();
    QDir().mkpath(folder());
    const QByteArray corrupt = "[{\"id\": 1, broken";
    writeNotesFileBytes(store().filePath(), corrupt);
    // Without the write permission the folder's entries can be listed and opened but not renamed,
    // which is what makes moving the file aside fail.
    QFile::setPermissions(folder(), QFile::ReadOwner | QFile::ExeOwner);

    auto notes = load();
    EXPECT_TRUE(notes->notes().isEmpty());
    ASSERT_TRUE(notes->loadRecovery().has_value());
    // The report carries the bare file name, not its path.
    EXPECT_EQ(notes->loadRecovery()->stuckFile, QFileInfo(store().filePath()).fileName());
    // Writing is possible again from here, so the failing save below comes from the controller's
    // own refusal and not from the folder. The temporary directory can also be removed afterwards.
    QFile::setPermissions(folder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    notes->create(QStringLiteral("fresh"));
    EXPECT_THROW(awaitTask(notes->flush()), StateError);
    ASSERT_TRUE(notes->lastSaveError().has_value());
    // The message names the file that blocks saving, so the user can tell which one to deal with.
    EXPECT_TRUE(notes->lastSaveError()->contains(QFileInfo(store().filePath()).fileName()));
    EXPECT_EQ(notesFileBytes(store().filePath()), corrupt);
}

TEST_F(LumoraNotesTest, AWriteKeepsThePreviousVersionAsBackup)
{
    auto notes = load();
    const LumoraNote note = notes->create(QStringLiteral("v1"));
    // Awaited before the next change; otherwise both changes would go out in one write and there
    // would be no earlier version to back up.
    awaitTask(notes->flush());
    notes->update(note.id(), QStringLiteral("v2"), std::nullopt);
    awaitTask(notes->flush());

    // Reads the backup by its path, as the store's normal read would return the newer notes file.
    const QList<LumoraNote> backup = LumoraNotesStore::readFile(store().backupPath());
    ASSERT_EQ(backup.size(), 1);
    EXPECT_EQ(backup[0].title(), u"v1");
    EXPECT_EQ(awaitTask(store().read()).first().title(), u"v2");
}

TEST_F(LumoraNotesTest, TheUserIdCannotLeaveTheFolder)
{
    // Covers relative steps, an absolute path, which QDir::filePath would return without the
    // folder, backslashes and an empty id.
    for (const QString &userId : {QStringLiteral("../../escape"), QStringLiteral("/etc/passwd"),
                                  QStringLiteral("a\\..\\b"), QString()}) {
        const LumoraNotesStore hostile(userId, folder());
        const QFileInfo file(hostile.filePath());
        EXPECT_EQ(file.absolutePath(), QFileInfo(folder()).absoluteFilePath()) << userId.toStdString();
        EXPECT_TRUE(file.fileName().startsWith(u"notes_"));
        // The prefix has 6 characters, followed by 64 and then 5 more, 75 in all. The length stays
        // the same for an empty id and a long one.
        EXPECT_EQ(file.fileName().size(), 6 + 64 + 5);
    }
    // Two ids must not share a file, or one account would load and overwrite the notes of another.
    EXPECT_NE(LumoraNotesStore(QStringLiteral("a"), folder()).filePath(),
              LumoraNotesStore(QStringLiteral("b"), folder()).filePath());
}

TEST_F(LumoraNotesTest, ChangesAreSavedOnce350MsAfterTheLastOne)
{
    auto notes = load();
    int announced = 0;
    QObject::connect(notes.get(), &LumoraNotesController::changed, notes.get(), [&] { ++announced; });

    const LumoraNote note = notes->create(QStringLiteral("a"));
    // Puts the second change 100 ms after the first. The delay starts over with it, so the save is
    // due at 450 ms; a timer left running from the first change would fire at 350 ms, before the
    // check below.
    clock.advance(100ms);
    notes->update(note.id(), std::nullopt, QStringLiteral("body"));
    clock.advance(349ms);
    EXPECT_FALSE(QFileInfo::exists(store().filePath()));
    clock.advance(1ms);
    // Advancing the clock starts the save, but the file appears later, so the test has to wait for
    // it.
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(store().filePath()); }));
    EXPECT_EQ(awaitTask(store().read()).first().body(), u"body");
    // One announcement for the creation and one for the update; the successful save adds none.
    EXPECT_EQ(announced, 2);

    // The same title and body again: no change, no new time, no announcement.
    const UtcTime updatedAt = notes->byId(note.id())->updatedAt();
    // Moves time on first, so an update that wrongly renewed the note's time would show a
    // different value.
    clock.advance(1s);
    notes->update(note.id(), QStringLiteral("a"), QStringLiteral("body"));
    EXPECT_EQ(notes->byId(note.id())->updatedAt(), updatedAt);
    EXPECT_EQ(announced, 2);
    // The repeated content must not schedule a save either.
    EXPECT_EQ(clock.pendingTimers(), 0u);
}

struct NoteAppendCase {
    const char *name;
    const char *body;
    const char *text;
    const char *expected;
};

class LumoraNoteAppendTest : public LumoraNotesTest, public ::testing::WithParamInterface<NoteAppendCase> {};

TEST_P(LumoraNoteAppendTest, AddsTheTextWithTheRightSeparator)
{
    auto notes = load();
    const LumoraNote note = notes->create(QStringLiteral("t"), QString::fromUtf8(GetParam().body));
    notes->append(note.id(), QString::fromUtf8(GetParam().text));
    EXPECT_EQ(notes->byId(note.id())->body(), QString::fromUtf8(GetParam().expected));
}

// The separator fills up to one blank line: a body ending in a newline gets one more, any other
// body gets two, and an empty body gets none. Text of spaces alone adds nothing, but spaces around
// real text are kept.
INSTANTIATE_TEST_SUITE_P(Separators, LumoraNoteAppendTest,
                         ::testing::Values(NoteAppendCase{"emptyBody", "", "msg", "msg"},
                                           NoteAppendCase{"endsInNewline", "a\n", "msg", "a\n\nmsg"},
                                           NoteAppendCase{"paragraph", "a", " msg ", "a\n\n msg "},
                                           NoteAppendCase{"blankText", "a", "   ", "a"}),
                         [](const ::testing::TestParamInfo<NoteAppendCase> &row) { return std::string(row.param.name); });

TEST_F(LumoraNotesTest, DeletingOrSelectingAMissingNoteClearsThePanelNote)
{
    auto notes = load();
    const LumoraNote note = notes->create(QStringLiteral("panel"));
    notes->selectPanelNote(note.id());
    EXPECT_EQ(notes->selectedPanelNoteId(), note.id());
    // An unknown id clears the selection; it neither stays selected nor leaves the earlier note in
    // place.
    notes->selectPanelNote(QStringLiteral("missing"));
    EXPECT_FALSE(notes->selectedPanelNoteId());
    // Selected again, so that the empty selection below is the work of the removal.
    notes->selectPanelNote(note.id());
    notes->remove(note.id());
    EXPECT_FALSE(notes->selectedPanelNoteId());
    EXPECT_TRUE(notes->notes().isEmpty());
}

TEST_F(LumoraNotesTest, AFailedSaveStaysDirtyAndShutdownRethrowsIt)
{
    auto notes = load();
    // A file where the folder should be: the folder cannot be made.
    writeNotesFileBytes(folder(), "in the way");
    notes->create(QStringLiteral("unsaved"));

    // The failure reaches the caller as an exception and also stays readable on the controller,
    // which is where an autosave without a caller leaves it.
    EXPECT_THROW(awaitTask(notes->flush()), StateError);
    ASSERT_TRUE(notes->lastSaveError());

    // Once the way is clear, the next flush writes again and clears the error.
    QFile::remove(folder());
    // No note has changed since the failed save, so this writes because the notes are still marked
    // as unsaved.
    awaitTask(notes->flush());
    EXPECT_FALSE(notes->lastSaveError());
    EXPECT_EQ(awaitTask(store().read()).size(), 1);

    // The successful save made a real folder, which has to go before a plain file can take its
    // name.
    QDir(folder()).removeRecursively();
    writeNotesFileBytes(folder(), "in the way again");
    notes->create(QStringLiteral("lost at shutdown"));
    // Shutdown makes a last attempt to save and passes its failure on, so the caller learns that
    // the latest note did not reach the disk.
    EXPECT_THROW(awaitTask(notes->shutdown()), StateError);

    // Closed: changes stay in memory, nothing is announced or scheduled.
    notes->create(QStringLiteral("after shutdown"));
    // Neither the new note nor the failed save may leave a timer behind after closing.
    EXPECT_EQ(clock.pendingTimers(), 0u);
}

// On a full disk a save fails and says so, whether the account had notes on
// disk or not; the notes file and its backup stay byte for byte as they were,
// and the notes stay unsaved in memory until there is room again.
class LumoraNotesFullDiskTest : public LumoraNotesTest, public ::testing::WithParamInterface<bool> {};

TEST_P(LumoraNotesFullDiskTest, ASaveThatDidNotReachTheDiskFailsAndChangesNoFile)
{
    const bool notesOnDisk = GetParam();
    auto notes = load();
    if (notesOnDisk) {
        // Two saves are needed to have both files on disk: the notes file with v2 and the backup
        // with v1.
        const LumoraNote kept = notes->create(QStringLiteral("v1"));
        awaitTask(notes->flush());
        notes->update(kept.id(), QStringLiteral("v2"), std::nullopt);
        awaitTask(notes->flush());
    }
    const QByteArray file = notesFileBytes(store().filePath());
    const QByteArray backup = notesFileBytes(store().backupPath());

    notes->create(QStringLiteral("typed on a full disk"));
    // Carries the error out of the block, so the checks and file reads below run after the full
    // disk has ended.
    std::optional<FileSaveError> refused;
    {
        const ScopedFullDisk full;
        try {
            awaitTask(notes->flush());
        } catch (const FileSaveError &error) {
            refused = error;
        }
    }
    ASSERT_TRUE(refused) << "the save is not reported as done";
    EXPECT_TRUE(refused->noSpace());
    ASSERT_TRUE(notes->lastSaveError());
    // The system's own words for the failure must reach the message shown to the user.
    EXPECT_TRUE(notes->lastSaveError()->contains(QStringLiteral("No space left on device")));
    EXPECT_EQ(notesFileBytes(store().filePath()), file);
    EXPECT_EQ(notesFileBytes(store().backupPath()), backup);
    // The byte comparison cannot tell a missing file from an empty one, so an empty notes file
    // left by the failed save would be noticed here.
    EXPECT_EQ(QFileInfo::exists(store().filePath()), notesOnDisk);
    // Two files are the notes file and its backup; an account without notes on disk must still
    // have none.
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files).size(), notesOnDisk ? 2 : 0) << "no temporary file is left";

    // With room again the unsaved note goes out with the next flush.
    awaitTask(notes->flush());
    EXPECT_FALSE(notes->lastSaveError());
    // With notes on disk the result is v2 and the new note; without them it is the new note alone.
    EXPECT_EQ(awaitTask(store().read()).size(), notesOnDisk ? 2 : 1);
}

INSTANTIATE_TEST_SUITE_P(NotesOnDisk, LumoraNotesFullDiskTest, ::testing::Bool());

// A note typed while the disk is full is saved by itself once there is
// room, while the streamer keeps the dialog open and types nothing more.
TEST_F(LumoraNotesTest, ANoteTypedOnAFullDiskIsSavedOnceThereIsRoom)
{
    auto notes = load();
    int told = 0;
    QObject::connect(notes.get(), &LumoraNotesController::changed, [&told] { ++told; });
    {
        const ScopedFullDisk full;
        notes->create(QStringLiteral("typed on a full disk"));
        clock.advance(LumoraNotesController::autosaveDelay);
        // The autosave runs without a caller to throw to, so its failure is seen through the
        // stored error.
        ASSERT_TRUE(waitUntil([&] { return notes->lastSaveError().has_value(); }));
        // Still full: the next try fails as well, and the notes wait on.
        clock.advance(LumoraNotesController::saveRetryDelay);
        // The condition is never true, so this waits out its whole limit and gives the retry time
        // to finish. The error from the first try is still set, so waiting for an error would
        // return at once and prove nothing.
        waitUntil([] { return false; }, 20);
        EXPECT_TRUE(notes->lastSaveError());
        EXPECT_FALSE(QFileInfo::exists(store().filePath()));
    }
    // Taken after the failures, so that the later comparison counts just what the successful retry
    // announces.
    const int toldBefore = told;
    clock.advance(LumoraNotesController::saveRetryDelay);
    ASSERT_TRUE(waitUntil([&] { return !notes->lastSaveError(); })) << "saved within one retry of the room returning";
    EXPECT_GT(told, toldBefore) << "the listeners learn the failure is gone";
    const QList<LumoraNote> stored = awaitTask(store().read());
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.first().title(), QStringLiteral("typed on a full disk"));
    // Goes well past the retry delay, so a retry still scheduled after the success would have come
    // due and run.
    clock.advance(LumoraNotesController::saveRetryDelay * 3);
    EXPECT_EQ(clock.pendingTimers(), 0u) << "nothing more is tried once the notes are on disk";
}

TEST_F(LumoraNotesTest, TheBackupIsOnlyReplacedByAVersionThatReadsAsNotes)
{
    auto notes = load();
    notes->create(QStringLiteral("good"));
    awaitTask(notes->flush());
    notes->create(QStringLiteral("also good"));
    awaitTask(notes->flush());
    // By now the backup holds the first note alone, while the notes file holds both.
    const QByteArray goodBackup = notesFileBytes(store().backupPath());
    ASSERT_FALSE(goodBackup.isEmpty());

    // The notes file went empty (an earlier run's save on a full disk); the
    // next save must not make the empty file the backup.
    writeNotesFileBytes(store().filePath(), QByteArray());
    LumoraNotesStore writer = store();
    // Writes through a store directly, without a load that would first deal with the empty file.
    // If the write moved that file over the backup as usual, the last readable older version would
    // be lost.
    awaitTask(writer.write({LumoraNote(QStringLiteral("1-0"), QStringLiteral("new"), QString(), notesTestBase, notesTestBase)}));
    EXPECT_EQ(notesFileBytes(store().backupPath()), goodBackup);
    EXPECT_EQ(awaitTask(store().read()).first().title(), u"new");
}

} // namespace
