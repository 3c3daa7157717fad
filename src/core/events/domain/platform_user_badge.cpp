/*
 * Stores a badge's values as given; the id is not checked here, so code that stores badges must
 * supply a non-empty one.
 */
#include "core/events/domain/platform_user_badge.h"

#include <utility>

PlatformUserBadge::PlatformUserBadge(QString id, std::optional<QString> label, std::optional<QString> imageUrl,
                                     SharedJson metadata)
    : _id(std::move(id)), _label(std::move(label)), _imageUrl(std::move(imageUrl)), _metadata(std::move(metadata))
{
}
