/*
 * Drives the hotkey controller against a fake system backend, a virtual clock and a recording save
 * callback. The harness owns these and builds the controller from them; the tests call the
 * controller, then compare the backend's call log, the controller's own view and the count of
 * change signals. The harness's initialize wipes log and count, so later checks see just their own
 * effects. Presses enter through the backend and reach the harness's handler, whose duration and
 * failure a test can set.
 */
#include "features/hotkeys/application/lumora_hotkey_controller.h"

#include "core/common/lumora_exception.h"
#include "features/hotkeys/hotkey_test_translator.h"
#include "support/await_task.h"
#include "support/fake_global_hotkey_backend.h"
#include "support/qt_printers.h"
#include "support/virtual_clock.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

using Action = LumoraHotkeyAction;
using Mod = LumoraHotkeyModifier;

// 0x7000D is 458765, so the signature below is what this binding yields. altNSignature belongs to
// the default of skipTts, the action this binding is tried on.
const LumoraHotkeyBinding ctrlJ(0x7000D, QStringLiteral("J"), {Mod::control});
const QString ctrlJSignature = QStringLiteral("control|458765");
const QString altNSignature = QStringLiteral("alt|458769");

// The controller with a fake system, a virtual clock, handlers that count
// their runs (and can take time or fail) and a save callback that records.
class HotkeyControllerHarness {
public:
    HotkeyControllerHarness() { build(allHotkeyActions()); }
    virtual ~HotkeyControllerHarness() = default;

    static QList<Action> allHotkeyActions()
    {
        const auto values = enumValues<Action>();
        return QList<Action>(values.begin(), values.end());
    }

    // Replaces the controller but keeps the backend, the clock and the counters, so a test that
    // wants fewer handlers calls it before initialize.
    void build(const QList<Action> &withHandlers)
    {
        LumoraHotkeyController::Handlers handlers;
        // The lambda captures action by value because the loop variable is gone when a press
        // comes. It is a plain function that calls the coroutine handle, whose frame keeps its own
        // copy, so no coroutine depends on the lambda's captures.
        for (const Action action : withHandlers)
            handlers[action] = [this, action] { return handle(action); };
        controller = std::make_unique<LumoraHotkeyController>(
            backend, std::move(handlers), LumoraHotkeyPreferences::defaults(),
            [this](LumoraHotkeyPreferences preferences) { return save(std::move(preferences)); }, clock, translator);
        QObject::connect(controller.get(), &LumoraHotkeyController::changed, controller.get(), [this] { ++changes; });
    }

    // Drops the startup registrations and their change signal, so later checks on calls and
    // changes start from zero.
    void initialize()
    {
        awaitTask(controller->initialize());
        backend->clearCalls();
        changes = 0;
    }

    // Gives no value when the binding was accepted, otherwise the message that explains why not.
    std::optional<QString> setBinding(Action action, const LumoraHotkeyBinding &binding)
    {
        return awaitTask(controller->setBinding(action, binding));
    }

    int runsOf(Action action) const { return runs.contains(action) ? runs.at(action) : 0; }

    VirtualClock clock;
    HotkeyTestTranslator translator;
    std::shared_ptr<FakeGlobalHotkeyBackend> backend = std::make_shared<FakeGlobalHotkeyBackend>();
    // Declared after clock, translator and backend, which it is built from, so it is destroyed
    // before them.
    std::unique_ptr<LumoraHotkeyController> controller;
    std::map<Action, int> runs;
    std::optional<Clock::Duration> handlerDuration;
    std::optional<QString> handlerFailure;
    std::optional<QString> saveFailure;
    QList<LumoraHotkeyPreferences> saved;
    int changes = 0;

private:
    // Counts the run before any wait, so runs shows handlers started, not finished. A failure is
    // thrown after the wait and reaches the controller through the task.
    QCoro::Task<void> handle(Action action)
    {
        ++runs[action];
        if (handlerDuration)
            co_await clock.sleep(*handlerDuration);
        if (handlerFailure)
            throw StateError(*handlerFailure);
    }

    // Records first and fails afterwards, which is why a failed save still counts as one in the
    // tests. It takes the preferences by value so the coroutine frame owns them.
    QCoro::Task<void> save(LumoraHotkeyPreferences preferences)
    {
        saved.append(preferences);
        if (saveFailure)
            throw StateError(*saveFailure);
        // Without this the function would hold no coroutine keyword and would not be a coroutine,
        // so the throw above would escape at once instead of through the task.
        co_return;
    }
};

class HotkeyController : public ::testing::Test, protected HotkeyControllerHarness {};

// The registrations follow the enum order and end in a single change signal, not one per action.
// The second initialize adds nothing to the six logged calls.
TEST_F(HotkeyController, InitializeRegistersEveryActionInOrderOnce)
{
    awaitTask(controller->initialize());
    EXPECT_EQ(backend->calls(), QStringList({"initialize", "register toggle_tts alt|458768",
                                             "register skip_tts alt|458769",
                                             "register clear_tts_queue alt+shift|458769",
                                             "register add_stream_marker alt|458766",
                                             "register toggle_overlay alt|458770"}));
    for (const Action action : allHotkeyActions()) {
        EXPECT_TRUE(controller->isRegistered(action));
        EXPECT_EQ(controller->registrationErrorFor(action), std::nullopt);
    }
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(controller->lastError(), std::nullopt);

    awaitTask(controller->initialize());
    EXPECT_EQ(backend->calls().size(), 6);
}

// A failed backend start is reported as the last error but does not stop the registrations that
// follow.
TEST_F(HotkeyController, InitializeReportsABackendFailureAndStillRegisters)
{
    backend->failInitialize(QStringLiteral("no display"));
    awaitTask(controller->initialize());
    EXPECT_EQ(controller->lastError(), "Hotkeys unavailable: Bad state: no display");
    EXPECT_TRUE(backend->holds(Action::toggleOverlay));
}

// Both problems stay with their action and leave lastError empty. An action without a handler is
// not even offered to the backend, while a refusal carries the backend's reason.
TEST_F(HotkeyController, ActionsWithoutHandlerOrWithARefusedShortcutCarryTheirError)
{
    build({Action::toggleTts, Action::skipTts, Action::clearTtsQueue, Action::addStreamMarker});
    backend->refuseSignature(QStringLiteral("alt|458766"), QStringLiteral("taken"));
    awaitTask(controller->initialize());
    EXPECT_EQ(controller->registrationErrorFor(Action::addStreamMarker), "Not registered: Bad state: taken");
    EXPECT_FALSE(controller->isRegistered(Action::addStreamMarker));
    EXPECT_EQ(controller->registrationErrorFor(Action::toggleOverlay), "ui.hotkeyNoHandler");
    EXPECT_FALSE(controller->isRegistered(Action::toggleOverlay));
    EXPECT_FALSE(backend->calls().contains("register toggle_overlay alt|458770"));
    EXPECT_TRUE(controller->isRegistered(Action::clearTtsQueue));
    EXPECT_EQ(controller->lastError(), std::nullopt);
}

// One attempt to set a binding, with what the caller, the controller and the backend must report
// afterwards. These can differ: when the old shortcut is lost, the binding stays Alt + N while the
// backend holds nothing.
struct SetBindingCase {
    const char *name;
    // Runs after initialize, so refusals set here hit the change and not the startup registration.
    std::function<void(HotkeyControllerHarness &)> arrange;
    Action action;
    LumoraHotkeyBinding binding;
    std::optional<QString> result;
    // False for the accepted rows and for after_shutdown, where the caller gets a message but
    // lastError stays empty.
    bool resultIsLastError;
    bool registered;
    QString held;          // what the system holds for the action, empty for nothing
    QString bound;         // the controller's binding afterwards
    QString boundLabel;
    std::optional<QString> registrationError;
    int saves;
};

std::ostream &operator<<(std::ostream &out, const SetBindingCase &c) { return out << c.name; }

class HotkeySetBinding : public ::testing::TestWithParam<SetBindingCase>, protected HotkeyControllerHarness {};

TEST_P(HotkeySetBinding, FollowsItsRulesInOrder)
{
    const SetBindingCase &c = GetParam();
    initialize();
    if (c.arrange)
        c.arrange(*this);
    EXPECT_EQ(setBinding(c.action, c.binding), c.result);
    EXPECT_EQ(controller->lastError(), c.resultIsLastError ? c.result : std::nullopt);
    EXPECT_EQ(controller->isRegistered(c.action), c.registered);
    EXPECT_EQ(backend->heldSignature(c.action).value_or(QString()), c.held);
    EXPECT_EQ(controller->bindingFor(c.action).signature(), c.bound);
    EXPECT_EQ(controller->bindingFor(c.action).keyLabel(), c.boundLabel);
    EXPECT_EQ(controller->registrationErrorFor(c.action), c.registrationError);
    EXPECT_EQ(saved.size(), c.saves);
    if (c.saves > 0) {
        EXPECT_EQ(saved.last().bindingFor(c.action).signature(), c.bound);
    }
    // The other actions keep their shortcuts whatever happened.
    EXPECT_EQ(backend->heldSignature(c.action == Action::toggleTts ? Action::skipTts : Action::toggleTts).has_value(),
              !controller->isShutDown());
}

// A binding with the signature already bound counts as no change: 0x70010 with Alt gives
// alt|458768, so nothing is saved and the old label M stays instead of "m key". When the backend
// refuses the new shortcut, the old one is put back and nothing is saved. When only the save
// fails, the new shortcut stays registered and bound, and the message tells that it was not
// stored.
INSTANTIATE_TEST_SUITE_P(
    Table, HotkeySetBinding,
    ::testing::Values(
        SetBindingCase{"accepted", {}, Action::skipTts, ctrlJ, std::nullopt, false, true, ctrlJSignature,
                       ctrlJSignature, "J", std::nullopt, 1},
        SetBindingCase{"function_key_alone", {}, Action::skipTts, LumoraHotkeyBinding(0x70042, "F9", {}), std::nullopt,
                       false, true, "|458818", "|458818", "F9", std::nullopt, 1},
        SetBindingCase{"shift_f5_needs_no_primary_modifier", {}, Action::toggleTts,
                       LumoraHotkeyBinding(0x7003E, "F5", {Mod::shift}), std::nullopt, false, true, "shift|458814",
                       "shift|458814", "F5", std::nullopt, 1},
        SetBindingCase{"no_key", {}, Action::skipTts, LumoraHotkeyBinding(0, "X", {Mod::control}),
                       "ui.hotkeyInvalidKey", true, true, altNSignature, altNSignature, "N", std::nullopt, 0},
        SetBindingCase{"letter_with_shift_only", {}, Action::skipTts, LumoraHotkeyBinding(0x70004, "A", {Mod::shift}),
                       "ui.hotkeyModifierRequired", true, true, altNSignature, altNSignature, "N", std::nullopt, 0},
        SetBindingCase{"same_shortcut_other_label", {}, Action::toggleTts,
                       LumoraHotkeyBinding(0x70010, "m key", {Mod::alt}), std::nullopt, false, true, "alt|458768",
                       "alt|458768", "M", std::nullopt, 0},
        SetBindingCase{"shortcut_of_another_action", {}, Action::toggleTts,
                       LumoraHotkeyBinding(0x70011, "N", {Mod::alt}), "Already used by Skip.", true, true,
                       "alt|458768", "alt|458768", "M", std::nullopt, 0},
        SetBindingCase{"old_shortcut_cannot_be_taken_off",
                       [](HotkeyControllerHarness &h) { h.backend->refuseUnregister(Action::skipTts); },
                       Action::skipTts, ctrlJ, "Could not replace Alt + N: Bad state: unregister refused", true, true,
                       altNSignature, altNSignature, "N", std::nullopt, 0},
        SetBindingCase{"new_shortcut_refused_old_one_back",
                       [](HotkeyControllerHarness &h) { h.backend->refuseSignature(ctrlJSignature, "taken"); },
                       Action::skipTts, ctrlJ, "Could not register Ctrl + J: Bad state: taken", true, true,
                       altNSignature, altNSignature, "N", std::nullopt, 0},
        SetBindingCase{"new_shortcut_refused_old_one_lost",
                       [](HotkeyControllerHarness &h) {
                           // Refusing both signatures makes the restore fail as well: skipTts ends
                           // up unregistered with its own registration error, while lastError
                           // keeps the first cause.
                           h.backend->refuseSignature(ctrlJSignature, "taken");
                           h.backend->refuseSignature(altNSignature, "gone");
                       },
                       Action::skipTts, ctrlJ, "Could not register Ctrl + J: Bad state: taken", true, false, "",
                       altNSignature, "N", "Could not restore Alt + N: Bad state: gone", 0},
        SetBindingCase{"save_fails_new_shortcut_kept_in_memory",
                       [](HotkeyControllerHarness &h) { h.saveFailure = QStringLiteral("disk full"); },
                       Action::skipTts, ctrlJ, "Could not save Ctrl + J: Bad state: disk full", true, true,
                       ctrlJSignature, ctrlJSignature, "J", std::nullopt, 1},
        SetBindingCase{"after_shutdown",
                       [](HotkeyControllerHarness &h) { awaitTask(h.controller->shutdown()); }, Action::skipTts,
                       ctrlJ, "ui.hotkeyShutdownUnavailable", false, false, "", altNSignature, "N", std::nullopt,
                       0}),
    [](const auto &row) { return std::string(row.param.name); });

// One replacement costs two backend calls, old off and then new on, and one change signal. The log
// shows the sorted signature, not the display order.
TEST_F(HotkeyController, ABindingFromTheActionTableSetsTheModifiersInTheirOrder)
{
    initialize();
    const LumoraHotkeyBinding all(0x7000E, QStringLiteral("K"), {Mod::control, Mod::alt, Mod::shift, Mod::meta});
    EXPECT_EQ(setBinding(Action::addStreamMarker, all), std::nullopt);
    EXPECT_EQ(controller->bindingFor(Action::addStreamMarker).displayLabel(), "Ctrl + Alt + Shift + Win + K");
    EXPECT_EQ(backend->calls(), QStringList({"unregister add_stream_marker",
                                             "register add_stream_marker alt+control+meta+shift|458766"}));
    EXPECT_EQ(changes, 1);
}

TEST_F(HotkeyController, RecordingTakesTheShortcutsOffUntilCancelled)
{
    initialize();
    awaitTask(controller->beginRecording(Action::skipTts));
    EXPECT_EQ(controller->recordingAction(), Action::skipTts);
    for (const Action action : allHotkeyActions()) {
        EXPECT_FALSE(backend->holds(action));
        EXPECT_TRUE(controller->isRegistered(action)); // still what is to come back
    }
    // A press the system had queued before the shortcut went off is ignored.
    ASSERT_TRUE(backend->pressLate(Action::toggleTts));
    EXPECT_EQ(runsOf(Action::toggleTts), 0);
    backend->clearCalls();
    // Switching to another action while already recording needs no backend call, as the shortcuts
    // are off by then.
    awaitTask(controller->beginRecording(Action::clearTtsQueue));
    EXPECT_EQ(controller->recordingAction(), Action::clearTtsQueue);
    EXPECT_TRUE(backend->calls().isEmpty());

    awaitTask(controller->cancelRecording());
    EXPECT_EQ(controller->recordingAction(), std::nullopt);
    for (const Action action : allHotkeyActions())
        EXPECT_TRUE(backend->holds(action));
    // One each for the start, the switch and the cancel; the ignored late press adds none.
    EXPECT_EQ(changes, 3);
}

// Setting a binding ends the recording on the refusal path too; otherwise the shortcuts would stay
// off after a rejected key.
TEST_F(HotkeyController, ARefusedBindingStillEndsTheRecording)
{
    initialize();
    awaitTask(controller->beginRecording(Action::skipTts));
    EXPECT_EQ(setBinding(Action::skipTts, LumoraHotkeyBinding(0x70004, QStringLiteral("A"), {Mod::shift})),
              "ui.hotkeyModifierRequired");
    EXPECT_EQ(controller->recordingAction(), std::nullopt);
    for (const Action action : allHotkeyActions())
        EXPECT_TRUE(backend->holds(action));
}

// Suspending stops at the first refusal, here the third action. Just the two already taken off are
// registered again, in the same order; the refusing one is still held and the last two were not
// reached.
TEST_F(HotkeyController, ARecordingThatCannotSuspendPutsBackWhatItTookOff)
{
    initialize();
    backend->refuseUnregister(Action::clearTtsQueue);
    awaitTask(controller->beginRecording(Action::skipTts));
    EXPECT_EQ(controller->recordingAction(), std::nullopt);
    EXPECT_EQ(controller->lastError(), "Could not record: Bad state: unregister refused");
    EXPECT_EQ(backend->calls(),
              QStringList({"unregister toggle_tts", "unregister skip_tts", "unregister clear_tts_queue",
                           "register toggle_tts alt|458768", "register skip_tts alt|458769"}));
    for (const Action action : allHotkeyActions())
        EXPECT_TRUE(backend->holds(action));
    // Not suspended: a refresh may run.
    backend->acceptUnregister(Action::clearTtsQueue);
    // A refresh does nothing while recording, so a reset as the first call in the cleared log
    // proves that the suspension is over.
    backend->clearCalls();
    awaitTask(controller->refreshRegistrations());
    EXPECT_EQ(backend->calls().first(), "reset");
}

TEST_F(HotkeyController, ResetToDefaultsSavesAndRegistersTheDefaults)
{
    initialize();
    ASSERT_EQ(setBinding(Action::skipTts, ctrlJ), std::nullopt);
    saveFailure = QStringLiteral("disk full");
    // A failed save does not stop the reset: the defaults are in effect and registered, and
    // lastError tells that they were not stored.
    awaitTask(controller->resetToDefaults());
    EXPECT_EQ(controller->lastError(), "Could not save the defaults: Bad state: disk full");
    EXPECT_EQ(saved.last().toJson(), LumoraHotkeyPreferences::defaults().toJson());
    EXPECT_EQ(controller->preferences().toJson(), LumoraHotkeyPreferences::defaults().toJson());
    EXPECT_EQ(backend->heldSignature(Action::skipTts), altNSignature);
    for (const Action action : allHotkeyActions())
        EXPECT_TRUE(controller->isRegistered(action));
}

TEST_F(HotkeyController, RefreshRegistersAgainAndTakesEachOffWhenAResetFails)
{
    awaitTask(controller->refreshRegistrations()); // before initialize: nothing
    EXPECT_TRUE(backend->calls().isEmpty());
    initialize();

    // With the bulk reset failing, the controller falls back to taking off each action by itself
    // before it registers again.
    backend->failReset(true);
    backend->refuseSignature(QStringLiteral("alt|458766"), QStringLiteral("taken"));
    awaitTask(controller->refreshRegistrations());
    EXPECT_EQ(backend->calls().mid(0, 6),
              QStringList({"reset", "unregister toggle_tts", "unregister skip_tts", "unregister clear_tts_queue",
                           "unregister add_stream_marker", "unregister toggle_overlay"}));
    EXPECT_EQ(controller->lastError(), "ui.hotkeyReregisterFailed");
    EXPECT_EQ(controller->registrationErrorFor(Action::addStreamMarker), "Not registered: Bad state: taken");
    EXPECT_FALSE(controller->isRegistered(Action::addStreamMarker));
    EXPECT_TRUE(controller->isRegistered(Action::toggleOverlay));
    EXPECT_EQ(changes, 1);

    awaitTask(controller->beginRecording(Action::toggleTts));
    backend->clearCalls();
    awaitTask(controller->refreshRegistrations()); // while recording: nothing
    EXPECT_TRUE(backend->calls().isEmpty());
}

// Accepted at 0 ms, dropped at 100 ms, accepted again at 200 ms. The handler ends at once here, so
// only the debounce can drop a press. The window counts from the accepted press: counted from the
// dropped one, the third would come just 100 ms later and be lost.
TEST_F(HotkeyController, PressesCloserThanTheDebounceRunTheHandlerOnce)
{
    initialize();
    ASSERT_TRUE(backend->press(Action::toggleTts));
    clock.advance(100ms);
    backend->press(Action::toggleTts);
    EXPECT_EQ(runsOf(Action::toggleTts), 1);
    clock.advance(100ms); // 200 ms after the accepted press
    backend->press(Action::toggleTts);
    EXPECT_EQ(runsOf(Action::toggleTts), 2);
    // Each action has its own window.
    backend->press(Action::skipTts);
    EXPECT_EQ(runsOf(Action::skipTts), 1);
}

// The press at 250 ms is past the debounce, yet the handler runs until 300 ms and blocks it. At
// 350 ms the handler is done; had the dropped press restarted the window, only 100 ms would have
// passed and this press would be lost.
TEST_F(HotkeyController, APressWhileTheHandlerRunsIsDroppedWithoutMovingTheWindow)
{
    initialize();
    handlerDuration = 300ms;
    backend->press(Action::skipTts);
    clock.advance(250ms);
    backend->press(Action::skipTts); // still running: dropped
    EXPECT_EQ(runsOf(Action::skipTts), 1);
    clock.advance(100ms); // 350 ms after the accepted press, 100 ms after the dropped one
    backend->press(Action::skipTts);
    EXPECT_EQ(runsOf(Action::skipTts), 2);
}

// A 6 s handler still blocks its action at 4 s, but at 5.001 s the action is free again and a
// second run starts beside the first. Giving up the wait is not reported as an error.
TEST_F(HotkeyController, AHandlerPastTheWaitLimitFreesItsAction)
{
    initialize();
    handlerDuration = 6s;
    backend->press(Action::addStreamMarker);
    clock.advance(4s);
    backend->press(Action::addStreamMarker);
    EXPECT_EQ(runsOf(Action::addStreamMarker), 1);
    clock.advance(1s + 1ms);
    backend->press(Action::addStreamMarker);
    EXPECT_EQ(runsOf(Action::addStreamMarker), 2);
    EXPECT_EQ(controller->lastError(), std::nullopt);
    clock.advance(10s); // both runs end quietly
    EXPECT_EQ(controller->lastError(), std::nullopt);
}

TEST_F(HotkeyController, AFailingHandlerBecomesTheLastErrorAndFreesItsAction)
{
    initialize();
    handlerFailure = QStringLiteral("speech is off");
    backend->press(Action::toggleTts);
    clock.advance(0ms);
    EXPECT_EQ(controller->lastError(), "Toggle speech failed: Bad state: speech is off");
    EXPECT_EQ(changes, 1);
    // Moves past the debounce window, so a press dropped here would mean that the failed run kept
    // its action busy.
    clock.advance(200ms);
    backend->press(Action::toggleTts);
    EXPECT_EQ(runsOf(Action::toggleTts), 2);
}

// Later calls, a second shutdown included, must return without touching the backend or emitting a
// change; the shutdown itself emits none either.
TEST_F(HotkeyController, ShutdownDisposesTheBackendAndStopsReacting)
{
    initialize();
    awaitTask(controller->shutdown());
    EXPECT_TRUE(backend->isDisposed());
    EXPECT_TRUE(controller->isShutDown());
    for (const Action action : allHotkeyActions())
        EXPECT_FALSE(controller->isRegistered(action));
    backend->clearCalls();
    awaitTask(controller->beginRecording(Action::skipTts));
    awaitTask(controller->resetToDefaults());
    awaitTask(controller->refreshRegistrations());
    awaitTask(controller->shutdown());
    EXPECT_EQ(controller->recordingAction(), std::nullopt);
    EXPECT_TRUE(backend->calls().isEmpty());
    EXPECT_EQ(changes, 0);
}

// The test has no task to await from dispose, so processEvents gives the event loop a turn before
// the outcome is checked.
TEST_F(HotkeyController, DisposeShutsDownAndEndsNotifications)
{
    initialize();
    controller->dispose();
    QCoreApplication::processEvents();
    EXPECT_TRUE(backend->isDisposed());
    EXPECT_EQ(awaitTask(controller->setBinding(Action::skipTts, ctrlJ)), "ui.hotkeyShutdownUnavailable");
    EXPECT_EQ(changes, 0);
}

} // namespace
