#pragma once

#include "core/common/json.h"
#include "core/events/domain/platform_user_badge.h"

#include <QList>
#include <QString>

// One badge object: "id", "label", "imageUrl", "metadata".
Json encodePlatformUserBadge(const PlatformUserBadge &badge);
// The JSON text of a list of badge objects (the user_badges_json column).
QString encodePlatformUserBadges(const QList<PlatformUserBadge> &badges);

// Badges from JSON text: a value that is not a list gives no badges; an item
// that is not an object with a non-empty "id" is skipped; "label" and
// "imageUrl" that are neither text nor null throw TypeError; "metadata" is
// kept when it is an object. Throws FormatException on text that is not JSON.
QList<PlatformUserBadge> decodePlatformUserBadges(const QString &text);
// The same, from an already decoded value.
QList<PlatformUserBadge> decodePlatformUserBadges(const Json &value);
