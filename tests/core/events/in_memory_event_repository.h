#pragma once

#include "core/events/data/event_repository.h"

#include <QList>

#include <exception>
#include <functional>

// Stored events in memory for the tests of the event road's parts. Every
// operation completes on a later turn of the event loop, as the database's
// do; appends can be refused.
class InMemoryEventRepository final : public EventRepository {
public:
    QCoro::Task<void> append(UnifiedEvent event) override;
    QCoro::Task<std::optional<UnifiedEvent>> findMatchingPlatformDelivery(NormalizedPlatformEvent event) override;
    QCoro::Task<QList<EventWriteOutcome>> storeDeliveries(QList<EventWrite> writes, qint64 lastSequence) override;
    QCoro::Task<qint64> maxSequence() override;
    QCoro::Task<std::optional<UnifiedEvent>> findById(QString eventId) override;
    QCoro::Task<QList<UnifiedEvent>> findByIds(QStringList eventIds) override;
    // The history reads are not kept by this store: they fail with UnsupportedError.
    QCoro::Task<QList<UnifiedEvent>> latest() override;
    QCoro::Task<QList<UnifiedEvent>> pageForSession(QString sessionId, int limit,
                                                    std::optional<qint64> beforeSequence = std::nullopt,
                                                    std::optional<QList<UnifiedEventType>> eventTypes =
                                                        std::nullopt) override;
    QCoro::Task<SessionEventStatistics> statisticsForSession(QString sessionId) override;

    // Stores an event as if an earlier run had written it.
    void seed(const UnifiedEvent &event) { _events.append(event); }
    const QList<UnifiedEvent> &events() const { return _events; }
    int deliveryQueries() const { return _deliveryQueries; }
    // The group writes asked for, each with its number of events.
    const QList<qsizetype> &groupWrites() const { return _groupWrites; }
    // Appends for which this answers true fail.
    void refuseWhen(std::function<bool(const UnifiedEvent &)> refuse) { _refuse = std::move(refuse); }

private:
    QList<UnifiedEvent> _events;
    int _deliveryQueries = 0;
    QList<qsizetype> _groupWrites;
    std::function<bool(const UnifiedEvent &)> _refuse;
};
