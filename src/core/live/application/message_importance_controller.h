#pragma once

#include "core/live/application/chat_message_mark_controller.h"

#include <QHash>

#include <QCoroTask>

#include <vector>

class MessageImportanceRepository;

// The chat messages marked Important, with their marking order (most
// recently marked first in importantEvents()). Marks of stored events are
// persisted; unstored (transient) chat events may be marked too and live in
// memory only. Order numbers are memory only: after a restart they are
// derived again from the marking times.
class MessageImportanceController final : public ChatMessageMarkController {
    Q_OBJECT

public:
    MessageImportanceController(Clock &clock, EventRepository &events, AsyncWriteQueue::ErrorHandler onWriteError,
                                MessageImportanceRepository &repository, QObject *parent = nullptr);
    ~MessageImportanceController() override;

    QCoro::Task<> initialize();

    bool isImportant(const QString &eventId) const { return _important.contains(eventId); }
    // Moves on with every mark set or taken away, announced or not (loading
    // the marks, and clear() before it announces each one): a holder of
    // what it derived from isImportant() knows when to look again.
    quint64 marksRevision() const { return _marksRevision; }
    std::optional<qint64> importantOrder(const QString &eventId) const;
    QList<UnifiedEvent> importantEvents() const;
    // Throws StateError for an unknown event or one that is not a chat message.
    QCoro::Task<UnifiedEvent> setImportant(QString eventId, bool important);
    void registerTransientEvent(const UnifiedEvent &event);
    // Unmarks everything (the streamer cleared the workspace).
    QCoro::Task<> clear();

Q_SIGNALS:
    // A message's mark changed; ask isImportant() for the new state. Synchronous.
    void changed(const UnifiedEvent &event);

protected:
    // A marked message keeps its event after it left the transient set.
    std::optional<UnifiedEvent> rememberedEvent(const QString &eventId) const override;

private:
    struct Mark {
        UnifiedEvent event;
        qint64 order = 0;
    };

    void mark(const UnifiedEvent &event);

    MessageImportanceRepository &_repository;
    QHash<QString, Mark> _important;
    QStringList _markOrder;       // insertion order of _important
    qint64 _orderCounter = 0;
    quint64 _marksRevision = 0;
};
