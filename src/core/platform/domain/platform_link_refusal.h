#pragma once

#include "core/platform/domain/stream_platform.h"

#include <QString>

// The failure of a link whose start the product service answers 404: the
// service has no link start for that platform (an older or a development
// service), so nothing the streamer checks or links would help. The
// screens word it in the streamer's language (ui.coreLinkNotOffered).
inline QString platformLinkNotOfferedText(StreamPlatform platform)
{
    return QStringLiteral("The Lumora service does not offer linking ") + displayLabel(platform)
           + QStringLiteral(" here. Update Lumora, or try again after the service is updated.");
}
