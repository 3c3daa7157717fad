#pragma once

#include <QString>

#include <memory>

// The payload of an event. Payloads are immutable and shared: events hold
// them as EventPayloadPtr, so copying an event never copies its payload.
// Consumers tell the kinds apart with payloadAs<GiftPayload>(p) and so on.
class LumoraEventPayload {
public:
    virtual ~LumoraEventPayload();

    // A one-line English text of the payload for lists, overlays and speech.
    virtual QString summary() const = 0;

protected:
    LumoraEventPayload() = default;
    LumoraEventPayload(const LumoraEventPayload &) = default;
    LumoraEventPayload &operator=(const LumoraEventPayload &) = default;
};

using EventPayloadPtr = std::shared_ptr<const LumoraEventPayload>;

template <typename T>
const T *payloadAs(const EventPayloadPtr &payload)
{
    return dynamic_cast<const T *>(payload.get());
}
// The pointer would dangle once the temporary is gone: keep the payload first.
template <typename T>
const T *payloadAs(EventPayloadPtr &&payload) = delete;

// An empty generic payload: what placeholder events carry and what a null
// payload given to an event is replaced by.
const EventPayloadPtr &emptyEventPayload();
