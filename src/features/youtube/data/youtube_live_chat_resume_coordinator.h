#pragma once

#include "core/common/lifetime_guard.h"

#include <QString>

#include <QCoroTask>

#include <optional>

class YouTubeLiveChatCursorStore;

// Holds the broadcast and chat being read and the current page token,
// loads a stored token when a listen starts, and stores each new one.
class YouTubeLiveChatResumeCoordinator {
public:
    explicit YouTubeLiveChatResumeCoordinator(YouTubeLiveChatCursorStore &store) : _store(store) {}

    const std::optional<QString> &currentToken() const { return _token; }
    bool hasToken() const { return _token && !_token->isEmpty(); }

    // Sets the ids; unless keepCurrent holds a token, loads the stored one.
    // True when a non-empty token is then held.
    QCoro::Task<bool> prepare(QString broadcastId, QString liveChatId, bool keepCurrent);
    void remember(const QString &token);
    QCoro::Task<void> invalidateCurrent();
    void clearMemory();
    QCoro::Task<void> clearAll();
    QCoro::Task<void> flush();

private:
    YouTubeLiveChatCursorStore &_store;
    std::optional<QString> _token;
    std::optional<QString> _broadcastId;
    std::optional<QString> _liveChatId;
    LifetimeGuard _lifetime; // a prepare still reading when its owner goes away touches nothing
};
