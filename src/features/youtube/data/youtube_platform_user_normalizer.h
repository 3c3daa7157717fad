#pragma once

#include "core/common/json.h"
#include "core/events/domain/platform_user.h"

class PlatformMediaUrlResolver;

// The author of a chat item as a PlatformUser of YouTube.
class YouTubePlatformUserNormalizer {
public:
    explicit YouTubePlatformUserNormalizer(const PlatformMediaUrlResolver *resolver = nullptr) : _resolver(resolver) {}
    PlatformUser normalize(const Json &item) const;
    // An image address through the resolver when one is held.
    QString resolve(const QString &address) const;

private:
    const PlatformMediaUrlResolver *_resolver;
};
