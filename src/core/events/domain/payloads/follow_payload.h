#pragma once

#include "core/events/domain/payloads/lumora_event_payload.h"

// A follow carries no data: one shared value serves every follow.
class FollowPayload final : public LumoraEventPayload {
public:
    FollowPayload() = default;
    static const std::shared_ptr<const FollowPayload> &instance();

    QString summary() const override;
};
