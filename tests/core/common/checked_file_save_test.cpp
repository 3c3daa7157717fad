#include "core/common/checked_file_save.h"

#include "support/file_modes.h"
#include "support/full_disk.h"
#include "support/test_file.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace {

std::optional<FileSaveError> saveRefusal(const std::function<void()> &save)
{
    try {
        save();
    } catch (const FileSaveError &error) {
        return error;
    }
    return std::nullopt;
}

} // namespace

// Room for nothing, and room for part of the new bytes (a write that stops
// half-way): either way the old file stays as it was and the caller is told.
class CheckedFileSaveOnAFullDisk : public testing::TestWithParam<rlim_t> {};

TEST_P(CheckedFileSaveOnAFullDisk, RefusesTheSaveAndKeepsTheOldFile)
{
    QTemporaryDir root;
    const QString path = root.filePath(QStringLiteral("settings.json"));
    writeTestFile(path, "{\"old\":true}");
    const QByteArray bytes(4096, 'x');
    std::optional<FileSaveError> whole;
    std::optional<FileSaveError> streamed;
    {
        const ScopedFullDisk full(GetParam());
        whole = saveRefusal([&] { saveFileChecked(path, bytes, std::nullopt, QStringLiteral("settings.json")); });
        streamed = saveRefusal([&] {
            CheckedFileSave file(path);
            file.open();
            file.write(bytes.left(1024));
            file.write(bytes.mid(1024));
            file.commit();
        });
    }
    for (const std::optional<FileSaveError> &refusal : {whole, streamed}) {
        ASSERT_TRUE(refusal);
        EXPECT_TRUE(refusal->noSpace());
    }
    EXPECT_EQ(whole->message(), QStringLiteral("Could not write settings.json: No space left on device"));
    EXPECT_EQ(readTestFile(path), "{\"old\":true}");
    EXPECT_EQ(QDir(root.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("settings.json")});
}

INSTANTIATE_TEST_SUITE_P(Room, CheckedFileSaveOnAFullDisk, testing::Values(rlim_t(0), rlim_t(1000)));

TEST(CheckedFileSave, SavesWithTheGivenPermissionsAndTellsOtherFailuresApart)
{
    const ScopedUmask umask(022);
    QTemporaryDir root;
    const QString path = root.filePath(QStringLiteral("entry.desktop"));
    saveFileChecked(path, "[Desktop Entry]\n", QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_EQ(readTestFile(path), "[Desktop Entry]\n");
    EXPECT_EQ(fileModeOf(path), 0600);

    // A save that is dropped before commit leaves the file and nothing else.
    {
        CheckedFileSave dropped(path);
        dropped.open();
        dropped.write("half");
    }
    EXPECT_EQ(readTestFile(path), "[Desktop Entry]\n");
    EXPECT_EQ(QDir(root.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("entry.desktop")});

    const std::optional<FileSaveError> noFolder =
        saveRefusal([&] { saveFileChecked(root.filePath(QStringLiteral("missing/entry.desktop")), "x"); });
    ASSERT_TRUE(noFolder);
    EXPECT_FALSE(noFolder->noSpace());
    EXPECT_TRUE(noFolder->message().startsWith(QStringLiteral("Could not write ")));
}

TEST(CheckedFileSave, ASaveUnderWayNamesItsTemporaryFileWithTheProgramsMark)
{
    QTemporaryDir root;
    const QString path = root.filePath(QStringLiteral("prefs.json"));
    CheckedFileSave save(path);
    save.open();
    save.write("{}");
    const QStringList during = QDir(root.path()).entryList(QDir::Files | QDir::Hidden);
    ASSERT_EQ(during.size(), 1);
    EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(^prefs\.json\.lumora-save-[A-Za-z0-9]{6}$)"))
                    .match(during.first())
                    .hasMatch())
        << during.first().toStdString();
    save.commit();
    EXPECT_EQ(QDir(root.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("prefs.json")});
    EXPECT_EQ(readTestFile(path), "{}");
}

// Files beside a saved "prefs.json": only an unfinished save of ours that
// has settled is removed; the streamer's own copies stay, whatever their names.
struct StrayNameCase {
    const char *name;
    qint64 ageSeconds;
    bool removed;
};

class StraySaveFileNames : public testing::TestWithParam<StrayNameCase> {};

TEST_P(StraySaveFileNames, OnlyTheProgramsOwnSettledTemporaryIsRemoved)
{
    const StrayNameCase &row = GetParam();
    QTemporaryDir root;
    const QString path = root.filePath(QStringLiteral("prefs.json"));
    saveFileChecked(path, "{\"saved\":true}");
    const QString beside = root.filePath(QString::fromUtf8(row.name));
    writeTestFile(beside, "the streamer's bytes");
    {
        QFile touched(beside);
        ASSERT_TRUE(touched.open(QIODevice::ReadWrite));
        ASSERT_TRUE(touched.setFileTime(QDateTime::currentDateTime().addSecs(-row.ageSeconds),
                                        QFileDevice::FileModificationTime));
    }
    removeStraySaveFiles(path);
    EXPECT_EQ(QFileInfo::exists(beside), !row.removed) << row.name;
    EXPECT_EQ(readTestFile(path), "{\"saved\":true}");
}

INSTANTIATE_TEST_SUITE_P(
    BesideASavedFile, StraySaveFileNames,
    testing::Values(StrayNameCase{"prefs.json.lumora-save-aB3dE9", 3600, true}, // a killed save's
                    StrayNameCase{"prefs.json.lumora-save-Zz0Zz0", 5, false},   // a save running now
                    StrayNameCase{"prefs.json.backup", 3600, false},            // six letters, the streamer's
                    StrayNameCase{"prefs.json.before", 3600, false},
                    StrayNameCase{"prefs.json.202612", 3600, false},            // six digits
                    StrayNameCase{"prefs.json.orig01", 3600, false},
                    StrayNameCase{"prefs.json.aB3dE9", 3600, false},            // Qt's pattern, not ours
                    StrayNameCase{"prefs.json.bak", 3600, false},
                    StrayNameCase{"prefs.json.unreadable-20260101-000000", 3600, false},
                    StrayNameCase{"prefs.json.lumora-save-abcdefg", 3600, false}, // seven: not a tag
                    StrayNameCase{"prefs.json.lumora-save-aB3dE9.copy", 3600, false},
                    StrayNameCase{"other.json.lumora-save-aB3dE9", 3600, false}), // another file's
    [](const testing::TestParamInfo<StrayNameCase> &row) {
        std::string name;
        for (const char c : std::string(row.param.name))
            name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name + (row.param.ageSeconds < 60 ? "_fresh" : "");
    });

// What QSaveFile did and a checked save keeps doing: a save through a link
// replaces the file the link points to (the link stays), and a replaced
// file keeps its permissions.
TEST(CheckedFileSave, ASaveThroughALinkReplacesItsFileAndAReplacedFileKeepsItsMode)
{
    const ScopedUmask umask(022);
    QTemporaryDir root;
    const QString real = root.filePath(QStringLiteral("real.json"));
    const QString link = root.filePath(QStringLiteral("link.json"));
    writeTestFile(real, "old");
    ASSERT_TRUE(QFile::setPermissions(real, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup));
    ASSERT_TRUE(QFile::link(real, link));
    saveFileChecked(link, "new");
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(readTestFile(real), "new");
    EXPECT_EQ(fileModeOf(real), 0640);
    QStringList left = QDir(root.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    left.sort();
    EXPECT_EQ(left, (QStringList{"link.json", "real.json"}));
}

// A file reached through a chain of links: the save follows the whole chain
// and replaces the file at its end, and every link stays a link. A chain that
// never ends in a file (a loop) or is longer than the bound is refused with
// its reason, and nothing is written anywhere.
struct LinkChainCase {
    const char *name;
    // Links made in order: where the link is, what it points to (relative
    // to the link's folder when `relative`).
    std::vector<std::pair<QString, QString>> links;
    bool relative;
    // The file the save should replace; empty when the save is refused.
    QString replaced;
    const char *reason;
};

class CheckedFileSaveThroughLinks : public testing::TestWithParam<LinkChainCase> {};

TEST_P(CheckedFileSaveThroughLinks, FollowsTheWholeChainOrRefusesIt)
{
    const LinkChainCase &row = GetParam();
    QTemporaryDir root;
    QDir folder(root.path());
    ASSERT_TRUE(folder.mkpath(QStringLiteral("a")) && folder.mkpath(QStringLiteral("b")));
    writeTestFile(folder.filePath(QStringLiteral("b/real.json")), "old");
    for (const auto &[at, to] : row.links) {
        const QString target = row.relative ? QFileInfo(folder.filePath(at)).absoluteDir().relativeFilePath(folder.filePath(to))
                                            : folder.filePath(to);
        std::error_code made;
        std::filesystem::create_symlink(target.toStdString(), folder.filePath(at).toStdString(), made);
        ASSERT_FALSE(made) << at.toStdString();
    }
    const QString given = folder.filePath(row.links.front().first);

    const std::optional<FileSaveError> refused = saveRefusal([&] { saveFileChecked(given, "new", std::nullopt, "p.json"); });

    for (const auto &[at, to] : row.links)
        EXPECT_TRUE(QFileInfo(folder.filePath(at)).isSymLink()) << at.toStdString() << " stays a link";
    if (row.replaced.isEmpty()) {
        ASSERT_TRUE(refused.has_value());
        EXPECT_EQ(refused->message(), QStringLiteral("Could not write p.json: ") + QString::fromLatin1(row.reason));
        EXPECT_FALSE(refused->noSpace());
        EXPECT_EQ(readTestFile(folder.filePath(QStringLiteral("b/real.json"))), "old");
    } else {
        ASSERT_FALSE(refused.has_value()) << refused->message().toStdString();
        EXPECT_EQ(readTestFile(folder.filePath(row.replaced)), "new");
    }
    // No temporary file is left in any of the folders.
    for (const QString &sub : {QStringLiteral("."), QStringLiteral("a"), QStringLiteral("b")}) {
        const QStringList left = QDir(folder.filePath(sub)).entryList(QDir::Files | QDir::Hidden | QDir::System);
        for (const QString &name : left)
            EXPECT_FALSE(name.contains(CheckedFileSave::temporaryMark)) << name.toStdString();
    }
}

std::vector<std::pair<QString, QString>> longLinkChain(int links)
{
    std::vector<std::pair<QString, QString>> chain;
    for (int i = 0; i < links; ++i) {
        const QString next = i + 1 == links ? QStringLiteral("b/real.json") : QStringLiteral("a/l%1.json").arg(i + 1);
        chain.emplace_back(i == 0 ? QStringLiteral("p.json") : QStringLiteral("a/l%1.json").arg(i), next);
    }
    return chain;
}

INSTANTIATE_TEST_SUITE_P(
    Chains, CheckedFileSaveThroughLinks,
    testing::Values(
        LinkChainCase{"twoLinksAbsolute",
                      {{"p.json", "a/mid.json"}, {"a/mid.json", "b/real.json"}}, false, "b/real.json", ""},
        LinkChainCase{"twoLinksRelative",
                      {{"p.json", "a/mid.json"}, {"a/mid.json", "b/real.json"}}, true, "b/real.json", ""},
        LinkChainCase{"longestChainAllowed", longLinkChain(CheckedFileSave::maxLinkChain), true, "b/real.json", ""},
        LinkChainCase{"loop",
                      {{"p.json", "a/mid.json"}, {"a/mid.json", "a/back.json"}, {"a/back.json", "a/mid.json"}},
                      true, "", "its links lead round in a loop"},
        LinkChainCase{"longerThanTheBound", longLinkChain(CheckedFileSave::maxLinkChain + 1), false, "",
                      "it is reached through more than 16 links"}),
    [](const testing::TestParamInfo<LinkChainCase> &row) { return std::string(row.param.name); });
