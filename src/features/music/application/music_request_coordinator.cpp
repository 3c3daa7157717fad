/*
 * Joins link requests and Spotify requests into one music queue: it reads chat commands, applies
 * the limits, passes requests on to the two controllers and derives their combined state. A chat
 * command goes from `consumeEvent` through `serialize`, which runs actions one at a time in call
 * order, to `handleChatCommand` and on to the path for its kind. Changes in either controller come
 * back through `providerChanged`, which traces, publishes and asks for a scheduling pass.
 * Coroutines that use the object after a wait check a lifetime token first, because it may have
 * been disposed meanwhile.
 */
#include "features/music/application/music_request_coordinator.h"

#include "core/common/lumora_exception.h"
#include "core/events/application/unified_event_bus.h"
#include "core/events/domain/payloads/chat_message_payload.h"
#include "core/events/domain/platform_user.h"
#include "core/events/domain/unified_event.h"
#include "features/music/application/spotify_song_request_controller.h"
#include "features/music/domain/song_request_list.h"
#include "features/music_links/application/music_link_request_controller.h"

#include <QDateTime>
#include <QDebug>
#include <QLoggingCategory>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace {

// The coordinator's trace lines are debug lines: they are kept for the
// developer tab, and reach the log only when this category's debug level is
// asked for (QT_LOGGING_RULES="lumora.music.trace.debug=true").
Q_LOGGING_CATEGORY(musicTraceLog, "lumora.music.trace", QtInfoMsg)

QString musicActionBy(const UnifiedEvent &event)
{
    // A name made only of spaces counts as missing and falls back to the fixed word.
    const QString name = event.user().displayName().trimmed();
    return name.isEmpty() ? QStringLiteral("Viewer") : name;
}

// The trimmed text of a chat message event; empty for anything else.
QString chatTextOf(const UnifiedEvent &event)
{
    const auto *chat = dynamic_cast<const ChatMessagePayload *>(event.payload().get());
    if (!chat)
        return {};
    return chat->plainText().trimmed();
}

// Item ids decide only when both tracks have one. If either lacks it, the canonical URLs are
// compared, case included, so a track with an id and one without still match when their URLs are
// equal.
bool musicSameTrack(const MusicLinkTrack &a, const MusicLinkTrack &b)
{
    if (a.provider != b.provider)
        return false;
    const QString idA = a.providerItemId.value_or(QString()).trimmed();
    const QString idB = b.providerItemId.value_or(QString()).trimmed();
    if (!idA.isEmpty() && !idB.isEmpty())
        return idA == idB;
    return a.canonicalUrl.trimmed() == b.canonicalUrl.trimmed();
}

} // namespace

MusicRequestCoordinator::MusicRequestCoordinator(PerViewerPolicy perViewerPolicy, UnifiedEventBus &bus,
                                                 MusicRequestSettings settings,
                                                 MusicLinkRequestController &linkRequests,
                                                 MusicRequestSettingsStore settingsStore,
                                                 SpotifySongRequestController &spotifyRequests, Clock &clock,
                                                 QObject *parent)
    : QObject(parent), _perViewerPolicy(std::move(perViewerPolicy)), _bus(bus), _settings(std::move(settings)),
      _linkRequests(linkRequests), _settingsStore(std::move(settingsStore)), _spotifyRequests(spotifyRequests),
      _clock(clock)
{
    // Both chains start out completed, since the first action waits for its predecessor and there
    // is none.
    _actionChain.complete();
    _spotifyVolumeChain.complete();
    // A stored volume at or below the threshold is not taken over, so the last audible level keeps
    // its initial value.
    if (_settings.playbackVolume() > audibleVolume)
        _lastAudibleVolume = _settings.playbackVolume();
    // Requests already queued at construction are staged as paused, so the state reads as paused
    // until something changes these flags. `initialize` later announces this.
    if (queuedCount() > 0) {
        _paused = true;
        _restoredQueueStaged = true;
    }
    // Events and provider changes are hooked up after the chains and pause flags are set, because
    // their handlers read that state.
    _eventSubscription = _bus.subscribe(this, [this](const UnifiedEvent &event) { consumeEvent(event); });
    connect(&_linkRequests, &MusicLinkRequestController::changed, this, &MusicRequestCoordinator::providerChanged);
    connect(&_spotifyRequests, &SpotifySongRequestController::changes, this,
            &MusicRequestCoordinator::providerChanged);
    _scheduleTimer = _clock.periodic(scheduleInterval, [this] { requestSchedule(); });
}

MusicRequestCoordinator::~MusicRequestCoordinator() { dispose(); }

QCoro::Task<void> MusicRequestCoordinator::initialize(bool firstRun)
{
    // The token is taken before the first wait and lives in the coroutine, so it can still be
    // asked after the coordinator is gone.
    const LifetimeToken alive = _lifetime.token();
    if (firstRun) {
        try {
            co_await _settingsStore.write(_settings);
        } catch (const std::exception &) {
            // The file is written again with the next change of the settings.
        }
        if (!alive)
            co_return;
    }
    // Runs even when the first write failed, so the Spotify controller gets the shared settings
    // either way.
    co_await syncLegacySpotifySettings();
    if (!alive)
        co_return;
    if (_restoredQueueStaged) {
        const std::optional<HeadRef> head = oldestQueuedRef();
        trace(QStringLiteral("restored queue staged paused head=") + HeadRef::textOf(head) + queueLengths());
        publish();
    }
}

void MusicRequestCoordinator::dispose()
{
    if (_disposed)
        return;
    // The flag is set first, so a call that arrives during teardown returns early. Ending the
    // lifetime makes suspended coroutines stop at their next check. The destructor calls this
    // again, which then does nothing.
    _disposed = true;
    _lifetime.dispose();
    _scheduleTimer.reset();
    cancelPendingSpotifyVolumeSync();
    QObject::disconnect(_eventSubscription);
    disconnect(&_linkRequests, nullptr, this, nullptr);
    disconnect(&_spotifyRequests, nullptr, this, nullptr);
}

QCoro::Task<void> MusicRequestCoordinator::updateSettings(MusicRequestSettings settings)
{
    const LifetimeToken alive = _lifetime.token();
    // The round trip through JSON brings the input into the form that `fromJson` yields. Comparing
    // that form means that input which differs only before normalising causes no write and no
    // signal.
    const MusicRequestSettings normalized = MusicRequestSettings::fromJson(settings.toJson());
    if (normalized.sameAs(_settings))
        co_return;
    const bool sharedChanged = normalized.sharedSpotifyFieldsDiffer(_settings);
    const bool volumeChanged = !(normalized.playbackVolume() == _settings.playbackVolume());
    // A volume change also lifts the mute. Only a level above the threshold is remembered, so
    // moving from 0.6 to 0 keeps 0.6 as the last audible volume.
    if (volumeChanged) {
        if (normalized.playbackVolume() > audibleVolume)
            _lastAudibleVolume = normalized.playbackVolume();
        _muted = false;
    }
    // The new settings take effect and are announced before the write, so listeners do not wait
    // for storage.
    _settings = normalized;
    ++_settingsRevision;
    if (!_disposed)
        Q_EMIT settingsRevisionChanged(_settingsRevision);
    publish();
    // Must come after the settings and the mute flag are updated, because the effective volume is
    // computed from both.
    if (volumeChanged)
        scheduleSpotifyVolumeSync(effectivePlaybackVolume());
    // If the write throws, the error goes to the caller and the Spotify sync below is not reached,
    // while the settings in memory stay changed.
    co_await _settingsStore.write(normalized);
    if (!alive || !sharedChanged)
        co_return;
    co_await syncLegacySpotifySettings();
}

SpotifyRequestSettings MusicRequestCoordinator::legacySpotifySettings() const
{
    SpotifyRequestSettings::Changes shared;
    shared.enabled = _settings.enabled();
    shared.requestCommand = _settings.requestCommand();
    shared.revokeCommand = _settings.revokeCommand();
    shared.skipCommand = _settings.skipCommand();
    shared.queueLimit = _settings.queueLimit();
    shared.perViewerLimit = _settings.perViewerLimit();
    shared.allowDuplicates = _settings.allowDuplicates();
    shared.maxTrackMinutes = _settings.maxTrackMinutes();
    shared.showWorkspacePanel = _settings.showWorkspacePanel();
    // Only the fields set above are overlaid; the others keep the values the Spotify controller
    // has now.
    return _spotifyRequests.settings().copyWith(shared);
}

QCoro::Task<void> MusicRequestCoordinator::syncLegacySpotifySettings()
{
    const SpotifyRequestSettings legacy = legacySpotifySettings();
    // Compared as JSON, so that a call with nothing to change does not start an update of the
    // controller.
    if (legacy.toJson() == _spotifyRequests.settings().toJson())
        co_return;
    co_await _spotifyRequests.updateSettings(legacy);
}

// Ignores case and outer spaces, and needs the whole word: "!skip" matches "!Skip" and "!skip now"
// but not "!skipper". An empty command matches nothing, which switches that command off.
bool MusicRequestCoordinator::matchesCommand(const QString &text, const QString &command)
{
    const QString candidate = command.trimmed().toLower();
    if (candidate.isEmpty())
        return false;
    const QString normalized = text.trimmed().toLower();
    return normalized == candidate || normalized.startsWith(candidate + QLatin1Char(' '));
}

bool MusicRequestCoordinator::isMusicCommandText(const QString &text) const
{
    return matchesCommand(text, _settings.requestCommand()) || matchesCommand(text, _settings.revokeCommand())
           || matchesCommand(text, _settings.skipCommand());
}

bool MusicRequestCoordinator::allowsRequestsFrom(const PlatformUser &user) const
{
    // Without a policy callback everyone may request.
    return !_perViewerPolicy || _perViewerPolicy(user);
}

// --- Chat --------------------------------------------------------------------

void MusicRequestCoordinator::consumeEvent(const UnifiedEvent &event)
{
    if (_disposed || event.type() != UnifiedEventType::chatMessage)
        return;
    const auto *chat = dynamic_cast<const ChatMessagePayload *>(event.payload().get());
    if (!chat)
        return;
    // Skip is handled first and without waiting behind the actions already queued in this method's
    // own chain call, so it goes straight to `skipCurrent`.
    if (_settings.enabled() && matchesCommand(chat->plainText(), _settings.skipCommand())) {
        // The task object is dropped on return; QCoro lets the coroutine run on without it.
        QCoro::Task<void> detached = skipCurrent(musicActionBy(event));
        return;
    }
    // With no action waiting, the turn would run at once under these same
    // settings and plain chat would do nothing there: it takes no turn. A
    // message behind a waiting action is read under the settings of its turn.
    if (_actionChain.isSettled() && chatCommandOf(chat->plainText()) == ChatCommand::none)
        return;
    // The event is captured by copy, since the turn may come after this method has returned and
    // the caller's reference has ended.
    QCoro::Task<void> detached = serialize([this, event] { return handleChatCommand(event); });
}

// The order matters when two commands share a word: request wins over revoke, and revoke over
// skip. A request also needs text behind it. With "!song" as the command, a bare "!song " is
// trimmed to "!song", lacks the following space and is not a request.
MusicRequestCoordinator::ChatCommand MusicRequestCoordinator::chatCommandOf(const QString &text) const
{
    if (!_settings.enabled())
        return ChatCommand::none;
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return ChatCommand::none;
    const QString requestCommand = _settings.requestCommand().trimmed().toLower();
    if (!requestCommand.isEmpty() && trimmed.toLower().startsWith(requestCommand + QLatin1Char(' ')))
        return ChatCommand::request;
    if (matchesCommand(trimmed, _settings.revokeCommand()))
        return ChatCommand::revoke;
    if (matchesCommand(trimmed, _settings.skipCommand()))
        return ChatCommand::skip;
    return ChatCommand::none;
}

QCoro::Task<void> MusicRequestCoordinator::handleChatCommand(UnifiedEvent event)
{
    const QString text = chatTextOf(event);
    // The text is classified again here, because the settings may have changed while the event
    // waited for its turn.
    switch (chatCommandOf(text)) {
    case ChatCommand::none:
        co_return;
    case ChatCommand::request: {
        if (!allowsRequestsFrom(event.user())) {
            trace(QStringLiteral("music request denied by user policy user=") + event.user().key());
            co_return;
        }
        const QString requestCommand = _settings.requestCommand().trimmed().toLower();
        // Cuts the command off by its length: with "!song" (5 characters), "!song  abc" leaves "
        // abc", which is trimmed to "abc".
        const QString query = text.mid(requestCommand.size()).trimmed();
        // The limits are checked before any lookup. Chat requests run one at a time, so no other
        // chat request can take the free place in between.
        if (query.isEmpty() || !withinLimits(event))
            co_return;
        const QUrl uri(query);
        const QString scheme = uri.scheme().toLower();
        // Only an http or https address with a host is treated as a link. Everything else goes to
        // Spotify as a query, including plain words and a "spotify:" URI, whose scheme is neither
        // of the two.
        if ((scheme == QStringLiteral("http") || scheme == QStringLiteral("https")) && !uri.host().isEmpty())
            co_await handleLinkRequest(std::move(event), query);
        else
            co_await handleSpotifyRequest(std::move(event), query);
        co_return;
    }
    case ChatCommand::revoke:
        co_await revokeLatestFor(std::move(event));
        co_return;
    case ChatCommand::skip:
        // This action already holds the turn. Waiting here for something queued through
        // `serialize` would never end, because that turn starts only when this one completes.
        co_await skipCurrentUnlocked(musicActionBy(event));
        co_return;
    }
}

QCoro::Task<void> MusicRequestCoordinator::handleLinkRequest(UnifiedEvent event, QString query)
{
    // A link that the controller does not accept is dropped without a trace line or a refusal
    // signal.
    if (!_linkRequests.acceptsUrl(query))
        co_return;
    const LifetimeToken alive = _lifetime.token();
    trace(QStringLiteral("request resolve url=") + QUrl(query).host());
    try {
        const MusicLinkTrack track = co_await _linkRequests.resolve(query);
        // Provider, length and identity are known only once the link is resolved, so these checks
        // cannot move in front of the wait.
        if (!alive || !linkTrackAllowed(track) || isDuplicateLink(track))
            co_return;
        const std::optional<MusicLinkRequest> queued = co_await _linkRequests.enqueueResolved(std::move(event), track);
        if (!alive || !queued)
            co_return;
        trace(QStringLiteral("queued link provider=") + toName(track.provider)
              + QStringLiteral(" id=") + track.providerItemId.value_or(QStringLiteral("-")));
        requestSchedule();
    } catch (const std::exception &error) {
        // An error that arrives after disposal is dropped, since tracing and signalling both need
        // the live object.
        if (!alive)
            co_return;
        const QString text = exceptionText(error);
        trace(QStringLiteral("resolve failed error=") + text);
        qDebug().noquote() << QStringLiteral("[Music] Failed to resolve link request: ") + query + QLatin1Char('\n')
                                  + text;
        Q_EMIT linkRequestRefused(failureMessage(error));
    }
}

QCoro::Task<void> MusicRequestCoordinator::handleSpotifyRequest(UnifiedEvent event, QString query)
{
    // A missing developer-mode callback counts as developer mode being off.
    if (!_settings.allowSpotify() || !_developerMode || !_developerMode()) {
        trace(QStringLiteral("spotify request ignored because Spotify is disabled or developer mode is off"));
        co_return;
    }
    const LifetimeToken alive = _lifetime.token();
    const std::optional<SpotifySongRequest> queued = co_await _spotifyRequests.enqueueSearch(std::move(event), query);
    if (!alive)
        co_return;
    if (!queued) {
        trace(QStringLiteral("spotify request rejected query=") + query + QStringLiteral(" error=")
              + _spotifyRequests.spotifyDeviceError().value_or(QStringLiteral("-")));
    } else {
        const SpotifyPrototypeTrack &track = queued->track();
        trace(QStringLiteral("queued spotify id=") + queued->id() + QStringLiteral(" track=")
              + track.id.value_or(track.uri.value_or(QStringLiteral("-"))));
    }
    // Reached after a refusal as well, unlike the link path, which returns before scheduling when
    // nothing was queued.
    requestSchedule();
}

bool MusicRequestCoordinator::withinLimits(const UnifiedEvent &event) const
{
    // The playing track takes up a place too: with a limit of 3, two queued and one playing make 3
    // >= 3, and the request is refused.
    if (pendingCount() >= _settings.queueLimit())
        return false;
    const QString key = event.user().key();
    // The viewer's limit spans both providers: with a limit of 2, one open link and one open
    // Spotify request leave no room, as 2 < 2 is false.
    const int own = openCountOf(_spotifyRequests.requests(), key) + openCountOf(_linkRequests.requests(), key);
    return own < _settings.perViewerLimit();
}

bool MusicRequestCoordinator::linkTrackAllowed(const MusicLinkTrack &track) const
{
    if (!_linkRequests.effectiveSettings().allowsProvider(track.provider))
        return false;
    // A track of unknown length passes. The limit itself is still allowed: 5 minutes are 300000
    // ms, and 300001 ms is refused. The cast comes before the multiplication so that it is done in
    // 64 bits.
    return !track.durationMs || *track.durationMs <= qint64(_settings.maxTrackMinutes()) * 60000;
}

bool MusicRequestCoordinator::isDuplicateLink(const MusicLinkTrack &track) const
{
    if (_settings.allowDuplicates())
        return false;
    // Only open link requests count, so a track whose request is closed may be asked for again.
    // Spotify requests are not compared.
    for (const MusicLinkRequest &request : _linkRequests.requests()) {
        if (request.isOpen() && musicSameTrack(request.track(), track))
            return true;
    }
    return false;
}

QCoro::Task<void> MusicRequestCoordinator::revokeLatestFor(UnifiedEvent event)
{
    const QString key = event.user().key();
    const QString actionBy = musicActionBy(event);
    const std::optional<MusicLinkRequest> link = _linkRequests.latestQueuedFor(key);
    const std::optional<SpotifySongRequest> spotify = _spotifyRequests.latestQueuedFor(key);
    // Withdraws the newer of the viewer's two latest requests. When both carry the same time, the
    // Spotify one goes.
    if (link && (!spotify || spotify->requestedAt() < link->requestedAt()))
        co_await _linkRequests.revoke(link->id(), actionBy);
    else if (spotify)
        co_await _spotifyRequests.revoke(spotify->id(), actionBy);
}

// --- Chain, publishing, trace -----------------------------------------------

QCoro::Task<void> MusicRequestCoordinator::serialize(Action action)
{
    // Take the turn before the first suspension, so turns follow call order.
    const Completion previous = _actionChain;
    // Copies of a completion share one state, so completing `mine` releases whoever picked it up
    // as `previous`. With actions A, B and C, B waits for A's completion and C for B's.
    const Completion mine;
    _actionChain = mine;
    const LifetimeToken alive = _lifetime.token();
    co_await previous.wait();
    // After disposal the action is skipped, but the turn is still completed below, so those
    // waiting behind it are released in order.
    if (alive) {
        try {
            co_await action();
        } catch (const std::exception &error) {
            // The exception ends here so that a failed action does not keep later ones from
            // running. It is traced only while the object lives.
            if (alive) {
                trace(QStringLiteral("serialized action failed error=") + exceptionText(error));
                qDebug().noquote() << QStringLiteral("[DazuzOror] serialized action stack:");
            }
        }
    }
    // Completes the local copy, not the member, which may by now belong to a later action or to a
    // destroyed object.
    mine.complete();
}

QCoro::Task<void> MusicRequestCoordinator::actionsSettled() const
{
    // Waits for the actions queued up to this call; later ones put a new tail in the member and
    // are not waited for. The local copy also keeps the wait independent of the object.
    const Completion tail = _actionChain;
    co_await tail.wait();
}

void MusicRequestCoordinator::publish()
{
    if (_disposed)
        return;
    Q_EMIT changed();
    Q_EMIT stateChanges();
}

void MusicRequestCoordinator::trace(const QString &message)
{
    // The clock counts microseconds and Qt expects milliseconds, hence the division.
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(_clock.now().micros() / 1000).toLocalTime();
    const QString line = local.toString(QStringLiteral("HH:mm:ss.zzz")) + QLatin1Char(' ') + message;
    _trace.append(line);
    // Drops the oldest lines once the limit is passed. Adding a line does not publish by itself,
    // so listeners hear of it with the next publish.
    if (_trace.size() > traceLimit)
        _trace.remove(0, _trace.size() - traceLimit);
    qCDebug(musicTraceLog).noquote() << QStringLiteral("[DazuzOror] ") + line;
}

void MusicRequestCoordinator::clearDebugTrace()
{
    _trace.clear();
    publish();
}

QString MusicRequestCoordinator::HeadRef::textOf(const std::optional<HeadRef> &head)
{
    if (!head)
        return QStringLiteral("-");
    return head->text();
}

QString MusicRequestCoordinator::queueLengths() const
{
    // Starts with a space because it is appended to other trace text, as in " qLink=2 qSpotify=0".
    return QStringLiteral(" qLink=%1 qSpotify=%2")
        .arg(queuedCountOf(_linkRequests.requests()))
        .arg(queuedCountOf(_spotifyRequests.requests()));
}

void MusicRequestCoordinator::providerChanged()
{
    if (_disposed)
        return;
    const std::optional<MusicLinkRequest> link = _linkRequests.nowPlaying();
    const std::optional<SpotifySongRequest> spotify = _spotifyRequests.nowPlaying();
    QString line = QStringLiteral("provider state link=")
                   + (link ? toName(link->track().provider) + QLatin1Char(':') + link->id() : QStringLiteral("-"))
                   + QStringLiteral(" spotify=") + (spotify ? spotify->id() : QStringLiteral("-")) + queueLengths();
    if (const QString error = _spotifyRequests.spotifyDeviceError().value_or(QString()); !error.trimmed().isEmpty())
        line += QStringLiteral(" spotifyError=") + error;
    if (const QString error = _linkRequests.lastError().value_or(QString()); !error.trimmed().isEmpty())
        line += QStringLiteral(" linkError=") + error;
    // The trace line is added before publishing, so that listeners who read the trace on the
    // signal already find it.
    trace(line);
    publish();
    requestSchedule();
}

// --- Derived state -------------------------------------------------------------

bool MusicRequestCoordinator::hasManagedPlayback() const
{
    // While a demo snapshot is set, it stands in for both controllers here and in the queue
    // counts.
    if (_demoSnapshot)
        return _demoSnapshot->hasNowPlaying();
    return anyPlaying(_linkRequests.requests()) || anyPlaying(_spotifyRequests.requests());
}

int MusicRequestCoordinator::queuedCount() const
{
    if (_demoSnapshot)
        return static_cast<int>(_demoSnapshot->queue.size());
    return queuedCountOf(_linkRequests.requests()) + queuedCountOf(_spotifyRequests.requests());
}

int MusicRequestCoordinator::pendingCount() const
{
    if (_demoSnapshot)
        return queuedCount() + (hasManagedPlayback() ? 1 : 0);
    // Playback adds at most one per provider, however many of its requests are marked as playing.
    return queuedCount() + (anyPlaying(_linkRequests.requests()) ? 1 : 0)
           + (anyPlaying(_spotifyRequests.requests()) ? 1 : 0);
}

double MusicRequestCoordinator::playbackVolume() const
{
    const double volume = _demoSnapshot ? _demoSnapshot->volume : _settings.playbackVolume();
    // NaN is caught separately because `std::clamp` would return it unchanged: every comparison
    // with it is false.
    return std::isnan(volume) ? 1.0 : std::clamp(volume, 0.0, 1.0);
}

double MusicRequestCoordinator::effectivePlaybackVolume() const
{
    const double volume = playbackVolume();
    // A level exactly at the threshold is already silent, and mute gives 0 whatever the stored
    // volume is.
    return isMuted() || volume <= audibleVolume ? 0.0 : volume;
}

bool MusicRequestCoordinator::hasSpotifyWaitingHead() const
{
    // True only when nothing plays, the Spotify device is unavailable and the queue holds Spotify
    // requests alone. One queued link makes it false.
    return !hasManagedPlayback() && _spotifyRequests.spotifyDeviceUnavailable()
           && queuedCountOf(_spotifyRequests.requests()) > 0 && queuedCountOf(_linkRequests.requests()) == 0;
}

bool MusicRequestCoordinator::playbackPaused() const
{
    if (_demoSnapshot)
        return _demoSnapshot->paused;
    // A playing Spotify track reports its own pause state, and a playing link uses the
    // coordinator's flag. With nothing playing, a restored queue or a Spotify head waiting for its
    // device also reads as paused.
    if (_spotifyRequests.nowPlaying())
        return _spotifyRequests.managedPlaybackPaused();
    if (_linkRequests.nowPlaying())
        return _paused;
    return _paused || _restoredQueueStaged || hasSpotifyWaitingHead();
}

bool MusicRequestCoordinator::canTogglePlayback() const
{
    if (_demoSnapshot)
        return hasManagedPlayback() || !_demoSnapshot->queue.isEmpty();
    return hasManagedPlayback() || queuedCount() >= 1;
}

bool MusicRequestCoordinator::spotifyDeviceWarningVisible() const
{
    if (_demoSnapshot)
        return false;
    // The warning stays hidden while a desktop recovery is tied to a request, and after it has
    // been dismissed.
    return _spotifyRequests.spotifyDeviceUnavailable() && !_spotifyRequests.desktopRecoveryRequestId()
           && !_spotifyDeviceWarningDismissed;
}

std::optional<MusicRequestCoordinator::HeadRef> MusicRequestCoordinator::oldestQueuedRef() const
{
    const std::optional<SpotifySongRequest> spotify = _spotifyRequests.oldestQueued();
    const std::optional<MusicLinkRequest> link = _linkRequests.queueHead();
    // The smaller sort key is the older request. On equal keys Spotify goes first: link 100 and
    // Spotify 100 give the Spotify request.
    if (spotify && (!link || link->sortKey() >= spotify->sortKey()))
        return HeadRef{QStringLiteral("spotify"), spotify->id(), spotify->sortKey()};
    if (link)
        return HeadRef{toName(link->track().provider), link->id(), link->sortKey()};
    return std::nullopt;
}

// Gives a key behind every queued request of both providers, even when the clock lags behind them:
// at 1000 with a queued key of 1200 the result is 1201. Requests that are not queued are ignored.
qint64 MusicRequestCoordinator::nextQueueOrderKey() const
{
    qint64 key = _clock.now().micros();
    for (const SpotifySongRequest &request : _spotifyRequests.requests()) {
        if (request.status() == SpotifySongRequestStatus::queued)
            key = std::max(key, request.sortKey());
    }
    for (const MusicLinkRequest &request : _linkRequests.requests()) {
        if (request.status() == SpotifySongRequestStatus::queued)
            key = std::max(key, request.sortKey());
    }
    return key + 1;
}

#include "moc_music_request_coordinator.cpp"
