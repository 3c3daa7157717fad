/*
 * Drives an embedded web page that plays Apple Music: a status answer decides whether the page is
 * created, then scripts go into it and JSON messages come back. Those messages, command results
 * and failures end up in plain fields, and `changed()` tells listeners to read them again. Work
 * that waits is written as coroutines, so after a wait the code checks the lifetime token, the
 * disposed flag and, for page work, the view generation before it touches anything. Setup and
 * commands share one busy flag, while volume updates run beside them without it.
 */
#include "features/apple_music/application/apple_music_prototype_controller.h"

#include "core/common/clock.h"
#include "core/common/json.h"
#include "core/common/lumora_exception.h"
#include "features/music/application/music_request_coordinator.h"

#include <algorithm>

namespace {

bool appleSameOrigin(const QUrl &a, const QUrl &b)
{
    return a.isValid() && b.isValid() && a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
           a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && a.port(a.scheme() == QLatin1String("https") ? 443 : 80) ==
                                                                       b.port(b.scheme() == QLatin1String("https") ? 443 : 80);
}

// A missing or null field gives no value, and a value that is not text comes back as its JSON
// text, so the number 5 reads as "5".
std::optional<QString> appleText(const Json &object, const char *key)
{
    if (!object.contains(key) || object[key].is_null())
        return std::nullopt;
    if (object[key].is_string())
        return fromJsonString(object[key].get<std::string>());
    return dumpJsonText(object[key]);
}

// The page shows the failure's own words; the class prefix of its text form
// ("Bad state: ") is for the log.
QString appleFailureText(const std::exception &error)
{
    return failureMessage(error);
}

} // namespace

// The core's two objects are kept as pointers and the clock as a reference, so they must stay
// alive while the controller uses them.
AppleMusicPrototypeController::AppleMusicPrototypeController(AppleMusicCore core, Clock &clock,
                                                             AppleMusicPlayerViewFactory viewFactory, QObject *parent)
    : QObject(parent), _api(&core.api), _coordinator(&core.coordinator), _clock(clock),
      _viewFactory(std::move(viewFactory))
{
    listenTo(*_coordinator);
}

AppleMusicPrototypeController::~AppleMusicPrototypeController()
{
    dispose();
}

void AppleMusicPrototypeController::notify()
{
    if (!_disposed)
        Q_EMIT changed();
}

void AppleMusicPrototypeController::listenTo(MusicRequestCoordinator &coordinator)
{
    // Dropping the old connection first keeps a replaced coordinator from still driving the
    // volume.
    QObject::disconnect(_coordinatorListener);
    // Only a changed volume reaches the page.
    _coordinatorListener = connect(&coordinator, &MusicRequestCoordinator::changed, this, [this] {
        // The task is started and not awaited; it carries on by itself after the handle goes away.
        QCoro::Task<void> applying = applyVolume(false);
        Q_UNUSED(applying);
    });
}

// The leading `window.lumoraApple &&` makes the script do nothing while the page has not defined
// that object, instead of raising a script error.
QString AppleMusicPrototypeController::commandScript(const QString &name)
{
    return QStringLiteral("window.lumoraApple && window.lumoraApple.%1();").arg(name);
}

// The trimmed query is written as JSON text, quotes and escapes included, so a quotation mark in
// it stays inside the script's string argument.
QString AppleMusicPrototypeController::searchPlayScript(const QString &query)
{
    return QStringLiteral("window.lumoraApple && window.lumoraApple.searchPlay(%1);")
        .arg(dumpJsonText(Json(query.trimmed())));
}

// Tries three routes, each in its own try block so that one failing does not stop the others: the
// page's own function, the MusicKit instance, then each audio or video element. Elements are also
// muted at 0.0001 or below.
QString AppleMusicPrototypeController::volumeScript(double volume)
{
    const QString v = QString::number(volume, 'g', 6);
    return QStringLiteral("(function(v){"
                          "try{if(window.lumoraApple&&typeof window.lumoraApple.setVolume==='function')"
                          "window.lumoraApple.setVolume(v);}catch(e){}"
                          "try{if(window.MusicKit&&window.MusicKit.getInstance){var m=window.MusicKit.getInstance();"
                          "if(m)m.volume=v;}}catch(e){}"
                          "try{document.querySelectorAll('audio,video').forEach(function(el){"
                          "try{el.muted=(v<=0.0001);el.volume=v;}catch(e){}});}catch(e){}"
                          "return true;})(%1);")
        .arg(v);
}

QCoro::Task<void> AppleMusicPrototypeController::initialize()
{
    const LifetimeToken alive = _lifetime.token();
    _busy = true;
    _message.reset();
    _statusFailed = false;
    notify();
    std::optional<QString> failure;
    bool statusRead = false;
    try {
        AppleMusicPrototypeStatus status = co_await _api->status(_clock);
        // `alive` is tested first because reading `_disposed` needs an object that still exists.
        if (!alive || _disposed)
            co_return;
        _status = status;
        statusRead = true;
        notify();
        if (status.enabled && status.configured)
            co_await createView();
    } catch (const std::exception &error) {
        failure = appleFailureText(error);
    }
    if (!alive || _disposed)
        co_return;
    if (failure) {
        _message = failure;
        // Only a failure before the status arrived counts as a failed status; one from creating
        // the view sets the message alone.
        _statusFailed = !statusRead;
    }
    _busy = false;
    notify();
}

// Does nothing while a view exists, so a reload has to tear the old one down first. The new
// generation number lets a coroutine that resumes later see that its view has been replaced.
// Errors while the view initializes or loads become the message here and do not reach the caller.
QCoro::Task<void> AppleMusicPrototypeController::createView()
{
    if (_view || _disposed || !_viewFactory)
        co_return;
    const LifetimeToken alive = _lifetime.token();
    const int generation = ++_viewGeneration;
    std::unique_ptr<AppleMusicPlayerView> created = _viewFactory();
    AppleMusicPlayerView *view = created.get();
    _view = std::move(created);
    try {
        co_await view->initialize(pageBackground);
        if (!alive)
            co_return;
        if (_disposed || generation != _viewGeneration || _view.get() != view)
            co_return;
        // Both listeners are connected before the load starts, so early messages and load errors
        // are not missed.
        _messageListener = connect(view, &AppleMusicPlayerView::messageReceived, this,
                                   [this](const QString &message, const QUrl &address) { handleMessage(message, address); });
        _loadErrorListener = connect(view, &AppleMusicPlayerView::loadFailed, this, [this](const QString &status) {
            _message = QStringLiteral("Apple Music WebView load error: ") + status;
            notify();
        });
        view->load(_api->playerUrl());
        // Not awaited, because the repeats take over two seconds and would hold up the caller,
        // which keeps the busy flag set during first setup.
        QCoro::Task<void> applying = applyVolume(true);
        Q_UNUSED(applying);
        notify();
    } catch (const std::exception &error) {
        if (alive && !_disposed) {
            _message = appleFailureText(error);
            notify();
        }
    }
}

bool AppleMusicPrototypeController::handleMessage(const QString &message, const QUrl &documentAddress)
{
    if (_disposed)
        return false;
    // Only the player page itself may speak to the program.
    if (!appleSameOrigin(documentAddress, _api->playerUrl()))
        return false;
    Json json;
    try {
        json = parseJson(message);
    } catch (const FormatException &) {
        return false;
    }
    if (!json.is_object() || appleText(json, "type") != QStringLiteral("appleMusic"))
        return false;
    const std::optional<QString> event = appleText(json, "event");
    if (event == QStringLiteral("ready")) {
        _ready = true;
        notify();
        // The volume sent at load time may have reached the page before its player existed, so it
        // is sent again even if unchanged.
        QCoro::Task<void> applying = applyVolume(true);
        Q_UNUSED(applying);
        return true;
    }
    if (event == QStringLiteral("authorized")) {
        _authorized = json.contains("authorized") && json["authorized"].is_boolean() && json["authorized"].get<bool>();
        notify();
        return true;
    }
    if (event == QStringLiteral("track")) {
        if (!json.contains("track") || !json["track"].is_object())
            return false;
        const Json &track = json["track"];
        // Each message replaces all three fields, so one that a new track leaves out is cleared
        // and not carried over from the previous track.
        _title = appleText(track, "title");
        _artist = appleText(track, "artist");
        _artworkUrl = appleText(track, "artworkUrl");
        notify();
        return true;
    }
    if (event == QStringLiteral("error")) {
        _message = appleText(json, "message").value_or(QStringLiteral("Apple Music error"));
        notify();
        return true;
    }
    return false;
}

// The script is taken by value so that it lives in the coroutine across the wait. The busy flag is
// also set during `initialize()`, so commands are dropped then too.
QCoro::Task<void> AppleMusicPrototypeController::command(QString script)
{
    // One command at a time: a second one while the first runs is dropped.
    if (!_view || !_view->isInitialized() || _disposed || _busy)
        co_return;
    const LifetimeToken alive = _lifetime.token();
    _busy = true;
    _message.reset();
    notify();
    std::optional<QString> failure;
    try {
        co_await _view->runScript(script);
    } catch (const std::exception &error) {
        failure = appleFailureText(error);
    }
    if (!alive || _disposed)
        co_return;
    if (failure)
        _message = failure;
    _busy = false;
    notify();
}

QCoro::Task<void> AppleMusicPrototypeController::authorize()
{
    return command(commandScript(QStringLiteral("authorize")));
}

QCoro::Task<void> AppleMusicPrototypeController::searchPlay(QString query)
{
    if (query.trimmed().isEmpty())
        co_return;
    co_await command(searchPlayScript(query));
}

QCoro::Task<void> AppleMusicPrototypeController::pause()
{
    return command(commandScript(QStringLiteral("pause")));
}

QCoro::Task<void> AppleMusicPrototypeController::next()
{
    return command(commandScript(QStringLiteral("next")));
}

// With retry the script runs up to three times: at once, about 700 ms later, and about 1500 ms
// after that. Without it there is one run, and only for a volume that differs from the last one
// sent.
QCoro::Task<void> AppleMusicPrototypeController::applyVolume(bool retry)
{
    if (!_view || !_view->isInitialized() || _disposed)
        co_return;
    const LifetimeToken alive = _lifetime.token();
    // Clamping keeps the value in the range media elements accept, so 1.4 is sent as 1.0.
    const double volume = std::clamp(_coordinator->settings().playbackVolume(), 0.0, 1.0);
    if (!retry && _lastVolume == volume)
        co_return;
    // Stored before the script runs, so a coordinator change with the same volume during the wait
    // sends nothing more.
    _lastVolume = volume;
    const int generation = _viewGeneration;
    AppleMusicPlayerView *view = _view.get();
    const QString script = volumeScript(volume);
    const int runs = retry ? 3 : 1;
    for (int run = 0; run < runs; ++run) {
        if (run > 0) {
            co_await _clock.sleep(std::chrono::duration_cast<Clock::Duration>(run == 1 ? firstVolumeRetry
                                                                                       : secondVolumeRetry));
            // The plain `view` pointer may be dangling after a wait; it is only compared here, and
            // used again only if it is still the current view.
            if (!alive || _disposed || generation != _viewGeneration || _view.get() != view)
                co_return;
        }
        try {
            co_await view->runScript(script);
        } catch (const std::exception &) {
            // A page that cannot take the volume yet gets it on the next run.
        }
        if (!alive || _disposed || generation != _viewGeneration || _view.get() != view)
            co_return;
    }
}

// Contains no wait, so it has finished by the time the call returns, which `dispose()` relies on.
// Moving the view out and raising the generation first makes waiting volume runs stop. Clearing
// the last volume lets the next page receive it even if unchanged.
QCoro::Task<void> AppleMusicPrototypeController::teardownView()
{
    std::unique_ptr<AppleMusicPlayerView> old = std::move(_view);
    ++_viewGeneration;
    _ready = false;
    _authorized = false;
    _lastVolume.reset();
    QObject::disconnect(_messageListener);
    QObject::disconnect(_loadErrorListener);
    if (old) {
        try {
            old->stop();
        } catch (const std::exception &) {
        }
        old.reset();
    }
    notify();
    co_return;
}

QCoro::Task<void> AppleMusicPrototypeController::reloadPlayer()
{
    const LifetimeToken alive = _lifetime.token();
    co_await teardownView();
    if (!alive || _disposed)
        co_return;
    co_await createView();
}

// Does nothing when both objects are the same as before. Otherwise the current page stays loaded
// and gets the new coordinator's volume.
void AppleMusicPrototypeController::replaceCore(AppleMusicCore core)
{
    if (&core.api == _api && &core.coordinator == _coordinator)
        return;
    _api = &core.api;
    _coordinator = &core.coordinator;
    listenTo(*_coordinator);
    QCoro::Task<void> applying = applyVolume(true);
    Q_UNUSED(applying);
}

// The flag is set first so that the teardown emits no `changed()`. A second call, such as the
// destructor's after an explicit one, returns at once.
void AppleMusicPrototypeController::dispose()
{
    if (_disposed)
        return;
    _disposed = true;
    QObject::disconnect(_coordinatorListener);
    QCoro::Task<void> tearing = teardownView();
    Q_UNUSED(tearing);
    _lifetime.dispose();
}

#include "moc_apple_music_prototype_controller.cpp"
#include "moc_apple_music_player_view.cpp"
