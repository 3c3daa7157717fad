/*
 * Finds the chat message an action is on, and closes the controller once its queued writes are
 * done. The lookup asks the store, then the transient set, then the subclass through
 * rememberedEvent(). Both coroutines take a lifetime token before they first suspend and test it
 * on resuming, before they touch a member again.
 */
#include "core/live/application/chat_message_mark_controller.h"

#include "core/common/lumora_exception.h"
#include "core/events/data/event_repository.h"

ChatMessageMarkController::ChatMessageMarkController(Clock &clock, EventRepository &events,
                                                     AsyncWriteQueue::ErrorHandler onWriteError,
                                                     QString disposedMessage, QObject *parent)
    : QObject(parent), _clock(clock), _events(events), _writes(std::move(onWriteError)),
      _disposedMessage(std::move(disposedMessage))
{
}

ChatMessageMarkController::~ChatMessageMarkController() = default;

std::optional<UnifiedEvent> ChatMessageMarkController::rememberedEvent(const QString &) const { return std::nullopt; }

// The strings are taken by value because they are used after the suspension, when a caller's
// reference might no longer hold.
QCoro::Task<ChatMessageMarkController::MarkedMessage> ChatMessageMarkController::findChatMessage(
    QString eventId, QString wrongTypeMessage)
{
    const LifetimeToken alive = _lifetime.token();
    // Taken now: the controller may be gone when the lookup returns.
    const QString disposedMessage = _disposedMessage;
    std::optional<UnifiedEvent> event = co_await _events.findById(eventId);
    if (!alive)
        throw StateError(disposedMessage);
    // Noted before the fallbacks fill `event`; afterwards its presence would no longer tell where
    // it came from.
    const bool stored = event.has_value();
    if (!stored) {
        if (const UnifiedEvent *transient = _transient.find(eventId))
            event = *transient;
        else
            event = rememberedEvent(eventId);
    }
    if (!event)
        throw StateError(QStringLiteral("Message %1 does not exist.").arg(eventId));
    if (event->type() != UnifiedEventType::chatMessage)
        throw StateError(wrongTypeMessage);
    co_return MarkedMessage{*event, stored};
}

QCoro::Task<> ChatMessageMarkController::dispose()
{
    const LifetimeToken alive = _lifetime.token();
    co_await _writes.idle();
    // Two dispose() calls may wait at the same time: the first to resume sets `_closed` and emits,
    // the other returns here. Until then `_closed` stays false, so changes made during the wait
    // are still announced.
    if (!alive || _closed)
        co_return;
    _closed = true;
    Q_EMIT closed();
}

#include "moc_chat_message_mark_controller.cpp"
