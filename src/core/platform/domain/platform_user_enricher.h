#pragma once

#include "core/events/domain/platform_user.h"

#include <QCoroTask>

// Adds connector-side viewer details (avatars, badge images) that a platform
// message does not carry. Learning happens in the background; resolving
// answers from what is already known, synchronously, so the event road never
// waits for it.
class PlatformUserEnricher {
public:
    virtual ~PlatformUserEnricher() = default;

    // Learns what is missing about the viewer. Never fails.
    virtual QCoro::Task<void> prefetch(const PlatformUser &user) = 0;
    // The viewer with what is known filled in; a viewer of another platform unchanged.
    virtual PlatformUser resolveCached(const PlatformUser &user) const = 0;
};
