// The controller's global hotkey members: the handlers of the hotkey actions,
// the quick stream marker and the hotkeys card.

#include "app/runtime/desktop_core_controller.h"

#include "ui/localization/translator.h"
#include "app/runtime/desktop_core_parts.h"
#include "app/runtime/desktop_core_wiring.h"
#include "app/runtime/revision_notifier.h"
#include "core/common/clock.h"
#include "features/hotkeys/application/lumora_hotkey_controller.h"
#include "features/hotkeys/data/lumora_hotkey_preferences_store.h"
#include "features/hotkeys/domain/lumora_hotkey_action.h"
#include "features/tts/application/tts_controller.h"

// --- Hotkeys ---------------------------------------------------------------------

void DesktopCoreController::wireHotkeys()
{
    LumoraHotkeyController::Handlers handlers;
    // The state is read when the hotkey is pressed, not when the handlers are wired, so each press
    // flips the current value.
    handlers[LumoraHotkeyAction::toggleTts] = [this] { return setTtsEnabled(!_wiring->speech->snapshot().enabled); };
    handlers[LumoraHotkeyAction::skipTts] = [this] { return skipCurrentTts(); };
    handlers[LumoraHotkeyAction::clearTtsQueue] = [this] { return clearTtsQueue(); };
    // Handlers must return a task, so the plain call is wrapped in a coroutine that finishes
    // without waiting for anything.
    handlers[LumoraHotkeyAction::addStreamMarker] = [this]() -> QCoro::Task<void> {
        requestQuickStreamMarker();
        co_return;
    };
    handlers[LumoraHotkeyAction::toggleOverlay] = [this]() -> QCoro::Task<void> {
        // The hook is copied before it is awaited, so replacing toggleOverlayHook while it runs
        // does not destroy the function in use. An unset hook makes the hotkey do nothing.
        if (std::function<QCoro::Task<void>()> hook = toggleOverlayHook)
            co_await hook();
    };
    // The write callback keeps this plain pointer, so the store in _parts has to outlive the
    // hotkey controller.
    LumoraHotkeyPreferencesStore *store = _parts->hotkeyStore.get();
    _wiring->hotkeys = std::make_unique<LumoraHotkeyController>(
        _parts->hotkeyBackend, std::move(handlers), *_parts->hotkeyPreferences,
        [store](LumoraHotkeyPreferences preferences) { return store->write(std::move(preferences)); },
        *_environment.clock, *_environment.translator);
    // With this as the context object, Qt drops the connection when the controller is destroyed.
    // The _disposed test covers the time between shutdown and destruction.
    connect(_wiring->hotkeys.get(), &LumoraHotkeyController::changed, this, [this] {
        if (_disposed)
            return;
        bump(*_hotkeysRevision);
        notify();
    });
}

void DesktopCoreController::requestQuickStreamMarker()
{
    // A marker belongs to a session, so without an active one only the status message changes and
    // an earlier request stays as it is.
    const std::optional<LumoraSession> active = activeSession();
    if (!active) {
        _statusMessage = QStringLiteral("Start or connect to a live stream before adding a marker.");
    } else {
        // The growing number tells two requests apart even if they have the same session and the
        // same clock time, so a repeated press still counts as a new request.
        const qint64 sequence = ++_quickStreamMarkerSequence;
        _quickStreamMarkerRequest =
            StreamMarkerQuickAddRequest{sequence, active->sessionId(), _environment.clock->now()};
    }
    notifyUnlessShutDown();
}

// --- Global hotkeys -------------------------------------------------------------------

QList<DesktopCoreController::GlobalHotkeyRow> DesktopCoreController::globalHotkeys() const
{
    const LumoraHotkeyController &engine = hotkeys();
    const Translator *translator = _environment.translator;
    // Without a translator the text key itself is shown.
    const auto translated = [translator](const QString &key) { return translator ? translator->text(key) : key; };
    QList<GlobalHotkeyRow> rows;
    // One row for each action in enum order, including actions whose registration failed; those
    // rows carry the error beside the shortcut.
    for (const LumoraHotkeyAction action : enumValues<LumoraHotkeyAction>())
        rows.append({.description = translated(lumoraHotkeyActionDescriptionKey(action)),
                     .error = engine.registrationErrorFor(action),
                     .id = lumoraHotkeyActionId(action),
                     .label = translated(lumoraHotkeyActionLabelKey(action)),
                     .registered = engine.isRegistered(action),
                     .shortcut = engine.bindingFor(action).displayLabel()});
    return rows;
}

QCoro::Task<std::optional<QString>> DesktopCoreController::setGlobalHotkey(QString actionId, GlobalHotkeyKeys keys)
{
    // The id is the text form that globalHotkeys puts in each row. An unknown one is answered with
    // a message, in the same way as a refusal by the engine.
    const std::optional<LumoraHotkeyAction> action = lumoraHotkeyActionFromId(actionId);
    if (!action)
        co_return QStringLiteral("Unknown hotkey action.");
    // The list has a fixed order whatever keys were pressed first: control and shift give control,
    // shift.
    QList<LumoraHotkeyModifier> modifiers;
    if (keys.control)
        modifiers << LumoraHotkeyModifier::control;
    if (keys.alt)
        modifiers << LumoraHotkeyModifier::alt;
    if (keys.shift)
        modifiers << LumoraHotkeyModifier::shift;
    if (keys.meta)
        modifiers << LumoraHotkeyModifier::meta;
    const LumoraHotkeyBinding binding(keys.keyCode, keys.keyLabel, modifiers);
    // The engine decides whether the binding is accepted. Its refusal text goes back to the
    // caller, and nullopt means there was no objection.
    const std::optional<QString> refusal = co_await hotkeys().setBinding(*action, binding);
    co_return refusal;
}

QCoro::Task<void> DesktopCoreController::beginGlobalHotkeyRecording(QString actionId)
{
    // Unlike setGlobalHotkey, an unknown id is dropped here without a message, because there is no
    // result to carry one.
    if (const std::optional<LumoraHotkeyAction> action = lumoraHotkeyActionFromId(actionId))
        co_await hotkeys().beginRecording(*action);
}

QCoro::Task<void> DesktopCoreController::cancelGlobalHotkeyRecording() { co_await hotkeys().cancelRecording(); }

std::optional<QString> DesktopCoreController::recordingGlobalHotkeyActionId() const
{
    // Turned back into the text id, so the caller can match it with a row of globalHotkeys;
    // nullopt while nothing is being recorded.
    const std::optional<LumoraHotkeyAction> action = hotkeys().recordingAction();
    return action ? std::optional<QString>(lumoraHotkeyActionId(*action)) : std::nullopt;
}

std::optional<QString> DesktopCoreController::globalHotkeyError() const { return hotkeys().lastError(); }

QCoro::Task<void> DesktopCoreController::resetGlobalHotkeys() { co_await hotkeys().resetToDefaults(); }

QCoro::Task<void> DesktopCoreController::refreshGlobalHotkeys() { co_await hotkeys().refreshRegistrations(); }
