/*
 * Stores a summary with its JSON data as given, and defines the shared empty payload.
 */
#include "core/events/domain/payloads/generic_event_payload.h"

#include <utility>

GenericEventPayload::GenericEventPayload(QString summary, SharedJson data, int schemaVersion)
    : _summary(std::move(summary)), _data(std::move(data)), _schemaVersion(schemaVersion)
{
}

const EventPayloadPtr &emptyEventPayload()
{
    // Created once, on the first call, even when threads race for it; later calls return the same
    // object.
    static const EventPayloadPtr empty = std::make_shared<const GenericEventPayload>(QString());
    return empty;
}
