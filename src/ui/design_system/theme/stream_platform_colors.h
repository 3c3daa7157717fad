#pragma once

#include "core/platform/domain/stream_platform.h"

#include <QColor>
#include <QString>

// The one colour of each streaming platform, opaque, for everything that
// colours a platform: status chips, names in chat and event rows, logos,
// badges, the connection cards and the compact overlay.
//
//   YouTube FF5A5F, Twitch 9B6CFF, TikTok 5EDFE0, Kick 53FC18.
QColor streamPlatformColor(StreamPlatform platform);

// The colour of a platform known only by its stored value name ("youtube"…);
// any other text gets the neutral colour (93A0B4) rather than a platform's.
QColor streamPlatformColorNamed(const QString &valueName);
