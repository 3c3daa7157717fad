/*
 * Picks and orders the events a panel lists, and keeps a bounded list of those already shown.
 * project() holds no state: it filters by type, metadata and gift payload, then sorts by arrival.
 * StreamEventsPanelShownList merges such a result into its own list by event id, with _seen
 * recording the ids already taken, so passing the same events again does not add them twice. It
 * filters and sorts nothing itself, so the order of its input decides where new events land.
 */
#include "features/stream/domain/stream_events_panel_projection.h"

#include "core/events/domain/payloads/gift_payload.h"

#include <algorithm>

namespace {

bool metadataStringIs(const UnifiedEvent &event, const char *key, const std::function<bool(const std::string &)> &test)
{
    const Json &metadata = event.metadata();
    if (!metadata.is_object())
        return false;
    const auto it = metadata.find(key);
    return it != metadata.end() && it->is_string() && test(it->get_ref<const std::string &>());
}

bool isHidden(const UnifiedEvent &event)
{
    if (event.type() == UnifiedEventType::likeBatch)
        return true;
    if (event.platform() == StreamPlatform::tiktok
        && metadataStringIs(event, "tiktokEventType", [](const std::string &v) { return v == "roomMessage"; }))
        return true;
    if (event.platform() == StreamPlatform::twitch
        && metadataStringIs(event, "twitchEventSubType", [](const std::string &v) { return v.starts_with("channel.goal."); }))
        return true;
    // A gift outside a combo passes at once; a combo passes only through an event that marks it
    // ended.
    const auto gift = payloadAs<GiftPayload>(event.payload());
    return gift && gift->isCombo() && !gift->comboEnded();
}

bool eventsPanelArrivedBefore(const UnifiedEvent &a, const UnifiedEvent &b)
{
    if (a.receivedAt() != b.receivedAt())
        return a.receivedAt() < b.receivedAt();
    return a.sequence() < b.sequence();
}

} // namespace

QList<UnifiedEventType> StreamEventsPanelProjection::shownTypes()
{
    QList<UnifiedEventType> types;
    for (UnifiedEventType type : enumValues<UnifiedEventType>()) {
        // Only the exclusions that depend on the type alone fit here; the metadata and combo rules
        // of isHidden() need the event itself.
        if (type != UnifiedEventType::chatMessage && type != UnifiedEventType::likeBatch)
            types.append(type);
    }
    return types;
}

StreamEventsPanelProjectionResult StreamEventsPanelProjection::project(const QList<UnifiedEvent> &events, UtcTime)
{
    QList<UnifiedEvent> shown;
    for (const UnifiedEvent &event : events) {
        if (event.type() != UnifiedEventType::chatMessage && !isHidden(event))
            shown.append(event);
    }
    std::stable_sort(shown.begin(), shown.end(), eventsPanelArrivedBefore);
    return StreamEventsPanelProjectionResult{shown, std::nullopt};
}

void StreamEventsPanelShownList::synchronize(const QList<UnifiedEvent> &projected, bool reset)
{
    synchronize({}, projected, reset);
}

void StreamEventsPanelShownList::synchronize(const QList<UnifiedEvent> &stored, const QList<UnifiedEvent> &projected,
                                             bool reset)
{
    if (reset) {
        // Both must be emptied together: with the old ids left in _seen, events still projected
        // would be skipped below and the list would stay empty.
        _events.clear();
        _seen.clear();
    }
    // Stored events came before anything of the live list; one the live
    // list holds too takes its place there.
    QSet<QString> live;
    for (const UnifiedEvent &event : projected)
        live.insert(event.eventId());
    QList<UnifiedEvent> earlier;
    for (const UnifiedEvent &event : stored) {
        if (_seen.contains(event.eventId()) || live.contains(event.eventId()))
            continue;
        // Marking the id at once also drops a second copy of it within the stored list.
        _seen.insert(event.eventId());
        earlier.append(event);
    }
    if (!earlier.isEmpty())
        _events = earlier + _events;
    for (const UnifiedEvent &event : projected) {
        if (_seen.contains(event.eventId()))
            continue;
        _seen.insert(event.eventId());
        _events.append(event);
    }
    // Trimming takes from the front, where stored events sit. With a limit of 1000, 990 shown
    // events and 50 earlier ones make 1040, and the first 40 stored ones go.
    if (_events.size() > _limit) {
        // The ids of dropped events stay seen, so a trimmed event that is
        // still in the live list does not come back at the bottom.
        _events.remove(0, _events.size() - _limit);
    }
    // The seen set only needs the ids the live list can still hold; keep it
    // bounded too by forgetting ids that are neither shown nor projected.
    if (_seen.size() > 2 * _limit) {
        // Stored ids are kept as well, otherwise a trimmed stored event would return at the top
        // when the same stored list is passed again.
        QSet<QString> keep;
        for (const UnifiedEvent &event : _events)
            keep.insert(event.eventId());
        for (const UnifiedEvent &event : projected)
            keep.insert(event.eventId());
        for (const UnifiedEvent &event : stored)
            keep.insert(event.eventId());
        _seen = std::move(keep);
    }
}
