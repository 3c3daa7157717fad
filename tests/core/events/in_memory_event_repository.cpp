/*
 * Keeps events in a list in the order they were appended and answers lookups by scanning it. Most
 * operations first sleep for 0 ms, which suspends them until the event loop turns, so callers meet
 * real suspension points. Group writes are recorded and then handed to the base class, and a
 * predicate set by a test can make single appends fail.
 */
#include "in_memory_event_repository.h"

#include "core/common/lumora_exception.h"

#include <QCoroTimer>

#include <algorithm>

using namespace std::chrono_literals;

QCoro::Task<void> InMemoryEventRepository::append(UnifiedEvent event)
{
    co_await QCoro::sleepFor(0ms);
    // An empty predicate means nothing is refused. The check comes after the suspension, so the
    // failure reaches the caller through the task.
    if (_refuse && _refuse(event))
        throw StateError(QStringLiteral("the store refused %1").arg(event.eventId()));
    _events.append(std::move(event));
}

QCoro::Task<std::optional<UnifiedEvent>> InMemoryEventRepository::findMatchingPlatformDelivery(
    NormalizedPlatformEvent event)
{
    const bool tiktokChat = event.platform() == StreamPlatform::tiktok && event.type() == UnifiedEventType::chatMessage;
    // Chat from TikTok is matched without raw data; other events need it. A delivery that can't be
    // matched returns before the counter moves.
    if (!event.platformEventId() || (!tiktokChat && !event.rawData()))
        co_return std::nullopt;
    ++_deliveryQueries;
    co_await QCoro::sleepFor(0ms);
    // Scans from the newest, so the latest of several matches wins.
    for (auto it = _events.crbegin(); it != _events.crend(); ++it) {
        // The double dereference compares the raw data itself, not the pointers. The early return
        // above guarantees that the event has raw data whenever this part is reached.
        if (it->platform() == event.platform() && it->platformEventId() == event.platformEventId()
            && it->platformLiveSessionId() == event.platformLiveSessionId() && it->type() == event.type()
            && (tiktokChat || (it->rawData() && **it->rawData() == **event.rawData())))
            co_return *it;
    }
    co_return std::nullopt;
}

QCoro::Task<qint64> InMemoryEventRepository::maxSequence()
{
    // An empty store answers 0.
    qint64 highest = 0;
    for (const auto &event : std::as_const(_events))
        highest = std::max(highest, event.sequence());
    co_return highest;
}

QCoro::Task<std::optional<UnifiedEvent>> InMemoryEventRepository::findById(QString eventId)
{
    co_await QCoro::sleepFor(0ms);
    for (const auto &event : std::as_const(_events)) {
        if (event.eventId() == eventId)
            co_return event;
    }
    co_return std::nullopt;
}

QCoro::Task<QList<UnifiedEvent>> InMemoryEventRepository::findByIds(QStringList eventIds)
{
    co_await QCoro::sleepFor(0ms);
    QList<UnifiedEvent> found;
    // The result follows the order of the ids asked for; unknown ids are skipped and a repeated id
    // gives its event again.
    for (const auto &id : std::as_const(eventIds)) {
        for (const auto &event : std::as_const(_events)) {
            if (event.eventId() == id)
                found.append(event);
        }
    }
    co_return found;
}

QCoro::Task<QList<UnifiedEvent>> InMemoryEventRepository::latest()
{
    throw UnsupportedError(QStringLiteral("latest() is not kept by the in-memory test store"));
    // Never reached, but co_return makes this function a coroutine, so the error is raised when
    // the task is awaited and not at the call.
    co_return {};
}

QCoro::Task<QList<UnifiedEvent>> InMemoryEventRepository::pageForSession(QString, int, std::optional<qint64>,
                                                                         std::optional<QList<UnifiedEventType>>)
{
    throw UnsupportedError(QStringLiteral("pageForSession() is not kept by the in-memory test store"));
    co_return {};
}

QCoro::Task<SessionEventStatistics> InMemoryEventRepository::statisticsForSession(QString)
{
    throw UnsupportedError(QStringLiteral("statisticsForSession() is not kept by the in-memory test store"));
    co_return {};
}

QCoro::Task<QList<EventWriteOutcome>> InMemoryEventRepository::storeDeliveries(QList<EventWrite> writes,
                                                                              qint64 lastSequence)
{
    // The size is read before the list is moved away below.
    _groupWrites.append(writes.size());
    co_return co_await EventRepository::storeDeliveries(std::move(writes), lastSequence);
}
