/*
 * Keeps a disposition by message id, where a missing entry means visible; loading and
 * setDisposition() both keep visible entries out of the hash. A change runs in a fixed order:
 * lookup, the caller's check, memory, queued write, signal. Reveals sit in a set of their own,
 * which an id enters only while its message is a spoiler.
 */
#include "core/live/application/message_moderation_controller.h"

#include "core/events/data/event_repository.h"
#include "core/live/domain/message_moderation_repository.h"

#include <algorithm>

MessageModerationController::MessageModerationController(Clock &clock, EventRepository &events,
                                                         AsyncWriteQueue::ErrorHandler onWriteError,
                                                         MessageModerationRepository &repository, QObject *parent)
    : ChatMessageMarkController(clock, events, std::move(onWriteError),
                                QStringLiteral("MessageModerationController is disposed."), parent),
      _repository(repository)
{
}

MessageModerationController::~MessageModerationController() = default;

QCoro::Task<> MessageModerationController::initialize()
{
    const LifetimeToken alive = _lifetime.token();
    const auto stored = co_await _repository.all();
    if (!alive)
        co_return;
    // The previous states answer until the load has returned, then are replaced with no wait in
    // between, so no caller sees a half-filled hash.
    _states.clear();
    for (const auto &state : stored) {
        if (state.disposition() != MessageModerationDisposition::visible)
            _states.insert(state.eventId(), state);
    }
}

MessageModerationDisposition MessageModerationController::dispositionFor(const QString &eventId) const
{
    // An unknown id answers visible too; this does not tell whether the message exists.
    const auto found = _states.constFind(eventId);
    return found == _states.cend() ? MessageModerationDisposition::visible : found->disposition();
}

bool MessageModerationController::isPubliclySuppressed(const QString &eventId) const
{
    return dispositionFor(eventId) != MessageModerationDisposition::visible;
}

QCoro::Task<UnifiedEvent> MessageModerationController::setDisposition(QString eventId,
                                                                      MessageModerationDisposition disposition,
                                                                      MessageDispositionCheck check)
{
    QCoro::Task<MarkedMessage> lookup =
        findChatMessage(eventId, QStringLiteral("Only chat messages can be hidden or marked as spoilers."));
    const MarkedMessage found = co_await std::move(lookup);
    const UnifiedEvent &event = found.event;
    const bool stored = found.stored;
    // The message may have changed while it was looked up.
    if (check)
        check(dispositionFor(eventId));
    // Setting the present disposition again leaves the entry with its first time, queues no write
    // and emits nothing.
    if (disposition == dispositionFor(eventId))
        co_return event;

    // Captured by the writes in place of the controller, so the repository has to outlive the
    // queue's work.
    MessageModerationRepository *repository = &_repository;
    if (disposition == MessageModerationDisposition::visible) {
        // Visible is expressed by removing the entry. The reveal goes too, so a later spoiler mark
        // on the same message starts covered.
        _states.remove(eventId);
        _revealed.remove(eventId);
        if (stored)
            _writes.add([repository, eventId]() { return repository->remove(eventId); });
    } else {
        // One state object goes to both memory and the write, so the two carry the same time. The
        // insert replaces an earlier entry, as when a spoiler becomes hidden.
        const MessageModerationState state(eventId, disposition, _clock.now());
        _states.insert(eventId, state);
        // Hiding ends a reveal: a spoiler that is revealed, then hidden, then marked as a spoiler
        // again is covered once more. The spoiler case needs no removal, since spoiler to spoiler
        // has already returned above.
        if (disposition == MessageModerationDisposition::hidden)
            _revealed.remove(eventId);
        if (stored)
            _writes.add([repository, state]() { return repository->upsert(state); });
    }
    // Emitted after the hash has changed, so a listener that asks dispositionFor() gets the new
    // value.
    if (!_closed)
        Q_EMIT changed(MessageModerationChange{event, disposition});
    co_return event;
}

bool MessageModerationController::revealSpoilerForStreamer(const QString &eventId)
{
    // A second reveal of the same spoiler returns false, which tells the caller there is nothing
    // to refresh.
    if (dispositionFor(eventId) != MessageModerationDisposition::spoiler || _revealed.contains(eventId))
        return false;
    _revealed.insert(eventId);
    return true;
}

bool MessageModerationController::isSpoilerRevealedForStreamer(const QString &eventId) const
{
    return _revealed.contains(eventId);
}

void MessageModerationController::registerTransientEvent(const UnifiedEvent &event)
{
    // A forgotten message takes its state and reveal with it.
    for (const QString &eventId : _transient.add(event)) {
        // No keep rule is passed to add(), unlike for messages marked Important, so a hidden
        // message can be forgotten too. Removing an id without an entry does nothing.
        _states.remove(eventId);
        _revealed.remove(eventId);
    }
}

#include "moc_message_moderation_controller.cpp"
