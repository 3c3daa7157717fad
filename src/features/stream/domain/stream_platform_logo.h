#pragma once

#include "core/platform/domain/stream_platform.h"

#include <QString>

// "assets/svg/<platform>.svg": a monochrome logo, drawn tinted in the
// platform's colour (streamPlatformColor).
QString streamPlatformLogoAsset(StreamPlatform platform);
