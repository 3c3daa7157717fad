/*
 * Drives one libmpv core through asynchronous requests. Each request gets an id and a Completion
 * in _pending, mpv is called with that id, and the coroutine waits until the reply event or an
 * immediate refusal settles the entry. Events take one path: the wakeup callback queues
 * drainEvents(), which passes each event to handleEvent(), where replies settle requests and
 * property changes update the cached state and emit signals. WAV bytes go the other way, from
 * open() into MemoryStreams, where mpv's threads fetch them under a mutex. terminate() ends it
 * all, and a null _handle marks that state for every method.
 */
#include "features/tts/data/mpv_tts_audio_player.h"

#include "core/common/lumora_exception.h"

#include <QMutex>
#include <QMutexLocker>

#include "features/tts/data/mpv_client_library.h"

#include <algorithm>
#include <cstring>

namespace {

// The constructor registers this scheme and open() builds its addresses from it; the two must
// agree or mpv finds no handler.
const char *const memoryProtocol = "lumora-tts-memory";
// These ids come back in reply_userdata of property changes. Request ids also start at 1, but they
// come back in reply events, and handleEvent() separates the two kinds before it looks at an id.
constexpr quint64 deviceListObserver = 1;
constexpr quint64 coreIdleObserver = 2;
constexpr quint64 durationObserver = 3;
constexpr quint64 positionObserver = 4;
constexpr quint64 volumeObserver = 5;

// Reads one registered WAV from memory on mpv's stream thread.
struct MemoryCursor {
    // Shares the data with the map's entry by reference count, so a stream still being read keeps
    // its bytes when open() clears the map.
    QByteArray bytes;
    qint64 position = 0;
};

int64_t readMemory(void *cookie, char *buffer, uint64_t size)
{
    auto *cursor = static_cast<MemoryCursor *>(cookie);
    // A read near the end is cut short: with 10 bytes, position 8 and size 4 it copies 2, and the
    // next call returns 0, which mpv takes as the end of the stream.
    const qint64 left = cursor->bytes.size() - cursor->position;
    const qint64 count = std::min<qint64>(left, static_cast<qint64>(size));
    if (count <= 0)
        return 0;
    std::memcpy(buffer, cursor->bytes.constData() + cursor->position, static_cast<std::size_t>(count));
    cursor->position += count;
    return count;
}

int64_t seekMemory(void *cookie, int64_t offset)
{
    auto *cursor = static_cast<MemoryCursor *>(cookie);
    // An offset equal to the size is allowed; the next read then reports the end.
    if (offset < 0 || offset > cursor->bytes.size())
        return MPV_ERROR_GENERIC;
    cursor->position = offset;
    return offset;
}

int64_t memorySize(void *cookie) { return static_cast<MemoryCursor *>(cookie)->bytes.size(); }

// Frees the cursor that MemoryStreams::open() allocated; mpv calls it once for each stream opened.
void closeMemory(void *cookie) { delete static_cast<MemoryCursor *>(cookie); }

QString mpvErrorText(int error)
{
    return QString::fromUtf8(MpvClientLibrary::functions().errorString(error));
}

} // namespace

// The WAVs that the stream protocol can open, shared with mpv's threads.
struct MpvTtsAudioPlayer::MemoryStreams {
    QMutex mutex;
    QHash<QString, QByteArray> byUri;
    // Counts on for the life of the player, so no two WAVs share an address. Guarded by the mutex,
    // like the map.
    quint64 next = 1;

    // Called by mpv on a thread of its own. The lock covers only the lookup and the cheap shared
    // copy, so reading the WAV does not hold up the next open().
    static int open(void *userData, char *uri, mpv_stream_cb_info *info)
    {
        auto *streams = static_cast<MemoryStreams *>(userData);
        QByteArray bytes;
        {
            QMutexLocker lock(&streams->mutex);
            const auto it = streams->byUri.constFind(QString::fromUtf8(uri));
            if (it == streams->byUri.constEnd())
                return MPV_ERROR_LOADING_FAILED;
            bytes = *it;
        }
        info->cookie = new MemoryCursor{bytes, 0};
        info->read_fn = readMemory;
        info->seek_fn = seekMemory;
        info->size_fn = memorySize;
        info->close_fn = closeMemory;
        return 0;
    }
};

// Fetching the function table loads the library on first use, so a StateError can leave here
// before any handle exists.
MpvTtsAudioPlayer::MpvTtsAudioPlayer(const Options &options, QObject *parent)
    : TtsAudioPlayer(parent), _mpv(&MpvClientLibrary::functions()), _streams(std::make_shared<MemoryStreams>())
{
    _handle = _mpv->create();
    if (!_handle)
        throw StateError(QStringLiteral("The media player could not be created."));
    // Options go in before initialize(), since several of them, such as config and the script
    // switches, are read while the core starts.
    auto set = [this](const char *name, const QString &value) {
        _mpv->setOptionString(_handle, name, value.toUtf8().constData());
    };
    set("config", QStringLiteral("no"));
    set("terminal", QStringLiteral("no"));
    set("video", QStringLiteral("no"));
    set("vo", QStringLiteral("null"));
    set("idle", QStringLiteral("yes"));
    set("keep-open", QStringLiteral("no"));
    set("audio-display", QStringLiteral("no"));
    set("input-default-bindings", QStringLiteral("no"));
    set("load-scripts", QStringLiteral("no"));
    // Nor the built-in scripts: each one is a Lua interpreter on a thread
    // of its own, kept for as long as the player lives.
    set("osc", QStringLiteral("no"));
    set("load-stats-overlay", QStringLiteral("no"));
    set("load-osd-console", QStringLiteral("no"));
    set("load-auto-profiles", QStringLiteral("no"));
    set("ytdl", QStringLiteral("no"));
    set("title", options.title);
    if (!options.audioOutput.isEmpty())
        set("ao", options.audioOutput);
    // FFmpeg opens network streams; it may only use the protocols allowed
    // here (none by default), so an address cannot reach a local file or
    // another protocol.
    set("stream-lavf-o", QStringLiteral("protocol_whitelist=[%1]")
                             .arg(options.networkProtocols.isEmpty() ? QStringLiteral("none") : options.networkProtocols));
    set("demuxer-lavf-o", QStringLiteral("protocol_whitelist=[%1]")
                              .arg(options.networkProtocols.isEmpty() ? QStringLiteral("none") : options.networkProtocols));
    // A constructor that throws gets no destructor call, so the handle has to be destroyed here.
    if (const int error = _mpv->initialize(_handle); error < 0) {
        _mpv->terminateDestroy(_handle);
        _handle = nullptr;
        throw StateError(QStringLiteral("The media player could not start: %1").arg(mpvErrorText(error)));
    }
    // mpv keeps this raw pointer. The destructor calls terminate() before the members go, so the
    // streams outlive the core that reads them.
    _mpv->streamCbAddRo(_handle, memoryProtocol, _streams.get(), &MemoryStreams::open);
    _mpv->observeProperty(_handle, deviceListObserver, "audio-device-list", MPV_FORMAT_NODE);
    _mpv->observeProperty(_handle, coreIdleObserver, "core-idle", MPV_FORMAT_FLAG);
    _mpv->observeProperty(_handle, durationObserver, "duration", MPV_FORMAT_DOUBLE);
    _mpv->observeProperty(_handle, positionObserver, "time-pos", MPV_FORMAT_DOUBLE);
    _mpv->observeProperty(_handle, volumeObserver, "volume", MPV_FORMAT_DOUBLE);
    // Runs on mpv's threads: it only queues the drain onto this object's thread.
    _mpv->setWakeupCallback(
        _handle,
        [](void *self) {
            QMetaObject::invokeMethod(static_cast<MpvTtsAudioPlayer *>(self), &MpvTtsAudioPlayer::drainEvents,
                                      Qt::QueuedConnection);
        },
        this);
}

MpvTtsAudioPlayer::~MpvTtsAudioPlayer() { terminate(); }

void MpvTtsAudioPlayer::terminate()
{
    // Makes a second call harmless: dispose() may run first and the destructor later.
    if (!_handle)
        return;
    // After this returns no wakeup callback runs; drains already queued are
    // dropped with this object or find no handle.
    _mpv->setWakeupCallback(_handle, nullptr, nullptr);
    _mpv->terminateDestroy(_handle);
    _handle = nullptr;
    // The table is emptied and the handle cleared before any waiter fails, so whatever a failure
    // sets off sees a player that is already ended.
    const auto pending = std::exchange(_pending, {});
    for (const Completion &completion : pending)
        completion.fail(std::make_exception_ptr(StateError(QStringLiteral("The media player was disposed."))));
}

void MpvTtsAudioPlayer::throwIfTerminated() const
{
    if (!_handle)
        throw StateError(QStringLiteral("The media player was disposed."));
}

Completion MpvTtsAudioPlayer::beginRequest(quint64 &id)
{
    // The entry is stored before mpv is called, so the reply always finds it. The caller must pass
    // this id to exactly one request, or the wait stays open until terminate().
    id = _nextRequestId++;
    Completion completion;
    _pending.insert(id, completion);
    return completion;
}

void MpvTtsAudioPlayer::failRequest(quint64 id, int error)
{
    // Settles a request either way: a negative code fails it with mpv's text, and zero or more
    // completes it. Taking the entry out means it is settled only once.
    if (const Completion completion = _pending.take(id); error < 0)
        completion.fail(std::make_exception_ptr(StateError(mpvErrorText(error))));
    else
        completion.complete();
}

QCoro::Task<void> MpvTtsAudioPlayer::setAudioDevice(QString name, QString description)
{
    Q_UNUSED(description) // mpv routes by name alone
    throwIfTerminated();
    quint64 id = 0;
    const Completion reply = beginRequest(id);
    QByteArray value = name.toUtf8();
    // For MPV_FORMAT_STRING mpv expects the address of a char pointer, hence &data. It copies the
    // value during the call, so the local buffer need not outlast it.
    char *data = value.data();
    // A request refused at once gets no reply event, so it is settled here; the wait below then
    // throws the error. The other requests do the same.
    if (const int error = _mpv->setPropertyAsync(_handle, id, "audio-device", MPV_FORMAT_STRING, &data); error < 0)
        failRequest(id, error);
    co_await reply.wait();
}

QCoro::Task<void> MpvTtsAudioPlayer::setVolume(double percent)
{
    throwIfTerminated();
    quint64 id = 0;
    const Completion reply = beginRequest(id);
    // mpv's scale is percent: 120 becomes 100 and -5 becomes 0.
    double value = std::clamp(percent, 0.0, 100.0);
    if (const int error = _mpv->setPropertyAsync(_handle, id, "volume", MPV_FORMAT_DOUBLE, &value); error < 0)
        failRequest(id, error);
    co_await reply.wait();
}

// The task ends when mpv answers the loadfile command, not when the sound has played; the end
// arrives later as MPV_EVENT_END_FILE.
QCoro::Task<void> MpvTtsAudioPlayer::open(QByteArray wavBytes)
{
    throwIfTerminated();
    QString uri;
    {
        QMutexLocker lock(&_streams->mutex);
        // Only the newest WAV stays reachable; an older one is no longer played.
        _streams->byUri.clear();
        uri = QStringLiteral("%1://%2").arg(QLatin1String(memoryProtocol)).arg(_streams->next++);
        _streams->byUri.insert(uri, wavBytes);
    }
    // Cleared before the command goes out, so the end of the previous WAV does not count for this
    // one.
    _completed = false;
    quint64 id = 0;
    const Completion reply = beginRequest(id);
    const QByteArray uriBytes = uri.toUtf8();
    const char *command[] = {"loadfile", uriBytes.constData(), "replace", nullptr};
    if (const int error = _mpv->commandAsync(_handle, id, command); error < 0)
        failRequest(id, error);
    co_await reply.wait();
}

QCoro::Task<void> MpvTtsAudioPlayer::openStream(QUrl address, bool paused)
{
    throwIfTerminated();
    // The pause state is set before the file is loaded, so a stream opened paused makes no sound
    // first.
    co_await setFlag("pause", paused);
    // The player may have been disposed during the wait, so the handle is checked again.
    throwIfTerminated();
    _completed = false;
    // With no old value left, the new stream's length is announced even if it equals the last one,
    // say 180 seconds twice.
    _duration.reset();
    _position = 0;
    quint64 id = 0;
    const Completion reply = beginRequest(id);
    const QByteArray uriBytes = address.toString(QUrl::FullyEncoded).toUtf8();
    const char *command[] = {"loadfile", uriBytes.constData(), "replace", nullptr};
    if (const int error = _mpv->commandAsync(_handle, id, command); error < 0)
        failRequest(id, error);
    co_await reply.wait();
}

QCoro::Task<void> MpvTtsAudioPlayer::play() { return setFlag("pause", false); }
QCoro::Task<void> MpvTtsAudioPlayer::pause() { return setFlag("pause", true); }
QCoro::Task<void> MpvTtsAudioPlayer::setMuted(bool muted) { return setFlag("mute", muted); }

QCoro::Task<void> MpvTtsAudioPlayer::setFlag(const char *name, bool value)
{
    throwIfTerminated();
    quint64 id = 0;
    const Completion reply = beginRequest(id);
    // MPV_FORMAT_FLAG reads an int through the pointer; the address of a bool would be too small.
    int flag = value ? 1 : 0;
    if (const int error = _mpv->setPropertyAsync(_handle, id, name, MPV_FORMAT_FLAG, &flag); error < 0)
        failRequest(id, error);
    co_await reply.wait();
}

QCoro::Task<void> MpvTtsAudioPlayer::stop()
{
    throwIfTerminated();
    quint64 id = 0;
    const Completion reply = beginRequest(id);
    // The file that this ends reports a reason other than end of file, so handleEvent() leaves
    // completed() as it is.
    const char *command[] = {"stop", nullptr};
    if (const int error = _mpv->commandAsync(_handle, id, command); error < 0)
        failRequest(id, error);
    co_await reply.wait();
}

QCoro::Task<void> MpvTtsAudioPlayer::dispose()
{
    terminate();
    co_return;
}

void MpvTtsAudioPlayer::drainEvents()
{
    // The handle is tested on each pass because a slot called from handleEvent() may dispose of
    // the player. A timeout of 0 never blocks the UI thread. One wakeup can stand for many events,
    // so the loop runs until the queue is empty.
    while (_handle) {
        const mpv_event *event = _mpv->waitEvent(_handle, 0);
        if (!event || event->event_id == MPV_EVENT_NONE)
            return;
        handleEvent(*event);
    }
}

void MpvTtsAudioPlayer::handleEvent(const mpv_event &event)
{
    switch (event.event_id) {
    case MPV_EVENT_SET_PROPERTY_REPLY:
    case MPV_EVENT_COMMAND_REPLY:
        if (_pending.contains(event.reply_userdata))
            failRequest(event.reply_userdata, event.error);
        return;
    case MPV_EVENT_END_FILE: {
        const auto *end = static_cast<const mpv_event_end_file *>(event.data);
        if (end->reason == MPV_END_FILE_REASON_EOF) {
            // Set before the signal, so a slot that asks completed() gets the new answer.
            _completed = true;
            Q_EMIT completedChanged(true);
        } else if (end->reason == MPV_END_FILE_REASON_ERROR) {
            Q_EMIT errorOccurred(mpvErrorText(end->error));
        }
        // A file replaced or stopped on purpose is no event for the caller.
        return;
    }
    case MPV_EVENT_PROPERTY_CHANGE: {
        const auto *property = static_cast<const mpv_event_property *>(event.data);
        if (event.reply_userdata == coreIdleObserver) {
            // core-idle is 0 while sound is running. A property without a value comes with another
            // format; the data is then not read and it counts as not playing.
            const bool playing = property->format == MPV_FORMAT_FLAG && *static_cast<const int *>(property->data) == 0;
            if (playing != _playing) {
                _playing = playing;
                Q_EMIT playingChanged(playing);
            }
            return;
        }
        if (event.reply_userdata == durationObserver || event.reply_userdata == positionObserver
            || event.reply_userdata == volumeObserver) {
            // Without a file, duration and time-pos have no value and no double to read; the last
            // values stay.
            if (property->format != MPV_FORMAT_DOUBLE)
                return;
            const double value = *static_cast<const double *>(property->data);
            if (event.reply_userdata == positionObserver) {
                _position = value;
            } else if (event.reply_userdata == volumeObserver) {
                _volume = value;
            } else if (_duration != value) {
                _duration = value;
                Q_EMIT durationChanged(value);
            }
            return;
        }
        if (event.reply_userdata != deviceListObserver || property->format != MPV_FORMAT_NODE)
            return;
        const auto *node = static_cast<const mpv_node *>(property->data);
        QList<TtsPlayerAudioDevice> devices;
        if (node->format == MPV_FORMAT_NODE_ARRAY) {
            for (int i = 0; i < node->u.list->num; ++i) {
                const mpv_node &entry = node->u.list->values[i];
                if (entry.format != MPV_FORMAT_NODE_MAP)
                    continue;
                TtsPlayerAudioDevice device;
                for (int k = 0; k < entry.u.list->num; ++k) {
                    // Keys and values of a node map are parallel arrays, so index k names the
                    // pair. Entries other than strings are passed over, and a field not found
                    // stays empty.
                    const mpv_node &value = entry.u.list->values[k];
                    if (value.format != MPV_FORMAT_STRING)
                        continue;
                    if (std::strcmp(entry.u.list->keys[k], "name") == 0)
                        device.name = QString::fromUtf8(value.u.string);
                    else if (std::strcmp(entry.u.list->keys[k], "description") == 0)
                        device.description = QString::fromUtf8(value.u.string);
                }
                devices.append(device);
            }
        }
        // The whole list is replaced, even by an empty one, before the signal tells of it.
        _devices = devices;
        Q_EMIT audioDevicesChanged(_devices);
        return;
    }
    default:
        return;
    }
}
