#pragma once

#include <QCoroTask>
#include <QString>

#include <memory>

// One running process that plays a WAV file on the system default device.
class WavePlayerProcess {
public:
    virtual ~WavePlayerProcess() = default;
    // Completes when the process has ended (also when it could not start).
    virtual QCoro::Task<void> waitForExit() = 0;
    // Valid once waitForExit() has completed; not 0 for a failure to start or a crash.
    virtual int exitCode() const = 0;
    // Its standard error as UTF-8 text (or why it could not start).
    virtual QString standardError() const = 0;
    virtual void kill() = 0;
};

// Starts the platform's WAV player for a file.
class WavePlayerLauncher {
public:
    virtual ~WavePlayerLauncher() = default;
    virtual std::shared_ptr<WavePlayerProcess> start(const QString &wavePath) = 0;
};
