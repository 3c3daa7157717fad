/*
 * Filters live events and keeps the workspace's bounded event list: live events are appended as
 * they come, a stored page is merged in afterwards, and both ways in end in the same trim.
 */
#include "app/runtime/live_workspace_events.h"

#include <QHash>

#include <algorithm>

bool LiveWorkspaceEventProjectionPolicy::allows(const std::optional<PlatformConnection> &connection,
                                                const UnifiedEvent &event,
                                                const std::optional<QString> &projectedSessionId)
{
    const Json &metadata = event.metadata();
    if (metadata.is_object()) {
        const auto debug = metadata.find("lumoraDebug");
        if (debug != metadata.end() && debug->is_boolean() && debug->get<bool>())
            return true;
    }
    // A session id settles the matter alone: the connection is not consulted, and with no
    // projected session the event is refused.
    if (event.sessionId())
        return projectedSessionId && *event.sessionId() == *projectedSessionId;
    return connection && isActiveConnectionStatus(connection->status());
}

void LiveWorkspaceEvents::append(const UnifiedEvent &event)
{
    _events.append(event);
    trim();
}

void LiveWorkspaceEvents::mergeStored(const QList<UnifiedEvent> &stored)
{
    QHash<QString, qsizetype> indexById;
    QList<UnifiedEvent> merged;
    const QList<UnifiedEvent> *sources[] = {&stored, &_events};
    for (const QList<UnifiedEvent> *source : sources) {
        for (const UnifiedEvent &event : *source) {
            if (const auto it = indexById.constFind(event.eventId()); it != indexById.cend()) {
                // Stored events are visited first, so the live copy replaces the stored one in its
                // place: stored 1, 2 and live 2, 3 give 1, live 2, 3.
                merged[*it] = event;
            } else {
                indexById.insert(event.eventId(), merged.size());
                merged.append(event);
            }
        }
    }
    std::stable_sort(merged.begin(), merged.end(),
                     [](const UnifiedEvent &a, const UnifiedEvent &b) { return a.sequence() < b.sequence(); });
    _events = std::move(merged);
    trim();
}

void LiveWorkspaceEvents::trim()
{
    // The front is cut, which is the oldest end after the sort: 305 events lose their first 5.
    if (_events.size() > limit)
        _events.remove(0, _events.size() - limit);
}
