#pragma once

#include "core/common/async_write_queue.h"
#include "core/common/clock.h"
#include "core/common/lifetime_guard.h"
#include "core/events/domain/unified_event.h"
#include "core/live/application/transient_messages.h"

#include <QObject>
#include <QString>

#include <QCoroTask>

#include <optional>

class EventRepository;

// What the controllers that mark chat messages (importance, moderation)
// share: the lookup of the message an action is on (a stored event, else an
// unstored one registered as transient), the queue of their writes, and the
// once-only close. Memory changes first; writes are queued and a failed
// write is reported, never rolled back.
class ChatMessageMarkController : public QObject {
    Q_OBJECT

public:
    static constexpr qsizetype transientLimit = 250;

    ~ChatMessageMarkController() override;

    // Completes when every write queued so far has finished (failed ones too).
    QCoro::Task<> pendingWrites() { return _writes.idle(); }
    // Waits for the queued writes, then closes once.
    QCoro::Task<> dispose();

Q_SIGNALS:
    void closed();

protected:
    ChatMessageMarkController(Clock &clock, EventRepository &events, AsyncWriteQueue::ErrorHandler onWriteError,
                              QString disposedMessage, QObject *parent);

    // The message an action is on.
    struct MarkedMessage {
        UnifiedEvent event;
        // False for a transient or remembered event: nothing is written for it.
        bool stored = false;
    };
    // Throws StateError when the controller went away during the lookup,
    // when the message does not exist, or (with `wrongTypeMessage`) when it
    // is not a chat message.
    QCoro::Task<MarkedMessage> findChatMessage(QString eventId, QString wrongTypeMessage);
    // A message the controller still knows after it left the store and the
    // transient set; none by default.
    virtual std::optional<UnifiedEvent> rememberedEvent(const QString &eventId) const;

    Clock &_clock;
    EventRepository &_events;
    TransientMessages _transient{transientLimit};
    AsyncWriteQueue _writes;
    LifetimeGuard _lifetime;
    bool _closed = false;

private:
    QString _disposedMessage;
};
