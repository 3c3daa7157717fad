#pragma once

#include "core/common/cancellation_token.h"
#include "core/common/clock.h"
#include "core/common/completion.h"
#include "features/tts/domain/system_voice_backend.h"

#include <QByteArray>
#include <QProcess>

#include <QCoroTask>

// One system-voice process, started directly with its argument list. Its
// output is collected from the start. Destroying it kills a process that
// still runs.
class SystemVoiceProcess {
public:
    explicit SystemVoiceProcess(const SystemVoiceCommand &command);
    ~SystemVoiceProcess();
    SystemVoiceProcess(const SystemVoiceProcess &) = delete;
    SystemVoiceProcess &operator=(const SystemVoiceProcess &) = delete;

    // Completes when the process has ended or could not start.
    QCoro::Task<void> waitForExit();
    bool isRunning() const { return _process.state() != QProcess::NotRunning; }
    void kill();

    int exitCode() const { return _exitCode; }
    const QByteArray &standardOutput() const { return _stdout; }
    const QByteArray &standardError() const { return _stderr; }

    // Runs a command to its end within `timeout` on the clock, racing the
    // token: the trimmed standard output for exit code 0; otherwise fails
    // with "Windows TTS: <error output>" or "Windows TTS process failed
    // (code N)."; a time-out kills the process and fails with "Windows TTS
    // timed out."; a cancellation kills it and ends with the token's error.
    static QCoro::Task<QString> run(std::shared_ptr<SystemVoiceProcess> process, Clock &clock,
                                    Clock::Duration timeout, CancellationToken token);

private:
    QProcess _process;
    Completion _exited;
    int _exitCode = 0;
    QByteArray _stdout;
    QByteArray _stderr;
};
