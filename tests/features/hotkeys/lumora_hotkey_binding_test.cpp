/*
 * Checks how a hotkey binding shows, judges, reads and writes itself, and how action ids map to
 * actions. Three tables each feed one test body: one builds bindings directly, one asks whether a
 * shortcut may be global, and one parses JSON and expects a binding or an exact failure text.
 * Label and signature are checked side by side because they order the same modifiers differently.
 * Plain tests then cover writing JSON and the id round trip.
 */
#include "features/hotkeys/domain/lumora_hotkey_action.h"
#include "features/hotkeys/domain/lumora_hotkey_binding.h"

#include "support/failure_text.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

namespace {

using Mod = LumoraHotkeyModifier;

// Decimal 458769, the form in which signatures and JSON show it.
constexpr std::int64_t usageN = 0x70011;

// One row: the constructor arguments, then the texts expected from them. The modifiers go in
// exactly as listed, so a row can hand them over reversed or twice.
struct HotkeyLabelCase {
    const char *name;
    std::int64_t keyCode;
    const char *keyLabel;
    QList<LumoraHotkeyModifier> modifiers;
    const char *displayLabel;
    const char *signature;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name when a case fails;
// without it the struct would be dumped as raw bytes.
std::ostream &operator<<(std::ostream &out, const HotkeyLabelCase &c) { return out << c.name; }

class HotkeyBindingLabels : public ::testing::TestWithParam<HotkeyLabelCase> {};

// The label always runs Ctrl, Alt, Shift, Win, while the signature sorts the ids by letter: alt,
// control, meta, shift.
TEST_P(HotkeyBindingLabels, ShowModifiersInFixedOrderAndSignModifiersSorted)
{
    const HotkeyLabelCase &c = GetParam();
    const LumoraHotkeyBinding binding(c.keyCode, QString::fromUtf8(c.keyLabel), c.modifiers);
    EXPECT_EQ(binding.displayLabel(), QString::fromUtf8(c.displayLabel));
    EXPECT_EQ(binding.signature(), QString::fromUtf8(c.signature));
}

// The reversed row passes meta, shift, alt, control with 0x7000E and gets
// alt+control+meta+shift|458766. Without modifiers the bar stays, as in |458818. A repeated alt
// counts once, and the key label does not enter the signature, so a translated name changes
// nothing there.
INSTANTIATE_TEST_SUITE_P(
    Table, HotkeyBindingLabels,
    ::testing::Values(
        HotkeyLabelCase{"alt_shift", usageN, "N", {Mod::alt, Mod::shift}, "Alt + Shift + N", "alt+shift|458769"},
        HotkeyLabelCase{"shift_alt_same_shortcut", usageN, "N", {Mod::shift, Mod::alt}, "Alt + Shift + N",
                        "alt+shift|458769"},
        HotkeyLabelCase{"all_four_reversed", 0x7000E, "K", {Mod::meta, Mod::shift, Mod::alt, Mod::control},
                        "Ctrl + Alt + Shift + Win + K", "alt+control+meta+shift|458766"},
        HotkeyLabelCase{"meta_control", 0x7003E, "F5", {Mod::meta, Mod::control}, "Ctrl + Win + F5",
                        "control+meta|458814"},
        HotkeyLabelCase{"bare_function_key", 0x70042, "F9", {}, "F9", "|458818"},
        HotkeyLabelCase{"repeated_modifier_kept_once", usageN, "N", {Mod::alt, Mod::alt}, "Alt + N", "alt|458769"},
        HotkeyLabelCase{"translated_key_name", 0x7002C, "Leertaste", {Mod::control}, "Ctrl + Leertaste",
                        "control|458796"}),
    [](const auto &row) { return std::string(row.param.name); });

struct HotkeySafetyCase {
    const char *name;
    std::int64_t keyCode;
    QList<LumoraHotkeyModifier> modifiers;
    bool safe;
};

std::ostream &operator<<(std::ostream &out, const HotkeySafetyCase &c) { return out << c.name; }

class HotkeyBindingSafety : public ::testing::TestWithParam<HotkeySafetyCase> {};

TEST_P(HotkeyBindingSafety, NeedsAPrimaryModifierUnlessAFunctionKey)
{
    const HotkeySafetyCase &c = GetParam();
    EXPECT_EQ(LumoraHotkeyBinding(c.keyCode, QStringLiteral("x"), c.modifiers).isSafeGlobalShortcut(), c.safe);
}

// The rows sit on the edges of two accepted ranges, 0x7003A to 0x70045 and 0x70068 to 0x70073,
// where a key passes bare or with Shift. The neighbours 0x70039, 0x70046, 0x70067 and 0x70074 fail
// bare. Other keys pass with Control or Meta but not with Shift alone, and a code of zero or below
// fails even with Alt.
INSTANTIATE_TEST_SUITE_P(
    Table, HotkeyBindingSafety,
    ::testing::Values(HotkeySafetyCase{"f1_bare", 0x7003A, {}, true}, HotkeySafetyCase{"f12_bare", 0x70045, {}, true},
                      HotkeySafetyCase{"f13_shift", 0x70068, {Mod::shift}, true},
                      HotkeySafetyCase{"f24_bare", 0x70073, {}, true},
                      HotkeySafetyCase{"caps_lock_bare", 0x70039, {}, false},
                      HotkeySafetyCase{"print_screen_bare", 0x70046, {}, false},
                      HotkeySafetyCase{"just_below_f13", 0x70067, {}, false},
                      HotkeySafetyCase{"just_above_f24", 0x70074, {}, false},
                      HotkeySafetyCase{"letter_bare", 0x70004, {}, false},
                      HotkeySafetyCase{"letter_shift", 0x70004, {Mod::shift}, false},
                      HotkeySafetyCase{"letter_control", 0x70004, {Mod::control}, true},
                      HotkeySafetyCase{"letter_meta", 0x70004, {Mod::meta}, true},
                      HotkeySafetyCase{"no_key_with_alt", 0, {Mod::alt}, false},
                      HotkeySafetyCase{"negative_key_with_alt", -3, {Mod::alt}, false}),
    [](const auto &row) { return std::string(row.param.name); });

struct HotkeyReadCase {
    const char *name;
    const char *json;
    const char *error; // the failure's text form, or empty
    const char *displayLabel;
    const char *signature;
};

std::ostream &operator<<(std::ostream &out, const HotkeyReadCase &c) { return out << c.name; }

class HotkeyBindingRead : public ::testing::TestWithParam<HotkeyReadCase> {};

TEST_P(HotkeyBindingRead, ReadsOrRefusesWithTheStepsMessage)
{
    const HotkeyReadCase &c = GetParam();
    const Json json = parseJson(std::string_view(c.json));
    // An empty text starts with its terminating zero, so this is false for the rows that must read
    // well.
    if (*c.error) {
        EXPECT_EQ(failureTextOf([&] { LumoraHotkeyBinding::fromJson(json); }), QString::fromUtf8(c.error));
        return;
    }
    const LumoraHotkeyBinding binding = LumoraHotkeyBinding::fromJson(json);
    EXPECT_EQ(binding.displayLabel(), QString::fromUtf8(c.displayLabel));
    EXPECT_EQ(binding.signature(), QString::fromUtf8(c.signature));
}

// A fractional code is cut, not rounded: 458768.9 becomes 458768, while 0.5 becomes 0 and is
// refused. Modifiers are read leniently: unknown or non-text entries are skipped, and a value that
// is no list counts as none, which passes here only because 458814 is a function key. Shift alone
// is well formed yet refused, so reading applies the safety rule too.
INSTANTIATE_TEST_SUITE_P(
    Table, HotkeyBindingRead,
    ::testing::Values(
        HotkeyReadCase{"plain", R"({"keyCode":458768,"keyLabel":"M","modifiers":["alt"]})", "", "Alt + M",
                       "alt|458768"},
        HotkeyReadCase{"fraction_cut_off", R"({"keyCode":458768.9,"keyLabel":"M","modifiers":["control"]})", "",
                       "Ctrl + M", "control|458768"},
        HotkeyReadCase{"label_trimmed", R"({"keyCode":458768,"keyLabel":" M ","modifiers":["alt"]})", "", "Alt + M",
                       "alt|458768"},
        HotkeyReadCase{"odd_modifiers_skipped",
                       R"({"keyCode":458769,"keyLabel":"N","modifiers":["shift","alt","alt","super",3,null]})", "",
                       "Alt + Shift + N", "alt+shift|458769"},
        HotkeyReadCase{"modifiers_not_a_list_function_key", R"({"keyCode":458814,"keyLabel":"F5","modifiers":"alt"})",
                       "", "F5", "|458814"},
        HotkeyReadCase{"zero_code", R"({"keyCode":0,"keyLabel":"M","modifiers":["alt"]})",
                       "FormatException: Invalid hotkey keyCode.", "", ""},
        HotkeyReadCase{"fraction_below_one", R"({"keyCode":0.5,"keyLabel":"M","modifiers":["alt"]})",
                       "FormatException: Invalid hotkey keyCode.", "", ""},
        HotkeyReadCase{"negative_code", R"({"keyCode":-458768,"keyLabel":"M","modifiers":["alt"]})",
                       "FormatException: Invalid hotkey keyCode.", "", ""},
        HotkeyReadCase{"text_code", R"({"keyCode":"458768","keyLabel":"M","modifiers":["alt"]})",
                       "FormatException: Invalid hotkey keyCode.", "", ""},
        HotkeyReadCase{"missing_code", R"({"keyLabel":"M","modifiers":["alt"]})",
                       "FormatException: Invalid hotkey keyCode.", "", ""},
        HotkeyReadCase{"blank_label", R"({"keyCode":458768,"keyLabel":"   ","modifiers":["alt"]})",
                       "FormatException: Invalid hotkey keyLabel.", "", ""},
        HotkeyReadCase{"label_not_text", R"({"keyCode":458768,"keyLabel":7,"modifiers":["alt"]})",
                       "FormatException: Invalid hotkey keyLabel.", "", ""},
        HotkeyReadCase{"shift_only_is_unsafe", R"({"keyCode":458769,"keyLabel":"N","modifiers":["shift"]})",
                       "FormatException: Unsafe global hotkey binding.", "", ""}),
    [](const auto &row) { return std::string(row.param.name); });

// JSON keeps the modifiers in the order given, shift before alt, though the signature sorts them.
// Reading the JSON back must still give the same signature.
TEST(HotkeyBinding, WritesKeyCodeLabelAndModifiersInOrder)
{
    const LumoraHotkeyBinding binding(usageN, QStringLiteral("N"), {Mod::shift, Mod::alt});
    EXPECT_EQ(dumpJson(binding.toJson()), R"({"keyCode":458769,"keyLabel":"N","modifiers":["shift","alt"]})");
    EXPECT_EQ(LumoraHotkeyBinding::fromJson(binding.toJson()).signature(), binding.signature());
}

// The list pins spelling and order, because the loop walks the enum and appends each id as it
// comes; reordering the enum would fail here just as renaming an id would.
TEST(HotkeyAction, IdsAreMatchedExactlyAndKeepTheActionOrder)
{
    const QStringList ids{"toggle_tts", "skip_tts", "clear_tts_queue", "add_stream_marker", "toggle_overlay"};
    QStringList seen;
    for (const LumoraHotkeyAction action : enumValues<LumoraHotkeyAction>()) {
        seen.append(lumoraHotkeyActionId(action));
        EXPECT_EQ(lumoraHotkeyActionFromId(lumoraHotkeyActionId(action)), action);
    }
    EXPECT_EQ(seen, ids);
    // No case folding and no trimming: a near miss gives no action instead of the closest one.
    EXPECT_EQ(lumoraHotkeyActionFromId(u"Skip_TTS"), std::nullopt);
    EXPECT_EQ(lumoraHotkeyActionFromId(u"skip_tts "), std::nullopt);
    EXPECT_EQ(lumoraHotkeyActionFromId(u""), std::nullopt);
}

} // namespace
