#pragma once

#include "core/common/async_write_queue.h"
#include "core/common/clock.h"

#include <QString>

#include <QCoroTask>

#include <exception>
#include <functional>
#include <optional>

class LumoraDatabase;

// The stored page tokens of the YouTube live chat, one row of
// `connector_cursors` per broadcast and chat ("live_chat_next_page:<chat id>").
// Writes and deletions run one at a time in the order they were queued; a
// failed one is reported to `onError` and the queue goes on, so one failed
// write never blocks later writes, reads or flush().
class YouTubeLiveChatCursorStore {
public:
    static inline const QString cursorPrefix = QStringLiteral("live_chat_next_page:");

    YouTubeLiveChatCursorStore(LumoraDatabase &database, Clock &clock,
                               std::function<void(const std::exception_ptr &)> onError = {});

    // Sets who hears of failed writes (the connector reports them).
    void setErrorHandler(std::function<void(const std::exception_ptr &)> onError) { _onError = std::move(onError); }

    // The stored token, after every write queued before the call.
    QCoro::Task<std::optional<QString>> read(QString broadcastId, QString liveChatId);
    // Queues an upsert; an empty token does nothing.
    void write(const QString &broadcastId, const QString &liveChatId, const QString &token);
    void clear(const QString &broadcastId, const QString &liveChatId);
    // Every YouTube row, of every broadcast and chat.
    void clearAll();
    // Completes when every statement queued before the call has run.
    QCoro::Task<void> flush() { return _queue.idle(); }

private:
    LumoraDatabase &_database;
    Clock &_clock;
    std::function<void(const std::exception_ptr &)> _onError;
    AsyncWriteQueue _queue;
};
