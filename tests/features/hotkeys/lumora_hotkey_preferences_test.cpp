/*
 * Checks the whole set of shortcut preferences: its defaults, changing one action, reading JSON,
 * and keeping the set in a file. Reading is judged per action, so one bad entry costs only its own
 * binding and the others survive. The file tests run the store on a temporary folder and follow a
 * set through write and read, or put damaged bytes in place and see them set aside.
 */
#include "features/hotkeys/data/lumora_hotkey_preferences_store.h"
#include "features/hotkeys/domain/lumora_hotkey_preferences.h"

#include "core/common/lumora_exception.h"
#include "support/await_task.h"
#include "support/qt_printers.h"
#include "support/test_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using Action = LumoraHotkeyAction;
using Mod = LumoraHotkeyModifier;

// Walks the whole enum, so a comparison with this list also shows when another action changed by
// mistake.
QStringList hotkeyDisplayLabels(const LumoraHotkeyPreferences &preferences)
{
    QStringList labels;
    for (const Action action : enumValues<Action>())
        labels.append(preferences.bindingFor(action).displayLabel());
    return labels;
}

const QStringList defaultHotkeyLabels{"Alt + M", "Alt + N", "Alt + Shift + N", "Alt + K", "Alt + O"};

TEST(HotkeyPreferences, DefaultsBindEveryActionInOrder)
{
    const auto defaults = LumoraHotkeyPreferences::defaults();
    EXPECT_EQ(hotkeyDisplayLabels(defaults), defaultHotkeyLabels);
    EXPECT_EQ(defaults.bindingFor(Action::toggleTts).keyCode(), 0x70010);
    EXPECT_EQ(defaults.bindingFor(Action::addStreamMarker).keyCode(), 0x7000E);
    EXPECT_EQ(defaults.bindingFor(Action::toggleOverlay).keyCode(), 0x70012);
    // Compares the exact text, so the key order is fixed as well, with the bindings listed in
    // action order.
    EXPECT_EQ(dumpJson(defaults.toJson()),
              R"({"schemaVersion":1,"bindings":{)"
              R"("toggle_tts":{"keyCode":458768,"keyLabel":"M","modifiers":["alt"]},)"
              R"("skip_tts":{"keyCode":458769,"keyLabel":"N","modifiers":["alt"]},)"
              R"("clear_tts_queue":{"keyCode":458769,"keyLabel":"N","modifiers":["alt","shift"]},)"
              R"("add_stream_marker":{"keyCode":458766,"keyLabel":"K","modifiers":["alt"]},)"
              R"("toggle_overlay":{"keyCode":458770,"keyLabel":"O","modifiers":["alt"]}}})");
}

// withBinding gives back a changed set; the one it was called on must stay as it was.
TEST(HotkeyPreferences, WithBindingReplacesOneActionInPlace)
{
    const auto defaults = LumoraHotkeyPreferences::defaults();
    const auto changed =
        defaults.withBinding(Action::clearTtsQueue, LumoraHotkeyBinding(0x7003E, QStringLiteral("F5"), {}));
    EXPECT_EQ(hotkeyDisplayLabels(changed), QStringList({"Alt + M", "Alt + N", "F5", "Alt + K", "Alt + O"}));
    EXPECT_EQ(hotkeyDisplayLabels(defaults), defaultHotkeyLabels);
    // Kept as a value of its own because the iterator below must not point into the temporary
    // toJson result. Offset 2 is the third action, so the replaced entry kept its place and was
    // not moved to the end.
    const Json bindings = changed.toJson()["bindings"];
    EXPECT_EQ(std::next(bindings.begin(), 2).key(), "clear_tts_queue");
}

struct HotkeyPreferencesReadCase {
    const char *name;
    const char *json;
    QStringList labels;
};

std::ostream &operator<<(std::ostream &out, const HotkeyPreferencesReadCase &c) { return out << c.name; }

class HotkeyPreferencesRead : public ::testing::TestWithParam<HotkeyPreferencesReadCase> {};

TEST_P(HotkeyPreferencesRead, KeepsTheDefaultOfEveryActionNotReadWell)
{
    const HotkeyPreferencesReadCase &c = GetParam();
    EXPECT_EQ(hotkeyDisplayLabels(LumoraHotkeyPreferences::fromJson(parseJson(std::string_view(c.json)))), c.labels);
}

// A refused binding falls back by itself: Shift + N is unsafe, so skipTts returns to Alt + N. Keys
// that do not match an action id exactly are ignored. Reading does not look for clashes: 458813 is
// accepted for two actions at once. A schemaVersion of the wrong type does not matter.
INSTANTIATE_TEST_SUITE_P(
    Table, HotkeyPreferencesRead,
    ::testing::Values(
        HotkeyPreferencesReadCase{"empty", "{}", defaultHotkeyLabels},
        HotkeyPreferencesReadCase{
            "only_skip",
            R"({"schemaVersion":1,"bindings":{"skip_tts":{"keyCode":458765,"keyLabel":"J","modifiers":["control"]}}})",
            {"Alt + M", "Ctrl + J", "Alt + Shift + N", "Alt + K", "Alt + O"}},
        HotkeyPreferencesReadCase{
            "members_in_any_order_and_schema_ignored",
            R"({"schemaVersion":"x","bindings":{
                "toggle_overlay":{"keyCode":458813,"keyLabel":"F4","modifiers":[]},
                "toggle_tts":{"keyCode":458813,"keyLabel":"F4","modifiers":[]}}})",
            {"F4", "Alt + N", "Alt + Shift + N", "Alt + K", "F4"}},
        HotkeyPreferencesReadCase{
            "unsafe_binding_replaced_by_default",
            R"({"bindings":{"skip_tts":{"keyCode":458769,"keyLabel":"N","modifiers":["shift"]}}})",
            defaultHotkeyLabels},
        HotkeyPreferencesReadCase{
            "names_matched_exactly",
            R"({"bindings":{"Skip_TTS":{"keyCode":458765,"keyLabel":"J","modifiers":["control"]},
                            "skipTts":{"keyCode":458765,"keyLabel":"J","modifiers":["control"]}}})",
            defaultHotkeyLabels},
        HotkeyPreferencesReadCase{"member_not_an_object", R"({"bindings":{"skip_tts":[458765,"J"]}})",
                                  defaultHotkeyLabels},
        HotkeyPreferencesReadCase{"bindings_not_an_object", R"({"bindings":[1,2]})", defaultHotkeyLabels},
        HotkeyPreferencesReadCase{"top_level_array", "[]", defaultHotkeyLabels},
        HotkeyPreferencesReadCase{"top_level_null", "null", defaultHotkeyLabels}),
    [](const auto &row) { return std::string(row.param.name); });

class HotkeyPreferencesFile : public ::testing::Test {
protected:
    // A subfolder that does not exist yet when a test starts, since QTemporaryDir makes only its
    // parent.
    QString dir() const { return _dir.path() + QStringLiteral("/support"); }
    QString path() const { return QDir(dir()).filePath(LumoraHotkeyPreferencesStore::fileName()); }
    void put(const QByteArray &bytes) const { writeTestFile(path(), bytes); }
    QByteArray contents() const { return readTestFile(path()); }

    QTemporaryDir _dir;
    // The initialiser calls dir(), which reads _dir, so _dir must be declared first. The lambda
    // keeps its own copy of the path.
    LumoraHotkeyPreferencesStore _store{[path = dir()] { return path; }};
};

// Each action gets a binding that differs from its default, so an entry lost on the way would come
// back as the default and fail the comparison.
TEST_F(HotkeyPreferencesFile, WrittenBindingsReadBackForAllFiveActions)
{
    const auto preferences =
        LumoraHotkeyPreferences::defaults()
            .withBinding(Action::toggleTts, LumoraHotkeyBinding(0x7003A, QStringLiteral("F1"), {}))
            .withBinding(Action::skipTts, LumoraHotkeyBinding(0x7000D, QStringLiteral("J"), {Mod::meta, Mod::shift}))
            .withBinding(Action::clearTtsQueue, LumoraHotkeyBinding(0x70068, QStringLiteral("F13"), {Mod::shift}))
            .withBinding(Action::addStreamMarker,
                         LumoraHotkeyBinding(0x7002C, QStringLiteral("Space"), {Mod::control, Mod::alt}))
            .withBinding(Action::toggleOverlay, LumoraHotkeyBinding(0x70027, QStringLiteral("0"), {Mod::control}));
    awaitTask(_store.write(preferences));
    const LumoraHotkeyPreferences read = awaitTask(_store.read());
    EXPECT_EQ(read.toJson(), preferences.toJson());
    EXPECT_EQ(contents(), dumpJsonBytes(preferences.toJson()));
    // Hidden files are listed too, so a leftover from writing would show up beside the one
    // expected file.
    EXPECT_EQ(QDir(dir()).entryList(QDir::Files | QDir::Hidden),
              QStringList({LumoraHotkeyPreferencesStore::fileName()}));
}

TEST_F(HotkeyPreferencesFile, AMissingOrBadFileGivesTheDefaultsAndABadOneIsKeptWhole)
{
    EXPECT_EQ(hotkeyDisplayLabels(awaitTask(_store.read())), defaultHotkeyLabels);
    QList<QByteArray> damaged;
    for (const QByteArray &bytes : {QByteArray(R"({"bindings":)"), QByteArray("[]"), QByteArray("null")}) {
        put(bytes);
        damaged.append(bytes);
        EXPECT_EQ(hotkeyDisplayLabels(awaitTask(_store.read())), defaultHotkeyLabels) << bytes.constData();
        // Each bad read sets the file aside with its bytes unchanged, and earlier ones stay: after
        // the third round the list holds all three contents in order. [] and null are valid JSON
        // but no object, so they count as damaged too.
        EXPECT_EQ(setAsideTestFiles(path()), damaged);
    }
}

TEST_F(HotkeyPreferencesFile, AFailedWriteReachesTheCaller)
{
    // mkpath creates path() itself as a folder, so the write cannot place its file there.
    QDir().mkpath(path()); // a folder where the file belongs
    EXPECT_THROW(awaitTask(_store.write(LumoraHotkeyPreferences::defaults())), StateError);
}

} // namespace
