#pragma once

#include "core/common/json.h"

#include <QString>
#include <QtGlobal>

// What the product API did when it attached EventSub subscriptions to a
// WebSocket session.
struct TwitchEventSubAttachReport {
    QString sessionId;
    bool criticalAttached = false;
    qint64 attempted = 0;
    qint64 total = 0;
    qint64 attached = 0;
    qint64 alreadyAttached = 0;
    qint64 skipped = 0;
    qint64 failed = 0;

    // A non-text "sessionId" throws TypeError; every count is a number
    // truncated to an integer, else 0; a total below 1 takes `attempted`.
    static TwitchEventSubAttachReport fromJson(const Json &json);
    // Another session's report replaces this one; a report of the same
    // session adds its counts and keeps the larger total.
    TwitchEventSubAttachReport merge(const TwitchEventSubAttachReport &other) const;
};
