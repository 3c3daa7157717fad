#pragma once

#include "core/common/clock.h"

#include <QHash>
#include <QString>

#include <optional>

// Lets one report of each kind through per interval and counts the ones it
// holds back, so a failure that repeats with every chat message (a full
// disk) is logged and shown once a minute, not thousands of times. The time
// is the caller's clock's monotonicNow().
class RepeatGate {
public:
    explicit RepeatGate(Clock::Duration interval);

    // For a report of `kind` at `now`: none when it is held back; otherwise
    // how many reports of that kind were held back since the last one let
    // through.
    std::optional<int> pass(const QString &kind, Clock::Duration now);
    // What a log line adds for `heldBack` reports: "" for none, else "(and N more like it)".
    static QString heldBackNote(int heldBack);

private:
    struct Seen {
        Clock::Duration at;
        int heldBack = 0;
    };

    Clock::Duration _interval;
    QHash<QString, Seen> _seen;
};
