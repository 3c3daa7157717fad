/*
 * Checks how a stream pin draft is read from JSON, written back, worded as a duration or
 * countdown, and kept on disk by its store. The first tests work on plain values. The store tests
 * wait for each task with awaitTask, so a write is finished before the next read begins. Whatever
 * can't be read as a draft ends up as empty text and 600 seconds.
 */
#include "features/stream/data/stream_pin_draft_store.h"

#include "support/await_task.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

TEST(StreamPinDraft, ReadsKnownDurationsAndCutsLongTexts)
{
    // 120 becomes the default 600, not the nearest choice; 3600 is kept.
    EXPECT_EQ(StreamPinDraft::fromJson(parseJson(std::string_view(R"({"durationSeconds":120})"))).durationSeconds, 600);
    EXPECT_EQ(StreamPinDraft::fromJson(parseJson(std::string_view(R"({"durationSeconds":300.0})"))).durationSeconds, 600);
    EXPECT_EQ(StreamPinDraft::fromJson(parseJson(std::string_view(R"({"durationSeconds":3600})"))).durationSeconds, 3600);
    Json longText{{"text", std::string(1500, 'x')}};
    EXPECT_EQ(StreamPinDraft::fromJson(longText).text.size(), 1000);
    EXPECT_EQ(StreamPinDraft::fromJson(Json::array()).durationSeconds, 600);
    // Writing neither trims the text nor replaces a duration that reading would not keep.
    EXPECT_EQ(dumpJson(StreamPinDraft{QStringLiteral(" hi "), 60}.toJson()), R"({"text":" hi ","durationSeconds":60})");
    EXPECT_EQ(StreamPinDraft::durationLabel(7200), QStringLiteral("2 hours"));
    EXPECT_EQ(StreamPinDraft::durationLabel(61), QStringLiteral("2 hours"));
}

TEST(StreamPinDraft, CountdownShowsUncappedMinutesAndZeroOncePast)
{
    EXPECT_EQ(streamPinCountdownText(2h), QStringLiteral("120:00"));
    EXPECT_EQ(streamPinCountdownText(65s), QStringLiteral("1:05"));
    EXPECT_EQ(streamPinCountdownText(-3s), QStringLiteral("0:00"));
    // 545 s is 9 min 5 s; the 900 ms are dropped, not rounded up.
    EXPECT_EQ(streamPinCountdownText(545s + 900ms), QStringLiteral("9:05"));
}

TEST(StreamPinDraftStore, RoundTripsADraftAndReadsDefaultsForBrokenFiles)
{
    QTemporaryDir dir;
    const StreamPinDraftStore store(dir.filePath(QStringLiteral("app")));
    // Nothing has been written yet, so a missing file must read as defaults.
    EXPECT_EQ(awaitTask(store.read()).durationSeconds, 600);
    awaitTask(store.write(StreamPinDraft{QStringLiteral("  be kind  "), 1800}));
    const StreamPinDraft read = awaitTask(store.read());
    EXPECT_EQ(read.text, QStringLiteral("  be kind  "));
    EXPECT_EQ(read.durationSeconds, 1800);

    QFile file(store.filePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Valid JSON of the wrong shape: an array has no fields to read.
    file.write("[1,2]");
    file.close();
    EXPECT_TRUE(awaitTask(store.read()).text.isEmpty());
}

// A window made without a data folder gives the store an empty folder: the
// draft is then kept nowhere, never in the working directory.
TEST(StreamPinDraftStore, WithoutADataFolderNothingIsWrittenAnywhere)
{
    QTemporaryDir workingDirectory;
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(workingDirectory.path()));
    const StreamPinDraftStore store{QString()};
    awaitTask(store.write(StreamPinDraft{QStringLiteral("be kind"), 1800}));
    const StreamPinDraft read = awaitTask(store.read());
    const QStringList written = QDir(workingDirectory.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden);
    // The working directory belongs to the whole process, so it is put back before the checks and
    // before the temporary folder goes.
    QDir::setCurrent(previous);
    EXPECT_TRUE(written.isEmpty()) << written.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(read.text.isEmpty());
    EXPECT_EQ(read.durationSeconds, 600);
    EXPECT_TRUE(store.filePath().isEmpty());
}
