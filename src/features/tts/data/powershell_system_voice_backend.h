#pragma once

#include "features/tts/domain/system_voice_backend.h"

// Installed Windows voices (OneCore and SAPI) through hidden PowerShell runs.
// Compiled only into the Windows build.
class PowerShellSystemVoiceBackend final : public SystemVoiceBackend {
public:
    SystemVoiceCommand listVoicesCommand() const override;
    QList<WindowsSapiVoice> parseVoiceList(const QString &output) const override;
    // Writes "input.json" into the job directory.
    SystemVoiceCommand prepareSpeech(const SystemVoiceJob &job) const override;
};
