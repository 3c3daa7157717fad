#pragma once

#include "core/common/utc_time.h"

#include <QString>

// A summary posted into the live chat. Built and kept (at most 100) by the
// application controller; drawn by the chat timeline.
struct SummaryChatEntry {
    QString requestId;
    QString assistantName;
    QString text;
    UtcTime generatedAt;
    qint64 sequenceAnchor = 0; // the newest live event's sequence when made, 0 when none
    qint64 localOrder = 0;     // grows by one with every entry
};
