#pragma once

#include "features/tts/domain/system_voice_backend.h"

#include <memory>

// The installed-voice backend of this platform: PowerShell on Windows,
// espeak-ng elsewhere.
std::unique_ptr<SystemVoiceBackend> createPlatformSystemVoiceBackend();
