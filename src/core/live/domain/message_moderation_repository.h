#pragma once

#include "core/live/domain/message_moderation_state.h"

#include <QList>

#include <QCoroTask>

// The lasting store of hidden and spoiler messages.
class MessageModerationRepository {
public:
    virtual ~MessageModerationRepository() = default;

    // Every stored hidden or spoiler state.
    virtual QCoro::Task<QList<MessageModerationState>> all() = 0;
    // Stores the state; a visible state removes the message's entry.
    virtual QCoro::Task<> upsert(MessageModerationState state) = 0;
    virtual QCoro::Task<> remove(QString eventId) = 0;
};
