#pragma once

#include "core/common/shared_json.h"
#include "core/events/domain/payloads/lumora_event_payload.h"

// A payload of an event kind without a payload type of its own (raids,
// rewards, stream state…), and what a stored payload of an unknown kind
// reads back as.
class GenericEventPayload final : public LumoraEventPayload {
public:
    explicit GenericEventPayload(QString summary, SharedJson data = {}, int schemaVersion = 1);

    QString summary() const override { return _summary; }
    // A JSON object.
    const Json &data() const { return _data.get(); }
    const SharedJson &sharedData() const { return _data; }
    int schemaVersion() const { return _schemaVersion; }

private:
    QString _summary;
    SharedJson _data;
    int _schemaVersion = 1;
};
