/*
 * Fetches the media assets through the facade, then fills two side maps in the background: image
 * files by one lookup per image, audio durations by a sequential pass on a probe player.
 * importMedia ends by running load again, so a new asset takes the same path. Overtaken lookups,
 * probes and previews find that the generation number they captured no longer matches the member
 * counter, and give up. After a suspension the lifetime token is tested before a counter is read,
 * because the controller itself may be gone by then. State changes reach listeners through notify.
 */
#include "features/widgets/presentation/controllers/widget_media_library_controller.h"

#include "core/common/lumora_exception.h"
#include "features/widgets/presentation/widget_failure_text.h"
#include "features/widgets/application/widget_studio_facade.h"
#include "ui/localization/translator.h"

namespace {

// Lets a player finish its release after the controller is gone.
QCoro::Task<void> releaseMediaLibraryPlayer(std::unique_ptr<WidgetMediaPlayer> player)
{
    try {
        // The player is a by-value parameter, so the coroutine frame owns it and destroys it only
        // once this await has finished.
        co_await player->dispose();
    } catch (...) {
        // Nothing is left to tell.
    }
}

} // namespace

WidgetMediaLibraryController::WidgetMediaLibraryController(WidgetStudioFacade &facade,
                                                           std::optional<WidgetMediaKind> kind,
                                                           WidgetMediaPlayerFactory players,
                                                           const Translator &translator, QObject *parent)
    : QObject(parent), _facade(facade), _kind(kind), _players(std::move(players)), _translator(translator)
{
}

WidgetMediaLibraryController::~WidgetMediaLibraryController() { dispose(); }

std::optional<double> WidgetMediaLibraryController::durationOf(const QString &assetId) const
{
    // Entries exist only for lengths above zero, since the three places that insert test for that.
    // load leaves this map alone, so a length learned once survives a reload.
    const auto found = _durations.constFind(assetId);
    if (found == _durations.cend())
        return std::nullopt;
    return *found;
}

std::optional<std::optional<QString>> WidgetMediaLibraryController::imageFileFor(const QString &assetId) const
{
    // The outer optional tells whether the lookup has ended, the inner one whether it found a
    // file. A lookup that threw is stored like a missing file, so it also ends the waiting state.
    const auto found = _imageFiles.constFind(assetId);
    if (found == _imageFiles.cend())
        return std::nullopt;
    return *found;
}

void WidgetMediaLibraryController::notify()
{
    if (!_disposed)
        Q_EMIT changed();
}

QCoro::Task<void> WidgetMediaLibraryController::load()
{
    // The token is a local of the coroutine, so it can still be tested after an await during which
    // the controller was destroyed.
    const LifetimeToken alive = _lifetime.token();
    if (_disposed)
        co_return;
    QList<WidgetMediaAsset> assets;
    try {
        // Two statements: GCC mishandles co_await inside a conditional.
        if (_kind)
            assets = co_await _facade.mediaAssetsOfKind(*_kind);
        else
            assets = co_await _facade.mediaAssets();
    } catch (...) {
        if (!alive)
            co_return;
        // A failed load keeps the previous assets and their maps and only adds the error. _loading
        // starts true and is never set again, so it covers the first load and not later reloads.
        _loading = false;
        _error = _translator.text(QStringLiteral("ui.couldNotLoadTheMediaLibrary_03ec9a"));
        notify();
        co_return;
    }
    if (!alive)
        co_return;
    _assets = assets;
    _imageFiles.clear();
    // Raising the number here makes lookups started for the previous list drop their results
    // instead of writing into the map just cleared. With lists 1 and 2, a late answer carrying 1
    // no longer equals 2.
    const int generation = ++_loadGeneration;
    _loading = false;
    _error.reset();
    notify();
    // The lookups are not awaited: a QCoro task starts running when it is called and goes on after
    // its handle is dropped. The list is already announced, and each image announces itself when
    // its file is known.
    for (const WidgetMediaAsset &asset : std::as_const(_assets))
        if (asset.mediaKind == WidgetMediaKind::image)
            lookUpImageFile(asset.assetId, generation);
    probeDurations(assets);
}

QCoro::Task<void> WidgetMediaLibraryController::lookUpImageFile(QString assetId, int loadGeneration)
{
    const LifetimeToken alive = _lifetime.token();
    std::optional<QString> file;
    try {
        file = co_await _facade.mediaFileFor(assetId);
    } catch (...) {
        file.reset();
    }
    if (!alive || loadGeneration != _loadGeneration)
        co_return;
    _imageFiles.insert(assetId, file);
    notify();
}

QCoro::Task<std::optional<WidgetMediaAsset>> WidgetMediaLibraryController::importMedia(WidgetMediaKind kind,
                                                                                      QString filePath)
{
    const LifetimeToken alive = _lifetime.token();
    if (_disposed || _importing)
        co_return std::nullopt;
    // Stays set until the reload after the import has ended too, so a second import cannot start
    // in between.
    _importing = true;
    _error.reset();
    notify();
    std::optional<WidgetMediaAsset> imported;
    try {
        imported = co_await _facade.importMedia(kind, filePath);
        if (!alive)
            co_return std::nullopt;
        // load catches a failed fetch itself and sets its own error. The imported asset is then
        // still returned, although the list could not be refreshed.
        co_await load();
    } catch (...) {
        if (!alive)
            co_return std::nullopt;
        _error = _translator.text(QStringLiteral("ui.importFailedError_8f5f4c"),
                                  {{QStringLiteral("error"), widgetFailureText(std::current_exception())}});
        imported.reset();
    }
    if (!alive)
        co_return std::nullopt;
    _importing = false;
    notify();
    co_return imported;
}

WidgetMediaPlayer &WidgetMediaLibraryController::previewPlayer()
{
    // Created once and reused, so these connections are made a single time. Callers must rule out
    // a disposed controller first, or a new player would appear after the release.
    if (!_previewPlayer) {
        _previewPlayer = _players(QStringLiteral("Lumora Media Preview"));
        connect(_previewPlayer.get(), &WidgetMediaPlayer::completed, this, [this] {
            if (!_playing)
                return;
            _playing.reset();
            notify();
        });
        connect(_previewPlayer.get(), &WidgetMediaPlayer::errorOccurred, this, [this](const QString &message) {
            _playing.reset();
            _error = _translator.text(QStringLiteral("ui.audioPreviewFailedError_3958d4"),
                                      {{QStringLiteral("error"), message}});
            notify();
        });
        connect(_previewPlayer.get(), &WidgetMediaPlayer::durationChanged, this, [this](double seconds) {
            // Lengths are credited to the asset marked as playing; without one there is no key to
            // store them under.
            if (_playing && seconds > 0) {
                _durations.insert(*_playing, seconds);
                notify();
            }
        });
    }
    return *_previewPlayer;
}

QCoro::Task<void> WidgetMediaLibraryController::toggleAudioPreview(WidgetMediaAsset asset)
{
    const LifetimeToken alive = _lifetime.token();
    if (_disposed || asset.mediaKind != WidgetMediaKind::audio)
        co_return;
    // A later press takes over from a start still on its way.
    const int generation = ++_previewGeneration;
    WidgetMediaPlayer &player = previewPlayer();
    try {
        // Pressing the playing sound clears the mark before the stop is awaited, so listeners see
        // it end at once. The generation was raised above this test, so the press also cancels
        // another sound that is still being opened.
        if (_playing == asset.assetId) {
            _playing.reset();
            notify();
            co_await player.stop();
            co_return;
        }
        const std::optional<QString> file = co_await _facade.mediaFileFor(asset.assetId);
        if (!alive || generation != _previewGeneration)
            co_return;
        if (!file) {
            _error = _translator.text(QStringLiteral("ui.audioFileIsUnavailable_b84205"));
            notify();
            co_return;
        }
        // Each await gives a later press or dispose a chance to run, which is why the same test
        // follows every step up to play.
        co_await player.stop();
        if (!alive || generation != _previewGeneration)
            co_return;
        co_await player.open(*file);
        if (!alive || generation != _previewGeneration)
            co_return;
        co_await player.setVolume(100);
        if (!alive || generation != _previewGeneration)
            co_return;
        // Marked before play is awaited, so listeners show the sound as playing without waiting
        // for that call. If play throws, the handler below takes the mark back.
        _playing = asset.assetId;
        _error.reset();
        if (const std::optional<double> seconds = player.durationSeconds(); seconds && *seconds > 0)
            _durations.insert(asset.assetId, *seconds);
        notify();
        co_await player.play();
    } catch (...) {
        // An overtaken attempt stays silent, since its error would otherwise clear the mark of the
        // newer preview.
        if (!alive || generation != _previewGeneration)
            co_return;
        _playing.reset();
        _error = _translator.text(QStringLiteral("ui.audioPreviewFailedError_3958d4"),
                                  {{QStringLiteral("error"), widgetFailureText(std::current_exception())}});
        notify();
    }
}

QCoro::Task<void> WidgetMediaLibraryController::probeDurations(QList<WidgetMediaAsset> assets)
{
    const LifetimeToken alive = _lifetime.token();
    // Raised before the check for an empty list, so a reload without sounds also ends the pass of
    // the previous list.
    const int generation = ++_probeGeneration;
    QList<WidgetMediaAsset> sounds;
    for (const WidgetMediaAsset &asset : std::as_const(assets))
        if (asset.mediaKind == WidgetMediaKind::audio)
            sounds.append(asset);
    if (sounds.isEmpty())
        co_return;
    if (!_probePlayer)
        _probePlayer = _players(QStringLiteral("Lumora Media Probe"));
    // One player measures the sounds one after another; opening a file is enough to ask for its
    // length, so nothing is played here.
    for (const WidgetMediaAsset &asset : std::as_const(sounds)) {
        if (!alive || generation != _probeGeneration)
            co_return;
        try {
            const std::optional<QString> file = co_await _facade.mediaFileFor(asset.assetId);
            if (!alive || generation != _probeGeneration)
                co_return;
            if (!file)
                continue;
            co_await _probePlayer->open(*file);
            if (!alive || generation != _probeGeneration)
                co_return;
            if (const std::optional<double> seconds = _probePlayer->durationSeconds(); seconds && *seconds > 0) {
                _durations.insert(asset.assetId, *seconds);
                notify();
            }
        } catch (...) {
            if (!alive)
                co_return;
            // One asset that cannot be measured keeps its "—".
        }
    }
    try {
        co_await _probePlayer->stop();
    } catch (...) {
        // The pass is over either way.
    }
}

void WidgetMediaLibraryController::dispose()
{
    if (_disposed)
        return;
    _disposed = true;
    // Raising both counters and ending the lifetime makes suspended passes stop at their next
    // test.
    ++_probeGeneration;
    ++_previewGeneration;
    _lifetime.dispose();
    if (_previewPlayer) {
        // The player outlives this call while its release runs, so its signals must be cut off
        // from the controller first. The probe player was never connected and needs no such step.
        _previewPlayer->disconnect(this);
        releaseMediaLibraryPlayer(std::move(_previewPlayer));
    }
    if (_probePlayer)
        releaseMediaLibraryPlayer(std::move(_probePlayer));
}

#include "moc_widget_media_library_controller.cpp"
