/*
 * Checks how summary settings are read from JSON, changed, written out and kept in a file. The
 * parsing cases run a short text through fromJson and look at the field it touches, which must be
 * clamped, normalised or put back to its default. The store tests use real files in a temporary
 * folder. They wait for each asynchronous read or write to finish before the next step, because
 * later expectations depend on the file that the earlier steps left behind.
 */
#include "features/ai_summary/data/summary_settings_store.h"
#include "features/ai_summary/domain/summary_settings.h"

#include "core/common/lumora_exception.h"

#include "support/await_task.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

SummarySettings read(const char *json) { return SummarySettings::fromJson(parseJson(std::string_view(json))); }

} // namespace

TEST(SummarySettings, DefaultsWhenNothingIsStored)
{
    // These values double as the fallbacks in the parsing cases below: a threshold of the wrong
    // type comes back as 20 and an unknown language as "auto". Changing a default here means
    // changing those cases and the expected JSON too.
    const SummarySettings settings;
    EXPECT_FALSE(settings.enabled());
    EXPECT_EQ(settings.triggerMode(), SummaryTriggerMode::messageCount);
    EXPECT_EQ(settings.messageThreshold(), 20);
    EXPECT_EQ(settings.intervalMinutes(), 5);
    EXPECT_EQ(settings.assistantName(), QStringLiteral("Lumora"));
    EXPECT_EQ(settings.languageCode(), QStringLiteral("auto"));
    EXPECT_TRUE(settings.voiceEnabled());
    EXPECT_FALSE(settings.addResultToChat());
    EXPECT_TRUE(settings.excludeTtsMutedUsers());
    EXPECT_TRUE(settings.excludeWidgetDisabledUsers());
    EXPECT_EQ(settings.personality(), SummaryPersonality::none);
}

// One input text and a predicate over the settings parsed from it. The name becomes part of the
// GoogleTest test name, so it must be unique within the suite and hold only letters, digits or
// underscores.
struct ReadCase {
    const char *name;
    const char *json;
    std::function<bool(const SummarySettings &)> holds;
};

class SummarySettingsRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(SummarySettingsRead, FallsBackFieldByField) { EXPECT_TRUE(GetParam().holds(read(GetParam().json))); }

// The threshold is held between 2 and 200, so 500 becomes 200 and 1 becomes 2. A fraction is cut,
// not rounded (12.9 gives 12), and the string "30" is not converted but gives the default 20. A
// stored false for excludeTtsMutedUsers is read as true. The long title is three adjacent literals
// that join into one JSON text.
INSTANTIATE_TEST_SUITE_P(
    Fields, SummarySettingsRead,
    ::testing::Values(
        ReadCase{"thresholdAboveRange", R"({"messageThreshold":500})", [](auto &s) { return s.messageThreshold() == 200; }},
        ReadCase{"thresholdBelowRange", R"({"messageThreshold":1})", [](auto &s) { return s.messageThreshold() == 2; }},
        ReadCase{"thresholdTruncated", R"({"messageThreshold":12.9})", [](auto &s) { return s.messageThreshold() == 12; }},
        ReadCase{"thresholdAsString", R"({"messageThreshold":"30"})", [](auto &s) { return s.messageThreshold() == 20; }},
        ReadCase{"intervalClamped", R"({"intervalMinutes":1000})", [](auto &s) { return s.intervalMinutes() == 120; }},
        ReadCase{"paddedUpperLanguage", R"({"languageCode":"  RU "})", [](auto &s) { return s.languageCode() == "ru"; }},
        ReadCase{"unknownLanguage", R"({"languageCode":"fr"})", [](auto &s) { return s.languageCode() == "auto"; }},
        ReadCase{"blankAssistant", R"({"assistantName":"   "})", [](auto &s) { return s.assistantName() == "Lumora"; }},
        ReadCase{"blankStreamer", R"({"streamerName":"   "})", [](auto &s) { return s.streamerName().isEmpty(); }},
        ReadCase{"longGameTitleCut", R"({"gameTitle":"  )" "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx" R"("})",
                 [](auto &s) { return s.gameTitle().size() == 200; }},
        ReadCase{"intervalMode", R"({"triggerMode":"interval"})", [](auto &s) { return s.triggerMode() == SummaryTriggerMode::interval; }},
        ReadCase{"unknownMode", R"({"triggerMode":"sometimes"})", [](auto &s) { return s.triggerMode() == SummaryTriggerMode::messageCount; }},
        ReadCase{"blankVoiceIsNull", R"({"voiceId":"  "})", [](auto &s) { return !s.voiceId(); }},
        ReadCase{"personality", R"({"personality":"poet"})", [](auto &s) { return s.personality() == SummaryPersonality::poet; }},
        ReadCase{"mutedExclusionAlwaysOn", R"({"excludeTtsMutedUsers":false})", [](auto &s) { return s.excludeTtsMutedUsers(); }},
        ReadCase{"notAnObject", R"([1,2])", [](auto &s) { return s == SummarySettings(); }}),
    [](const ::testing::TestParamInfo<ReadCase> &row) { return std::string(row.param.name); });

TEST(SummarySettings, FileJsonHasTheSchemaVersionFirstAndEveryKeyInOrder)
{
    // Fields left out of copyWith keep their old values, which is why the threshold is still 20 in
    // the expected text.
    const SummarySettings settings = SummarySettings().copyWith(
        {.enabled = true, .triggerMode = SummaryTriggerMode::interval, .voiceId = std::optional<QString>(QStringLiteral("gemini:Kore"))});
    // The whole text is compared, so a new key, a changed order or another schema version must be
    // carried over to this literal.
    EXPECT_EQ(dumpJson(settings.toJson()),
              R"({"schemaVersion":4,"enabled":true,"triggerMode":"interval","messageThreshold":20,"intervalMinutes":5,)"
              R"("assistantName":"Lumora","streamerName":"","gameTitle":"","languageCode":"auto","voiceEnabled":true,)"
              R"("addResultToChat":false,"voiceId":"gemini:Kore","excludeTtsMutedUsers":true,)"
              R"("excludeWidgetDisabledUsers":true,"personality":"none","customInstruction":"",)"
              R"("spoilerProtectionEnabled":false})");
    EXPECT_EQ(SummarySettings::fromJson(settings.toJson()), settings);
    // Passing an empty optional is an explicit request to clear the voice, unlike leaving the
    // field out.
    EXPECT_FALSE(settings.copyWith({.voiceId = std::optional<QString>()}).voiceId());
}

TEST(SummarySettingsStore, ReadsDefaultsForMissingOrBrokenFilesAndRoundTripsAWrite)
{
    QTemporaryDir dir;
    // Neither "nested" nor "app" exists yet, so the first read must give defaults and the first
    // write must create the folders.
    const SummarySettingsStore store(dir.filePath(QStringLiteral("nested/app")));
    EXPECT_EQ(awaitTask(store.read()), SummarySettings());

    const SummarySettings first = SummarySettings().copyWith({.enabled = true, .messageThreshold = 40});
    // Built on the first settings, so reading it back also shows that enabled and the threshold of
    // 40 were kept.
    const SummarySettings second = first.copyWith({.gameTitle = QStringLiteral("Elden Ring")});
    awaitTask(store.write(first));
    awaitTask(store.write(second));
    EXPECT_EQ(awaitTask(store.read()), second);
    // No temporary file may stay beside the settings after a successful write.
    EXPECT_FALSE(QFile::exists(store.filePath() + QStringLiteral(".tmp")));

    // Leaves JSON that stops in the middle of a word. Closing the file flushes the bytes before
    // the store reads it.
    QFile broken(store.filePath());
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
    broken.write("{\"enabled\": tru");
    broken.close();
    EXPECT_EQ(awaitTask(store.read()), SummarySettings());
}

TEST(SummarySettingsStore, AWriteThatCannotHappenFailsWithTheFileName)
{
    QTemporaryDir dir;
    // A plain file takes the path that the store needs as its folder, so the folder cannot be
    // created there.
    QFile blocker(dir.filePath(QStringLiteral("blocked")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const SummarySettingsStore store(dir.filePath(QStringLiteral("blocked")));
    try {
        awaitTask(store.write(SummarySettings()));
        // Reached only if the write reports success. An exception of another type is not caught
        // here and fails the test as well.
        FAIL() << "the folder is a file";
    } catch (const StateError &error) {
        EXPECT_TRUE(error.message().contains(QStringLiteral("ai_summary_preferences.json")));
    }
}
