/*
 * Combines the saved preferences with the devices the backend reports and sends the resulting
 * route and volume to the backend. Whether the list changes, a device is chosen or a reading ends,
 * applyEffectiveRoute() works out the route and queueRoute() puts it in line behind earlier ones.
 * Device reading is shared: callers wait on one completion, and screens and sounds together decide
 * how long the watch lasts. Backend and save failures end up in _lastError. Coroutines take a
 * lifetime token before they suspend and test it before touching members again.
 */
#include "features/tts/application/tts_audio_output_controller.h"

#include "core/common/lumora_exception.h"
#include "features/tts/application/route_ready_tts_playback.h"

#include <QHash>
#include <QPointer>

#include <algorithm>

TtsAudioOutputController::TtsAudioOutputController(TtsAudioOutputBackend &backend,
                                                   TtsAudioOutputPreferences preferences, SaveFunction save,
                                                   QObject *parent)
    : QObject(parent), _backend(backend), _save(std::move(save)), _preferences(std::move(preferences))
{
    // Both start out completed: the first queued route then has no predecessor to wait for, and
    // ensureDevices() sees no reading in flight and may start one.
    _routeTail.complete();
    _devicesRead.complete();
    // Listening from the start: the devices may be read before initialize().
    connect(&_backend, &TtsAudioOutputBackend::devicesChanged, this,
            [this](const QList<TtsAudioOutputDevice> &devices) { handleDevices(devices); });
    connect(&_backend, &TtsAudioOutputBackend::devicesFailed, this, [this](const QString &error) {
        _lastError = error;
        notify();
    });
}

TtsAudioOutputController::~TtsAudioOutputController() = default;

void TtsAudioOutputController::notify()
{
    if (!_disposed)
        Q_EMIT changed();
}

bool TtsAudioOutputController::fallbackActive() const
{
    return _devicesKnown && _preferences.selectedDeviceId() != TtsAudioOutputDevice::autoId()
           && _route == TtsAudioOutputDevice::autoId();
}

QList<TtsAudioOutputDevice> TtsAudioOutputController::normalizeDevices(const QList<TtsAudioOutputDevice> &devices)
{
    QList<TtsAudioOutputDevice> result;
    QHash<QString, qsizetype> index;
    for (const TtsAudioOutputDevice &device : devices) {
        const QString id = device.id.trimmed();
        if (id.isEmpty() || id == QLatin1String("no"))
            continue;
        const TtsAudioOutputDevice entry =
            id == TtsAudioOutputDevice::autoId() ? TtsAudioOutputDevice::defaultDevice()
                                                 : TtsAudioOutputDevice{id, device.label, device.isDefault};
        // A later duplicate overwrites the entry in its old position. The ids "a", "b", " a "
        // leave two entries, with the third device's data in the first place.
        if (const auto it = index.constFind(id); it != index.constEnd())
            result[*it] = entry;
        else {
            index.insert(id, result.size());
            result.append(entry);
        }
    }
    if (!index.contains(TtsAudioOutputDevice::autoId()))
        result.append(TtsAudioOutputDevice::defaultDevice());
    std::stable_sort(result.begin(), result.end(), [](const TtsAudioOutputDevice &a, const TtsAudioOutputDevice &b) {
        if (a.isDefault != b.isDefault)
            return a.isDefault;
        return a.label.toLower() < b.label.toLower();
    });
    return result;
}

QCoro::Task<void> TtsAudioOutputController::initialize()
{
    if (_initialized || _disposed)
        co_return;
    const LifetimeToken alive = _lifetime.token();
    bool failed = false;
    try {
        co_await _backend.initialize();
        if (!alive)
            co_return;
        _devices = normalizeDevices(_backend.currentDevices());
        _initialized = true;
        co_await applyEffectiveRoute();
        if (!alive)
            co_return;
        co_await applyVolume(_preferences.volume());
    } catch (const std::exception &error) {
        if (!alive)
            co_return;
        _lastError = exceptionText(error);
        failed = true;
    }
    if (!alive)
        co_return;
    // A coroutine cannot await inside a catch handler, so the flag carries the failure out here.
    // The controller still counts as initialized and asks for the default route.
    if (failed) {
        _initialized = true;
        _route = TtsAudioOutputDevice::autoId();
        const QString fallbackRoute = TtsAudioOutputDevice::autoId();
        co_await queueRoute(fallbackRoute);
        if (!alive)
            co_return;
    }
    notify();
}

QCoro::Task<void> TtsAudioOutputController::ensureDevices()
{
    if (_disposed)
        co_return;
    if (!_devicesKnown && _devicesRead.isSettled()) {
        // The new completion must be in place before readDevices() starts, because that coroutine
        // runs at once and copies _devicesRead as the one it will complete. Callers that arrive
        // during the reading find it unsettled and wait on it instead of starting a second
        // reading.
        _devicesRead = Completion();
        QCoro::Task<void> reading = readDevices();
    }
    const Completion reading = _devicesRead;
    co_await reading.wait();
}

QCoro::Task<void> TtsAudioOutputController::prepareForSound()
{
    // Set before the wait, so that a screen closing during the reading does not end the watch this
    // sound relies on.
    _soundWanted = true;
    co_await ensureDevices();
}

QCoro::Task<void> TtsAudioOutputController::readDevices()
{
    const LifetimeToken alive = _lifetime.token();
    const Completion done = _devicesRead;
    std::optional<QString> failure;
    try {
        co_await _backend.watchDevices();
    } catch (const std::exception &error) {
        failure = exceptionText(error);
    }
    if (alive && !_disposed) {
        // Must precede applyEffectiveRoute(), which takes the saved device as present while this
        // is false. It is set after a failure too, so later sounds do not repeat the reading each
        // time.
        _devicesKnown = true;
        if (failure) {
            // As when the output cannot start: the default device, and the reason on show.
            _lastError = *failure;
            _route = TtsAudioOutputDevice::autoId();
            const QString fallbackRoute = TtsAudioOutputDevice::autoId();
            co_await queueRoute(fallbackRoute);
            if (alive)
                notify();
        } else {
            _devices = normalizeDevices(_backend.currentDevices());
            co_await applyEffectiveRoute();
        }
    }
    // Completed only after the route has been requested and answered, which is what makes a
    // waiting sound start on the right device. It is reached on failure and after destruction as
    // well, through the local copy, so no waiter is left hanging.
    done.complete();
}

std::shared_ptr<void> TtsAudioOutputController::watchDevices()
{
    // Ends the watch when the screen lets go of it.
    struct Watch {
        QPointer<TtsAudioOutputController> output;
        ~Watch()
        {
            if (output)
                output->unwatch();
        }
    };
    auto watch = std::make_shared<Watch>();
    if (_disposed)
        return watch;
    // Filled in only for a watch that is counted, so the handle of a disposed controller takes
    // nothing off the count. The QPointer lets a handle outlive the controller.
    watch->output = this;
    ++_watchers;
    QCoro::Task<void> reading = ensureDevices();
    return watch;
}

void TtsAudioOutputController::unwatch()
{
    _watchers = std::max(0, _watchers - 1);
    if (_watchers == 0 && !_soundWanted && !_disposed)
        QCoro::Task<void> detached = stopWatchingWhenUnwanted();
}

QCoro::Task<void> TtsAudioOutputController::stopWatchingWhenUnwanted()
{
    const LifetimeToken alive = _lifetime.token();
    const Completion reading = _devicesRead;
    co_await reading.wait();
    // A new screen, a sound or another stop may have come in while the reading finished, so
    // everything is checked again after the wait.
    if (!alive || _disposed || _watchers > 0 || _soundWanted || !_devicesKnown)
        co_return;
    // Cleared before the backend is asked to stop, so a request arriving meanwhile starts a new
    // reading rather than relying on a list that is no longer followed.
    _devicesKnown = false;
    notify();
    co_await _backend.stopWatchingDevices();
}

namespace {

// The pointer is a parameter and therefore lives in the coroutine's own frame, independent of the
// lambda that made the call. If the controller is gone, the preparation ends without doing
// anything.
QCoro::Task<void> prepareSoundOn(QPointer<TtsAudioOutputController> output)
{
    if (output)
        co_await output->prepareForSound();
}

} // namespace

std::unique_ptr<TtsPlayback> TtsAudioOutputController::createPlayback()
{
    const QPointer<TtsAudioOutputController> self(this);
    return std::make_unique<RouteReadyTtsPlayback>(_backend.createPlayback(), [self] { return prepareSoundOn(self); });
}

void TtsAudioOutputController::handleDevices(const QList<TtsAudioOutputDevice> &devices)
{
    if (_disposed)
        return;
    _devices = normalizeDevices(devices);
    QCoro::Task<void> detached = applyEffectiveRoute();
    notify();
}

QCoro::Task<void> TtsAudioOutputController::applyEffectiveRoute()
{
    const QString saved = _preferences.selectedDeviceId();
    // Until the devices are read the saved device is taken as present; no
    // sound plays before they are.
    const bool listed = !_devicesKnown || std::any_of(_devices.begin(), _devices.end(),
                                    [&saved](const TtsAudioOutputDevice &device) { return device.id == saved; });
    // Only the route changes here; the saved choice stays. With "usb" saved and missing from a
    // known list the route is "auto", and once "usb" is listed again the next call routes back to
    // it.
    _route = saved != TtsAudioOutputDevice::autoId() && !listed ? TtsAudioOutputDevice::autoId() : saved;
    const LifetimeToken alive = _lifetime.token();
    co_await queueRoute(_route);
    if (alive)
        notify();
}

QCoro::Task<void> TtsAudioOutputController::queueRoute(QString deviceId)
{
    // Take the turn before suspending, so routes follow the order of requests.
    const Completion previous = _routeTail;
    const Completion mine;
    _routeTail = mine;
    const LifetimeToken alive = _lifetime.token();
    co_await previous.wait();
    std::optional<QString> failure;
    try {
        // A turn whose controller is gone skips the backend but still completes below.
        if (alive)
            co_await _backend.selectDevice(deviceId);
    } catch (const std::exception &error) {
        failure = exceptionText(error);
    }
    // Has to happen on failure too: the next route, and shutdown(), wait for this completion.
    mine.complete();
    if (alive && failure) {
        _lastError = QStringLiteral("Could not route TTS audio: ") + *failure;
        notify();
    }
}

QCoro::Task<void> TtsAudioOutputController::applyVolume(double volume)
{
    const LifetimeToken alive = _lifetime.token();
    std::optional<QString> failure;
    try {
        co_await _backend.setVolume(volume);
    } catch (const std::exception &error) {
        failure = exceptionText(error);
    }
    if (alive && failure) {
        _lastError = QStringLiteral("Could not set TTS volume: ") + *failure;
        notify();
    }
}

QCoro::Task<void> TtsAudioOutputController::selectDevice(QString id)
{
    if (_disposed)
        co_return;
    const LifetimeToken alive = _lifetime.token();
    QString trimmed = id.trimmed();
    if (trimmed.isEmpty())
        trimmed = TtsAudioOutputDevice::autoId();
    std::optional<QString> label;
    for (const TtsAudioOutputDevice &device : _devices) {
        if (device.id == trimmed)
            label = device.label;
    }
    if (!label) {
        label = trimmed == TtsAudioOutputDevice::autoId() ? TtsAudioOutputPreferences::defaultDeviceLabel()
                                                          : _preferences.selectedDeviceLabel();
    }
    _preferences = TtsAudioOutputPreferences(trimmed, *label, _preferences.volume());
    // Cleared before routing and saving, so an error shown afterwards comes from a step that ran
    // after this choice.
    _lastError.reset();
    notify();
    co_await applyEffectiveRoute();
    if (!alive || _disposed)
        co_return;
    QCoro::Task<void> saving = savePreferences(QStringLiteral("Could not save audio output preference: "));
    co_await std::move(saving);
}

QCoro::Task<void> TtsAudioOutputController::selectVolume(double volume)
{
    if (_disposed)
        co_return;
    const double normalized = TtsAudioOutputPreferences::normalizeVolume(volume);
    // An unchanged volume after normalizing is neither sent nor saved, and an older error stays on
    // show.
    if (normalized == _preferences.volume())
        co_return;
    const LifetimeToken alive = _lifetime.token();
    _preferences = _preferences.copyWith(normalized);
    _lastError.reset();
    notify();
    co_await applyVolume(normalized);
    if (!alive || _disposed)
        co_return;
    QCoro::Task<void> saving = savePreferences(QStringLiteral("Could not save TTS volume preference: "));
    co_await std::move(saving);
}

QCoro::Task<void> TtsAudioOutputController::savePreferences(QString failurePrefix)
{
    const LifetimeToken alive = _lifetime.token();
    std::optional<QString> failure;
    try {
        co_await _save(_preferences);
    } catch (const std::exception &error) {
        failure = exceptionText(error);
    }
    if (alive && failure) {
        _lastError = failurePrefix + *failure;
        notify();
    }
}

QCoro::Task<void> TtsAudioOutputController::shutdown()
{
    if (_disposed)
        co_return;
    _disposed = true;
    disconnect(&_backend, nullptr, this, nullptr);
    // Waits for the last queued route, and through the chain for those before it, so the backend
    // is not disposed in the middle of a device change.
    const Completion routes = _routeTail;
    co_await routes.wait();
    co_await _backend.dispose();
}

void TtsAudioOutputController::dispose()
{
    QCoro::Task<void> detached = shutdown();
}
