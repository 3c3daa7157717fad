#pragma once

#include "core/common/async_write_queue.h"
#include "core/common/clock.h"
#include "core/common/lifetime_guard.h"
#include "core/events/domain/unified_event.h"
#include "core/live/application/transient_messages.h"

#include <QHash>
#include <QObject>

#include <QCoroTask>

#include <vector>

class EventRepository;
class MessageImportanceRepository;

// The chat messages marked Important, with their marking order (most
// recently marked first in importantEvents()). Marks of stored events are
// persisted; unstored (transient) chat events may be marked too and live in
// memory only. Order numbers are memory only: after a restart they are
// derived again from the marking times.
class MessageImportanceController final : public QObject {
    Q_OBJECT

public:
    static constexpr qsizetype transientLimit = 250;

    MessageImportanceController(Clock &clock, EventRepository &events, AsyncWriteQueue::ErrorHandler onWriteError,
                                MessageImportanceRepository &repository, QObject *parent = nullptr);
    ~MessageImportanceController() override;

    QCoro::Task<> initialize();

    bool isImportant(const QString &eventId) const { return _important.contains(eventId); }
    std::optional<qint64> importantOrder(const QString &eventId) const;
    QList<UnifiedEvent> importantEvents() const;
    // Throws StateError for an unknown event or one that is not a chat message.
    QCoro::Task<UnifiedEvent> setImportant(QString eventId, bool important);
    void registerTransientEvent(const UnifiedEvent &event);
    // Unmarks everything (the streamer cleared the workspace).
    QCoro::Task<> clear();

    // Completes when every write queued so far has finished (failed ones too).
    QCoro::Task<> pendingWrites() { return _writes.idle(); }
    QCoro::Task<> dispose();

Q_SIGNALS:
    // A message's mark changed; ask isImportant() for the new state. Synchronous.
    void changed(const UnifiedEvent &event);
    void closed();

private:
    struct Mark {
        UnifiedEvent event;
        qint64 order = 0;
    };

    void mark(const UnifiedEvent &event);

    Clock &_clock;
    EventRepository &_events;
    MessageImportanceRepository &_repository;
    QHash<QString, Mark> _important;
    QStringList _markOrder;       // insertion order of _important
    qint64 _orderCounter = 0;
    TransientMessages _transient{transientLimit};
    AsyncWriteQueue _writes;
    LifetimeGuard _lifetime;
    bool _closed = false;
};
