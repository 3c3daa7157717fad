/*
 * Plays audio by writing it to a private temporary file and waiting for a child process that plays
 * that file. One play is current at a time: `_process` and `_file` describe it, and a new play
 * first stops the old one through the same path as stop(), dispose() and the destructor. Each play
 * also cleans up after itself, whether or not the object still exists.
 */
#include "features/tts/data/wave_file_tts_playback.h"

#include "core/common/first_of.h"
#include "core/common/lumora_exception.h"
#include "core/common/private_files.h"

#include <QDir>
#include <QFile>

WaveFileTtsPlayback::WaveFileTtsPlayback(Clock &clock, WavePlayerLauncher &launcher,
                                         DirectoryProvider temporaryDirectory)
    : _clock(clock), _launcher(launcher), _temporaryDirectory(std::move(temporaryDirectory))
{
}

WaveFileTtsPlayback::~WaveFileTtsPlayback() { stopNow(); }

QCoro::Task<void> WaveFileTtsPlayback::play(TtsAudio audio, TtsCancellationToken token)
{
    if (_disposed)
        throw StateError(QStringLiteral("WindowsWaveTtsPlayback is disposed."));
    token.throwIfCancelled();
    // The object may be destroyed during a wait, so members are touched after one only when this
    // token still holds.
    const LifetimeToken alive = _lifetime.token();
    co_await stop();
    if (!alive)
        throw TtsCancelledException();
    const QString path = writeWave(audio.bytes());
    std::shared_ptr<WavePlayerProcess> process;
    std::exception_ptr failure;
    try {
        process = _launcher.start(path);
        // Published before the wait, so that stop() can kill the process while play() is
        // suspended.
        _process = process;
        co_await firstOf<void>(process->waitForExit(), token, _clock);
        // A cancellation that arrives as the process ends counts as a cancellation, not as a
        // failed or finished play.
        token.throwIfCancelled();
        if (const int code = process->exitCode(); code != 0) {
            const QString error = process->standardError().trimmed();
            // The player's own words are outside text: joined, never formatted.
            const QString head = QStringLiteral("WAV playback failed (") + QString::number(code) + QLatin1Char(')');
            throw StateError(error.isEmpty() ? head + QLatin1Char('.') : head + QStringLiteral(": ") + error);
        }
    } catch (const CancelledException &) {
        if (process)
            process->kill();
        failure = std::current_exception();
    } catch (...) {
        failure = std::current_exception();
    }
    // The cleanup runs before the stored exception is thrown. When the object is gone, only the
    // file is left to remove, by the path kept in this frame.
    if (alive)
        finishPlay(process, path);
    else
        QFile::remove(path);
    if (failure)
        std::rethrow_exception(failure);
}

QString WaveFileTtsPlayback::writeWave(const QByteArray &bytes)
{
    // The audio speaks the viewers' messages: it goes to a folder only the
    // user can enter, into a file made fresh (a name someone planted fails
    // instead of being written through).
    const QString directory = _temporaryDirectory();
    ensurePrivateDirectory(directory);
    // Keeps two names apart even when the clock returns the same microsecond for both.
    ++_counter;
    const QString path = QDir(directory).filePath(
        QStringLiteral("lumora-tts-%1-%2.wav").arg(_clock.now().micros()).arg(_counter));
    std::unique_ptr<QFile> file = createPrivateFile(path);
    if (file->write(bytes) != bytes.size() || !file->flush()) {
        const QString error = file->errorString();
        file->close();
        QFile::remove(path);
        throw StateError(QStringLiteral("Could not write the WAV file %1: %2").arg(path, error));
    }
    // Closed before the path is handed out, so the data is complete when the player opens it.
    file->close();
    _file = path;
    return path;
}

void WaveFileTtsPlayback::finishPlay(const std::shared_ptr<WavePlayerProcess> &process, const QString &path)
{
    // A newer play may already have put its own process and file here; those must not be cleared
    // by the older one.
    if (_process == process)
        _process.reset();
    if (_file == path)
        _file.reset();
    QFile::remove(path);
}

QCoro::Task<void> WaveFileTtsPlayback::stop()
{
    stopNow();
    co_return;
}

void WaveFileTtsPlayback::stopNow()
{
    // The members are emptied as they are taken, so a second call finds nothing to do.
    if (const auto process = std::exchange(_process, nullptr))
        process->kill();
    if (const auto file = std::exchange(_file, std::nullopt))
        QFile::remove(*file);
}

QCoro::Task<void> WaveFileTtsPlayback::dispose()
{
    if (_disposed)
        co_return;
    _disposed = true;
    stopNow();
}
