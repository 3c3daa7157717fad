/*
 * Runs one child process for each WAV file and reports how it ended. The launcher holds just the
 * program and its leading arguments; start() adds the path and makes a process object that
 * launches in its constructor. Signals of the process set the exit code and error text before they
 * complete _exited, so both are final once waitForExit returns.
 */
#include "features/tts/data/process_wave_player_launcher.h"

#include "core/common/completion.h"

#include <QProcess>
#include <QStandardPaths>

namespace {

class QProcessWavePlayer final : public WavePlayerProcess {
public:
    QProcessWavePlayer(const QString &program, const QStringList &arguments)
    {
        QObject::connect(&_process, &QProcess::finished, &_process, [this](int code, QProcess::ExitStatus status) {
            // A crashed process has no meaningful code of its own, so it is reported as -1.
            _exitCode = status == QProcess::NormalExit ? code : -1;
            _stderr += QString::fromUtf8(_process.readAllStandardError());
            _exited.complete();
        });
        QObject::connect(&_process, &QProcess::errorOccurred, &_process, [this](QProcess::ProcessError error) {
            // After a failed start QProcess sends no finished(), so waiters must be released here.
            // A crash reaches them through finished() instead.
            if (error != QProcess::FailedToStart)
                return;
            _exitCode = -1;
            _stderr = QStringLiteral("could not start %1: %2").arg(_process.program(), _process.errorString());
            _exited.complete();
        });
        QObject::connect(&_process, &QProcess::readyReadStandardError, &_process,
                         [this] { _stderr += QString::fromUtf8(_process.readAllStandardError()); });
        // Nothing here reads standard output, which would otherwise pile up in the buffer of
        // QProcess.
        _process.setStandardOutputFile(QProcess::nullDevice());
        _process.start(program, arguments);
    }

    ~QProcessWavePlayer() override
    {
        // _process is declared first and so destroyed last; a signal sent after _exited and
        // _stderr are gone would reach dead members.
        _process.disconnect();
        if (_process.state() != QProcess::NotRunning) {
            _process.kill();
            _process.waitForFinished(1000);
        }
    }

    QCoro::Task<void> waitForExit() override
    {
        // The wait runs on a copy, so it does not depend on the member while suspended.
        const Completion exited = _exited;
        co_await exited.wait();
    }

    int exitCode() const override { return _exitCode; }
    QString standardError() const override { return _stderr; }
    void kill() override
    {
        if (_process.state() != QProcess::NotRunning)
            _process.kill();
    }

private:
    QProcess _process;
    Completion _exited;
    int _exitCode = 0;
    QString _stderr;
};

} // namespace

ProcessWavePlayerLauncher::Command ProcessWavePlayerLauncher::platformCommand()
{
#ifdef Q_OS_WIN
    return {QStringLiteral("powershell.exe"),
            {QStringLiteral("-NoProfile"), QStringLiteral("-NonInteractive"), QStringLiteral("-WindowStyle"),
             QStringLiteral("Hidden"), QStringLiteral("-Command"),
             QStringLiteral("& { param([string]$wavePath) $player = New-Object System.Media.SoundPlayer; "
                            "$player.SoundLocation = $wavePath; $player.Load(); $player.PlaySync() }")}};
#else
    if (!QStandardPaths::findExecutable(QStringLiteral("paplay")).isEmpty())
        return {QStringLiteral("paplay"), {}};
    // The presence of aplay is not checked; if it is missing, the start fails and the exit code is
    // -1.
    return {QStringLiteral("aplay"), {QStringLiteral("-q")}};
#endif
}

ProcessWavePlayerLauncher::ProcessWavePlayerLauncher(Command command) : _command(std::move(command)) {}

std::shared_ptr<WavePlayerProcess> ProcessWavePlayerLauncher::start(const QString &wavePath)
{
    return std::make_shared<QProcessWavePlayer>(_command.program, _command.arguments + QStringList{wavePath});
}
