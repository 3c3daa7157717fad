/*
 * Lists the sound outputs and creates playbacks that follow the user's device and volume. While
 * devices are watched, a player made only for that reports its raw list; publish() filters it
 * through deviceList() and isOutputDevice(), stores it and signals it. Selecting a device or
 * volume only stores the choice, and the playbacks from createPlayback() read it through callbacks
 * when they need it. After dispose() no new list is published and no watch starts.
 */
#include "features/tts/data/player_tts_audio_output_backend.h"

#include "features/tts/data/mpv_tts_audio_player.h"
#include "features/tts/data/wave_file_tts_playback.h"
#include "features/tts/domain/tts_audio_output_preferences.h"

#include <QRegularExpression>

#include <algorithm>

PlayerTtsAudioOutputBackend::PlayerTtsAudioOutputBackend(Clock &clock, PlayerFactory createPlayer,
                                                         WavePlayerLauncher &waveLauncher,
                                                         std::function<QString()> temporaryDirectory, QObject *parent)
    : TtsAudioOutputBackend(parent), _clock(clock), _createPlayer(std::move(createPlayer)),
      _waveLauncher(waveLauncher), _temporaryDirectory(std::move(temporaryDirectory))
{
}

// Tells the callbacks held by playbacks that this object must no longer be read.
PlayerTtsAudioOutputBackend::~PlayerTtsAudioOutputBackend() { *_alive = false; }

PlayerTtsAudioOutputBackend::PlayerFactory PlayerTtsAudioOutputBackend::mpvPlayers(const QString &audioOutput)
{
    return [audioOutput](const QString &title) {
        // deleteLater leaves the deletion to the event loop, so the last reference may be dropped
        // inside one of the player's own signals.
        return std::shared_ptr<TtsAudioPlayer>(new MpvTtsAudioPlayer({title, audioOutput, {}}),
                                               [](TtsAudioPlayer *player) { player->deleteLater(); });
    };
}

QCoro::Task<void> PlayerTtsAudioOutputBackend::initialize()
{
    if (_initialized || _disposed)
        co_return;
    _initialized = true;
}

QCoro::Task<void> PlayerTtsAudioOutputBackend::watchDevices()
{
    if (_disposed || _devicePlayer)
        co_return;
    _devicePlayer = _createPlayer(QStringLiteral("Lumora TTS audio devices"));
    QObject::connect(_devicePlayer.get(), &TtsAudioPlayer::audioDevicesChanged, this,
                     [this](const QList<TtsPlayerAudioDevice> &devices) { publish(devices); });
    // Publishes what the player knows so far. A player that has no list yet still yields the
    // default device, and its signal brings the rest.
    publish(_devicePlayer->audioDevices());
}

QCoro::Task<void> PlayerTtsAudioOutputBackend::stopWatchingDevices()
{
    // Taken out before the wait, so a watch started meanwhile makes a player of its own.
    if (const std::shared_ptr<TtsAudioPlayer> player = std::exchange(_devicePlayer, nullptr)) {
        // Disconnected before the wait, so a list that arrives during disposal is not published.
        QObject::disconnect(player.get(), nullptr, this, nullptr);
        co_await player->dispose();
    }
}

namespace {

bool isSoundServerSink(const QString &name)
{
    return name.startsWith(QLatin1String("pulse/")) || name.startsWith(QLatin1String("pipewire/"));
}

} // namespace

bool PlayerTtsAudioOutputBackend::isOutputDevice(const QString &name, bool soundServerListed)
{
    // A usable name has a driver and a device around the first slash: "pulse/abc" passes, while
    // "alsa" and "pulse/" do not.
    const qsizetype slash = name.indexOf(QLatin1Char('/'));
    if (slash <= 0 || slash == name.size() - 1)
        return false; // a driver's own default; "auto" stands for it
    const QStringView driver = QStringView(name).left(slash);
    const QStringView device = QStringView(name).mid(slash + 1);
    if (driver == u"pulse" || driver == u"pipewire" || driver == u"wasapi" || driver == u"coreaudio")
        return true;
    // Once a sound server's sinks are listed, alsa entries are dropped. Without one,
    // "alsa/hw:CARD=PCH,DEV=0" passes the pattern below and "alsa/default" does not.
    if (driver != u"alsa" || soundServerListed)
        return false;
    // A sound card's own outputs carry its name; plugins and bridges do not.
    static const QRegularExpression card(QStringLiteral(R"(^(sysdefault|front|hdmi|iec958|hw|plughw):.*CARD=.+)"));
    return card.match(device).hasMatch();
}

QList<TtsAudioOutputDevice> PlayerTtsAudioOutputBackend::deviceList(const QList<TtsPlayerAudioDevice> &playerDevices)
{
    // Needs a pass of its own, because a sink may stand after the alsa entries whose fate it
    // decides.
    const bool soundServer = std::any_of(playerDevices.begin(), playerDevices.end(), [](const TtsPlayerAudioDevice &device) {
        return isSoundServerSink(device.name.trimmed());
    });
    QList<TtsAudioOutputDevice> devices;
    // Keeps ids unique: a repeated id replaces the earlier entry in its old place, so the last
    // description wins and the order holds.
    auto put = [&devices](const TtsAudioOutputDevice &device) {
        for (TtsAudioOutputDevice &existing : devices) {
            if (existing.id == device.id) {
                existing = device;
                return;
            }
        }
        devices.append(device);
    };
    for (const TtsPlayerAudioDevice &playerDevice : playerDevices) {
        const QString id = playerDevice.name.trimmed();
        if (id.isEmpty() || id == QLatin1String("no"))
            continue;
        if (id == TtsAudioOutputDevice::autoId()) {
            put(TtsAudioOutputDevice::defaultDevice());
            continue;
        }
        if (!isOutputDevice(id, soundServer))
            continue;
        const QString description = playerDevice.description.trimmed();
        put({id, description.isEmpty() ? id : description, false});
    }
    // Ensures the default is there even for an empty list. If "auto" was listed it keeps its
    // place; otherwise it goes last.
    put(TtsAudioOutputDevice::defaultDevice());
    return devices;
}

void PlayerTtsAudioOutputBackend::publish(const QList<TtsPlayerAudioDevice> &playerDevices)
{
    if (_disposed)
        return;
    _devices = deviceList(playerDevices);
    Q_EMIT devicesChanged(_devices);
}

QString PlayerTtsAudioOutputBackend::labelOf(const QString &deviceId) const
{
    for (const TtsAudioOutputDevice &device : _devices) {
        if (device.id == deviceId)
            return device.label;
    }
    // A device that is not in the current list, for example before any watch, is shown by its id.
    return deviceId;
}

QCoro::Task<void> PlayerTtsAudioOutputBackend::selectDevice(QString id)
{
    if (_disposed)
        co_return;
    const QString trimmed = id.trimmed();
    // The id is not compared with _devices, so a choice may name an output that is currently not
    // listed.
    _selectedDeviceId = trimmed.isEmpty() ? TtsAudioOutputDevice::autoId() : trimmed;
}

QCoro::Task<void> PlayerTtsAudioOutputBackend::setVolume(double volume)
{
    _volume = TtsAudioOutputPreferences::normalizeVolume(volume);
    co_return;
}

std::unique_ptr<TtsPlayback> PlayerTtsAudioOutputBackend::createPlayback()
{
    // The playback may outlive this backend: it reads the choices through a
    // weak view and falls back to the defaults once the backend is gone.
    const std::weak_ptr<bool> alive = _alive;
    // The flag is checked before any member is touched. The choice is read at each call, so a
    // later selection reaches playbacks that already exist.
    auto deviceId = [this, alive] { return alive.lock() && *alive.lock() ? _selectedDeviceId : TtsAudioOutputDevice::autoId(); };
    auto label = [this, alive](const QString &id) { return alive.lock() && *alive.lock() ? labelOf(id) : id; };
    auto volume = [this, alive] { return alive.lock() && *alive.lock() ? _volume : 1.0; };
    auto fallback = std::make_unique<WaveFileTtsPlayback>(_clock, _waveLauncher, _temporaryDirectory);
    // Copied so that the playback can create players without this object.
    PlayerFactory create = _createPlayer;
    return std::make_unique<RoutedPlayerTtsPlayback>(
        _clock, [create] { return create(QStringLiteral("Lumora TTS")); }, std::move(fallback), deviceId, label,
        volume);
}

QCoro::Task<void> PlayerTtsAudioOutputBackend::dispose()
{
    if (_disposed)
        co_return;
    // Set before the wait, so a second call returns at once and a watch cannot start in the
    // meantime.
    _disposed = true;
    co_await stopWatchingDevices();
}
