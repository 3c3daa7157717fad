/*
 * Tracks the resume token of one chat in memory and mirrors it to the cursor store. prepare() sets
 * the ids under which remember() and invalidateCurrent() reach the store; until then they change
 * only the token in memory.
 */
#include "features/youtube/data/youtube_live_chat_resume_coordinator.h"

#include "features/youtube/data/youtube_live_chat_cursor_store.h"

QCoro::Task<bool> YouTubeLiveChatResumeCoordinator::prepare(QString broadcastId, QString liveChatId, bool keepCurrent)
{
    _broadcastId = broadcastId;
    _liveChatId = liveChatId;
    // The ids are not compared with the previous ones, so keepCurrent is meant for the same chat.
    if (!keepCurrent || !hasToken()) {
        const LifetimeToken alive = _lifetime.token();
        std::optional<QString> stored = co_await _store.read(broadcastId, liveChatId);
        if (!alive)
            co_return false;
        // When nothing is stored, this also drops the token held before.
        _token = stored;
    }
    co_return hasToken();
}

void YouTubeLiveChatResumeCoordinator::remember(const QString &token)
{
    if (token.isEmpty())
        return;
    _token = token;
    if (_broadcastId && _liveChatId)
        _store.write(*_broadcastId, *_liveChatId, token);
}

QCoro::Task<void> YouTubeLiveChatResumeCoordinator::invalidateCurrent()
{
    _token.reset();
    if (_broadcastId && _liveChatId) {
        _store.clear(*_broadcastId, *_liveChatId);
        co_await _store.flush();
    }
}

void YouTubeLiveChatResumeCoordinator::clearMemory()
{
    _token.reset();
    _broadcastId.reset();
    _liveChatId.reset();
}

QCoro::Task<void> YouTubeLiveChatResumeCoordinator::clearAll()
{
    // Forgetting the ids first keeps a remember() that arrives during the flush from writing a row
    // again.
    clearMemory();
    _store.clearAll();
    co_await _store.flush();
}

QCoro::Task<void> YouTubeLiveChatResumeCoordinator::flush() { return _store.flush(); }
