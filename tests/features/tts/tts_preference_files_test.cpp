/*
 * Checks how text settings and audio output preferences survive on disk, using real files below a
 * temporary directory that is fresh for each test. The fixture hands the stores a directory and
 * can plant or read raw bytes there, so a test can compare what a store returns with what the file
 * holds. Store calls are coroutines; awaitTask gives their result or rethrows their error. A
 * separate table feeds JSON straight to the audio output value, without a file.
 */
#include "features/tts/data/tts_audio_output_preferences_store.h"
#include "features/tts/data/tts_text_settings_store.h"

#include "core/common/lumora_exception.h"
#include "support/await_task.h"
#include "support/qt_printers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class PreferenceFiles : public ::testing::Test {
protected:
    // A subdirectory that does not exist at first, so a store's first write also has to create its
    // directory.
    QString dir() const { return _dir.path() + QStringLiteral("/support"); }
    JsonPreferenceFile::DirectoryProvider provider() const
    {
        // The path is captured by value, so the provider keeps working without reaching back into
        // the fixture.
        return [path = dir()] { return path; };
    }
    void put(const QString &name, const QByteArray &bytes)
    {
        QDir().mkpath(dir());
        QFile file(QDir(dir()).filePath(name));
        // ASSERT_TRUE returns from this helper alone; the calling test goes on after a failed
        // open.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QByteArray contents(const QString &name) const
    {
        QFile file(QDir(dir()).filePath(name));
        // A file that cannot be opened reads as empty bytes, the same as an empty file.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir _dir;
};

TEST_F(PreferenceFiles, TextSettingsFallBackToDefaultsForMissingOrBrokenFiles)
{
    TtsTextSettingsStore store(provider());
    EXPECT_EQ(awaitTask(store.read()), TtsTextSettings());
    put(TtsTextSettingsStore::fileName(), "{not json");
    EXPECT_EQ(awaitTask(store.read()), TtsTextSettings());
    // Valid JSON, but a string where an object is needed; it must fall back just as broken JSON
    // does.
    put(TtsTextSettingsStore::fileName(), R"("text")");
    EXPECT_EQ(awaitTask(store.read()), TtsTextSettings());
}

TEST_F(PreferenceFiles, TextSettingsRoundTripThroughTheFile)
{
    TtsTextSettingsStore store(provider());
    const auto settings = TtsTextSettings().copyWith({.templateText = QStringLiteral("{name} — {message}"),
                                                      .maxPunctuationRunLength = 2});
    awaitTask(store.write(settings));
    EXPECT_EQ(awaitTask(store.read()), settings);
    EXPECT_TRUE(contents(TtsTextSettingsStore::fileName()).startsWith(R"({"schemaVersion":5,"template":)"));
}

TEST_F(PreferenceFiles, QuickWritesLeaveTheLaterValueAndEachReportsItself)
{
    TtsAudioOutputPreferencesStore store(provider());
    // Started back to back without waiting; the second must win.
    QCoro::Task<void> first = store.write(TtsAudioOutputPreferences(QStringLiteral("dev-a"), QStringLiteral("A"), 0.2));
    QCoro::Task<void> second = store.write(TtsAudioOutputPreferences(QStringLiteral("dev-b"), QStringLiteral("B"), 0.7));
    awaitTask(std::move(first));
    awaitTask(std::move(second));
    const TtsAudioOutputPreferences read = awaitTask(store.read());
    EXPECT_EQ(read.selectedDeviceId(), "dev-b");
    EXPECT_DOUBLE_EQ(read.volume(), 0.7);
    // The temporary sibling must be gone once both writes are done.
    EXPECT_FALSE(QFile::exists(QDir(dir()).filePath(TtsAudioOutputPreferencesStore::fileName() + ".tmp")));
    EXPECT_EQ(contents(TtsAudioOutputPreferencesStore::fileName()),
              R"({"schemaVersion":2,"selectedDeviceId":"dev-b","selectedDeviceLabel":"B","volume":0.7})");
}

TEST_F(PreferenceFiles, AFailedWriteReachesItsCallerAndLaterWritesStillRun)
{
    // A directory where the file should be makes the replacement fail.
    const QString blocking = QDir(dir()).filePath(TtsTextSettingsStore::fileName());
    QDir().mkpath(blocking);
    TtsTextSettingsStore store(provider());
    QCoro::Task<void> failing = store.write(TtsTextSettings());
    const auto later = TtsTextSettings().copyWith({.speakEmoji = false});
    // Queued while the directory still blocks the path, so it fails in its own right and reports
    // that to its own caller.
    QCoro::Task<void> queued = store.write(later);
    EXPECT_THROW(awaitTask(std::move(failing)), StateError);
    EXPECT_THROW(awaitTask(std::move(queued)), StateError);
    // Both tasks have to finish first: clearing the path earlier could let the queued write
    // succeed.
    QDir(blocking).removeRecursively();
    awaitTask(store.write(later));
    EXPECT_EQ(awaitTask(store.read()), later);
    // Only the file itself is left: no temporary sibling survives a failure.
    EXPECT_EQ(QDir(dir()).entryList(QDir::Files | QDir::Hidden), QStringList({TtsTextSettingsStore::fileName()}));
}

struct OutputReadCase {
    const char *name;
    const char *json;
    const char *deviceId;
    const char *label;
    double volume;
};

std::ostream &operator<<(std::ostream &out, const OutputReadCase &c) { return out << c.name; }

class OutputPreferencesRead : public ::testing::TestWithParam<OutputReadCase> {};

TEST_P(OutputPreferencesRead, ReadsFieldByField)
{
    const OutputReadCase &c = GetParam();
    const auto read = TtsAudioOutputPreferences::fromJson(parseJson(std::string_view(c.json)));
    EXPECT_EQ(read.selectedDeviceId(), c.deviceId);
    EXPECT_EQ(read.selectedDeviceLabel(), c.label);
    EXPECT_DOUBLE_EQ(read.volume(), c.volume);
}

// A volume of 3 is clamped to 1.0 and -0.5 to 0.0, while the string "0.5" is not converted and
// gives the default 1.0. The id " hdmi " is trimmed, and a blank label then takes that id. A blank
// id becomes "auto" without disturbing its label "X".
INSTANTIATE_TEST_SUITE_P(
    Table, OutputPreferencesRead,
    ::testing::Values(
        OutputReadCase{"empty", "{}", "auto", "Default Windows device", 1.0},
        OutputReadCase{"volume_string", R"({"volume":"0.5"})", "auto", "Default Windows device", 1.0},
        OutputReadCase{"volume_clamped", R"({"volume":3})", "auto", "Default Windows device", 1.0},
        OutputReadCase{"volume_negative", R"({"volume":-0.5})", "auto", "Default Windows device", 0.0},
        OutputReadCase{"blank_label_uses_id", R"({"selectedDeviceId":" hdmi ","selectedDeviceLabel":"  ","volume":0.25})",
                       "hdmi", "hdmi", 0.25},
        OutputReadCase{"blank_id", R"({"selectedDeviceId":"  ","selectedDeviceLabel":"X"})", "auto", "X", 1.0},
        OutputReadCase{"not_text", R"({"selectedDeviceId":5,"selectedDeviceLabel":true})", "auto",
                       "Default Windows device", 1.0}),
    [](const auto &row) { return std::string(row.param.name); });

} // namespace
