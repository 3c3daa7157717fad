#pragma once

#include "core/platform/domain/stream_platform.h"

#include <QString>

// The two-letter tag of compact lists: "YT", "TW", "TT" or "KI".
QString shortCode(StreamPlatform platform);
