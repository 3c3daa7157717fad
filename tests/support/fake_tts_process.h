/*
 * Stands in for an external WAV player: the launcher hands out process objects and keeps them in
 * start order, and a test ends one through exit() or kill(), which wakes whoever awaits it.
 */
#pragma once

#include "core/common/completion.h"
#include "features/tts/domain/wave_player_process.h"

#include <QFile>

#include <memory>
#include <vector>

// A WAV player process that exits when the test says so.
class FakeWavePlayerProcess final : public WavePlayerProcess {
public:
    explicit FakeWavePlayerProcess(QString wavePath) : path(std::move(wavePath)), fileAtStart(QFile::exists(path)) {}

    QCoro::Task<void> waitForExit() override
    {
        // The coroutine waits on its own copy, so it does not reach through this object while
        // suspended.
        const Completion exited = _exited;
        co_await exited.wait();
    }
    int exitCode() const override { return _code; }
    QString standardError() const override { return _stderr; }
    void kill() override
    {
        killed = true;
        exit(-1, {});
    }

    void exit(int code, const QString &standardErrorText)
    {
        // The first exit wins: a kill() after exit(0, {}) sets killed but leaves the code at 0.
        if (_exited.isSettled())
            return;
        // Stored before completing, since a resumed waiter may read them at once.
        _code = code;
        _stderr = standardErrorText;
        _exited.complete();
    }

    const QString path;
    // Must stay declared after path, which its initializer reads.
    const bool fileAtStart;
    bool killed = false;

private:
    Completion _exited;
    int _code = 0;
    QString _stderr;
};

class FakeWavePlayerLauncher final : public WavePlayerLauncher {
public:
    std::shared_ptr<WavePlayerProcess> start(const QString &wavePath) override
    {
        auto process = std::make_shared<FakeWavePlayerProcess>(wavePath);
        processes.push_back(process);
        return process;
    }

    std::vector<std::shared_ptr<FakeWavePlayerProcess>> processes;
};
