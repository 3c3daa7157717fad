#pragma once

#include "core/common/utc_time.h"
#include "core/events/domain/unified_event.h"

#include <QList>
#include <QSet>
#include <QString>

#include <chrono>
#include <optional>

struct StreamEventsPanelProjectionResult {
    QList<UnifiedEvent> events; // display order
    // When projecting the same input again would change the result by
    // itself; always none with the rules below (like batches are dropped).
    std::optional<UtcTime> nextDeadline;
};

// What the events panel, the compact overlay's event list and the
// moderators' live view show of the live events: every event but chat,
// like batches, TikTok "roomMessage" events, Twitch "channel.goal.*"
// events and running gift combos, ordered by arrival then sequence. Pure;
// never fails.
class StreamEventsPanelProjection {
public:
    static constexpr std::chrono::seconds likeBurstWindow{6};

    static StreamEventsPanelProjectionResult project(const QList<UnifiedEvent> &events, UtcTime now);
    // The stored kinds the panel can show: every type but chat and like
    // batches (a restart reads the session's newest of these from the store).
    static QList<UnifiedEventType> shownTypes();
};

// The events the panel has shown since its last reset, in the order they
// were first seen, after the session's stored events of the panel's kinds
// (read after a restart, older than anything live). Events stay when they
// leave the controller's live list;
// past `limit` the oldest shown events leave the panel (they stay in the
// store), so a long stream cannot grow it without end.
class StreamEventsPanelShownList {
public:
    static constexpr qsizetype defaultLimit = 1000;

    explicit StreamEventsPanelShownList(qsizetype limit = defaultLimit) : _limit(limit) {}

    // Appends the projected events not seen yet; empties the list first on reset.
    void synchronize(const QList<UnifiedEvent> &projected, bool reset);
    // The same, after putting the stored events not seen yet (and not in
    // `projected`) before every shown one, in their order.
    void synchronize(const QList<UnifiedEvent> &stored, const QList<UnifiedEvent> &projected, bool reset);
    const QList<UnifiedEvent> &events() const { return _events; }
    qsizetype size() const { return _events.size(); }

private:
    qsizetype _limit;
    QList<UnifiedEvent> _events;
    QSet<QString> _seen;
};
