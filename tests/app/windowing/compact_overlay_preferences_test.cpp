/*
 * The overlay's preferences are checked on their way from JSON to a value, through changes made
 * with copyWith, and to disk and back through the store. Reading depends on the schema version and
 * falls back to defaults, and both reading and copyWith keep numbers within their ranges.
 */
#include "app/windowing/compact_overlay_preferences.h"

#include "support/await_task.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

CompactOverlayPreferences read(const char *json)
{
    return CompactOverlayPreferences::fromJson(parseJson(std::string_view(json)));
}

} // namespace

TEST(CompactOverlayPreferencesTest, OlderFilesAreMigratedAndNumbersClamped)
{
    const CompactOverlayPreferences defaults;
    // The two counts are used only from version 2 on; without a version, 12 and 5 are ignored. A
    // background opacity of 0.34 is replaced by the default before version 3, with a small
    // tolerance, so 0.3400005 counts as the same value. Version 3 keeps it. Fractions are cut, 7.9
    // to 7, and then clamped: 100 messages become 30 and 0 become 4. A boolean must be a real one,
    // so "showChat":0 leaves the chat on.
    const struct {
        const char *json;
        CompactOverlayPreferences expected;
    } cases[] = {
        {"{}", defaults},
        {R"({"maxMessages":12,"maxEvents":5})", defaults},
        {R"({"schemaVersion":2,"maxMessages":12,"maxEvents":5})", defaults.copyWith({.maxMessages = 12, .maxEvents = 5})},
        {R"({"schemaVersion":2,"backgroundOpacity":0.34})", defaults},
        {R"({"schemaVersion":3,"backgroundOpacity":0.34})", defaults.copyWith({.backgroundOpacity = 0.34})},
        {R"({"schemaVersion":1,"backgroundOpacity":0.3400005})", defaults},
        {R"({"schemaVersion":3,"maxMessages":100,"maxEvents":40,"fontScale":3,"contentOpacity":0,"backgroundOpacity":1})",
         defaults.copyWith({.maxMessages = 30, .maxEvents = 12, .contentOpacity = 0.25, .backgroundOpacity = 0.92,
                            .fontScale = 1.5})},
        {R"({"schemaVersion":3,"maxMessages":0,"maxEvents":0})", defaults.copyWith({.maxMessages = 4, .maxEvents = 1})},
        {R"({"schemaVersion":3,"maxMessages":7.9,"maxEvents":-2.5})", defaults.copyWith({.maxMessages = 7})},
        {R"({"locked":"true","showChat":0,"showEvents":false,"showImportant":true})",
         [] {
             CompactOverlayPreferences p;
             p.showEvents = false;
             p.showImportant = true;
             return p;
         }()},
        {"[1,2]", defaults},
    };
    for (const auto &item : cases)
        EXPECT_EQ(read(item.json), item.expected) << item.json;
}

TEST(CompactOverlayPreferencesTest, CopyWithClampsAndKeepsWhatIsNotGiven)
{
    // showImportant is off by default, so turning it on reveals a copy that starts from the
    // defaults instead of from this object.
    CompactOverlayPreferences important;
    important.showImportant = true;
    EXPECT_EQ(important.copyWith({}), important);
    EXPECT_EQ(important.copyWith({.maxMessages = 2}).maxMessages, 4);
    EXPECT_EQ(important.copyWith({.fontScale = 0.5}).fontScale, 0.75);
    EXPECT_TRUE(important.copyWith({.locked = true}).showImportant);
}

TEST(CompactOverlayPreferencesTest, TheFileRoundTripsInKeyOrder)
{
    QTemporaryDir temp;
    CompactOverlayPreferencesStore store(temp.path());
    // No file exists yet, and reading gives the defaults instead of failing.
    EXPECT_EQ(awaitTask(store.read()), CompactOverlayPreferences());
    const CompactOverlayPreferences changed =
        CompactOverlayPreferences().copyWith({.locked = true, .maxMessages = 20, .backgroundOpacity = 0.5});
    awaitTask(store.write(changed));
    EXPECT_EQ(awaitTask(store.read()), changed);
    QFile file(store.filePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The exact bytes fix the key order and the number format, such as 1.0 for a whole fontScale.
    EXPECT_EQ(file.readAll(), QByteArray(R"({"schemaVersion":3,"locked":true,"showChat":true,"showCounters":true,)"
                                         R"("showEvents":true,"showImportant":false,"maxMessages":20,"maxEvents":1,)"
                                         R"("contentOpacity":0.96,"backgroundOpacity":0.5,"fontScale":1.0})"));
    // The preferences file must be the only one in the directory, so a write may leave no
    // temporary file behind.
    EXPECT_EQ(QDir(temp.path()).entryList(QDir::Files), QStringList{CompactOverlayPreferencesStore::fileName()});
}
