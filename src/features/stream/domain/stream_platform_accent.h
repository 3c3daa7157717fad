#pragma once

#include "core/platform/domain/stream_platform.h"

#include <QColor>
#include <QString>

// The opaque colour of a platform in the workspace: YouTube FF5A5F, Twitch
// 9B6CFF, TikTok 5EDFE0, Kick 53FC18.
QColor streamPlatformAccent(StreamPlatform platform);
// "assets/svg/<platform>.svg": a monochrome logo, drawn tinted.
QString streamPlatformLogoAsset(StreamPlatform platform);
