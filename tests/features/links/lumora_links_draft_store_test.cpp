/*
 * Checks the draft store against real files in a temporary folder: file naming, reading and
 * replacing drafts, recovery after a killed writer, and the import and lookup of images. Most
 * tests share one fixture with a store for "user-1" and a clock they can set; the crash, import
 * and full-disk suites add a table of cases to it. Tests plant files under the names the store
 * uses, run its tasks to the end with awaitTask, then look at what is left on the disk.
 */
#include "core/common/lumora_exception.h"
#include "features/links/data/lumora_links_draft_store.h"
#include "core/common/checked_file_save.h"
#include "support/await_task.h"
#include "support/full_disk.h"
#include "support/test_file.h"
#include "support/virtual_clock.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class LumoraLinksDraftStoreTest : public ::testing::Test {
protected:
    QString draftPath() { return store.draftFile(); }
    QString backupPath() { return draftPath() + QStringLiteral(".backup"); }
    // These suffixes have to match the ones the store uses, or the crash cases would plant files
    // that it ignores.
    QString tmpPath() { return draftPath() + QStringLiteral(".tmp"); }
    // Lists files but not folders, so the media folder does not show up. Sorting by name makes two
    // listings comparable.
    QStringList featureFiles() const
    {
        return QDir(store.featureFolder()).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    }
    static QString draftText(const QString &slug)
    {
        LumoraLinksDraft draft;
        draft.slug = slug;
        return draft.toEncodedJson();
    }
    QString slugRead() { return awaitTask(store.read()).slug; }

    // The folder and the clock must be declared before the store, which is built from them.
    // Members are destroyed in reverse order, so the temporary folder is deleted last.
    QTemporaryDir folder;
    VirtualClock clock;
    LumoraLinksDraftStore store{QStringLiteral("user-1"), folder.path(), clock};
};

// The user id goes into the names only as a SHA-256 digest in hex, so any id gives a valid file
// name and two users of one folder get separate drafts and media.
TEST_F(LumoraLinksDraftStoreTest, NamesFilesByTheDigestOfTheUserId)
{
    EXPECT_EQ(store.key(),
              QString::fromLatin1(QCryptographicHash::hash("user-1", QCryptographicHash::Sha256).toHex()));
    EXPECT_FALSE(draftPath().contains(QStringLiteral("user-1")));
    EXPECT_EQ(QFileInfo(draftPath()).fileName(), QStringLiteral("draft-%1-v1.json").arg(store.key()));
    EXPECT_EQ(QFileInfo(store.mediaFolder()).fileName(), QStringLiteral("media-") + store.key());
    const LumoraLinksDraftStore other(QStringLiteral("user-2"), folder.path(), clock);
    EXPECT_NE(other.key(), store.key());
    EXPECT_NE(other.draftFile(), store.draftFile());
    EXPECT_NE(other.mediaFolder(), store.mediaFolder());
}

// A missing draft is the normal first start and not an error: the read answers with the default
// draft and writes no file for it.
TEST_F(LumoraLinksDraftStoreTest, NoFileReadsTheDefaultDraftAndCreatesOnlyTheFolder)
{
    const LumoraLinksDraft draft = awaitTask(store.read());
    EXPECT_EQ(draft.toEncodedJson(), LumoraLinksDraft().toEncodedJson());
    EXPECT_TRUE(QFileInfo(store.featureFolder()).isDir());
    EXPECT_TRUE(featureFiles().isEmpty());
}

TEST_F(LumoraLinksDraftStoreTest, WritesReadsAndLeavesOnlyTheDraftFile)
{
    awaitTask(store.writeEncoded(draftText(QStringLiteral("first"))));
    awaitTask(store.writeEncoded(draftText(QStringLiteral("second"))));
    EXPECT_EQ(slugRead(), QStringLiteral("second"));
    // The second write had an old draft to replace, so this also shows that no ".backup" or ".tmp"
    // is left after a normal write.
    EXPECT_EQ(featureFiles(), QStringList{QFileInfo(draftPath()).fileName()});
    EXPECT_EQ(readTestFile(draftPath()), draftText(QStringLiteral("second")).toUtf8());
}

// Broken JSON and a wrong top-level type raise FormatException, while a field of the wrong type
// raises TypeError. A failed read leaves the file as it was, so the user's data is not lost.
TEST_F(LumoraLinksDraftStoreTest, BadDocumentsFailAndStayOnTheDisk)
{
    writeTestFile(draftPath(), "[1,2]");
    try {
        awaitTask(store.read());
        FAIL() << "an array is not a draft";
    } catch (const FormatException &error) {
        EXPECT_EQ(error.message(), QStringLiteral("Invalid LumoraLinks draft"));
    }
    writeTestFile(draftPath(), "{not json");
    EXPECT_THROW(awaitTask(store.read()), FormatException);
    writeTestFile(draftPath(), R"({"slug":1})");
    EXPECT_THROW(awaitTask(store.read()), TypeError);
    EXPECT_EQ(readTestFile(draftPath()), QByteArray(R"({"slug":1})"));
}

// Each row is what a process killed during a write leaves on the disk; the
// next read gives the last whole draft and the next write cleans up.
struct CrashCase {
    const char *name;
    bool draft;  // the draft file holds "old"
    bool backup; // the backup holds "old"
    const char *temporary; // what the killed write left in ".tmp", if anything
    const char *expected;
};

class LumoraLinksDraftStoreCrashTest : public LumoraLinksDraftStoreTest,
                                       public ::testing::WithParamInterface<CrashCase> {};

TEST_P(LumoraLinksDraftStoreCrashTest, ReadsTheLastWholeDraft)
{
    const CrashCase &row = GetParam();
    if (row.draft)
        writeTestFile(draftPath(), draftText(QStringLiteral("old")).toUtf8());
    // When both files exist the backup gets "older", so a read that wrongly preferred the backup
    // would show.
    if (row.backup)
        writeTestFile(backupPath(), draftText(row.draft ? QStringLiteral("older") : QStringLiteral("old")).toUtf8());
    if (row.temporary)
        writeTestFile(tmpPath(), QByteArray(row.temporary));

    EXPECT_EQ(slugRead(), QString::fromUtf8(row.expected));
    awaitTask(store.writeEncoded(draftText(QStringLiteral("new"))));
    EXPECT_EQ(slugRead(), QStringLiteral("new"));
    EXPECT_EQ(featureFiles(), QStringList{QFileInfo(draftPath()).fileName()});
}

// The ".tmp" file is not used even when it holds a complete document: in OldDraftMovedAside it
// says "new", but the read goes back to the backup with "old". In SwappedButBackupNotDeleted the
// draft file wins over the backup.
INSTANTIATE_TEST_SUITE_P(
    States, LumoraLinksDraftStoreCrashTest,
    ::testing::Values(CrashCase{"HalfWrittenTemporary", true, false, R"({"version":2,"slug":"ne)", "old"},
                      CrashCase{"OldDraftMovedAside", false, true, R"({"version":2,"slug":"new"})", "old"},
                      CrashCase{"OldDraftMovedAsideTemporaryHalf", false, true, R"({"ver)", "old"},
                      CrashCase{"SwappedButBackupNotDeleted", true, true, nullptr, "old"}),
    [](const auto &row) { return std::string(row.param.name); });

// A real writer killed at arbitrary points of its writes: every read
// afterwards gives one of the drafts it wrote whole.
TEST_F(LumoraLinksDraftStoreTest, AWriterKilledMidWriteLeavesAWholeDraft)
{
    awaitTask(store.writeEncoded(draftText(QStringLiteral("slug-0"))));
    for (int round = 0; round < 12; ++round) {
        // The child sends one byte after each write call. The parent closes its own write end, so
        // if the child dies early, read returns 0 and the assertion fails instead of waiting for
        // ever.
        int progress[2];
        ASSERT_EQ(::pipe(progress), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child never leaves this branch: it loops until it is killed or ends through _exit.
        // _exit runs no destructors, so the child cannot delete the temporary folder that the
        // parent still uses.
        if (child == 0) {
            ::close(progress[0]);
            LumoraLinksDraftStore writer(QStringLiteral("user-1"), folder.path(), clock);
            LumoraLinksDraft draft;
            draft.displayName = QString(20000, QLatin1Char('x')); // long enough to be caught mid-write
            for (int n = 1;; ++n) {
                draft.slug = QStringLiteral("slug-%1").arg(n);
                QCoro::Task<void> write = writer.writeEncoded(draft.toEncodedJson());
                const char tick = 1;
                if (::write(progress[1], &tick, 1) != 1)
                    ::_exit(1);
            }
        }
        ::close(progress[1]);
        char ticks[64];
        // Let it finish a different number of writes each round, then kill
        // it wherever it is.
        for (int seen = 0; seen < round * 3 + 1;) {
            // Asks for no more than the bytes still missing, so `seen` stops exactly at the
            // target; the child may already be further on.
            const ssize_t count = ::read(progress[0], ticks, std::min<size_t>(sizeof ticks, round * 3 + 1 - seen));
            ASSERT_GT(count, 0);
            seen += static_cast<int>(count);
        }
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        ::close(progress[0]);

        // The child has been waited for, so nothing writes during this read. The new store has
        // only the files to go by, as after a restart.
        LumoraLinksDraftStore reader(QStringLiteral("user-1"), folder.path(), clock);
        const LumoraLinksDraft read = awaitTask(reader.read());
        // Only the prefix is checked, because nobody knows which write the kill interrupted.
        EXPECT_TRUE(read.slug.startsWith(QStringLiteral("slug-"))) << read.slug.toStdString();
    }
}

// After a failed read the store must not simply overwrite what it could not understand. The next
// write moves those bytes to a file of their own, whose name begins with the draft's file name,
// and unreadableDraftKeptAt tells where.
TEST_F(LumoraLinksDraftStoreTest, TheFirstWriteAfterAFailedReadKeepsTheUnreadableDraftAside)
{
    // The unreadable draft was the backup of a write that never finished.
    writeTestFile(backupPath(), "{\"slug\": broken");
    EXPECT_THROW(awaitTask(store.read()), FormatException);
    awaitTask(store.writeEncoded(draftText(QStringLiteral("fresh"))));

    // Has to be an ASSERT, since the next lines dereference the optional.
    ASSERT_TRUE(store.unreadableDraftKeptAt().has_value());
    EXPECT_EQ(readTestFile(*store.unreadableDraftKeptAt()), QByteArray("{\"slug\": broken"));
    EXPECT_TRUE(QFileInfo(*store.unreadableDraftKeptAt()).fileName().startsWith(QFileInfo(draftPath()).fileName()));
    EXPECT_EQ(slugRead(), QStringLiteral("fresh"));
    EXPECT_FALSE(QFileInfo::exists(backupPath()));

    // Later writes replace the draft as usual and keep nothing more aside.
    const QStringList before = featureFiles();
    awaitTask(store.writeEncoded(draftText(QStringLiteral("later"))));
    EXPECT_EQ(featureFiles(), before);
}

// The 8 signature bytes and 32 zero bytes make 40 in all, the number that appears in the media ids
// below. The length is passed with the literal so that exactly the signature is taken.
QByteArray pngBytes() { return QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(32, '\0'); }

TEST_F(LumoraLinksDraftStoreTest, ImportsImagesByTheirBytesUnderANewMediaId)
{
    const QString picked = folder.filePath(QStringLiteral("picked/photo.jpg"));
    writeTestFile(picked, pngBytes());
    clock.setNow(UtcTime::fromMicros(1'700'000'000'123'456));
    const QString stored = awaitTask(store.importImage(picked));
    // The name is the clock's time in microseconds, then the size in bytes, then the type found in
    // the content: PNG here, although the picked file is called photo.jpg.
    EXPECT_EQ(QFileInfo(stored).fileName(), QStringLiteral("1700000000123456-40.png"));
    EXPECT_EQ(QFileInfo(stored).absolutePath(), QFileInfo(store.mediaFolder()).absoluteFilePath());
    EXPECT_EQ(readTestFile(stored), pngBytes());
    EXPECT_EQ(awaitTask(store.mediaFile(QFileInfo(stored).fileName())), std::optional<QString>(stored));

    // The same bytes in the same microsecond never replace the first file.
    const QString second = awaitTask(store.importImage(picked));
    EXPECT_NE(second, stored);
    EXPECT_TRUE(LumoraLinksDraftStore::isMediaId(QFileInfo(second).fileName()));

    // A well-formed id is not enough: the file must still exist.
    QFile::remove(stored);
    EXPECT_EQ(awaitTask(store.mediaFile(QFileInfo(stored).fileName())), std::nullopt);
}

struct ImportCase {
    const char *name;
    QByteArray bytes;
    const char *error; // none: accepted
    // Read only for accepted images, so refused cases leave it null.
    const char *extension;
};

class LumoraLinksImageImportTest : public LumoraLinksDraftStoreTest, public ::testing::WithParamInterface<ImportCase> {};

TEST_P(LumoraLinksImageImportTest, ChecksSizeAndTypeFromTheBytes)
{
    // Every case uses the same ".png" name, so the result can only come from the bytes.
    const QString picked = folder.filePath(QStringLiteral("picked.png"));
    writeTestFile(picked, GetParam().bytes);
    if (!GetParam().error) {
        EXPECT_TRUE(awaitTask(store.importImage(picked)).endsWith(QLatin1Char('.') + QLatin1String(GetParam().extension)));
        return;
    }
    try {
        awaitTask(store.importImage(picked));
        FAIL() << "accepted";
    } catch (const FormatException &error) {
        EXPECT_EQ(error.message(), QString::fromUtf8(GetParam().error));
    }
    // A refused image must leave nothing behind in the media folder.
    EXPECT_TRUE(QDir(store.mediaFolder()).isEmpty());
}

// The limit is inclusive: 8 * 1024 * 1024 = 8388608 bytes pass and one more is refused. An empty
// file gets the same message as one that is too large. ShortPngHeader has 7 of the 8 signature
// bytes, so a partial match does not count. Literals with zero bytes need their length given, or
// they would end at the first zero.
INSTANTIATE_TEST_SUITE_P(
    Files, LumoraLinksImageImportTest,
    ::testing::Values(
        ImportCase{"Empty", QByteArray(), "Image must be less than 8 MB", nullptr},
        ImportCase{"OneByteOverTheLimit", QByteArray(8 * 1024 * 1024 + 1, '\xff'), "Image must be less than 8 MB", nullptr},
        ImportCase{"ExactlyTheLimit", QByteArray("\xff\xd8\xff", 3) + QByteArray(8 * 1024 * 1024 - 3, '\0'), nullptr, "jpg"},
        ImportCase{"Jpeg", QByteArray("\xff\xd8\xff\xe0", 4), nullptr, "jpg"},
        ImportCase{"WebP", QByteArray("RIFF\x10\0\0\0WEBPVP8 ", 16), nullptr, "webp"},
        ImportCase{"Gif87", QByteArray("GIF87a"), nullptr, "gif"},
        ImportCase{"Gif89", QByteArray("GIF89a;"), nullptr, "gif"},
        ImportCase{"ShortPngHeader", QByteArray("\x89PNG\r\n\x1a", 7), "Unsupported image format", nullptr},
        ImportCase{"Bitmap", QByteArray("BM\x36\0\0\0", 6), "Unsupported image format", nullptr},
        ImportCase{"Svg", QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\"/>"), "Unsupported image format", nullptr},
        ImportCase{"TextWithAnImageName", QByteArray("hello"), "Unsupported image format", nullptr}),
    [](const auto &row) { return std::string(row.param.name); });

// Room for nothing, and room for part of the image: the refused copy
// leaves no partial file to keep the disk full, and the caller learns the
// disk is full (not that the image is bad).
class LumoraLinksImportOnAFullDiskTest : public LumoraLinksDraftStoreTest, public ::testing::WithParamInterface<rlim_t> {};

TEST_P(LumoraLinksImportOnAFullDiskTest, LeavesNoPartialFileAndTellsTheDiskIsFull)
{
    const QString picked = folder.filePath(QStringLiteral("picked.png"));
    // 40 + 65536 = 65576 bytes, far more than either limit of the suite lets through.
    writeTestFile(picked, pngBytes() + QByteArray(64 * 1024, '\x7f'));
    // Asked for while there is still room, so the full disk can only affect the import itself.
    store.mediaFolder();
    std::optional<FileSaveError> refused;
    {
        // The limit lasts until the end of this block; the checks and the second import below need
        // room again.
        const ScopedFullDisk full(GetParam());
        try {
            awaitTask(store.importImage(picked));
        } catch (const FileSaveError &error) {
            // Copied out so that it can be checked after the limit is lifted. Any other exception
            // type is not caught here and fails the test.
            refused = error;
        }
    }
    ASSERT_TRUE(refused) << "the import is not reported as done";
    EXPECT_TRUE(refused->noSpace());
    EXPECT_TRUE(refused->message().endsWith(QStringLiteral(": No space left on device"))) << refused->message().toStdString();
    // Hidden files are listed too, so a partial file with a leading dot would also be found.
    EXPECT_EQ(QDir(store.mediaFolder()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());

    // With room again the same image imports.
    EXPECT_TRUE(LumoraLinksDraftStore::isMediaId(QFileInfo(awaitTask(store.importImage(picked))).fileName()));
}

// With 0 not even the first byte fits; with 1000 the copy starts and then runs out.
INSTANTIATE_TEST_SUITE_P(Room, LumoraLinksImportOnAFullDiskTest, ::testing::Values(rlim_t(0), rlim_t(1000)));

// Only a file that has a media id followed by ".part" and is old enough is removed. The age tells
// a dead import from a running one, and the cases put the border somewhere between 5 seconds and
// an hour.
TEST_F(LumoraLinksDraftStoreTest, AnImportRemovesThePartialFilesThatAKilledImportLeft)
{
    const QDir media(store.mediaFolder());
    const auto placed = [&media](const char *name, qint64 ageSeconds) {
        const QString path = media.filePath(QString::fromLatin1(name));
        writeTestFile(path, "partial");
        // Qt sets file times only on an open file, and this has to come after the write, which
        // would set the time to now.
        QFile touched(path);
        EXPECT_TRUE(touched.open(QIODevice::ReadWrite));
        EXPECT_TRUE(touched.setFileTime(QDateTime::currentDateTime().addSecs(-ageSeconds), QFileDevice::FileModificationTime));
    };
    placed("1700000000000000-300008.png.part", 3600); // a killed import's: removed
    placed("1700000000000001-12.gif.part", 5);        // an import running now: kept
    placed("my-cover.png.part", 3600);               // not a media id: kept
    placed("1700000000000002-40.png", 3600);         // an imported image: kept
    const QString picked = folder.filePath(QStringLiteral("picked.png"));
    writeTestFile(picked, pngBytes());
    const QString stored = QFileInfo(awaitTask(store.importImage(picked))).fileName();
    QStringList left = media.entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    // Both lists are sorted, because the place of the new file depends on the name it gets.
    left.sort();
    QStringList expected{QStringLiteral("1700000000000001-12.gif.part"), QStringLiteral("1700000000000002-40.png"),
                         QStringLiteral("my-cover.png.part"), stored};
    expected.sort();
    EXPECT_EQ(left, expected);
}

// Ids may come back as plain text, so the pattern must rule out paths, other extensions and other
// letter case before a file is looked up.
TEST_F(LumoraLinksDraftStoreTest, OnlyMediaIdsOfThePatternResolve)
{
    writeTestFile(QDir(store.mediaFolder()).filePath(QStringLiteral("12-3.png")), pngBytes());
    // A file of the same name in the folder given to the store, outside the media folder.
    writeTestFile(folder.filePath(QStringLiteral("12-3.png")), pngBytes());
    // Shows that the plain id resolves, so the refusals below are not due to a missing file.
    EXPECT_TRUE(awaitTask(store.mediaFile(QStringLiteral("12-3.png"))).has_value());
    // The ids with a final line feed are there because "$" in a regular expression also matches
    // just before one.
    for (const char *id : {"../12-3.png", "media/12-3.png", "a12-3.png", "12-3.PNG", "12-3.png/", "12-3.jpeg", "12_3.png",
                           "/tmp/12-3.png", "12-3.png\n", "1700000000-42.png\n", ""}) {
        // The pattern itself refuses them: "12-3.png\n" is no id, whatever
        // files the folder holds.
        EXPECT_FALSE(LumoraLinksDraftStore::isMediaId(QString::fromLatin1(id))) << id;
        EXPECT_EQ(awaitTask(store.mediaFile(QString::fromLatin1(id))), std::nullopt) << id;
    }
}

} // namespace
