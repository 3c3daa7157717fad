/*
 * Creates the shared follow payload on first use and hands out a reference to that same pointer
 * afterwards.
 */
#include "core/events/domain/payloads/follow_payload.h"

const std::shared_ptr<const FollowPayload> &FollowPayload::instance()
{
    static const auto follow = std::make_shared<const FollowPayload>();
    return follow;
}

QString FollowPayload::summary() const { return QStringLiteral("started following"); }
