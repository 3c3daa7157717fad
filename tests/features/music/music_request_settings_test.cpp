/*
 * Covers the settings shared by all music requests: how each field is read from JSON, how they are
 * copied and compared, how they are first taken over from the Spotify settings, and how they are
 * stored. Reading repairs a bad field by itself, so one wrong value does not cost the others. The
 * store works on whole files instead: content that is not a JSON object reads as no settings at
 * all, and a failed write is reported with the file's name.
 */
#include "features/music/data/music_request_settings_store.h"
#include "features/music/domain/music_request_settings.h"
#include "features/music/domain/spotify_request_settings.h"

#include "support/await_task.h"
#include "support/failure_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

MusicRequestSettings musicSettingsFrom(const char *json)
{
    return MusicRequestSettings::fromJson(parseJson(std::string_view(json)));
}

// One settings text and the condition it must meet after reading. The condition is a function
// because the rows look at different getters.
struct MusicSettingsReadCase {
    const char *name;
    const char *json;
    std::function<bool(const MusicRequestSettings &)> holds;
};

// Keeps failure output to the row's name; gtest would otherwise print the bytes of the struct.
void PrintTo(const MusicSettingsReadCase &readCase, std::ostream *out) { *out << readCase.name; }

class MusicRequestSettingsRead : public testing::TestWithParam<MusicSettingsReadCase> {};

} // namespace

TEST(MusicRequestSettings, DefaultsAndFileFormKeepTheTwelveKeysInOrder)
{
    const MusicRequestSettings settings;
    // Compared as text, so the order of the keys and the form of the numbers are fixed along with
    // the defaults: a full volume is written as 1.0, not 1. A new field has to be added here in
    // its proper place.
    EXPECT_EQ(dumpJson(settings.toJson()),
              R"({"enabled":true,"requestCommand":"!play","revokeCommand":"!revoke","skipCommand":"!skip",)"
              R"("queueLimit":25,"perViewerLimit":2,"allowDuplicates":false,"allowSpotify":true,"maxTrackMinutes":10,)"
              R"("showWorkspacePanel":true,"playbackVolume":1.0,"showYouTubePreview":true})");
}

TEST_P(MusicRequestSettingsRead, AppliesTheFieldRule)
{
    // A failure says no more than that the condition was false, so the row's name has to tell
    // which rule broke.
    EXPECT_TRUE(GetParam().holds(musicSettingsFrom(GetParam().json)));
}

// A command is cut to its first word and given a "!": "  song please " becomes "!song"; a blank or
// a number gives the default. Limits are cut to whole numbers and held in range, so a queue limit
// of 7.9 is 7, 0 is 1 and 500 is 100, but text such as "30" gives the default 25. The range has to
// be applied before the conversion to an integer: 18446744073709551615 wrapped into 64 bits would
// be -1 and end up as 1, not as the maximum 100.
INSTANTIATE_TEST_SUITE_P(
    Fields, MusicRequestSettingsRead,
    testing::Values(
        MusicSettingsReadCase{"TwoWordCommandWithoutBang", R"({"requestCommand":"  song please "})",
                              [](const auto &s) { return s.requestCommand() == QStringLiteral("!song"); }},
        MusicSettingsReadCase{"BlankCommandGivesDefault", R"({"skipCommand":"   "})",
                              [](const auto &s) { return s.skipCommand() == QStringLiteral("!skip"); }},
        MusicSettingsReadCase{"CommandKeepsItsCase", R"({"revokeCommand":"!Undo"})",
                              [](const auto &s) { return s.revokeCommand() == QStringLiteral("!Undo"); }},
        MusicSettingsReadCase{"NumberCommandGivesDefault", R"({"requestCommand":5})",
                              [](const auto &s) { return s.requestCommand() == QStringLiteral("!play"); }},
        MusicSettingsReadCase{"QueueLimitZeroIsOne", R"({"queueLimit":0})",
                              [](const auto &s) { return s.queueLimit() == 1; }},
        MusicSettingsReadCase{"QueueLimitAboveMaximum", R"({"queueLimit":500})",
                              [](const auto &s) { return s.queueLimit() == 100; }},
        MusicSettingsReadCase{"QueueLimitTruncated", R"({"queueLimit":7.9})",
                              [](const auto &s) { return s.queueLimit() == 7; }},
        MusicSettingsReadCase{"QueueLimitTextGivesDefault", R"({"queueLimit":"30"})",
                              [](const auto &s) { return s.queueLimit() == 25; }},
        MusicSettingsReadCase{"QueueLimitTextWithTrailingNewlineGivesDefault", R"({"queueLimit":"30\n"})",
                              [](const auto &s) { return s.queueLimit() == 25; }},
        MusicSettingsReadCase{"QueueLimitLargest", R"({"queueLimit":100})",
                              [](const auto &s) { return s.queueLimit() == 100; }},
        MusicSettingsReadCase{"QueueLimitOnePastLargest", R"({"queueLimit":101})",
                              [](const auto &s) { return s.queueLimit() == 100; }},
        MusicSettingsReadCase{"QueueLimitHugeExponentIsTheMaximum", R"({"queueLimit":1e300})",
                              [](const auto &s) { return s.queueLimit() == 100; }},
        MusicSettingsReadCase{"QueueLimitHugeNegativeExponentIsOne", R"({"queueLimit":-1e300})",
                              [](const auto &s) { return s.queueLimit() == 1; }},
        MusicSettingsReadCase{"QueueLimitPastInt64IsTheMaximum", R"({"queueLimit":18446744073709551615})",
                              [](const auto &s) { return s.queueLimit() == 100; }},
        MusicSettingsReadCase{"PerViewerAndMinutesBounded", R"({"perViewerLimit":99,"maxTrackMinutes":-3})",
                              [](const auto &s) { return s.perViewerLimit() == 20 && s.maxTrackMinutes() == 1; }},
        MusicSettingsReadCase{"VolumeAboveOne", R"({"playbackVolume":1.5})",
                              [](const auto &s) { return s.playbackVolume() == 1.0; }},
        MusicSettingsReadCase{"VolumeBelowZero", R"({"playbackVolume":-0.2})",
                              [](const auto &s) { return s.playbackVolume() == 0.0; }},
        MusicSettingsReadCase{"VolumeTextGivesFull", R"({"playbackVolume":"0.3"})",
                              [](const auto &s) { return s.playbackVolume() == 1.0; }},
        MusicSettingsReadCase{"DuplicatesOnlyForExactTrue", R"({"allowDuplicates":"true"})",
                              [](const auto &s) { return !s.allowDuplicates(); }},
        MusicSettingsReadCase{"WronglyTypedBooleansAreTrue",
                              R"({"enabled":1,"allowSpotify":null,"showWorkspacePanel":"no","showYouTubePreview":0})",
                              [](const auto &s) {
                                  // A value of the wrong type leaves these four at their default
                                  // of true, so even 0 and null do not switch them off; that takes
                                  // a real false. "allowDuplicates" works the other way round,
                                  // since its default is false.
                                  return s.enabled() && s.allowSpotify() && s.showWorkspacePanel()
                                         && s.showYouTubePreview();
                              }},
        MusicSettingsReadCase{"StoredFalseStaysFalse", R"({"enabled":false,"showWorkspacePanel":false})",
                              [](const auto &s) { return !s.enabled() && !s.showWorkspacePanel(); }}),
    [](const testing::TestParamInfo<MusicSettingsReadCase> &param) { return std::string(param.param.name); });

TEST(MusicRequestSettings, CopyWithChangesOnlyTheNamedField)
{
    // 40 is not the default, so a copy that started from fresh settings instead of this object
    // would be noticed.
    const MusicRequestSettings settings = musicSettingsFrom(R"({"queueLimit":40,"showWorkspacePanel":true})");
    const MusicRequestSettings hidden = settings.copyWith({.showWorkspacePanel = false});
    EXPECT_FALSE(hidden.showWorkspacePanel());
    EXPECT_EQ(hidden.queueLimit(), 40);
    // copyWith returns a new object and must leave the one it was called on as it was.
    EXPECT_TRUE(settings.showWorkspacePanel());
    EXPECT_FALSE(hidden.sameAs(settings));
    // Undoing the one change gives settings equal to the original, which shows that the copy
    // altered nothing else.
    EXPECT_TRUE(hidden.copyWith({.showWorkspacePanel = true}).sameAs(settings));
}

TEST(MusicRequestSettings, FirstRunTakesTheSharedFieldsOfTheSpotifySettings)
{
    // The shared values all differ from the defaults of the music settings (limit 9 against 25,
    // six minutes against ten), so a field that is not carried over shows up in the text below.
    const SpotifyRequestSettings spotify = SpotifyRequestSettings::fromJson(parseJson(std::string_view(
        R"({"enabled":false,"requestCommand":"!sr","revokeCommand":"!oops","skipCommand":"!next","queueLimit":9,)"
        R"("perViewerLimit":3,"allowExplicit":true,"allowDuplicates":true,"maxTrackMinutes":6,"showWorkspacePanel":false})")));
    const MusicRequestSettings settings = MusicRequestSettings::fromSpotifyRequestSettings(spotify);
    // "allowExplicit" has no counterpart here and is dropped. The three fields the Spotify
    // settings do not supply, "allowSpotify", "playbackVolume" and "showYouTubePreview", take
    // their defaults.
    EXPECT_EQ(dumpJson(settings.toJson()),
              R"({"enabled":false,"requestCommand":"!sr","revokeCommand":"!oops","skipCommand":"!next",)"
              R"("queueLimit":9,"perViewerLimit":3,"allowDuplicates":true,"allowSpotify":true,"maxTrackMinutes":6,)"
              R"("showWorkspacePanel":false,"playbackVolume":1.0,"showYouTubePreview":true})");
}

class MusicRequestSettingsStoreTest : public testing::Test {
protected:
    // Puts bytes into the settings file behind the store's back. QFile creates no folders, so the
    // store must have written once before, which creates "support".
    void writeRaw(const QByteArray &bytes)
    {
        QFile file(store.filePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QTemporaryDir folder;
    // Declared after the folder because it needs its path. The subfolder does not exist at first,
    // so the first write also has to create it.
    MusicRequestSettingsStore store{folder.path() + QStringLiteral("/support")};
};

TEST_F(MusicRequestSettingsStoreTest, MissingFileMeansFirstRun)
{
    // The answer is an empty optional and not default settings, so a caller can tell a first run
    // from a user who saved the defaults.
    EXPECT_FALSE(awaitTask(store.read()).has_value());
}

TEST_F(MusicRequestSettingsStoreTest, WritesAndReadsBack)
{
    // 0.25 has an exact binary form, so the volume can be compared after the trip through text
    // without any tolerance.
    const MusicRequestSettings settings =
        MusicRequestSettings().copyWith({.skipCommand = QStringLiteral("!next"), .playbackVolume = 0.25});
    awaitTask(store.write(settings));
    const std::optional<MusicRequestSettings> read = awaitTask(store.read());
    ASSERT_TRUE(read.has_value());
    EXPECT_TRUE(read->sameAs(settings));
    // A finished write must leave no ".tmp" file lying beside the settings.
    EXPECT_FALSE(QFileInfo::exists(store.filePath() + QStringLiteral(".tmp")));
}

TEST_F(MusicRequestSettingsStoreTest, UnreadableContentReadsAsNoSettings)
{
    // Creates the folder and a valid file first, so the later reads fail because of the content
    // and not because the file is missing.
    awaitTask(store.write(MusicRequestSettings()));
    // A text cut off in the middle, valid JSON that is no object, and an empty file. All three
    // give the same answer as a missing file, and none of them may throw.
    for (const QByteArray &content : {QByteArray("{\"enabled\": fal"), QByteArray("[1, 2]"), QByteArray("")}) {
        writeRaw(content);
        EXPECT_FALSE(awaitTask(store.read()).has_value()) << content.constData();
    }
}

TEST_F(MusicRequestSettingsStoreTest, AFailedWriteKeepsTheStoredFileAndSaysWhichFile)
{
    awaitTask(store.write(MusicRequestSettings().copyWith({.queueLimit = 12})));
    // A folder in the file's place cannot be replaced by a file.
    const MusicRequestSettingsStore blocked(folder.path() + QStringLiteral("/blocked"));
    // mkpath gets the path of the file itself, so a directory with the name of the settings file
    // is created.
    ASSERT_TRUE(QDir().mkpath(blocked.filePath()));
    // The failure has to reach the awaiting caller as an exception, and its text must name the
    // file so that a log line is enough to find it.
    const QString failure = failureTextOf([&] { awaitTask(blocked.write(MusicRequestSettings())); });
    EXPECT_TRUE(failure.contains(QStringLiteral("music_request_settings.json"))) << failure.toStdString();
    // The failed attempt was made under "blocked"; the settings written under "support" still read
    // back as 12.
    EXPECT_EQ(awaitTask(store.read())->queueLimit(), 12);
}
