/*
 * Feeds hand-made key events to a HotkeyRecorderButton and compares the callbacks it makes with an
 * expected list of strings. The fixture's recorder() builds the button with three callbacks that
 * append start, cancel or record lines to the shared outcome list, so one list shows both which
 * callbacks ran and in what order. The parameterized test replays a row of strokes, while the two
 * fixture tests after it cover the wait for a slow save and the clicks on the button itself. The
 * last test needs no widget and checks the keycode to HID usage lookup directly.
 */
#include "features/settings/presentation/cards/hotkey_key_labels.h"
#include "features/settings/presentation/cards/hotkey_recorder_button.h"
#include "settings_test_support.h"
#include "support/await_task.h"

#include <QKeyEvent>

#include <gtest/gtest.h>

namespace {

// One key event as the X11 platform delivers it: the X keycode is the
// Linux input code + 8.
struct KeyStroke {
    QEvent::Type type = QEvent::KeyPress;
    int key = 0;
    quint32 x11Keycode = 0;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    QString text;
    bool autoRepeat = false;
};

KeyStroke press(int key, quint32 x11Keycode, Qt::KeyboardModifiers modifiers = Qt::NoModifier, QString text = {})
{
    return KeyStroke{QEvent::KeyPress, key, x11Keycode, modifiers, std::move(text), false};
}

// One row of the table: the strokes sent in order and the callback lines they must leave. An empty
// outcome means that no callback may run. The entry SPACE is a marker that the test body swaps for
// a full record line.
struct RecorderCase {
    const char *name;
    QList<KeyStroke> strokes;
    QStringList outcome;
    bool recording = true;
};

class HotkeyRecorderTest : public SettingsUiFixture, public ::testing::TestWithParam<RecorderCase> {
protected:
    std::unique_ptr<HotkeyRecorderButton> recorder(bool recording)
    {
        return std::make_unique<HotkeyRecorderButton>(
            context, QStringLiteral("Ctrl+Alt+M"), recording, [this] { outcome << QStringLiteral("start"); },
            [this] { outcome << QStringLiteral("cancel"); },
            [this](SettingsCorePort::HotkeyKeys keys) -> QCoro::Task<void> {
                // The line is added before any suspension, so outcome shows a submission even
                // while it is still pending. The usage is printed as upper-case hex and the
                // modifier flags as 0 or 1, as in "record 7000E K c1 a0 s1 m0".
                outcome << QStringLiteral("record %1 %2 c%3 a%4 s%5 m%6")
                               .arg(QString::number(keys.keyCode, 16).toUpper(), keys.keyLabel)
                               .arg(keys.control)
                               .arg(keys.alt)
                               .arg(keys.shift)
                               .arg(keys.meta);
                // Suspending here keeps the submission open until a test advances the clock by a
                // second.
                if (holdSubmit)
                    co_await clock.sleep(std::chrono::seconds(1));
            },
            nullptr);
    }
    static bool send(HotkeyRecorderButton &button, const KeyStroke &stroke)
    {
        // The X keycode goes in as the native scan code; the native virtual key and native
        // modifiers are 0. Calling handleKeyEvent directly means the test does not depend on
        // keyboard focus.
        QKeyEvent event(stroke.type, stroke.key, stroke.modifiers, stroke.x11Keycode, 0, 0, stroke.text,
                        stroke.autoRepeat);
        return button.handleKeyEvent(event);
    }

    QStringList outcome;
    bool holdSubmit = false;
};

TEST_P(HotkeyRecorderTest, TurnsKeyEventsIntoOneCombination)
{
    const RecorderCase &row = GetParam();
    auto button = recorder(row.recording);
    for (const KeyStroke &stroke : row.strokes)
        send(*button, stroke);
    settle();
    QStringList expected;
    // The label of the space key is localized text, which the static case table cannot look up, so
    // its line is built here through the fixture.
    for (const QString &line : row.outcome)
        expected << (line == QStringLiteral("SPACE") ? QStringLiteral("record 7002C %1 c0 a0 s0 m0")
                                                           .arg(text("ui.space_6d8c9b"))
                                                     : line);
    EXPECT_EQ(outcome, expected);
}

const Qt::KeyboardModifiers ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;

// Keycode 45 is input code 37 plus 8, the K key, which gives usage 7000E. Ctrl+K carries the
// control character U+000B as its text, yet the label must still be K. The two rows with keycode
// 48 show the label fallbacks: with Qt key 0 the text "ö" becomes "Ö", and without text the label
// names the usage, "Key 70034".
INSTANTIATE_TEST_SUITE_P(
    Strokes, HotkeyRecorderTest,
    ::testing::Values(
        RecorderCase{"modifiersWaitForTheKey",
                     {press(Qt::Key_Control, 37, Qt::ControlModifier), press(Qt::Key_Shift, 50, ctrlShift),
                      press(Qt::Key_K, 45, ctrlShift, QStringLiteral("\u000b"))},
                     {"record 7000E K c1 a0 s1 m0"}},
        RecorderCase{"rightAltAndMetaCount",
                     {press(Qt::Key_Alt, 108, Qt::AltModifier),
                      press(Qt::Key_F5, 71, Qt::AltModifier | Qt::MetaModifier)},
                     {"record 7003E F5 c0 a1 s0 m1"}},
        RecorderCase{"ctrlEscapeCancels", {press(Qt::Key_Escape, 9, Qt::ControlModifier)}, {"cancel"}},
        RecorderCase{"spaceTakesTheTranslatedLabel", {press(Qt::Key_Space, 65, Qt::NoModifier, " ")}, {"SPACE"}},
        RecorderCase{"f13FromTheTable", {press(Qt::Key_F13, 191)}, {"record 70068 F13 c0 a0 s0 m0"}},
        RecorderCase{"keyOutsideTheTableTakesItsLogicalLabel",
                     {press(Qt::Key_Print, 107, Qt::ControlModifier)},
                     {"record 70046 Print c1 a0 s0 m0"}},
        RecorderCase{"oneUnitLabelIsUpperCased",
                     {press(0, 48, Qt::NoModifier, QStringLiteral("ö"))},
                     {"record 70034 Ö c0 a0 s0 m0"}},
        RecorderCase{"noLogicalLabelNamesTheUsage", {press(0, 48)}, {"record 70034 Key 70034 c0 a0 s0 m0"}},
        RecorderCase{"releasesAndRepeatsAreIgnored",
                     {KeyStroke{QEvent::KeyRelease, Qt::Key_K, 45, Qt::ControlModifier, {}, false},
                      KeyStroke{QEvent::KeyPress, Qt::Key_K, 45, Qt::ControlModifier, {}, true}},
                     {}},
        RecorderCase{"nothingWhileNotRecording", {press(Qt::Key_K, 45, Qt::ControlModifier)}, {}, false}),
    [](const auto &row) { return std::string(row.param.name); });

// This test shares the parameterized fixture but runs once without a parameter, so it must not
// call GetParam().
TEST_F(HotkeyRecorderTest, IgnoresASecondKeyWhileTheFirstIsSaved)
{
    // Has to be set before the first key, because the record callback reads it when it is called.
    holdSubmit = true;
    auto button = recorder(true);
    send(*button, press(Qt::Key_K, 45, Qt::ControlModifier));
    send(*button, press(Qt::Key_J, 44, Qt::ControlModifier));
    EXPECT_TRUE(button->isSubmitting());
    // Releases the sleeping callback. The button leaves its submitting state only once the
    // coroutine has resumed, hence the wait.
    clock.advance(std::chrono::seconds(1));
    EXPECT_TRUE(waitUntil([&] { return !button->isSubmitting(); }));
    EXPECT_EQ(outcome, QStringList{QStringLiteral("record 7000E K c1 a0 s0 m0")});
}

// Both buttons write to the same outcome list, so the final check also proves that the idle one
// only started and the recording one only cancelled.
TEST_F(HotkeyRecorderTest, ButtonStartsAndCancelsTheRecording)
{
    auto idle = recorder(false);
    EXPECT_EQ(idle->button()->label(), QStringLiteral("Ctrl+Alt+M"));
    idle->show();
    click(idle->button());
    auto recording = recorder(true);
    EXPECT_EQ(recording->button()->label(), text("ui.pressShortcut_8fcd1e"));
    recording->show();
    click(recording->button());
    EXPECT_EQ(outcome, (QStringList{"start", "cancel"}));
}

TEST(HotkeyKeyLabels, MapsTheModifierKeysAndNothingElseAsModifiers)
{
    // Left and right Control, Shift, Alt and Meta as X keycodes; left Control, for example, is 29
    // + 8 = 37.
    for (const quint32 x11 : {37u, 50u, 64u, 133u, 105u, 62u, 108u, 134u}) {
        const std::optional<std::int64_t> usage = hotkeyHidUsageForX11Keycode(x11);
        // Stops the test before the empty optional would be dereferenced on the next line.
        ASSERT_TRUE(usage) << x11;
        EXPECT_TRUE(isModifierOnlyHotkeyKey(*usage)) << x11;
    }
    EXPECT_FALSE(isModifierOnlyHotkeyKey(*hotkeyHidUsageForX11Keycode(66))) << "Caps Lock is a key";
    // Keycode 3 lies below the offset of 8, so no input code corresponds to it and the lookup must
    // be empty.
    EXPECT_FALSE(hotkeyHidUsageForX11Keycode(3));
    // HID usages place the digit 0 after 9, not before 1, so an offset counted from the digit 1
    // must not put it first.
    EXPECT_EQ(hotkeyHidUsageForX11Keycode(19), 0x70027) << "the digit 0";
}

} // namespace
