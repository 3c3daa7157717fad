#include "features/notes/application/lumora_notes_controller.h"
#include "features/notes/data/lumora_notes_store.h"

#include "support/await_task.h"
#include "support/virtual_clock.h"

#include "core/common/lumora_exception.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace std::chrono_literals;

namespace {

const UtcTime notesTestBase = UtcTime::fromMicros(1'700'000'000'123'456);

QByteArray notesFileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeNotesFileBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

class LumoraNotesTest : public ::testing::Test {
protected:
    LumoraNotesStore store() const { return LumoraNotesStore(QStringLiteral("user-1"), folder()); }
    QString folder() const { return directory.filePath(QStringLiteral("support")); }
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
    clock.advance(1ms);
    const LumoraNote second = notes->create(QString());
    awaitTask(notes->flush());

    const QList<LumoraNote> read = awaitTask(store().read());
    ASSERT_EQ(read.size(), 2);
    EXPECT_EQ(read[0].id(), first.id());
    EXPECT_EQ(read[0].body(), first.body());
    EXPECT_EQ(read[0].createdAt(), notesTestBase) << "microseconds survive the local time text";
    EXPECT_EQ(read[1].id(), second.id());
    EXPECT_EQ(read[1].displayTitle(), u"Untitled Note");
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
    const QByteArray corrupt = "{\"not\": \"a list\"}";
    writeNotesFileBytes(store().filePath(), corrupt);

    try {
        awaitTask(store().read());
        FAIL() << "a JSON object is not a notes file";
    } catch (const FormatException &error) {
        EXPECT_EQ(error.message(), u"Invalid notes file");
    }
    EXPECT_EQ(notesFileBytes(store().filePath()), corrupt) << "reading changes no file";

    // With the previous version beside it, that version is read.
    writeNotesFileBytes(store().backupPath(),
                        R"([{"id":"1-0","title":null,"body":"kept","createdAt":"2025-03-04T21:05:09.123",)"
                        R"("updatedAt":"2025-03-04T20:05:09.123456Z"}])");
    const QList<LumoraNote> read = awaitTask(store().read());
    ASSERT_EQ(read.size(), 1);
    EXPECT_EQ(read[0].body(), u"kept");
    EXPECT_EQ(read[0].title(), QString());
    EXPECT_EQ(read[0].updatedAt(), UtcTime::parseIso8601(QStringLiteral("2025-03-04T20:05:09.123456Z")));
    EXPECT_EQ(notesFileBytes(store().filePath()), corrupt);
}

TEST_F(LumoraNotesTest, AnUnreadableFileWithoutBackupIsKeptAsideAndTheNotesStartEmpty)
{
    QDir().mkpath(folder());
    const QByteArray corrupt = "[{\"id\": 1, broken";
    writeNotesFileBytes(store().filePath(), corrupt);

    auto notes = load();
    EXPECT_TRUE(notes->notes().isEmpty());
    ASSERT_TRUE(notes->loadError());
    EXPECT_TRUE(notes->loadError()->contains(QStringLiteral(".unreadable-"))) << notes->loadError()->toStdString();
    EXPECT_FALSE(QFileInfo::exists(store().filePath()));
    const QStringList aside = QDir(folder()).entryList({QFileInfo(store().filePath()).fileName() + QStringLiteral(".unreadable-*")});
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(notesFileBytes(QDir(folder()).filePath(aside.first())), corrupt) << "the bad file is kept byte for byte";

    // New notes save normally and never overwrite the kept file.
    notes->create(QStringLiteral("fresh"));
    awaitTask(notes->flush());
    EXPECT_EQ(awaitTask(store().read()).first().title(), u"fresh");
    EXPECT_EQ(notesFileBytes(QDir(folder()).filePath(aside.first())), corrupt);
}

TEST_F(LumoraNotesTest, AWriteKeepsThePreviousVersionAsBackup)
{
    auto notes = load();
    const LumoraNote note = notes->create(QStringLiteral("v1"));
    awaitTask(notes->flush());
    notes->update(note.id(), QStringLiteral("v2"), std::nullopt);
    awaitTask(notes->flush());

    const QList<LumoraNote> backup = LumoraNotesStore::readFile(store().backupPath());
    ASSERT_EQ(backup.size(), 1);
    EXPECT_EQ(backup[0].title(), u"v1");
    EXPECT_EQ(awaitTask(store().read()).first().title(), u"v2");
}

TEST_F(LumoraNotesTest, TheUserIdCannotLeaveTheFolder)
{
    for (const QString &userId : {QStringLiteral("../../escape"), QStringLiteral("/etc/passwd"),
                                  QStringLiteral("a\\..\\b"), QString()}) {
        const LumoraNotesStore hostile(userId, folder());
        const QFileInfo file(hostile.filePath());
        EXPECT_EQ(file.absolutePath(), QFileInfo(folder()).absoluteFilePath()) << userId.toStdString();
        EXPECT_TRUE(file.fileName().startsWith(u"notes_"));
        EXPECT_EQ(file.fileName().size(), 6 + 64 + 5);
    }
    EXPECT_NE(LumoraNotesStore(QStringLiteral("a"), folder()).filePath(),
              LumoraNotesStore(QStringLiteral("b"), folder()).filePath());
}

TEST_F(LumoraNotesTest, ChangesAreSavedOnce350MsAfterTheLastOne)
{
    auto notes = load();
    int announced = 0;
    QObject::connect(notes.get(), &LumoraNotesController::changed, notes.get(), [&] { ++announced; });

    const LumoraNote note = notes->create(QStringLiteral("a"));
    clock.advance(100ms);
    notes->update(note.id(), std::nullopt, QStringLiteral("body"));
    clock.advance(349ms);
    EXPECT_FALSE(QFileInfo::exists(store().filePath()));
    clock.advance(1ms);
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(store().filePath()); }));
    EXPECT_EQ(awaitTask(store().read()).first().body(), u"body");
    EXPECT_EQ(announced, 2);

    // The same title and body again: no change, no new time, no announcement.
    const UtcTime updatedAt = notes->byId(note.id())->updatedAt();
    clock.advance(1s);
    notes->update(note.id(), QStringLiteral("a"), QStringLiteral("body"));
    EXPECT_EQ(notes->byId(note.id())->updatedAt(), updatedAt);
    EXPECT_EQ(announced, 2);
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
    notes->selectPanelNote(QStringLiteral("missing"));
    EXPECT_FALSE(notes->selectedPanelNoteId());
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

    EXPECT_THROW(awaitTask(notes->flush()), StateError);
    ASSERT_TRUE(notes->lastSaveError());

    // Once the way is clear, the next flush writes again and clears the error.
    QFile::remove(folder());
    awaitTask(notes->flush());
    EXPECT_FALSE(notes->lastSaveError());
    EXPECT_EQ(awaitTask(store().read()).size(), 1);

    QDir(folder()).removeRecursively();
    writeNotesFileBytes(folder(), "in the way again");
    notes->create(QStringLiteral("lost at shutdown"));
    EXPECT_THROW(awaitTask(notes->shutdown()), StateError);

    // Closed: changes stay in memory, nothing is announced or scheduled.
    notes->create(QStringLiteral("after shutdown"));
    EXPECT_EQ(clock.pendingTimers(), 0u);
}

} // namespace
