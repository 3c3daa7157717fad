#pragma once

#include <QString>

// Rewrites a platform image address before it is shown (e.g. through the
// product API's image proxy). Pure: no input or output, never fails.
class PlatformMediaUrlResolver {
public:
    virtual ~PlatformMediaUrlResolver() = default;
    virtual QString resolve(const QString &imageUrl) const = 0;
};
