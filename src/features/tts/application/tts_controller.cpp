/*
 * Turns events from the bus into spoken text, one queue item at a time. handleEvent() filters an
 * event, prepares its text and queues it; the pump then looks at the head and starts synthesis or
 * playback, removes the item, or waits. While one item plays, the next is synthesized ahead.
 * Asynchronous work carries a ticket with a cancellation token, so results of withdrawn work are
 * ignored, and it asks for the pump again when it ends. Commands remove items, cancel their
 * tickets and hold playback back through _stopping until the stop has finished.
 */
#include "features/tts/application/tts_controller.h"

#include "core/common/lumora_exception.h"
#include "core/events/application/unified_event_bus.h"
#include "core/events/domain/payloads/chat_message_payload.h"

namespace {

bool isModerationType(UnifiedEventType type)
{
    return type == UnifiedEventType::userTimeout || type == UnifiedEventType::userBan
           || type == UnifiedEventType::moderatorAction;
}

bool isPrepared(const TtsQueueItem &item)
{
    return item.state() == TtsQueueItemState::preparing || item.state() == TtsQueueItemState::ready;
}

} // namespace

TtsController::TtsController(UnifiedEventBus &bus, bool speakModerationEvents, TtsTextSettings textSettings,
                             MusicCommandTest isMusicCommand, SpeechOnTest isSpeechOn, TtsPlayback &playback,
                             TtsProvider &provider, UserResolver resolveUser, VoiceFunction voiceFor,
                             QObject *parent)
    : QObject(parent), _bus(bus), _playback(playback), _provider(provider), _isMusicCommand(std::move(isMusicCommand)),
      _isSpeechOn(std::move(isSpeechOn)), _resolveUser(std::move(resolveUser)), _voiceFor(std::move(voiceFor)),
      _textSettings(std::move(textSettings)), _speakModerationEvents(speakModerationEvents)
{
}

// Only cancels tokens and awaits nothing. Coroutines still running find their lifetime token dead
// and leave without touching members.
TtsController::~TtsController()
{
    QObject::disconnect(_busSubscription);
    cancelAllSyntheses();
    cancelPlayback();
}

void TtsController::start()
{
    if (_disposed)
        throw StateError(QStringLiteral("TtsController is disposed."));
    if (_started)
        return;
    _started = true;
    _busSubscription = _bus.subscribe(this, [this](const UnifiedEvent &event) { handleEvent(event); });
}

TtsSnapshot TtsController::snapshot() const
{
    TtsSnapshot snapshot;
    snapshot.enabled = _enabled;
    snapshot.items = _queue.items();
    snapshot.received = _received;
    snapshot.spoken = _spoken;
    snapshot.skipped = _skipped;
    snapshot.failed = _failed;
    snapshot.cleared = _cleared;
    snapshot.dropped = _queue.dropped();
    snapshot.filtered = _filtered;
    snapshot.muted = _muted;
    snapshot.lastError = _lastError;
    return snapshot;
}

void TtsController::emitSnapshot()
{
    if (_closed || _disposed)
        return;
    Q_EMIT changed(snapshot());
}

// --- Which events are spoken --------------------------------------------------

void TtsController::handleEvent(const UnifiedEvent &event)
{
    if (!_enabled || _disposed)
        return;
    if (!event.policy().ttsAllowed)
        return;
    std::shared_ptr<const ChatMessagePayload> payload;
    // The payload is set only when both type and payload class fit. A chat event with another
    // payload class counts as not chat and is then dropped by the moderation test.
    const bool isChat = event.type() == UnifiedEventType::chatMessage
                        && (payload = std::dynamic_pointer_cast<const ChatMessagePayload>(event.payload()));
    if (!isChat) {
        if (!_speakModerationEvents || !isModerationType(event.type()))
            return;
        // Wrapped as a chat message so that moderation summaries take the same path through text
        // processing and the queue.
        payload = std::make_shared<ChatMessagePayload>(event.payload()->summary());
    }
    // Items use the event id as their own id, so a repeated event is ignored while its first copy
    // is queued, and it is not counted as received. Once that copy has left the queue, this test
    // no longer stops a repeat.
    if (_queue.itemById(event.eventId()))
        return;
    ++_received;
    if (isChat && event.platform() == StreamPlatform::twitch && payload->sharedSource()
        && !_textSettings.speakTwitchSharedChatMessages()) {
        ++_filtered;
        emitSnapshot();
        return;
    }
    if (isChat && _textSettings.skipMusicCommands() && _isMusicCommand && _isMusicCommand(payload->plainText())) {
        ++_filtered;
        emitSnapshot();
        return;
    }
    QString processed;
    try {
        processed = _processor.processMessage(*payload, _textSettings);
    } catch (const std::exception &error) {
        _lastError = exceptionText(error);
        ++_failed;
        emitSnapshot();
        return;
    }
    if (processed.isEmpty()) {
        ++_filtered;
        emitSnapshot();
        return;
    }
    // The item takes its own copy of the text settings, so later changes to the settings do not
    // alter how it is read out.
    const bool accepted = _queue.enqueue(TtsQueueItem(event.eventId(), event.eventId(), event.sequence(), event.user(),
                                                      payload->plainText(), processed, _textSettings));
    emitSnapshot();
    if (accepted)
        requestPump();
}

// --- The pump ------------------------------------------------------------------

void TtsController::requestPump()
{
    if (_disposed)
        return;
    // A step can ask for the pump again while it runs, for instance when synthesis fails at once.
    // The request is only noted here and the outer loop picks it up, which keeps steps from
    // nesting.
    if (_pumping) {
        _pumpAgain = true;
        return;
    }
    _pumping = true;
    try {
        bool again = true;
        while (again) {
            _pumpAgain = false;
            // The step has to run before the flag is read, because the step may set it. If the
            // head's request cannot be built, startSynthesis() marks it failed and sets the flag;
            // the step returns false, yet the loop goes round again and removes the failed item.
            again = pumpStep() || _pumpAgain;
        }
    } catch (...) {
        // Without this reset every later request would only set _pumpAgain, and the queue would
        // stand still.
        _pumping = false;
        throw;
    }
    _pumping = false;
}

// Does one thing for the head item. True means the head was removed and the new one should be
// looked at now; false means there is nothing to do until something asks for the pump again.
bool TtsController::pumpStep()
{
    if (!_enabled || _disposed || _queue.isEmpty())
        return false;
    const TtsQueueItem head = *_queue.first();
    // A playing item is left to the commands, which must also stop the sound, and a failed one is
    // still to be counted as failed rather than muted.
    if (head.state() != TtsQueueItemState::playing && head.state() != TtsQueueItemState::failed
        && !_isSpeechOn(head.user())) {
        removeAsMuted(head.id());
        reconcilePreparedHead();
        emitSnapshot();
        return true;
    }
    switch (head.state()) {
    case TtsQueueItemState::waiting:
        startSynthesis(head.id());
        return false;
    case TtsQueueItemState::preparing:
        return false;
    case TtsQueueItemState::ready:
        // While a stop is in flight or another item holds playback, a ready head just waits; the
        // end of either asks for the pump again.
        if (!_stopping && !_playingItemId)
            startPlayback(head);
        return false;
    case TtsQueueItemState::playing:
        keepOneAhead();
        return false;
    case TtsQueueItemState::failed:
        _queue.removeById(head.id());
        // Failures of queued items are counted here, on removal, so each one counts once. Text
        // that fails in handleEvent() is never queued and is counted there.
        ++_failed;
        reconcilePreparedHead();
        emitSnapshot();
        return true;
    }
    return false;
}

void TtsController::removeAsMuted(const QString &itemId)
{
    cancelSynthesis(itemId);
    if (_queue.removeById(itemId))
        ++_muted;
}

// Works on the item behind the head only, and removes muted viewers' items until one may be
// spoken. With A playing, B muted and C waiting, B is removed, C moves up to second place and its
// synthesis starts.
void TtsController::keepOneAhead()
{
    while (true) {
        const QList<TtsQueueItem> items = _queue.items();
        if (items.size() < 2)
            return;
        const TtsQueueItem &second = items[1];
        if (_isSpeechOn(second.user())) {
            if (second.state() == TtsQueueItemState::waiting)
                startSynthesis(second.id());
            return;
        }
        // Left in place until it reaches the head, where the pump counts it as failed.
        if (second.state() == TtsQueueItemState::failed)
            return;
        cancelSynthesis(second.id());
        if (_queue.removeById(second.id()))
            ++_muted;
        emitSnapshot();
    }
}

// --- Synthesis -----------------------------------------------------------------

void TtsController::startSynthesis(const QString &itemId)
{
    const std::optional<TtsQueueItem> item = _queue.itemById(itemId);
    // A recorded ticket means this item's synthesis is already running.
    if (!item || _synthesisTickets.contains(itemId))
        return;
    if (!_isSpeechOn(item->user())) {
        removeAsMuted(itemId);
        reconcilePreparedHead();
        emitSnapshot();
        requestPump();
        return;
    }
    TtsSynthesisRequest request;
    try {
        request = buildRequest(*item);
    } catch (const std::exception &error) {
        const QString text = exceptionText(error);
        _lastError = text;
        setFailed(*item, text);
        emitSnapshot();
        requestPump();
        return;
    }
    // The template can leave nothing to say even though the processed text was not empty. Such an
    // item counts as filtered, not as failed.
    if (request.text.isEmpty()) {
        _queue.removeById(itemId);
        ++_filtered;
        emitSnapshot();
        requestPump();
        return;
    }
    const TokenTicket ticket{_nextTicketId++, TtsCancellationToken()};
    // Ticket and state must be recorded before runSynthesis() is called. It starts at once,
    // accepts a result only for an item that is preparing, and removes its ticket at the end. The
    // item also keeps the text and voice it is made with, so that isRequestCurrent() can compare
    // them later.
    _synthesisTickets.insert(itemId, ticket);
    _queue.replace(item->copyWith({.state = TtsQueueItemState::preparing,
                                   .error = std::optional<QString>(),
                                   .synthesisText = std::optional<QString>(request.text),
                                   .synthesisVoiceId = std::optional<std::optional<QString>>(request.voiceId),
                                   .audio = std::optional<TtsAudio>()}));
    emitSnapshot();
    QCoro::Task<void> detached = runSynthesis(itemId, ticket.id, ticket.token, request);
}

// Takes its arguments by value because they must outlast the caller across the wait. A cancelled
// synthesis changes no item and no count: whoever cancelled it has already dealt with the item.
QCoro::Task<void> TtsController::runSynthesis(QString itemId, quint64 ticketId, TtsCancellationToken token,
                                              TtsSynthesisRequest request)
{
    const LifetimeToken alive = _lifetime.token();
    std::optional<TtsAudio> audio;
    std::exception_ptr failure;
    bool cancelled = false;
    try {
        audio = co_await _provider.synthesize(token, std::move(request));
    } catch (const CancelledException &) {
        cancelled = true;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive)
        co_return;
    if (audio) {
        const std::optional<TtsQueueItem> item = _queue.itemById(itemId);
        // A result counts only if its token is live and the item is still queued and preparing.
        // Otherwise the item was removed or reset in the meantime, and the audio may belong to an
        // outdated request.
        if (_disposed || token.isCancelled() || !item || item->state() != TtsQueueItemState::preparing) {
            // A stale result: dropped.
        } else if (!_isSpeechOn(item->user())) {
            removeAsMuted(itemId);
            reconcilePreparedHead();
            emitSnapshot();
            requestPump();
        } else {
            _queue.replace(item->copyWith({.state = TtsQueueItemState::ready,
                                           .error = std::optional<QString>(),
                                           .audio = std::optional<TtsAudio>(*audio)}));
            emitSnapshot();
            requestPump();
        }
    } else if (!cancelled && failure) {
        const auto recorded = _synthesisTickets.constFind(itemId);
        // An item that was reset can have a newer synthesis running. If ticket 5 fails while
        // ticket 7 is recorded, the failure belongs to the old attempt and must not fail the item.
        const bool replaced = recorded != _synthesisTickets.constEnd() && recorded->id != ticketId;
        const std::optional<TtsQueueItem> item = _queue.itemById(itemId);
        if (!_disposed && !token.isCancelled() && !replaced && item
            && item->state() == TtsQueueItemState::preparing) {
            const QString text = exceptionText(failure);
            _lastError = text;
            _queue.replace(item->copyWith({.state = TtsQueueItemState::failed,
                                           .error = std::optional<QString>(text),
                                           .audio = std::optional<TtsAudio>()}));
            emitSnapshot();
            requestPump();
        }
    }
    forgetSynthesisTicket(itemId, ticketId);
}

TtsSynthesisRequest TtsController::buildRequest(const TtsQueueItem &item) const
{
    const ResolvedPlatformUser resolved = _resolveUser(item.user());
    std::optional<QString> voiceId;
    if (_voiceFor) {
        if (const std::optional<QString> voice = _voiceFor(item.user()); voice && !voice->trimmed().isEmpty())
            voiceId = voice->trimmed();
    }
    const QString text = _processor.renderUtterance(isFollowUp(item), item.user().platform(), item.processedText(),
                                                    item.textSettings(), resolved);
    return {text, voiceId};
}

// Compares an item with the viewer spoken just before it: the predecessor in the queue, or for the
// head the last viewer spoken. If A spoke last and the queue holds A, A, B, the first two are
// follow-ups and the third is not. The answer shapes the rendered text, so removing an item can
// make its successor's prepared audio outdated.
bool TtsController::isFollowUp(const TtsQueueItem &item) const
{
    if (!item.textSettings().skipTemplateForConsecutiveUser())
        return false;
    const qsizetype index = _queue.indexOfId(item.id());
    if (index < 0)
        return false;
    if (index == 0)
        return _lastSpokenUserKey && *_lastSpokenUserKey == item.user().key();
    return _queue.items().at(index - 1).user().key() == item.user().key();
}

// Builds the request afresh and compares it with the stored text and voice. A request that can no
// longer be built counts as outdated; the item then goes back to waiting, and the error surfaces
// when synthesis is tried again.
bool TtsController::isRequestCurrent(const TtsQueueItem &item) const
{
    if (!item.synthesisText())
        return false;
    try {
        const TtsSynthesisRequest request = buildRequest(item);
        return request.text == *item.synthesisText() && request.voiceId == item.synthesisVoiceId();
    } catch (const std::exception &) {
        return false;
    }
}

// Puts an item back to waiting and cancels its synthesis so that a late result is dropped. It
// starts nothing itself; the caller has to ask for the pump.
void TtsController::resetPrepared(const TtsQueueItem &item)
{
    cancelSynthesis(item.id());
    _queue.replace(item.copyWith({.state = TtsQueueItemState::waiting,
                                  .error = std::optional<QString>(),
                                  .synthesisText = std::optional<QString>(),
                                  .synthesisVoiceId = std::optional<QString>(),
                                  .audio = std::optional<TtsAudio>()}));
}

// Resets the prepared items, of one viewer or of all, whose request would now come out
// differently. Items with an unchanged request keep their audio. True tells the caller to publish
// a snapshot and ask for the pump.
bool TtsController::resetStalePrepared(const std::optional<QString> &userKey)
{
    bool reset = false;
    for (const TtsQueueItem &item : _queue.items()) {
        if (userKey && item.user().key() != *userKey)
            continue;
        // Read again: an earlier reset may have changed its predecessor's state only.
        const std::optional<TtsQueueItem> current = _queue.itemById(item.id());
        if (current && isPrepared(*current) && !isRequestCurrent(*current)) {
            resetPrepared(*current);
            reset = true;
        }
    }
    return reset;
}

// Call this after removing items ahead of a prepared one. If A's second message was prepared as a
// follow-up and the first is skipped, the second becomes the head; unless A also spoke last, its
// text is now wrong and is made again.
void TtsController::reconcilePreparedHead()
{
    const std::optional<TtsQueueItem> head = _queue.first();
    if (head && head->synthesisText() && isPrepared(*head) && !isRequestCurrent(*head))
        resetPrepared(*head);
}

void TtsController::setFailed(const TtsQueueItem &item, const QString &error)
{
    _queue.replace(item.copyWith({.state = TtsQueueItemState::failed,
                                  .error = std::optional<QString>(error),
                                  .synthesisText = std::optional<QString>(),
                                  .synthesisVoiceId = std::optional<QString>(),
                                  .audio = std::optional<TtsAudio>()}));
}

void TtsController::cancelSynthesis(const QString &itemId)
{
    // The ticket leaves the map before its token is cancelled, so the ending synthesis finds no
    // entry to clear. Id 0 stands for no ticket, so a real ticket must not carry it.
    if (const auto ticket = _synthesisTickets.take(itemId); ticket.id != 0)
        ticket.token.cancel();
}

void TtsController::cancelAllSyntheses()
{
    const auto tickets = std::exchange(_synthesisTickets, {});
    for (const TokenTicket &ticket : tickets)
        ticket.token.cancel();
}

void TtsController::forgetSynthesisTicket(const QString &itemId, quint64 ticketId)
{
    // The id must match, since the same item may already have a newer ticket that is still needed
    // for cancelling.
    if (const auto it = _synthesisTickets.constFind(itemId); it != _synthesisTickets.constEnd() && it->id == ticketId)
        _synthesisTickets.remove(itemId);
}

// --- Playback ------------------------------------------------------------------

void TtsController::startPlayback(const TtsQueueItem &head)
{
    if (!_isSpeechOn(head.user())) {
        removeAsMuted(head.id());
        reconcilePreparedHead();
        emitSnapshot();
        requestPump();
        return;
    }
    if (!head.audio() || _playingItemId || _stopping)
        return;
    const TokenTicket ticket{_nextTicketId++, TtsCancellationToken()};
    // Ticket, playing id and state are set before runPlayback() starts, because it checks all
    // three when it ends.
    _playbackTicket = ticket;
    _playingItemId = head.id();
    _queue.replace(head.copyWith({.state = TtsQueueItemState::playing, .error = std::optional<QString>()}));
    emitSnapshot();
    // Called while the head is still queued, so the next item is rendered as following this viewer
    // and can be synthesized while the head plays.
    keepOneAhead();
    QCoro::Task<void> detached = runPlayback(head.id(), head.user(), ticket.id, ticket.token, *head.audio());
}

// Keeps its own copy of the viewer, because the item may have left the queue by the time the sound
// ends.
QCoro::Task<void> TtsController::runPlayback(QString itemId, PlatformUser user, quint64 ticketId,
                                             TtsCancellationToken token, TtsAudio audio)
{
    const LifetimeToken alive = _lifetime.token();
    bool played = false;
    bool cancelled = false;
    std::exception_ptr failure;
    try {
        co_await _playback.play(std::move(audio), token);
        played = true;
    } catch (const CancelledException &) {
        cancelled = true;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive)
        co_return;
    // A play that returned normally after its token was cancelled is not counted as spoken; the
    // command that cancelled it has already counted the item.
    if (played && !_disposed && !token.isCancelled()) {
        if (const auto item = _queue.itemById(itemId); item && item->state() == TtsQueueItemState::playing)
            _queue.removeById(itemId);
        // The next head keeps its request: its predecessor is still this viewer.
        _lastSpokenUserKey = _isSpeechOn(user) ? std::optional<QString>(user.key()) : std::nullopt;
        ++_spoken;
        // Speech plays again: an earlier failure no longer describes it.
        _lastError.reset();
        emitSnapshot();
    } else if (!cancelled && failure) {
        if (const auto item = _queue.itemById(itemId); item && item->state() == TtsQueueItemState::playing) {
            const QString text = exceptionText(failure);
            _lastError = text;
            _queue.replace(item->copyWith({.state = TtsQueueItemState::failed, .error = std::optional<QString>(text)}));
            emitSnapshot();
        }
    }
    // Releases playback only if this run still owns it. A cancelled run has already lost its
    // ticket, and a newer playback may have taken the place.
    if (_playingItemId == itemId && _playbackTicket && _playbackTicket->id == ticketId) {
        _playingItemId.reset();
        _playbackTicket.reset();
    }
    requestPump();
}

// Withdraws the ticket but does not silence the output: a caller that stays in use must also await
// the playback's stop. The result tells it whether there was anything to stop.
bool TtsController::cancelPlayback()
{
    if (!_playingItemId)
        return false;
    if (_playbackTicket)
        _playbackTicket->token.cancel();
    _playingItemId.reset();
    _playbackTicket.reset();
    return true;
}

// --- Commands ------------------------------------------------------------------

QCoro::Task<void> TtsController::setEnabled(bool enabled)
{
    if (_disposed || enabled == _enabled)
        co_return;
    _enabled = enabled;
    _lastError.reset();
    emitSnapshot();
    if (enabled)
        requestPump();
    else
        co_await clear();
}

QCoro::Task<void> TtsController::clear()
{
    if (_disposed)
        co_return;
    const LifetimeToken alive = _lifetime.token();
    cancelAllSyntheses();
    const bool wasPlaying = cancelPlayback();
    // Holds back the next ready item until the stop has finished, otherwise that stop could cut
    // off its sound.
    if (wasPlaying)
        _stopping = true;
    // The playing item is still in the queue and counts as well: one playing and two waiting add
    // 3.
    _cleared += static_cast<int>(_queue.size());
    _queue.clear();
    _lastSpokenUserKey.reset();
    emitSnapshot();
    if (wasPlaying) {
        const bool stillAlive = co_await stopOrFail(alive);
        if (!stillAlive)
            co_return;
    }
    requestPump();
}

// Removes the head in whatever state it is, even if it has not begun to play. The playback is
// stopped only when the head is what is playing.
QCoro::Task<void> TtsController::skipCurrent()
{
    if (_disposed || _queue.isEmpty())
        co_return;
    const LifetimeToken alive = _lifetime.token();
    const TtsQueueItem head = *_queue.first();
    cancelSynthesis(head.id());
    const bool wasPlaying = _playingItemId == head.id();
    if (wasPlaying) {
        cancelPlayback();
        _stopping = true;
    }
    _queue.removeById(head.id());
    ++_skipped;
    reconcilePreparedHead();
    emitSnapshot();
    if (wasPlaying) {
        const bool stillAlive = co_await stopOrFail(alive);
        if (!stillAlive)
            co_return;
    }
    requestPump();
}

QCoro::Task<void> TtsController::suppressEvent(QString eventId)
{
    if (_disposed)
        co_return;
    const std::optional<TtsQueueItem> item = _queue.itemByEventId(eventId);
    // A failed item is left for the pump, which removes it and counts it as failed instead of
    // muted.
    if (!item || item->state() == TtsQueueItemState::failed)
        co_return;
    cancelSynthesis(item->id());
    const bool wasPlaying = _playingItemId == item->id();
    if (wasPlaying) {
        _stopping = true;
        cancelPlayback();
    }
    _queue.removeById(item->id());
    ++_muted;
    reconcilePreparedHead();
    emitSnapshot();
    if (wasPlaying)
        co_await stopThenPump();
    else
        requestPump();
}

// Call this after something about a viewer's speech has changed. If the viewer may be spoken, only
// prepared items whose text or voice came out differently are made again. Otherwise the viewer's
// items are removed, including one that is playing; failed ones stay for the pump.
void TtsController::refreshUser(const PlatformUser &user)
{
    if (_disposed)
        return;
    const QString key = user.key();
    if (_isSpeechOn(user)) {
        if (resetStalePrepared(key)) {
            emitSnapshot();
            requestPump();
        }
        return;
    }
    bool wasPlaying = false;
    if (_playingItemId) {
        if (const auto playing = _queue.itemById(*_playingItemId); playing && playing->user().key() == key) {
            _stopping = true;
            cancelPlayback();
            wasPlaying = true;
        }
    }
    int removed = 0;
    for (const TtsQueueItem &item : _queue.items()) {
        if (item.user().key() != key || item.state() == TtsQueueItemState::failed)
            continue;
        cancelSynthesis(item.id());
        if (_queue.removeById(item.id())) {
            ++_muted;
            ++removed;
        }
    }
    // Must be cleared before reconcilePreparedHead(), which uses it to decide whether the new head
    // is a follow-up.
    if (_lastSpokenUserKey == key)
        _lastSpokenUserKey.reset();
    if (removed > 0) {
        reconcilePreparedHead();
        emitSnapshot();
    }
    // With a sound to stop, the pump has to wait for that stop, so stopThenPump() asks for it
    // afterwards.
    if (wasPlaying) {
        QCoro::Task<void> detached = stopThenPump();
    } else if (removed > 0) {
        requestPump();
    }
}

// False means the controller was destroyed during the wait, and the caller must return without
// touching members. The lifetime token comes from the caller, taken before its first suspension.
QCoro::Task<bool> TtsController::stopOrFail(LifetimeToken alive)
{
    std::exception_ptr failure;
    try {
        co_await _playback.stop();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive)
        co_return false;
    // Released before a failure is thrown on, since a ready item cannot start while this is set.
    _stopping = false;
    if (failure)
        std::rethrow_exception(failure);
    co_return true;
}

// Unlike stopOrFail(), a failed stop is shown as the last error instead of being thrown, because
// refreshUser() starts this without waiting and nobody would receive the exception. The pump goes
// on either way.
QCoro::Task<void> TtsController::stopThenPump()
{
    const LifetimeToken alive = _lifetime.token();
    std::optional<QString> stopError;
    try {
        co_await _playback.stop();
    } catch (const std::exception &error) {
        stopError = exceptionText(error);
    }
    if (!alive)
        co_return;
    if (stopError) {
        _lastError = stopError;
        emitSnapshot();
    }
    _stopping = false;
    requestPump();
}

void TtsController::refreshPreparedRequests()
{
    if (_disposed)
        return;
    if (resetStalePrepared(std::nullopt)) {
        reconcilePreparedHead();
        emitSnapshot();
        requestPump();
    }
}

void TtsController::setTextSettings(const TtsTextSettings &settings)
{
    if (_disposed || settings == _textSettings)
        return;
    // Applies to events that arrive from now on. Queued items keep the settings they were created
    // with, so nothing is made again.
    _textSettings = settings;
    emitSnapshot();
}

void TtsController::setSpeakModerationEvents(bool speak)
{
    if (_disposed || speak == _speakModerationEvents)
        return;
    _speakModerationEvents = speak;
    emitSnapshot();
}

TtsTextPreview TtsController::previewText(const ChatMessagePayload &payload, const TtsTextSettings &settings,
                                          const PlatformUser &user) const
{
    const QString processed = _processor.processMessage(payload, settings);
    const ResolvedPlatformUser resolved = _resolveUser(user);
    // The results are given by position: the utterance as a follow-up, the utterance with the full
    // template, the processed text and the plain text. Nothing is queued or counted.
    return {_processor.renderUtterance(true, user.platform(), processed, settings, resolved),
            _processor.renderUtterance(false, user.platform(), processed, settings, resolved), processed,
            payload.plainText()};
}

// The first call does the work and emits closed() at the end. A second call returns at once, even
// while the first is still waiting, so closed() is the sign that disposal has finished.
QCoro::Task<void> TtsController::dispose()
{
    if (_disposed)
        co_return;
    const LifetimeToken alive = _lifetime.token();
    // Set before anything is cancelled, so that coroutines ending because of it neither publish a
    // snapshot nor start the next item.
    _disposed = true;
    _enabled = false;
    QObject::disconnect(_busSubscription);
    cancelAllSyntheses();
    cancelPlayback();
    _cleared += static_cast<int>(_queue.size());
    _queue.clear();
    _lastSpokenUserKey.reset();
    // Each step runs even when the one before failed: disposal must finish.
    try {
        co_await _playback.stop();
    } catch (const std::exception &error) {
        qWarning().noquote() << "[TTS] Stopping the playback during disposal failed:" << exceptionText(error);
    }
    try {
        co_await _provider.dispose();
    } catch (const std::exception &error) {
        qWarning().noquote() << "[TTS] Disposing the provider failed:" << exceptionText(error);
    }
    try {
        co_await _playback.dispose();
    } catch (const std::exception &error) {
        qWarning().noquote() << "[TTS] Disposing the playback failed:" << exceptionText(error);
    }
    if (!alive)
        co_return;
    _closed = true;
    Q_EMIT closed();
}
