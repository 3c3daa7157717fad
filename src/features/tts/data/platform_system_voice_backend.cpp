/*
 * Picks the voice backend at compile time, so callers depend on the SystemVoiceBackend interface
 * alone and a build includes just one choice.
 */
#include "features/tts/data/platform_system_voice_backend.h"

#include <QtGlobal>

#ifdef Q_OS_WIN
#include "features/tts/data/powershell_system_voice_backend.h"
#else
#include "features/tts/data/espeak_system_voice_backend.h"
#endif

std::unique_ptr<SystemVoiceBackend> createPlatformSystemVoiceBackend()
{
#ifdef Q_OS_WIN
    return std::make_unique<PowerShellSystemVoiceBackend>();
#else
    return std::make_unique<EspeakSystemVoiceBackend>();
#endif
}
