/*
 * Keeps the optional tier and words the subscription by it; only an absent tier is left out, not
 * an empty one.
 */
#include "core/events/domain/payloads/subscription_payload.h"

#include <utility>

SubscriptionPayload::SubscriptionPayload(std::optional<QString> tier) : _tier(std::move(tier)) {}

QString SubscriptionPayload::summary() const
{
    if (!_tier)
        return QStringLiteral("subscribed");
    return QStringLiteral("subscribed \u00B7 ") + *_tier;
}
