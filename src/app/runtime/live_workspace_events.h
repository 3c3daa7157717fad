#pragma once

#include "core/events/domain/unified_event.h"
#include "core/platform/domain/platform_connection.h"

#include <QList>
#include <QString>

#include <optional>

// Which live events enter the workspace's list: developer test events
// ("lumoraDebug": true) always; events of a session only for the projected
// session; events without a session only while their platform's connection
// is connected, waiting for its stream, connecting or reconnecting.
struct LiveWorkspaceEventProjectionPolicy {
    static bool allows(const std::optional<PlatformConnection> &connection, const UnifiedEvent &event,
                       const std::optional<QString> &projectedSessionId);
};

// The projected session's newest events, in sequence order, never more
// than `limit`. A first page read from the store merges with the events
// that arrived live meanwhile (the live copy of an id wins).
class LiveWorkspaceEvents {
public:
    static constexpr qsizetype limit = 300;

    const QList<UnifiedEvent> &events() const { return _events; }
    void append(const UnifiedEvent &event);
    void clear() { _events.clear(); }
    void mergeStored(const QList<UnifiedEvent> &stored);

private:
    void trim();

    QList<UnifiedEvent> _events;
};
