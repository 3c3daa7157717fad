#pragma once

#include <QMetaType>
#include <QtGlobal>

// The counters of one session, read from the event store in one aggregate query.
struct SessionEventStatistics {
    qint64 totalEvents = 0;
    qint64 messages = 0;
    qint64 uniqueChatters = 0;
    qint64 follows = 0;
    qint64 subscriptions = 0;
    qint64 gifts = 0;
    qint64 likes = 0;
    qint64 moderationActions = 0;
};

Q_DECLARE_METATYPE(SessionEventStatistics)
