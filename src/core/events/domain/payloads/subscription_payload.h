#pragma once

#include "core/events/domain/payloads/lumora_event_payload.h"

#include <optional>

class SubscriptionPayload final : public LumoraEventPayload {
public:
    explicit SubscriptionPayload(std::optional<QString> tier = std::nullopt);

    const std::optional<QString> &tier() const { return _tier; }

    // "subscribed", or "subscribed · <tier>" with the tier as stored.
    QString summary() const override;

private:
    std::optional<QString> _tier;
};
