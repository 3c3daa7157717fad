/*
 * Tests global hotkeys from the per-action backend down to real X11 key grabs. The first cases
 * drive the backend against an in-memory service that logs the calls reaching it, and tables then
 * check the conversions from USB HID usages and modifiers to X11 values. A further group runs
 * without a display and follows the error text from the service up to the controller's actions.
 * The last group needs an X server: a service grabs a key on its own connection, a second
 * connection plays fake key presses, and the test waits for the callback count. Those cases
 * compete for the same keys on one server, so they wait for the keys to be free before they start.
 */
#include "features/hotkeys/application/lumora_hotkey_controller.h"
#include "features/hotkeys/data/system_global_hotkey_backend.h"
#include "features/hotkeys/data/x11_hotkey_keys.h"
#include "features/hotkeys/data/x11_system_hotkey_service.h"

#include "core/common/lumora_exception.h"
#include "features/hotkeys/hotkey_test_translator.h"
#include "support/await_task.h"
#include "support/failure_text.h"
#include "support/qt_printers.h"
#include "support/virtual_clock.h"

#include <QCoreApplication>
#include <QScopeGuard>
#include <QUuid>

#include <array>
#include <cstdlib>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <gtest/gtest.h>

namespace {

using Action = LumoraHotkeyAction;
using Mod = LumoraHotkeyModifier;

// A system hotkey service that keeps its hotkeys in a map and can be told
// to fail.
class RecordingSystemHotkeyService final : public SystemHotkeyService {
public:
    // Lives outside the service because the backend takes the service by unique_ptr. The fixture
    // keeps a second shared_ptr to this state and can still read and change it.
    struct State {
        // Keyed by the hotkey's identifier. The callback is kept beside the request so that a test
        // can play a key press by calling it.
        std::map<QString, std::pair<SystemHotkey, std::function<void()>>> hotkeys;
        // Call log in order of arrival. Single removals read "unregister <identifier>", so the
        // space after the word tells them from "unregisterAll".
        QStringList calls;
        bool failUnregisterAll = false;
    };

    explicit RecordingSystemHotkeyService(std::shared_ptr<State> state) : _state(std::move(state)) {}

    QCoro::Task<void> registerHotkey(SystemHotkey hotkey, std::function<void()> onPressed) override
    {
        _state->calls.append(QStringLiteral("register"));
        // Copied out before the next line moves from hotkey, as a moved-from string has no
        // dependable value to use as the map key.
        const QString identifier = hotkey.identifier;
        _state->hotkeys[identifier] = {std::move(hotkey), std::move(onPressed)};
        co_return;
    }
    QCoro::Task<void> unregisterHotkey(QString identifier) override
    {
        _state->calls.append(QStringLiteral("unregister ") + identifier);
        _state->hotkeys.erase(identifier);
        co_return;
    }
    QCoro::Task<void> unregisterAll() override
    {
        _state->calls.append(QStringLiteral("unregisterAll"));
        _state->hotkeys.clear();
        // Throws after the call is logged and the map is cleared. A test that sets the flag
        // therefore learns about the backend's own records, not about the map.
        if (_state->failUnregisterAll)
            throw StateError(QStringLiteral("service gone"));
        co_return;
    }

private:
    std::shared_ptr<State> _state;
};

class SystemHotkeyBackend : public ::testing::Test {
protected:
    // Must stay declared before _backend: members are initialized in declaration order, and the
    // backend's initializer copies this pointer into its service.
    std::shared_ptr<RecordingSystemHotkeyService::State> _service =
        std::make_shared<RecordingSystemHotkeyService::State>();
    SystemGlobalHotkeyBackend _backend{std::make_unique<RecordingSystemHotkeyService>(_service)};
};

TEST_F(SystemHotkeyBackend, RegistersOneFreshHotkeyPerActionAndReplacesTheEarlierOne)
{
    awaitTask(_backend.initialize());
    awaitTask(_backend.initialize());
    // Two initialize calls leave one "unregisterAll" in the log, so the second one did not reach
    // the service.
    EXPECT_EQ(_service->calls, QStringList({"unregisterAll"}));

    int presses = 0;
    // HID usages here carry the usage page in the upper bits and the key in the lower ones: page
    // 0x07 is the keyboard, and K is 0x04 (A) plus 10, which gives 0x7000E.
    const LumoraHotkeyBinding binding(0x7000E, QStringLiteral("K"), {Mod::meta, Mod::control, Mod::shift, Mod::alt});
    awaitTask(_backend.registerHotkey(Action::addStreamMarker, binding, [&presses] { ++presses; }));
    ASSERT_EQ(_service->hotkeys.size(), 1u);
    // A copy, not a reference: the next registration removes this map entry, while the old
    // identifier is still needed for the checks after it.
    const auto first = _service->hotkeys.begin()->second;
    EXPECT_EQ(QUuid::fromString(first.first.identifier).version(), QUuid::Random);
    EXPECT_EQ(first.first.hidUsage, 0x7000E);
    EXPECT_EQ(first.first.modifiers, binding.modifiers());
    // Plays a key press the way a service would report it, and shows that the caller's own
    // callback was handed through.
    first.second();
    EXPECT_EQ(presses, 1);

    awaitTask(_backend.registerHotkey(Action::addStreamMarker, binding, [] {}));
    ASSERT_EQ(_service->hotkeys.size(), 1u);
    // The replacement comes under a new random identifier, and the old one is taken off by its own
    // identifier. With a reused identifier the two registrations could not be told apart in the
    // service.
    EXPECT_NE(_service->hotkeys.begin()->first, first.first.identifier);
    EXPECT_TRUE(_service->calls.contains(QStringLiteral("unregister ") + first.first.identifier));

    awaitTask(_backend.unregisterHotkey(Action::addStreamMarker));
    awaitTask(_backend.unregisterHotkey(Action::addStreamMarker)); // nothing left to take off
    EXPECT_TRUE(_service->hotkeys.empty());
    // One removal comes from the replacement and one from the first explicit unregister; the
    // repeated unregister adds none. The trailing space in the filter keeps the "unregisterAll" of
    // initialize out of the count.
    EXPECT_EQ(_service->calls.filter(QStringLiteral("unregister ")).size(), 2);
}

TEST_F(SystemHotkeyBackend, AfterDisposeRegisteringFailsAndTheRestDoesNothing)
{
    awaitTask(_backend.registerHotkey(Action::skipTts, LumoraHotkeyBinding(0x70011, "N", {Mod::alt}), [] {}));
    awaitTask(_backend.dispose());
    EXPECT_TRUE(_service->hotkeys.empty());
    EXPECT_FALSE(_backend.isRegistered(Action::skipTts));
    // Emptied here so that the final check sees just the calls made after dispose.
    _service->calls.clear();

    EXPECT_EQ(failureTextOf([&] {
                  // Registering is the one call that must report the disposed state, since its
                  // caller expects a working shortcut afterwards. The calls below finish quietly
                  // and leave the service untouched.
                  awaitTask(_backend.registerHotkey(Action::skipTts, LumoraHotkeyBinding(0x70011, "N", {Mod::alt}),
                                                    [] {}));
              }),
              "Bad state: Global hotkey backend is disposed.");
    awaitTask(_backend.unregisterHotkey(Action::skipTts));
    awaitTask(_backend.resetRegistrations());
    awaitTask(_backend.dispose());
    awaitTask(_backend.initialize());
    EXPECT_TRUE(_service->calls.isEmpty());
}

TEST_F(SystemHotkeyBackend, ADisposeTheServiceRefusesStillForgetsTheRegistrations)
{
    awaitTask(_backend.registerHotkey(Action::skipTts, LumoraHotkeyBinding(0x70011, "N", {Mod::alt}), [] {}));
    _service->failUnregisterAll = true;
    // The exception must reach the caller, and the backend must still drop its own record of the
    // action. If it cleared its records after the service call without guarding against a throw,
    // isRegistered would go on answering true.
    EXPECT_THROW(awaitTask(_backend.dispose()), StateError);
    EXPECT_FALSE(_backend.isRegistered(Action::skipTts));
}

struct X11KeysymCase {
    // Becomes the last part of the test's name, so it has to be unique within the table and made
    // of letters, digits and underscores.
    const char *name;
    std::int64_t usage;
    // Empty where the usage has no keysym and the lookup must say so instead of returning a
    // number.
    std::optional<std::uint32_t> keysym;
};

// GoogleTest prints parameters through this operator; without it a failing row would be shown as
// raw bytes.
std::ostream &operator<<(std::ostream &out, const X11KeysymCase &c) { return out << c.name; }

class X11HotkeyKeys : public ::testing::TestWithParam<X11KeysymCase> {};

TEST_P(X11HotkeyKeys, MapHidUsagesToKeysyms)
{
    EXPECT_EQ(x11KeysymForHidUsage(GetParam().usage), GetParam().keysym);
}

// The rows sit at the edges where the two numberings run differently. HID puts digit 0 after 9
// (0x70027), while its keysym 0x30 comes before that of 1. F13 jumps from 0x70045 to 0x70068 in
// HID, yet its keysym 0xffca directly follows F12's 0xffc9. The row bare_usage_id is the key part
// of M without the keyboard page: 0x70010 gives 0x6d, 0x10 gives nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, X11HotkeyKeys,
    ::testing::Values(X11KeysymCase{"a", 0x70004, 0x61}, X11KeysymCase{"m", 0x70010, 0x6d},
                      X11KeysymCase{"z", 0x7001D, 0x7a}, X11KeysymCase{"digit_1", 0x7001E, 0x31},
                      X11KeysymCase{"digit_9", 0x70026, 0x39}, X11KeysymCase{"digit_0", 0x70027, 0x30},
                      X11KeysymCase{"f1", 0x7003A, 0xffbe}, X11KeysymCase{"f12", 0x70045, 0xffc9},
                      X11KeysymCase{"f13", 0x70068, 0xffca}, X11KeysymCase{"f24", 0x70073, 0xffd5},
                      X11KeysymCase{"space", 0x7002C, 0x20}, X11KeysymCase{"keypad_5", 0x7005D, 0xffb5},
                      X11KeysymCase{"keypad_0", 0x70062, 0xffb0}, X11KeysymCase{"no_key", 0x70000, std::nullopt},
                      X11KeysymCase{"consumer_page", 0xC00CD, std::nullopt},
                      X11KeysymCase{"bare_usage_id", 0x10, std::nullopt}),
    [](const auto &row) { return std::string(row.param.name); });

struct LinuxKeyCodeCase {
    const char *name;
    std::int64_t usage;
    // The evdev key code, without the offset that X adds. Empty where the usage has no such code.
    std::optional<std::uint16_t> code;
};

std::ostream &operator<<(std::ostream &out, const LinuxKeyCodeCase &c) { return out << c.name; }

class PhysicalHotkeyKeys : public ::testing::TestWithParam<LinuxKeyCodeCase> {};

TEST_P(PhysicalHotkeyKeys, MapHidUsagesToLinuxKeyCodes)
{
    const LinuxKeyCodeCase &c = GetParam();
    EXPECT_EQ(linuxKeyCodeForHidUsage(c.usage), c.code);
    const std::optional<std::uint8_t> keycode = x11EvdevKeycodeForHidUsage(c.usage);
    // Both lookups must agree on which usages have a key, so that neither gives an answer where
    // the other has none.
    EXPECT_EQ(keycode.has_value(), c.code.has_value());
    if (keycode && c.code) {
        // X keycodes start at 8, and servers with evdev numbering add that to the kernel's code: A
        // is 30, so its X keycode is 38. The highest code in the table, 194, becomes 202 and still
        // fits the 8 bits of a keycode.
        EXPECT_EQ(*keycode, *c.code + 8);
    }
}

// Linux codes follow the rows of the keyboard, not the alphabet: Q is 16, A is 30 and Z is 44. The
// function keys are not one run either: F1 is 59, but F11 is 87 and F13 is 183, so a lookup that
// just counted up from F1 would fail here.
INSTANTIATE_TEST_SUITE_P(
    Table, PhysicalHotkeyKeys,
    ::testing::Values(LinuxKeyCodeCase{"a", 0x70004, 30}, LinuxKeyCodeCase{"q", 0x70014, 16},
                      LinuxKeyCodeCase{"z", 0x7001D, 44}, LinuxKeyCodeCase{"m", 0x70010, 50},
                      LinuxKeyCodeCase{"digit_1", 0x7001E, 2}, LinuxKeyCodeCase{"digit_0", 0x70027, 11},
                      LinuxKeyCodeCase{"space", 0x7002C, 57}, LinuxKeyCodeCase{"f1", 0x7003A, 59},
                      LinuxKeyCodeCase{"f11", 0x70044, 87}, LinuxKeyCodeCase{"f12", 0x70045, 88},
                      LinuxKeyCodeCase{"f13", 0x70068, 183}, LinuxKeyCodeCase{"f24", 0x70073, 194},
                      LinuxKeyCodeCase{"up", 0x70052, 103}, LinuxKeyCodeCase{"delete", 0x7004C, 111},
                      LinuxKeyCodeCase{"keypad_enter", 0x70058, 96}, LinuxKeyCodeCase{"keypad_0", 0x70062, 82},
                      LinuxKeyCodeCase{"iso_extra_key", 0x70064, 86}, LinuxKeyCodeCase{"menu", 0x70065, 127},
                      LinuxKeyCodeCase{"non_us_hash", 0x70032, std::nullopt},
                      LinuxKeyCodeCase{"consumer_page", 0xC00CD, std::nullopt}),
    [](const auto &row) { return std::string(row.param.name); });

TEST(X11HotkeyModifiers, MapOneToOneOntoTheCoreMasks)
{
    EXPECT_EQ(x11ModifierMask({}), 0);
    EXPECT_EQ(x11ModifierMask({Mod::shift}), 0x01);
    EXPECT_EQ(x11ModifierMask({Mod::control}), 0x04);
    EXPECT_EQ(x11ModifierMask({Mod::alt}), 0x08);
    EXPECT_EQ(x11ModifierMask({Mod::meta}), 0x40);
    // The bits add up without overlap: 0x40 + 0x08 + 0x04 + 0x01 = 0x4D. The Caps Lock bit (0x02)
    // and the usual Num Lock bit (0x10) are not part of it.
    EXPECT_EQ(x11ModifierMask({Mod::meta, Mod::alt, Mod::control, Mod::shift}), 0x4D);
}

// The key and modifiers are fixed and just the identifier differs, so two calls describe the same
// shortcut as two separate registrations.
SystemHotkey x11TestHotkey(QString identifier)
{
    // Ctrl+Alt+Shift+Win+F12: on every keymap, and free on any desktop a
    // test may run on.
    return SystemHotkey{std::move(identifier), 0x70045, {Mod::control, Mod::alt, Mod::shift, Mod::meta}};
}

// Takes the display variables out of the environment for its lifetime, as
// in a session without X.
class EnvironmentWithoutX11Display {
public:
    // The initializers read both values before the body removes them. The environment belongs to
    // the whole process, so an object of this class must not be alive while a test connects
    // through DISPLAY.
    EnvironmentWithoutX11Display() : _display(qgetenv("DISPLAY")), _wayland(qgetenv("WAYLAND_DISPLAY"))
    {
        qunsetenv("DISPLAY");
        qunsetenv("WAYLAND_DISPLAY");
    }
    ~EnvironmentWithoutX11Display()
    {
        // A variable that was not set reads as an empty array, and is then left unset instead of
        // being created with an empty value.
        if (!_display.isEmpty())
            qputenv("DISPLAY", _display);
        if (!_wayland.isEmpty())
            qputenv("WAYLAND_DISPLAY", _wayland);
    }
    // Not copyable, because the destructor of a copy would put the variables back while the
    // original still needs them gone.
    EnvironmentWithoutX11Display(const EnvironmentWithoutX11Display &) = delete;
    EnvironmentWithoutX11Display &operator=(const EnvironmentWithoutX11Display &) = delete;

private:
    QByteArray _display;
    QByteArray _wayland;
};

// Shared by the test that asks the service directly and the one that expects the same words behind
// the controller's prefix.
const QString x11NoDisplayText =
    QStringLiteral("Bad state: Global hotkeys need an X11 display, and none is set (DISPLAY is empty).");

TEST(X11SystemHotkeys, WithoutADisplayRegisteringFailsWithAReason)
{
    // Constructing the service with a display that cannot be opened does not fail. The error
    // appears at the first registration, which is where a caller can show it.
    X11SystemHotkeyService service(QStringLiteral(":4093"));
    awaitTask(service.unregisterAll()); // nothing open, nothing to do
    EXPECT_EQ(failureTextOf([&] { awaitTask(service.registerHotkey(x11TestHotkey(QStringLiteral("a")), [] {})); }),
              "Bad state: Could not open the X11 display \":4093\" for global hotkeys.");

    // Declared before the service that reads the environment, so the variables stay away until
    // that service is gone. The service above was given its display by name.
    const EnvironmentWithoutX11Display noDisplay;
    X11SystemHotkeyService fromEnvironment;
    EXPECT_EQ(failureTextOf([&] {
                  awaitTask(fromEnvironment.registerHotkey(x11TestHotkey(QStringLiteral("b")), [] {}));
              }),
              x11NoDisplayText);
    // A registration that failed must not leave an entry counted as held.
    EXPECT_EQ(fromEnvironment.grabCount(), 0u);
}

// Serves both as the handler of an action and as the controller's save step, neither of which
// matters to this test.
QCoro::Task<void> noHotkeyWork() { co_return; }

TEST(X11SystemHotkeys, WithoutADisplayTheEngineShowsTheReasonOnEveryAction)
{
    const EnvironmentWithoutX11Display noDisplay;
    VirtualClock clock;
    HotkeyTestTranslator translator;
    LumoraHotkeyController::Handlers handlers;
    for (const Action action : enumValues<Action>())
        handlers[action] = noHotkeyWork;
    LumoraHotkeyController controller(
        SystemGlobalHotkeyBackend::forThisPlatform(), handlers, LumoraHotkeyPreferences::defaults(),
        [](LumoraHotkeyPreferences) { return noHotkeyWork(); }, clock, translator);
    awaitTask(controller.initialize());
    for (const Action action : enumValues<Action>()) {
        EXPECT_FALSE(controller.isRegistered(action));
        // The controller puts "Not registered: " in front of the service's text and keeps the rest
        // unchanged, so the reason about DISPLAY reaches the place where the action is shown.
        EXPECT_EQ(controller.registrationErrorFor(action), QStringLiteral("Not registered: ") + x11NoDisplayText);
    }
    // Failures during initialize are kept per action and leave the general error unset. A refresh
    // that was asked for and fails again does set it, as the next check shows.
    EXPECT_EQ(controller.lastError(), std::nullopt);
    awaitTask(controller.refreshRegistrations());
    EXPECT_EQ(controller.lastError(), "ui.hotkeyReregisterFailed");
    awaitTask(controller.shutdown());
}

TEST(X11SystemHotkeys, AKeyWithoutAKeysymIsRefusedBeforeTheDisplayIsAsked)
{
    // This display cannot be opened, so the order of the checks shows in the text: had the service
    // connected first, the message would be about the display and not about the key.
    X11SystemHotkeyService service(QStringLiteral(":4093"));
    // Volume up is on the HID consumer page (0x0C), not on the keyboard page (0x07).
    const SystemHotkey volumeUp{QStringLiteral("v"), 0xC00E9, {Mod::control}};
    EXPECT_EQ(failureTextOf([&] { awaitTask(service.registerHotkey(volumeUp, [] {})); }),
              "Bad state: This key cannot be a global shortcut here (HID usage 0xc00e9).");
}

// These are keysyms, which name what a key means. The server reports and grabs keycodes, so they
// have to be looked up in its current keymap before use.
constexpr std::uint32_t x11ControlL = 0xffe3;
constexpr std::uint32_t x11AltL = 0xffe9;
constexpr std::uint32_t x11ShiftL = 0xffe1;
constexpr std::uint32_t x11SuperL = 0xffeb;
constexpr std::uint32_t x11F12 = 0xffc9;
constexpr std::uint32_t x11F11 = 0xffc8;

void x11RoundTrip(xcb_connection_t *connection)
{
    // A server handles the requests of one connection in order, so a reply to this harmless
    // question proves that those sent before it are done. The reply is allocated with malloc and
    // belongs to the caller.
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

// Whether no other X client holds the key with these modifiers (with and
// without Caps Lock and Num Lock, as the service grabs it): a grab of this
// connection takes, and is let go at once.
bool x11KeyIsFree(xcb_connection_t *connection, std::uint8_t keycode, std::uint16_t modifiers)
{
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    // A key grab matches the modifier state exactly, so with Caps Lock on the plain grab would not
    // fire. For 0x4D the four grabs are 0x4D, 0x4F (Caps Lock), 0x5D (Num Lock on Mod2) and 0x5F
    // (both).
    constexpr std::array<std::uint16_t, 4> locks{0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2,
                                                 XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};
    bool free = true;
    for (const std::uint16_t lock : locks) {
        // The checked request waits for the server's verdict: no error means the grab was granted,
        // and an error means that this combination is not available. The error is malloc memory,
        // and freeing null is fine.
        xcb_generic_error_t *error = xcb_request_check(
            connection, xcb_grab_key_checked(connection, 1, root, modifiers | lock, keycode, XCB_GRAB_MODE_ASYNC,
                                             XCB_GRAB_MODE_ASYNC));
        free = free && !error;
        std::free(error);
    }
    // Releases the four combinations even if some were refused, since ungrabbing one that this
    // connection does not hold changes nothing.
    for (const std::uint16_t lock : locks)
        xcb_ungrab_key(connection, keycode, root, modifiers | lock);
    x11RoundTrip(connection); // let go before anyone else asks for it
    return free;
}

// The tests that need a real X display. An X server resets itself when its
// last client leaves (Xvfb refuses connections for a moment then), so the
// suite keeps one connection open from start to end.
class X11SystemHotkeysOnADisplay : public ::testing::Test {
public:
    static void SetUpTestSuite()
    {
        // Without DISPLAY the pointer stays null and the cases skip themselves. With it,
        // xcb_connect returns a non-null object even if connecting failed, so SetUp has to ask for
        // the error separately.
        if (!qEnvironmentVariableIsEmpty("DISPLAY"))
            displayKeeper = xcb_connect(nullptr, nullptr);
    }
    static void TearDownTestSuite()
    {
        if (displayKeeper)
            xcb_disconnect(displayKeeper);
        displayKeeper = nullptr;
    }

protected:
    void SetUp() override
    {
        // Has to come before the connection check, because displayKeeper is null when DISPLAY is
        // empty. A skip or a failed assertion in SetUp also keeps the test body from running.
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            GTEST_SKIP() << "No X11 display (DISPLAY is not set); run under xvfb-run to test the key grabs.";
        ASSERT_FALSE(xcb_connection_has_error(displayKeeper)) << "the X display does not accept connections";
        // Each case starts with the keys of the cases free. A case before
        // (another process) lets its grabs go when the server has handled
        // its disconnect, which on a busy machine comes after the next case
        // has started.
        for (const auto &[keycode, modifiers] : keysOfTheCases())
            ASSERT_TRUE(waitForFreeKey(keycode, modifiers))
                << "another client still holds key " << int(keycode) << " with modifiers " << modifiers;
    }

    // The probe takes the grab itself for a moment and counts a service of this process as another
    // client, because that service has its own connection. Call it while no service holds the
    // shortcut or is just asking for it.
    static bool waitForFreeKey(std::uint8_t keycode, std::uint16_t modifiers)
    {
        return waitUntil([&] { return x11KeyIsFree(displayKeeper, keycode, modifiers); });
    }

    static const std::uint16_t allFour;

    // Ctrl+Alt+Shift+Win with F12 (x11TestHotkey) and with the key at A's
    // place (where the keyboard numbers its keys as evdev does).
    static QList<std::pair<std::uint8_t, std::uint16_t>> keysOfTheCases()
    {
        QList<std::pair<std::uint8_t, std::uint16_t>> keys;
        // The keycode of F12 depends on the server's keymap, so it is looked up and left out if
        // there is none.
        if (const auto f12 = x11KeycodeForKeysym(displayKeeper, x11F12))
            keys.append({*f12, allFour});
        // The physical key is known only under evdev numbering. The dereference relies on usage
        // 0x70004 having a code, which the table above checks (30, so keycode 38).
        if (x11UsesEvdevKeycodes(displayKeeper))
            keys.append({*x11EvdevKeycodeForHidUsage(0x70004), allFour});
        return keys;
    }

    static xcb_connection_t *displayKeeper;
};

xcb_connection_t *X11SystemHotkeysOnADisplay::displayKeeper = nullptr;
const std::uint16_t X11SystemHotkeysOnADisplay::allFour =
    x11ModifierMask({Mod::control, Mod::alt, Mod::shift, Mod::meta});

TEST_F(X11SystemHotkeysOnADisplay, AGrabHeldByAnotherClientIsRefusedUntilReleased)
{
    X11SystemHotkeyService first;
    X11SystemHotkeyService second; // its own X connection: another client to the server
    awaitTask(first.registerHotkey(x11TestHotkey(QStringLiteral("first")), [] {}));
    EXPECT_EQ(first.grabCount(), 1u);
    // The same shortcut twice in one process shares the grab.
    awaitTask(first.registerHotkey(x11TestHotkey(QStringLiteral("again")), [] {}));
    // The count goes by registration, not by grab on the server: the second identifier raises it
    // although the key is already held.
    EXPECT_EQ(first.grabCount(), 2u);

    EXPECT_EQ(failureTextOf([&] { awaitTask(second.registerHotkey(x11TestHotkey(QStringLiteral("second")), [] {})); }),
              "Bad state: Another program already uses this shortcut.");
    EXPECT_EQ(second.grabCount(), 0u);

    awaitTask(first.unregisterHotkey(QStringLiteral("first")));
    // Still refused, because "again" keeps the shared grab alive. It may be released only with the
    // last registration that uses it.
    EXPECT_THROW(awaitTask(second.registerHotkey(x11TestHotkey(QStringLiteral("second")), [] {})), StateError);
    awaitTask(first.unregisterHotkey(QStringLiteral("again")));
    // The server may take the other client's grab before the release.
    ASSERT_TRUE(waitForFreeKey(*x11KeycodeForKeysym(displayKeeper, x11F12), allFour));
    awaitTask(second.registerHotkey(x11TestHotkey(QStringLiteral("second")), [] {}));
    EXPECT_EQ(second.grabCount(), 1u);
    awaitTask(second.unregisterAll());
    EXPECT_EQ(second.grabCount(), 0u);
}

// A second X client that plays the keyboard through XTEST, as a user's
// key presses arrive at the server.
class X11TestKeyboard {
public:
    X11TestKeyboard() : _connection(xcb_connect(nullptr, nullptr)) {}
    ~X11TestKeyboard() { xcb_disconnect(_connection); }
    // Not copyable, because two objects would close the same connection.
    X11TestKeyboard(const X11TestKeyboard &) = delete;
    X11TestKeyboard &operator=(const X11TestKeyboard &) = delete;

    // Must be asked before playing keys: the constructor does not report a failed connection.
    bool isOpen() const { return !xcb_connection_has_error(_connection); }

    // Presses the keys in order and releases them in reverse order.
    void chord(const QList<std::uint32_t> &keysyms)
    {
        // The keysyms are turned into keycodes before the first key goes out, so a missing one
        // ends the helper without leaving modifiers pressed. ASSERT_TRUE returns from this helper
        // alone; the calling test carries on with a recorded failure.
        QList<std::uint8_t> keycodes;
        for (const std::uint32_t keysym : keysyms) {
            const auto keycode = x11KeycodeForKeysym(_connection, keysym);
            ASSERT_TRUE(keycode.has_value()) << "no key for keysym " << keysym;
            keycodes.append(*keycode);
        }
        chordOfKeycodes(keycodes);
    }

    // Give the modifiers first and the shortcut key last, because a grab is matched against the
    // modifiers already down when the key is pressed.
    void chordOfKeycodes(const QList<std::uint8_t> &keycodes)
    {
        // The server holds the chord back a few milliseconds: chords sent
        // within one millisecond would share X's timestamps, which is how
        // auto-repeat looks (the service drops those presses).
        for (const std::uint8_t keycode : keycodes)
            send(XCB_KEY_PRESS, keycode, keycode == keycodes.first() ? x11ChordDelayMs : 0);
        for (auto it = keycodes.crbegin(); it != keycodes.crend(); ++it)
            send(XCB_KEY_RELEASE, *it, 0);
        // On return the server has processed the chord, but the service may not have read its
        // event yet. Tests therefore wait for the callback instead of checking the count at once.
        roundTrip();
    }

    // Makes the key type `keysym` (and its upper case): another layout.
    void remap(std::uint8_t keycode, std::uint32_t keysym)
    {
        // The second entry is what the key types with Shift: 0x61 (a) - 0x20 = 0x41 (A). The
        // subtraction holds for the plain letters a to z.
        const std::array<xcb_keysym_t, 2> keysyms{keysym, keysym - 0x20};
        // Changes the keymap of the whole server, for other clients too, and it outlasts this
        // call. Whoever remaps a key has to put it back.
        xcb_change_keyboard_mapping(_connection, 1, keycode, 2, keysyms.data());
        roundTrip();
    }

    xcb_connection_t *connection() const { return _connection; }

private:
    static constexpr std::uint32_t x11ChordDelayMs = 3;

    void send(std::uint8_t type, std::uint8_t keycode, std::uint32_t delayMs)
    {
        // Queues a request and does not wait for it; the round trip at the end of a chord pushes
        // the queue out. The window and the coordinates matter for pointer motion, not for keys.
        xcb_test_fake_input(_connection, type, keycode, delayMs, XCB_NONE, 0, 0, 0);
    }
    // The server has handled every fake key before it answers.
    void roundTrip() { x11RoundTrip(_connection); }

    xcb_connection_t *_connection;
};

TEST_F(X11SystemHotkeysOnADisplay, APressOfTheShortcutAnywhereReachesItsCallback)
{
    X11SystemHotkeyService service;
    int presses = 0;
    awaitTask(service.registerHotkey(x11TestHotkey(QStringLiteral("p")), [&presses] { ++presses; }));
    X11TestKeyboard keyboard;
    ASSERT_TRUE(keyboard.isOpen());

    keyboard.chord({x11ControlL, x11AltL, x11ShiftL, x11SuperL, x11F12});
    ASSERT_TRUE(waitUntil([&] { return presses == 1; }));
    // Another key, or the key with other modifiers, is not the shortcut.
    keyboard.chord({x11ControlL, x11AltL, x11ShiftL, x11SuperL, x11F11});
    keyboard.chord({x11ControlL, x11AltL, x11F12});
    // The correct chord also marks the end: presses arrive in order, so once it is counted, the
    // two wrong chords before it have been dealt with.
    keyboard.chord({x11ControlL, x11AltL, x11ShiftL, x11SuperL, x11F12});
    // Waits for at least 2, so that a wrongly counted chord ends the wait as well and then shows
    // up in the exact comparison below.
    ASSERT_TRUE(waitUntil([&] { return presses >= 2; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(presses, 2);

    awaitTask(service.unregisterAll());
    keyboard.chord({x11ControlL, x11AltL, x11ShiftL, x11SuperL, x11F12});
    QCoreApplication::processEvents();
    EXPECT_EQ(presses, 2);
}

TEST_F(X11SystemHotkeysOnADisplay, AShortcutStaysOnItsPhysicalKeyUnderAnotherLayout)
{
    X11TestKeyboard keyboard;
    ASSERT_TRUE(keyboard.isOpen());
    if (!x11UsesEvdevKeycodes(keyboard.connection()))
        GTEST_SKIP() << "This X server does not number its keys as evdev does.";
    // An AZERTY-like swap: the key at Q's place types "a", the one at A's place "q".
    const std::uint8_t keyAtQ = *x11EvdevKeycodeForHidUsage(0x70014);
    const std::uint8_t keyAtA = *x11EvdevKeycodeForHidUsage(0x70004);
    keyboard.remap(keyAtQ, 0x61);
    keyboard.remap(keyAtA, 0x71);
    // The display is the session's: the next test finds its keys as before.
    const auto restoreLayout = qScopeGuard([&keyboard, keyAtQ, keyAtA] {
        // Runs however the test ends, including the early return of a failed ASSERT. The guard is
        // declared after keyboard and so is destroyed before it, while the connection is still
        // open.
        keyboard.remap(keyAtQ, 0x71);
        keyboard.remap(keyAtA, 0x61);
    });

    // Created after the swap, so the service meets the changed layout from the start. A lookup by
    // the keysym of "a" would now lead it to the key at Q's place.
    X11SystemHotkeyService service;
    int presses = 0;
    // Recorded on the key at A's place (its label on this layout is "Q").
    const SystemHotkey hotkey{QStringLiteral("azerty"), 0x70004, {Mod::control, Mod::alt, Mod::shift, Mod::meta}};
    awaitTask(service.registerHotkey(hotkey, [&presses] { ++presses; }));
    // The modifiers can be looked up by keysym, as the swap does not touch them. The letter keys
    // are given as keycodes, since a lookup by letter would follow the new layout and press the
    // wrong key.
    const QList<std::uint8_t> modifiers{*x11KeycodeForKeysym(keyboard.connection(), x11ControlL),
                                        *x11KeycodeForKeysym(keyboard.connection(), x11AltL),
                                        *x11KeycodeForKeysym(keyboard.connection(), x11ShiftL),
                                        *x11KeycodeForKeysym(keyboard.connection(), x11SuperL)};
    keyboard.chordOfKeycodes(modifiers + QList<std::uint8_t>{keyAtA});
    ASSERT_TRUE(waitUntil([&] { return presses >= 1; }));
    keyboard.chordOfKeycodes(modifiers + QList<std::uint8_t>{keyAtQ}); // types "a": not the shortcut
    keyboard.chordOfKeycodes(modifiers + QList<std::uint8_t>{keyAtA});
    // The second press at A's place comes after the one at Q's place, so reaching 2 means that the
    // wrong key has been handled too. The exact check below fails if it was counted.
    ASSERT_TRUE(waitUntil([&] { return presses >= 2; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(presses, 2);
}

} // namespace
