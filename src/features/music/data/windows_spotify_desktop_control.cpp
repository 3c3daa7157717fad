/*
 * Drives the Spotify desktop program through short-lived helper processes. The media and volume
 * calls each fill a placeholder in a PowerShell template, run it through one shared coroutine
 * under their own time limit, and report success only when the process started, finished in time,
 * exited with 0 and printed its marker text. Opening a track takes a shorter path, a detached
 * start of the shell once the URI check has passed. No state is kept between calls, so each one
 * looks for Spotify afresh.
 */
#include "features/music/data/windows_spotify_desktop_control.h"

#include "features/music/domain/spotify_prototype_track.h"

#include <QDebug>
#include <QProcess>

#include <QCoroProcess>

namespace {

void logWindowsSpotify(const QString &line) { qDebug().noquote() << QStringLiteral("[DazuzOror][Spotify] ") + line; }

// Picks a Spotify process that has a main window, because Spotify runs several processes and most
// own none; without one the script exits with 2. 0x0319 is WM_APPCOMMAND, which carries the
// command in the high word of lParam, hence the shift by 16: 46 becomes 3014656. The reply of
// SendMessage is dropped, so the marker line tells that the message was sent, not that music is
// playing.
const char *const playScript = R"PS(
$ErrorActionPreference = 'SilentlyContinue'
Add-Type -TypeDefinition @"
using System;
using System.Runtime.InteropServices;
public static class LumoraSpotifyMediaCommand {
  [DllImport("user32.dll")] public static extern IntPtr SendMessage(IntPtr hWnd, int msg, IntPtr wParam, IntPtr lParam);
}
"@ -ErrorAction SilentlyContinue
$spotify = Get-Process -Name Spotify -ErrorAction SilentlyContinue | Where-Object { $_.MainWindowHandle -ne 0 } | Select-Object -First 1
if ($null -eq $spotify) { exit 2 }
$handle = $spotify.MainWindowHandle
[LumoraSpotifyMediaCommand]::SendMessage($handle, 0x0319, $handle, [IntPtr](__COMMAND__ -shl 16)) | Out-Null
Write-Output 'LUMORA_SPOTIFY_OK'
exit 0
)PS";

// Sets the level on the Spotify sessions of the default playback device. COM calls go by position
// in the interface, so the NotImpl entries hold the places of unused methods; removing or
// reordering one would make later calls hit the wrong function. A level up to 0.0001 also mutes
// the session and a higher one unmutes it. A session that throws is skipped and the loop goes on.
// Exit code 2 means no Spotify process, 3 that no session was changed.
const char *const volumeScript = R"PS(
$ErrorActionPreference = 'Stop'
Add-Type -TypeDefinition @"
using System;
using System.Runtime.InteropServices;
[ComImport, Guid("A95664D2-9614-4F35-A746-DE8DB63617E6"), InterfaceType(ComInterfaceType.InterfaceIsIUnknown)]
interface IMMDeviceEnumerator { int NotImpl1(); int GetDefaultAudioEndpoint(int dataFlow, int role, out IMMDevice device); }
[ComImport, Guid("D666063F-1587-4E43-81F1-B948E807363F"), InterfaceType(ComInterfaceType.InterfaceIsIUnknown)]
interface IMMDevice { int Activate(ref Guid iid, int clsCtx, IntPtr activationParams, [MarshalAs(UnmanagedType.IUnknown)] out object o); }
[ComImport, Guid("77AA99A0-1BD6-484F-8BC7-2C654C9A9B6F"), InterfaceType(ComInterfaceType.InterfaceIsIUnknown)]
interface IAudioSessionManager2 { int NotImpl1(); int NotImpl2(); int GetSessionEnumerator(out IAudioSessionEnumerator e); }
[ComImport, Guid("E2F5BB11-0570-40CA-ACDD-3AA01277DEE8"), InterfaceType(ComInterfaceType.InterfaceIsIUnknown)]
interface IAudioSessionEnumerator { int GetCount(out int count); int GetSession(int index, out IAudioSessionControl2 session); }
[ComImport, Guid("bfb7ff88-7239-4fc9-8fa2-07c950be9c6d"), InterfaceType(ComInterfaceType.InterfaceIsIUnknown)]
interface IAudioSessionControl2 {
  int NotImpl0(); int NotImpl1(); int NotImpl2(); int NotImpl3(); int NotImpl4(); int NotImpl5(); int NotImpl6(); int NotImpl7(); int NotImpl8();
  int NotImpl9(); int NotImpl10(); int GetProcessId(out uint pid);
}
[ComImport, Guid("87CE5498-68D6-44E5-9215-6DA47EF883D8"), InterfaceType(ComInterfaceType.InterfaceIsIUnknown)]
interface ISimpleAudioVolume { int SetMasterVolume(float level, ref Guid context); int GetMasterVolume(out float level); int SetMute(bool mute, ref Guid context); }
[ComImport, Guid("BCDE0395-E52F-467C-8E3D-C4579291692E")] class MMDeviceEnumeratorComObject { }
public static class LumoraSpotifySessionVolume {
  public static int Set(int[] processIds, float level) {
    if (processIds == null || processIds.Length == 0) return 0;
    if (level < 0f) level = 0f; if (level > 1f) level = 1f;
    int changed = 0;
    try {
      var enumerator = (IMMDeviceEnumerator)(new MMDeviceEnumeratorComObject());
      IMMDevice device; enumerator.GetDefaultAudioEndpoint(0, 1, out device);
      Guid managerId = typeof(IAudioSessionManager2).GUID; object o;
      device.Activate(ref managerId, 23, IntPtr.Zero, out o);
      var manager = (IAudioSessionManager2)o;
      IAudioSessionEnumerator sessions; manager.GetSessionEnumerator(out sessions);
      int count; sessions.GetCount(out count);
      for (int i = 0; i < count; i++) {
        try {
          IAudioSessionControl2 session; sessions.GetSession(i, out session);
          uint pid; session.GetProcessId(out pid);
          if (Array.IndexOf(processIds, (int)pid) >= 0) {
            var volume = (ISimpleAudioVolume)session; Guid none = Guid.Empty;
            volume.SetMasterVolume(level, ref none);
            volume.SetMute(level <= 0.0001f, ref none);
            changed++;
          }
          Marshal.ReleaseComObject(session);
        } catch { }
      }
      Marshal.ReleaseComObject(sessions); Marshal.ReleaseComObject(manager);
      Marshal.ReleaseComObject(device); Marshal.ReleaseComObject(enumerator);
    } catch { return 0; }
    return changed;
  }
}
"@
$ids = @(Get-Process -Name Spotify -ErrorAction SilentlyContinue | ForEach-Object { $_.Id })
if ($ids.Count -eq 0) { exit 2 }
$changed = [LumoraSpotifySessionVolume]::Set([int[]]$ids, [float]__VOLUME__)
if ($changed -eq 0) { exit 3 }
Write-Output "LUMORA_SPOTIFY_VOLUME_OK $changed"
exit 0
)PS";

// Read in order: the later fields mean something only once the earlier flags are true. Without a
// finish, exitCode stays -1 and output stays empty; error holds the start failure or, after a
// finish, the trimmed stderr.
struct ScriptRun {
    bool started = false;
    bool finished = false;
    int exitCode = -1;
    QString output;
    QString error;
};

// Runs the script hidden; at the limit the wait ends and the process is left
// to end by itself (it deletes itself then).
QCoro::Task<ScriptRun> runHiddenPowerShell(QString script, std::chrono::milliseconds limit)
{
    // Has no parent and is not owned by this coroutine, because destroying a QProcess kills its
    // running child, and after a timeout the child must be able to go on.
    auto *process = new QProcess;
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    // A failed start emits no finished signal, so that case needs its own deletion. Other errors,
    // such as a crash, are still followed by finished.
    QObject::connect(process, &QProcess::errorOccurred, process, [process](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            process->deleteLater();
    });
    ScriptRun run;
    run.started = co_await qCoro(process).start(
        QStringLiteral("powershell.exe"),
        {QStringLiteral("-NoProfile"), QStringLiteral("-NonInteractive"), QStringLiteral("-WindowStyle"),
         QStringLiteral("Hidden"), QStringLiteral("-ExecutionPolicy"), QStringLiteral("Bypass"),
         QStringLiteral("-Command"), script});
    if (!run.started) {
        run.error = process->errorString();
        co_return run;
    }
    run.finished = co_await qCoro(process).waitForFinished(limit);
    if (run.finished) {
        // The finished signal has already scheduled the deletion of the process, so its results
        // are copied out here with no further co_await in between.
        run.exitCode = process->exitCode();
        run.output = QString::fromLocal8Bit(process->readAllStandardOutput());
        run.error = QString::fromLocal8Bit(process->readAllStandardError()).trimmed();
    }
    co_return run;
}

} // namespace

QString WindowsSpotifyDesktopControl::volumeText(double volume)
{
    // QString::number writes a decimal point whatever the system locale, which the [float] cast in
    // the script needs. A normalized level of 0.72 becomes "0.7200".
    return QString::number(normalizedVolume(volume), 'f', 4);
}

QCoro::Task<bool> WindowsSpotifyDesktopControl::sendAppCommand()
{
    QString script = QString::fromLatin1(playScript);
    script.replace(QStringLiteral("__COMMAND__"), QStringLiteral("46")); // media Play, not the toggle
    const ScriptRun run = co_await runHiddenPowerShell(std::move(script), commandTimeout);
    if (!run.started) {
        logWindowsSpotify(QStringLiteral("Desktop media command error: ") + run.error);
        co_return false;
    }
    // The process may still be running at this point, so the command can take effect even after
    // false was returned.
    if (!run.finished) {
        logWindowsSpotify(QStringLiteral("Desktop media command timed out"));
        co_return false;
    }
    // Both signs are needed: the exit code tells apart the script's own early exits, and the
    // marker proves that it reached its last lines.
    if (run.exitCode != 0 || !run.output.contains(QStringLiteral("LUMORA_SPOTIFY_OK"))) {
        logWindowsSpotify(QStringLiteral("Desktop media command failed exit=%1 stderr=").arg(run.exitCode) + run.error);
        co_return false;
    }
    co_return true;
}

QCoro::Task<bool> WindowsSpotifyDesktopControl::setVolume(double volume)
{
    QString script = QString::fromLatin1(volumeScript);
    script.replace(QStringLiteral("__VOLUME__"), volumeText(volume));
    const ScriptRun run = co_await runHiddenPowerShell(std::move(script), volumeTimeout);
    if (!run.started) {
        logWindowsSpotify(QStringLiteral("Desktop volume command error: ") + run.error);
        co_return false;
    }
    if (!run.finished) {
        logWindowsSpotify(QStringLiteral("Desktop volume command timed out"));
        co_return false;
    }
    // The marker is followed by the number of changed sessions, so the output is searched for it
    // instead of compared as a whole.
    if (run.exitCode != 0 || !run.output.contains(QStringLiteral("LUMORA_SPOTIFY_VOLUME_OK"))) {
        logWindowsSpotify(QStringLiteral("Desktop volume command unavailable exit=%1 stderr=").arg(run.exitCode)
                          + run.error);
        co_return false;
    }
    co_return true;
}

QCoro::Task<bool> WindowsSpotifyDesktopControl::openTrackUri(QString uri)
{
    // Only an exact track URI reaches the shell: nothing else can ride along.
    if (!SpotifyPrototypeTrack::isTrackUri(uri))
        co_return false;
    // Success means only that explorer.exe was started; whether Spotify then opens the track is
    // not known here.
    if (!QProcess::startDetached(QStringLiteral("explorer.exe"), {uri})) {
        logWindowsSpotify(QStringLiteral("could not open Spotify track URI: the shell did not start"));
        co_return false;
    }
    co_return true;
}
