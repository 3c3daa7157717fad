#pragma once

#include "features/tts/domain/wave_player_process.h"

#include <QStringList>

// Plays WAV files in a child process: "paplay" (PulseAudio and PipeWire) or,
// without it, "aplay" (ALSA) on Linux; a hidden PowerShell sound player on
// Windows. The file path is always one argument of its own, never part of a
// command line that a shell reads.
class ProcessWavePlayerLauncher final : public WavePlayerLauncher {
public:
    struct Command {
        QString program;
        // The file path is appended after these.
        QStringList arguments;
    };

    // The command of this platform.
    static Command platformCommand();

    explicit ProcessWavePlayerLauncher(Command command = platformCommand());

    std::shared_ptr<WavePlayerProcess> start(const QString &wavePath) override;

private:
    Command _command;
};
