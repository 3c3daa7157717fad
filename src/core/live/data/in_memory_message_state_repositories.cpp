/*
 * Keeps moderation states and importance marks in plain vectors, so they are gone once the
 * repository object is. Both upserts search by event id and overwrite the match or append, which
 * keeps each id to a single entry. The methods do their work without waiting on anything outside
 * and are coroutines just to fit the interfaces.
 */
#include "core/live/data/in_memory_message_state_repositories.h"

#include <algorithm>

QCoro::Task<QList<MessageModerationState>> InMemoryMessageModerationRepository::all()
{
    co_return QList<MessageModerationState>(_states.begin(), _states.end());
}

QCoro::Task<> InMemoryMessageModerationRepository::upsert(MessageModerationState state)
{
    // A visible message is represented by having no entry, so storing that state means deleting
    // what was there.
    if (state.disposition() == MessageModerationDisposition::visible) {
        co_await remove(state.eventId());
        co_return;
    }
    auto existing = std::find_if(_states.begin(), _states.end(),
                                 [&](const MessageModerationState &s) { return s.eventId() == state.eventId(); });
    if (existing != _states.end())
        *existing = std::move(state);
    else
        _states.push_back(std::move(state));
}

QCoro::Task<> InMemoryMessageModerationRepository::remove(QString eventId)
{
    std::erase_if(_states, [&](const MessageModerationState &s) { return s.eventId() == eventId; });
    // Without a co_return the function would be no coroutine and would end without returning its
    // task. An unknown id simply erases nothing.
    co_return;
}

QCoro::Task<QStringList> InMemoryMessageImportanceRepository::allEventIds()
{
    QStringList ids;
    for (const auto &mark : _marks)
        ids.append(mark.first);
    co_return ids;
}

QCoro::Task<> InMemoryMessageImportanceRepository::upsert(QString eventId, UtcTime markedAt)
{
    auto existing = std::find_if(_marks.begin(), _marks.end(), [&](const auto &mark) { return mark.first == eventId; });
    if (existing != _marks.end())
        existing->second = markedAt;
    else
        _marks.emplace_back(std::move(eventId), markedAt);
    co_return;
}

QCoro::Task<> InMemoryMessageImportanceRepository::remove(QString eventId)
{
    std::erase_if(_marks, [&](const auto &mark) { return mark.first == eventId; });
    co_return;
}

QCoro::Task<> InMemoryMessageImportanceRepository::clear()
{
    _marks.clear();
    co_return;
}
