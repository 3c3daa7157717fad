#pragma once

#include "core/common/lifetime_guard.h"
#include "features/hotkeys/domain/global_hotkey_backend.h"
#include "features/hotkeys/domain/lumora_hotkey_preferences.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>

class Clock;
class Translator;

// Keeps the five global shortcuts registered with the system, runs an
// action's handler when its shortcut is pressed anywhere, records new
// shortcuts (the registrations are taken off meanwhile so the keys reach
// the window), checks and saves new bindings, resets and re-registers them.
// Every failure becomes a translated text ("ui.hotkey…" keys with the named
// arguments error, shortcut and action); none of them ends the controller.
// changed() tells of every change of what the getters show; it stays silent
// from shutdown on.
class LumoraHotkeyController : public QObject {
    Q_OBJECT

public:
    using Handler = std::function<QCoro::Task<void>()>;
    using Handlers = std::map<LumoraHotkeyAction, Handler>;
    using SaveCallback = std::function<QCoro::Task<void>(LumoraHotkeyPreferences)>;

    // Presses of one action closer together than this are key bounce or
    // repeat and are dropped.
    static constexpr std::chrono::milliseconds pressDebounce{180};
    // A handler is waited for at most this long; then its action is free
    // again while the handler goes on by itself.
    static constexpr std::chrono::seconds handlerWaitLimit{5};

    // The backend is shared so that work still running at disposal keeps it.
    LumoraHotkeyController(std::shared_ptr<GlobalHotkeyBackend> backend, Handlers handlers,
                           LumoraHotkeyPreferences preferences, SaveCallback save, Clock &clock,
                           const Translator &translator, QObject *parent = nullptr);
    ~LumoraHotkeyController() override;

    // Once: initializes the backend and registers every action. Reports its
    // own failures (lastError, registration errors); never throws.
    QCoro::Task<void> initialize();
    // None on success and when nothing changed; else the error text. In
    // order: refused after shutdown; otherwise a recording ends and the
    // suspended shortcuts come back; then refused for no key, for no primary
    // modifier on a key other than F1-F24, accepted without change for the
    // current shortcut, refused for another action's shortcut; then the old
    // shortcut is replaced (put back when the new one is refused) and the
    // preferences saved. Every refusal but the first also becomes lastError.
    QCoro::Task<std::optional<QString>> setBinding(LumoraHotkeyAction action, LumoraHotkeyBinding binding);
    // Takes every registered shortcut off the system so the next key press
    // reaches the recorder; the actions still count as registered.
    QCoro::Task<void> beginRecording(LumoraHotkeyAction action);
    QCoro::Task<void> cancelRecording();
    QCoro::Task<void> resetToDefaults();
    // Registers everything again (the settings' reconnect button). Does
    // nothing while recording, before initialize, after shutdown or while a
    // refresh runs.
    QCoro::Task<void> refreshRegistrations();

    bool isRegistered(LumoraHotkeyAction action) const { return _registered.contains(action); }
    LumoraHotkeyBinding bindingFor(LumoraHotkeyAction action) const { return _preferences.bindingFor(action); }
    std::optional<QString> registrationErrorFor(LumoraHotkeyAction action) const;
    std::optional<LumoraHotkeyAction> recordingAction() const { return _recordingAction; }
    std::optional<QString> lastError() const { return _lastError; }
    const LumoraHotkeyPreferences &preferences() const { return _preferences; }
    bool isShutDown() const { return _shutDown; }
    // The translated label of the action.
    QString actionLabel(LumoraHotkeyAction action) const;

    // Once: stops reacting, takes every shortcut off the system (the
    // backend's dispose, awaited; its failure goes on to the caller).
    QCoro::Task<void> shutdown();
    // Starts shutdown without waiting and ends notifications; delete the
    // controller with deleteLater() afterwards.
    void dispose();

signals:
    void changed();

private:
    QCoro::Task<void> invoke(LumoraHotkeyAction action);
    QCoro::Task<void> registerCurrent(LumoraHotkeyAction action);
    QCoro::Task<void> restoreRegistration(LumoraHotkeyAction action);
    QCoro::Task<void> resumeRegistrations();
    GlobalHotkeyBackend::PressCallback pressCallback(LumoraHotkeyAction action);
    std::optional<LumoraHotkeyAction> conflictingAction(LumoraHotkeyAction action,
                                                        const LumoraHotkeyBinding &binding) const;
    QString text(const QString &key, const QHash<QString, QString> &arguments = {}) const;
    // Sets lastError, notifies and gives the text back.
    QString fail(const QString &text);
    void markRegistered(LumoraHotkeyAction action);
    void notify();

    std::shared_ptr<GlobalHotkeyBackend> _backend;
    const Handlers _handlers;
    LumoraHotkeyPreferences _preferences;
    SaveCallback _save;
    Clock &_clock;
    const Translator &_translator;

    std::map<LumoraHotkeyAction, QString> _registrationErrors;
    QList<LumoraHotkeyAction> _registered; // a set kept in insertion order
    std::set<LumoraHotkeyAction> _inFlight;
    std::map<LumoraHotkeyAction, std::chrono::microseconds> _lastAcceptedPress; // monotonic clock readings
    std::optional<LumoraHotkeyAction> _recordingAction;
    std::optional<QString> _lastError;
    bool _initialized = false;
    bool _suspended = false;
    bool _refreshing = false;
    bool _shutDown = false;
    LifetimeGuard _lifetime;
};
