/*
 * Runs one child process and turns its end into an awaitable result. The constructor wires the
 * signals before it starts the process, so output gathers in two buffers from the first byte and
 * an exit completes `_exited`. `run` waits on that completion against the token and the clock,
 * then decodes the buffers and picks the result or the exception from the exit code.
 */
#include "features/tts/data/system_voice_process.h"

#include "core/common/first_of.h"
#include "features/tts/domain/tts_provider_exception.h"

#include <QStringDecoder>

namespace {

class SystemVoiceTimedOut : public TtsProviderException {
public:
    SystemVoiceTimedOut() : TtsProviderException(systemVoicesName() + QStringLiteral(" timed out.")) {}
};

QString strictUtf8(const QByteArray &bytes)
{
    // A stateless decoder also reports a multi-byte character cut off at the end of the output as
    // an error, instead of waiting for more bytes.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        throw TtsProviderException(systemVoicesName() + QStringLiteral(": the process output is not valid UTF-8."));
    return text;
}

// Built outside the coroutine, so no temporary lives in a co_await expression.
QCoro::Task<void> boundedWait(QCoro::Task<void> exit, const CancellationToken &token, Clock &clock,
                              Clock::Duration timeout)
{
    return firstOf<void>(std::move(exit), token, clock, timeout,
                         [] { return std::make_exception_ptr(SystemVoiceTimedOut()); });
}

} // namespace

SystemVoiceProcess::SystemVoiceProcess(const SystemVoiceCommand &command)
{
    // The last output is drained before the completion, so whoever wakes from waitForExit() sees
    // all of it. A crash has no usable exit code and counts as -1.
    QObject::connect(&_process, &QProcess::finished, &_process, [this](int code, QProcess::ExitStatus status) {
        _exitCode = status == QProcess::NormalExit ? code : -1;
        _stdout += _process.readAllStandardOutput();
        _stderr += _process.readAllStandardError();
        _exited.complete();
    });
    // Only a failed start is handled here, because QProcess emits no `finished` for it. After a
    // crash `finished` follows and completes the wait.
    QObject::connect(&_process, &QProcess::errorOccurred, &_process, [this](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        _exitCode = -1;
        _stderr = QStringLiteral("could not start %1: %2").arg(_process.program(), _process.errorString()).toUtf8();
        _exited.complete();
    });
    QObject::connect(&_process, &QProcess::readyReadStandardOutput, &_process,
                     [this] { _stdout += _process.readAllStandardOutput(); });
    QObject::connect(&_process, &QProcess::readyReadStandardError, &_process,
                     [this] { _stderr += _process.readAllStandardError(); });
    // A child that reads its standard input gets end-of-file at once instead of waiting for input.
    _process.setStandardInputFile(QProcess::nullDevice());
    _process.start(command.program, command.arguments);
}

SystemVoiceProcess::~SystemVoiceProcess()
{
    // Disconnected first: the kill and the wait below would otherwise run the handlers on an
    // object that is being destroyed.
    _process.disconnect();
    if (_process.state() != QProcess::NotRunning) {
        _process.kill();
        _process.waitForFinished(1000);
    }
}

QCoro::Task<void> SystemVoiceProcess::waitForExit()
{
    // The wait runs on a copy held in the coroutine frame, not on the member.
    const Completion exited = _exited;
    co_await exited.wait();
}

void SystemVoiceProcess::kill()
{
    if (_process.state() != QProcess::NotRunning)
        _process.kill();
}

QCoro::Task<QString> SystemVoiceProcess::run(std::shared_ptr<SystemVoiceProcess> process, Clock &clock,
                                             Clock::Duration timeout, CancellationToken token)
{
    try {
        QCoro::Task<void> race = boundedWait(process->waitForExit(), token, clock, timeout);
        co_await std::move(race);
    } catch (...) {
        // Reached on a time-out and on a cancellation: the race ends the wait, not the process.
        process->kill();
        throw;
    }
    // Both streams are decoded before the exit code is looked at, so invalid UTF-8 in either one
    // fails the run even with exit code 0.
    const QString output = strictUtf8(process->standardOutput()).trimmed();
    const QString error = strictUtf8(process->standardError()).trimmed();
    if (process->exitCode() == 0)
        co_return output;
    if (!error.isEmpty())
        throw TtsProviderException(systemVoicesName() + QStringLiteral(": ") + error);
    throw TtsProviderException(systemVoicesName() + QStringLiteral(" process failed (code %1).").arg(process->exitCode()));
}
