/*
 * Keeps the shortcuts of all actions in step with a system backend, through coroutines that may
 * still be suspended when the controller goes away. After an await they check a lifetime token
 * before touching members again. Presses travel back from the backend through pressCallback() into
 * invoke(), which filters them and runs the action's handler. _registered lists the actions whose
 * shortcuts belong on the system, and _suspended marks the time in which those are taken off for a
 * recording; resumeRegistrations() puts them back. refreshRegistrations() does nothing until
 * initialize() has run, and shutdown() is final.
 */
#include "features/hotkeys/application/lumora_hotkey_controller.h"

#include "ui/localization/translator.h"
#include "core/common/cancellation_token.h"
#include "core/common/clock.h"
#include "core/common/first_of.h"
#include "core/common/lumora_exception.h"

namespace {

// Ends the wait for a handler that runs too long; never shown.
class HotkeyHandlerWaitEnded : public LumoraException {
public:
    HotkeyHandlerWaitEnded() : LumoraException(QStringLiteral("The hotkey handler is still running.")) {}
};

// Takes the handler by value, so the coroutine frame owns a copy and its captures stay valid while
// the handler is suspended.
QCoro::Task<void> runHotkeyHandler(LumoraHotkeyController::Handler handler)
{
    // Called inside a coroutine, so a handler that throws before its first
    // suspension fails this task instead of the caller.
    co_await handler();
}

// The handler raced against the wait limit, built outside any coroutine so
// no temporary lands in a co_await expression.
QCoro::Task<void> waitForHotkeyHandler(const LumoraHotkeyController::Handler &handler, Clock &clock)
{
    // The limit is cast to the clock's own unit. When it passes first, the wait fails with
    // HotkeyHandlerWaitEnded, a type of its own so that invoke() can tell a slow handler from one
    // that failed.
    return firstOf<void>(runHotkeyHandler(handler), CancellationToken(), clock,
                         std::chrono::duration_cast<Clock::Duration>(LumoraHotkeyController::handlerWaitLimit),
                         [] { return std::make_exception_ptr(HotkeyHandlerWaitEnded()); });
}

QString hotkeyErrorText(const std::exception_ptr &error) { return exceptionText(error); }

// A backend call's failure, none when it succeeded: handed back as a value,
// so the caller checks its lifetime before it looks at it. (A task cannot
// carry a bare exception_ptr as its value.)
struct HotkeyBackendOutcome {
    // Null means the call succeeded.
    std::exception_ptr failure;
};

// Touches nothing of the controller: backend, binding and callback are parameters held in the
// frame, so the call can finish after the controller is gone.
QCoro::Task<HotkeyBackendOutcome> hotkeyRegisterOutcome(std::shared_ptr<GlobalHotkeyBackend> backend,
                                                      LumoraHotkeyAction action, LumoraHotkeyBinding binding,
                                                      GlobalHotkeyBackend::PressCallback onPressed)
{
    std::exception_ptr failure;
    try {
        co_await backend->registerHotkey(action, binding, std::move(onPressed));
    } catch (...) {
        failure = std::current_exception();
    }
    co_return HotkeyBackendOutcome{failure};
}

// The counterpart for taking a shortcut off, with the same ownership: the frame's shared pointer
// keeps the backend until the call returns.
QCoro::Task<HotkeyBackendOutcome> hotkeyUnregisterOutcome(std::shared_ptr<GlobalHotkeyBackend> backend,
                                                        LumoraHotkeyAction action)
{
    std::exception_ptr failure;
    try {
        co_await backend->unregisterHotkey(action);
    } catch (...) {
        failure = std::current_exception();
    }
    co_return HotkeyBackendOutcome{failure};
}

} // namespace

LumoraHotkeyController::LumoraHotkeyController(std::shared_ptr<GlobalHotkeyBackend> backend, Handlers handlers,
                                               LumoraHotkeyPreferences preferences, SaveCallback save, Clock &clock,
                                               const Translator &translator, QObject *parent)
    : QObject(parent),
      _backend(std::move(backend)),
      _handlers(std::move(handlers)),
      _preferences(std::move(preferences)),
      _save(std::move(save)),
      _clock(clock),
      _translator(translator)
{
}

// Ending the lifetime before the members are destroyed makes suspended coroutines and press
// callbacks still held by the backend see a dead token and stop.
LumoraHotkeyController::~LumoraHotkeyController() { _lifetime.dispose(); }

std::optional<QString> LumoraHotkeyController::registrationErrorFor(LumoraHotkeyAction action) const
{
    const auto it = _registrationErrors.find(action);
    return it == _registrationErrors.end() ? std::nullopt : std::optional<QString>(it->second);
}

QString LumoraHotkeyController::actionLabel(LumoraHotkeyAction action) const
{
    return _translator.text(lumoraHotkeyActionLabelKey(action));
}

QCoro::Task<void> LumoraHotkeyController::initialize()
{
    if (_shutDown || _initialized)
        co_return;
    // Set before the first await, so a second call made while the backend is still starting
    // returns at once instead of registering everything twice.
    _initialized = true;
    const LifetimeToken alive = _lifetime.token();
    const std::shared_ptr<GlobalHotkeyBackend> backend = _backend;
    std::exception_ptr failure;
    try {
        co_await backend->initialize();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive)
        co_return;
    // A failed start is noted but does not stop the loop below: every action is still tried, and
    // each gets its own registration error if it fails.
    if (failure)
        _lastError = text(QStringLiteral("ui.hotkeyInitFailed"), {{QStringLiteral("error"), hotkeyErrorText(failure)}});
    for (const LumoraHotkeyAction action : enumValues<LumoraHotkeyAction>()) {
        co_await registerCurrent(action);
        if (!alive)
            co_return;
    }
    notify();
}

QCoro::Task<std::optional<QString>> LumoraHotkeyController::setBinding(LumoraHotkeyAction action,
                                                                       LumoraHotkeyBinding binding)
{
    if (_shutDown)
        co_return text(QStringLiteral("ui.hotkeyShutdownUnavailable"));
    const LifetimeToken alive = _lifetime.token();
    // Taken now: the controller may be gone when an await returns.
    const QString goneText = text(QStringLiteral("ui.hotkeyShutdownUnavailable"));
    // A local copy of the shared pointer, since _backend must not be read once the controller may
    // be gone.
    const std::shared_ptr<GlobalHotkeyBackend> backend = _backend;

    // Even a refused binding ends a recording and brings the shortcuts back.
    _recordingAction.reset();
    _lastError.reset();
    co_await resumeRegistrations();
    if (!alive)
        co_return goneText;

    // The checks come after the resume, so a refusal from here on leaves the earlier shortcuts
    // back in place rather than suspended.
    if (binding.keyCode() <= 0)
        co_return fail(text(QStringLiteral("ui.hotkeyInvalidKey")));
    if (!binding.isSafeGlobalShortcut())
        co_return fail(text(QStringLiteral("ui.hotkeyModifierRequired")));
    const LumoraHotkeyBinding current = bindingFor(action);
    if (binding.signature() == current.signature()) {
        // The same shortcut: nothing is registered or saved, the label stays.
        notify();
        co_return std::nullopt;
    }
    if (const auto other = conflictingAction(action, binding))
        co_return fail(
            text(QStringLiteral("ui.hotkeyAlreadyAssigned"), {{QStringLiteral("action"), actionLabel(*other)}}));

    // Remembered now because the action leaves _registered below, and the failure path needs to
    // know whether there is an old shortcut to put back.
    const bool wasRegistered = isRegistered(action);
    if (wasRegistered) {
        QCoro::Task<HotkeyBackendOutcome> unregistering = hotkeyUnregisterOutcome(backend, action);
        const HotkeyBackendOutcome unregistered = co_await std::move(unregistering);
        const std::exception_ptr unregisterFailure = unregistered.failure;
        if (!alive)
            co_return goneText;
        // Nothing has changed yet at this point: the action stays in _registered and the
        // preferences keep the old binding.
        if (unregisterFailure)
            co_return fail(text(QStringLiteral("ui.hotkeyReplaceFailed"),
                                {{QStringLiteral("shortcut"), current.displayLabel()},
                                 {QStringLiteral("error"), hotkeyErrorText(unregisterFailure)}}));
        _registered.removeAll(action);
    }

    QCoro::Task<HotkeyBackendOutcome> registering =
        hotkeyRegisterOutcome(backend, action, binding, pressCallback(action));
    const HotkeyBackendOutcome registered = co_await std::move(registering);
    const std::exception_ptr registerFailure = registered.failure;
    if (!alive)
        co_return goneText;
    if (registerFailure) {
        const QString registerText = text(QStringLiteral("ui.hotkeyRegisterFailed"),
                                          {{QStringLiteral("shortcut"), binding.displayLabel()},
                                           {QStringLiteral("error"), hotkeyErrorText(registerFailure)}});
        // Kept in both places: the registration error belongs to this action and may be replaced
        // or erased by the restore below, while lastError and the returned text go on telling why
        // the new shortcut was refused.
        _registrationErrors[action] = registerText;
        _lastError = registerText;
        if (wasRegistered) {
            QCoro::Task<HotkeyBackendOutcome> restoring =
                hotkeyRegisterOutcome(backend, action, current, pressCallback(action));
            const HotkeyBackendOutcome restored = co_await std::move(restoring);
            const std::exception_ptr restoreFailure = restored.failure;
            if (!alive)
                co_return goneText;
            if (restoreFailure) {
                _registrationErrors[action] = text(QStringLiteral("ui.hotkeyRestoreFailed"),
                                                   {{QStringLiteral("shortcut"), current.displayLabel()},
                                                    {QStringLiteral("error"), hotkeyErrorText(restoreFailure)}});
            } else {
                // The old shortcut works again, so the action has no registration error left,
                // though the caller still gets the refusal.
                markRegistered(action);
                _registrationErrors.erase(action);
            }
        }
        notify();
        co_return registerText;
    }
    markRegistered(action);
    _registrationErrors.erase(action);

    // Changed only after the system accepted the shortcut. Until here bindingFor() gives the old
    // binding, so a refused one never reaches the preferences or the save.
    _preferences = _preferences.withBinding(action, binding);
    std::exception_ptr saveFailure;
    try {
        co_await _save(_preferences);
    } catch (...) {
        saveFailure = std::current_exception();
    }
    if (!alive)
        co_return std::nullopt; // saved and registered; only the notice is gone
    if (saveFailure) {
        // The new shortcut stays registered and in memory; the file keeps the old one.
        co_return fail(text(QStringLiteral("ui.hotkeySaveFailed"),
                            {{QStringLiteral("shortcut"), binding.displayLabel()},
                             {QStringLiteral("error"), hotkeyErrorText(saveFailure)}}));
    }
    notify();
    co_return std::nullopt;
}

QCoro::Task<void> LumoraHotkeyController::beginRecording(LumoraHotkeyAction action)
{
    // An empty optional never equals an action, so this stops a repeated start for the same action
    // but lets a recording move on to another one.
    if (_shutDown || _recordingAction == action)
        co_return;
    _recordingAction = action;
    _lastError.reset();
    if (_suspended) {
        notify(); // another action was being recorded: already suspended
        co_return;
    }
    const LifetimeToken alive = _lifetime.token();
    const std::shared_ptr<GlobalHotkeyBackend> backend = _backend;
    // Works on a copy because other calls may change _registered while this one is suspended.
    // _registered itself is left alone here: it is the list resumeRegistrations() later restores
    // from.
    const QList<LumoraHotkeyAction> registered = _registered;
    QList<LumoraHotkeyAction> takenOff;
    std::exception_ptr failure;
    for (const LumoraHotkeyAction each : registered) {
        QCoro::Task<HotkeyBackendOutcome> unregistering = hotkeyUnregisterOutcome(backend, each);
        const HotkeyBackendOutcome unregistered = co_await std::move(unregistering);
        failure = unregistered.failure;
        if (!alive)
            co_return;
        if (failure)
            break;
        takenOff.append(each);
    }
    if (!failure) {
        // Set once every shortcut is off; from then on resumeRegistrations() has something to put
        // back.
        _suspended = true;
        notify();
        co_return;
    }
    _recordingAction.reset();
    _lastError =
        text(QStringLiteral("ui.hotkeyRecordingFailed"), {{QStringLiteral("error"), hotkeyErrorText(failure)}});
    // Undoes only what was taken off. With A, B and C registered and B failing, A is registered
    // again, C was never touched, and B keeps its entry in _registered.
    for (const LumoraHotkeyAction each : takenOff) {
        co_await restoreRegistration(each);
        if (!alive)
            co_return;
    }
    notify();
}

QCoro::Task<void> LumoraHotkeyController::cancelRecording()
{
    if (_shutDown || !_recordingAction)
        co_return;
    const LifetimeToken alive = _lifetime.token();
    // Cleared before the shortcuts come back, because invoke() drops every press while an action
    // is being recorded.
    _recordingAction.reset();
    co_await resumeRegistrations();
    if (alive)
        notify();
}

QCoro::Task<void> LumoraHotkeyController::resetToDefaults()
{
    if (_shutDown)
        co_return;
    const LifetimeToken alive = _lifetime.token();
    const std::shared_ptr<GlobalHotkeyBackend> backend = _backend;
    _recordingAction.reset();
    _lastError.reset();
    // Puts suspended shortcuts back first, which also clears _suspended, so the reset starts from
    // the normal state.
    co_await resumeRegistrations();
    if (!alive)
        co_return;
    for (const LumoraHotkeyAction action : enumValues<LumoraHotkeyAction>()) {
        // A failure is ignored: registering the default below replaces whatever is left.
        QCoro::Task<HotkeyBackendOutcome> unregistering = hotkeyUnregisterOutcome(backend, action);
        co_await std::move(unregistering);
        if (!alive)
            co_return;
    }
    _registered.clear();
    _registrationErrors.clear();
    // Must be replaced before the loop below, since registerCurrent() reads the binding from the
    // preferences. A failed save is reported, but the defaults are still registered and used in
    // memory.
    _preferences = LumoraHotkeyPreferences::defaults();
    std::exception_ptr saveFailure;
    try {
        co_await _save(_preferences);
    } catch (...) {
        saveFailure = std::current_exception();
    }
    if (!alive)
        co_return;
    if (saveFailure)
        _lastError = text(QStringLiteral("ui.hotkeySaveDefaultsFailed"),
                          {{QStringLiteral("error"), hotkeyErrorText(saveFailure)}});
    for (const LumoraHotkeyAction action : enumValues<LumoraHotkeyAction>()) {
        co_await registerCurrent(action);
        if (!alive)
            co_return;
    }
    notify();
}

QCoro::Task<void> LumoraHotkeyController::refreshRegistrations()
{
    // While a recording has the shortcuts taken off, registering them again would keep the keys
    // from reaching the recorder.
    if (_shutDown || !_initialized || _refreshing || _recordingAction || _suspended)
        co_return;
    const LifetimeToken alive = _lifetime.token();
    const std::shared_ptr<GlobalHotkeyBackend> backend = _backend;
    _refreshing = true;
    _lastError.reset();
    std::exception_ptr failure;
    try {
        // One reset of the whole backend is tried first. If it throws, each action is unregistered
        // singly instead, and both ways lead to the same registration loop.
        bool reset = true;
        try {
            co_await backend->resetRegistrations();
        } catch (...) {
            reset = false;
        }
        if (!alive)
            co_return;
        if (reset) {
            _registered.clear();
        } else {
            for (const LumoraHotkeyAction action : enumValues<LumoraHotkeyAction>()) {
                // A failure is ignored: registering again below replaces it.
                QCoro::Task<HotkeyBackendOutcome> unregistering = hotkeyUnregisterOutcome(backend, action);
                co_await std::move(unregistering);
                if (!alive)
                    co_return;
                _registered.removeAll(action);
            }
        }
        _registrationErrors.clear();
        for (const LumoraHotkeyAction action : enumValues<LumoraHotkeyAction>()) {
            co_await registerCurrent(action);
            if (!alive)
                co_return;
        }
        // The details stay with the actions in _registrationErrors; lastError only says that at
        // least one of them failed.
        if (!_registrationErrors.empty())
            _lastError = text(QStringLiteral("ui.hotkeyReregisterFailed"));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive)
        co_return;
    // Cleared before the rethrow, so a failed refresh does not block the next one.
    _refreshing = false;
    notify();
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<void> LumoraHotkeyController::shutdown()
{
    if (_shutDown)
        co_return;
    // Set before the backend is awaited: from here on presses are ignored, notify() is silent and
    // a second shutdown() returns at once.
    _shutDown = true;
    _recordingAction.reset();
    _suspended = false;
    const LifetimeToken alive = _lifetime.token();
    const std::shared_ptr<GlobalHotkeyBackend> backend = _backend;
    std::exception_ptr failure;
    try {
        co_await backend->dispose();
    } catch (...) {
        failure = std::current_exception();
    }
    // After dispose() the token is dead by the time a suspended shutdown gets here, so the sets
    // are left alone; the failure below is a local and can still be passed on.
    if (alive) {
        _registered.clear();
        _inFlight.clear();
    }
    if (failure)
        std::rethrow_exception(failure);
}

// The order matters. A QCoro task starts running when called, so shutdown() has set its flags,
// taken its token and begun the backend's dispose before the lifetime ends.
void LumoraHotkeyController::dispose()
{
    // Not awaited: its frame keeps the backend and touches nothing of ours
    // once the lifetime below has ended.
    QCoro::Task<void> stopping = shutdown();
    _lifetime.dispose();
}

QCoro::Task<void> LumoraHotkeyController::invoke(LumoraHotkeyAction action)
{
    if (_shutDown || _recordingAction)
        co_return;
    // Measured from the last accepted press, not the last one seen. After a press accepted at 0
    // ms, one at 100 ms is dropped and does not move the window, so one at 190 ms passes this
    // check. The reading is monotonic, so changes to the system time have no effect.
    const std::chrono::microseconds now = _clock.monotonicNow();
    if (const auto last = _lastAcceptedPress.find(action);
        last != _lastAcceptedPress.end() && now - last->second < pressDebounce)
        co_return;
    if (_inFlight.contains(action))
        co_return; // the window stays where the running press put it
    // Marked before the await, so a press arriving while the handler runs is dropped even when it
    // is past the debounce window.
    _inFlight.insert(action);
    _lastAcceptedPress[action] = now;

    const LifetimeToken alive = _lifetime.token();
    std::exception_ptr failure;
    if (const auto handler = _handlers.find(action); handler != _handlers.end() && handler->second) {
        try {
            QCoro::Task<void> waiting = waitForHotkeyHandler(handler->second, _clock);
            co_await std::move(waiting);
        } catch (const HotkeyHandlerWaitEnded &) {
            // The handler goes on by itself; the action is free again.
        } catch (...) {
            failure = std::current_exception();
        }
    }
    if (!alive)
        co_return;
    // Only a failure changes something the getters show, so a successful press sends no
    // notification.
    if (failure) {
        _lastError = text(QStringLiteral("ui.hotkeyActionFailed"),
                          {{QStringLiteral("action"), actionLabel(action)},
                           {QStringLiteral("error"), hotkeyErrorText(failure)}});
        notify();
    }
    // Reached after success, failure and the wait limit alike; otherwise the action would refuse
    // every later press.
    _inFlight.erase(action);
}

QCoro::Task<void> LumoraHotkeyController::registerCurrent(LumoraHotkeyAction action)
{
    // A shortcut without a handler would take the key from other programs and do nothing, so it
    // gets an error text and is not registered.
    if (const auto handler = _handlers.find(action); handler == _handlers.end() || !handler->second) {
        _registrationErrors[action] = text(QStringLiteral("ui.hotkeyNoHandler"));
        co_return;
    }
    co_await restoreRegistration(action);
}

// Registers the binding the preferences hold now and brings _registered and the error map into
// line with the result. The outcome is recorded, not returned, so callers looping over actions
// carry on after a failure.
QCoro::Task<void> LumoraHotkeyController::restoreRegistration(LumoraHotkeyAction action)
{
    const LifetimeToken alive = _lifetime.token();
    const std::shared_ptr<GlobalHotkeyBackend> backend = _backend;
    QCoro::Task<HotkeyBackendOutcome> registering =
        hotkeyRegisterOutcome(backend, action, bindingFor(action), pressCallback(action));
    const HotkeyBackendOutcome registered = co_await std::move(registering);
    const std::exception_ptr failure = registered.failure;
    if (!alive)
        co_return;
    if (failure) {
        _registered.removeAll(action);
        _registrationErrors[action] = text(QStringLiteral("ui.hotkeyRegistrationFailed"),
                                           {{QStringLiteral("error"), hotkeyErrorText(failure)}});
        co_return;
    }
    markRegistered(action);
    _registrationErrors.erase(action);
}

QCoro::Task<void> LumoraHotkeyController::resumeRegistrations()
{
    if (!_suspended)
        co_return;
    // Cleared before the first await, so a second call made meanwhile does not register everything
    // again.
    _suspended = false;
    const LifetimeToken alive = _lifetime.token();
    // A copy, because restoreRegistration() removes an action from _registered when it fails,
    // which would upset a loop over the list itself.
    const QList<LumoraHotkeyAction> registered = _registered;
    for (const LumoraHotkeyAction action : registered) {
        co_await restoreRegistration(action);
        if (!alive)
            co_return;
    }
}

GlobalHotkeyBackend::PressCallback LumoraHotkeyController::pressCallback(LumoraHotkeyAction action)
{
    // The backend may outlive us (it is shared): check before every press.
    return [this, alive = _lifetime.token(), action] {
        if (alive)
            QCoro::Task<void> running = invoke(action); // runs on by itself
    };
}

// Compares against the preferences, not _registered, so a shortcut counts as taken even if its
// action failed to register. The action itself is skipped, and the first match in enum order is
// named.
std::optional<LumoraHotkeyAction> LumoraHotkeyController::conflictingAction(LumoraHotkeyAction action,
                                                                            const LumoraHotkeyBinding &binding) const
{
    const QString signature = binding.signature();
    for (const LumoraHotkeyAction other : enumValues<LumoraHotkeyAction>()) {
        if (other != action && bindingFor(other).signature() == signature)
            return other;
    }
    return std::nullopt;
}

QString LumoraHotkeyController::text(const QString &key, const QHash<QString, QString> &arguments) const
{
    return _translator.text(key, arguments);
}

QString LumoraHotkeyController::fail(const QString &text)
{
    _lastError = text;
    notify();
    return text;
}

void LumoraHotkeyController::markRegistered(LumoraHotkeyAction action)
{
    // After a recording the actions are still listed when they are registered again, so the check
    // prevents duplicates.
    if (!_registered.contains(action))
        _registered.append(action);
}

void LumoraHotkeyController::notify()
{
    // The two conditions cover shutdown() and the end of the lifetime, which the destructor brings
    // about without a shutdown.
    if (!_shutDown && !_lifetime.isDisposed())
        emit changed();
}

#include "moc_lumora_hotkey_controller.cpp"
