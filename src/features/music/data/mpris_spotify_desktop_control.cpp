/*
 * Steers a running Spotify over D-Bus and hands track addresses to the desktop. The play and
 * volume commands look up the bus name afresh each time and then call the player under it, so a
 * Spotify restarted under another name is found by the next command. Failures of the lookup or of
 * the player are logged and come back as false instead of being thrown. Opening a track does not
 * touch the bus, so it also works while Spotify is closed.
 */
#include "features/music/data/mpris_spotify_desktop_control.h"

#include "core/auth/domain/system_browser.h"
#include "core/common/lumora_exception.h"
#include "features/music/domain/spotify_prototype_track.h"

#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QDebug>

#include <QCoroDBusPendingCall>

#include <cmath>

namespace {

void logSpotifyDesktop(const QString &line) { qDebug().noquote() << QStringLiteral("[DazuzOror][Spotify] ") + line; }

QString dbusErrorText(const QDBusMessage &reply)
{
    return reply.errorName() + QStringLiteral(": ") + reply.errorMessage();
}

} // namespace

MprisSpotifyDesktopControl::MprisSpotifyDesktopControl(QDBusConnection bus, SystemBrowser &desktop)
    : _bus(std::move(bus)), _desktop(desktop)
{
}

QCoro::Task<std::optional<QString>> MprisSpotifyDesktopControl::spotifyService(QString *error)
{
    QDBusMessage listNames = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ListNames"));
    // Awaiting the pending call suspends this coroutine instead of blocking the event loop until
    // the bus answers.
    const QDBusMessage reply = co_await _bus.asyncCall(listNames, commandTimeoutMs);
    // The check for arguments protects constFirst() below, which needs a list that is not empty.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        *error = _bus.isConnected() ? dbusErrorText(reply) : QStringLiteral("no session bus");
        co_return std::nullopt;
    }
    const QString plain = QString::fromLatin1(serviceName);
    const QStringList names = reply.arguments().constFirst().toStringList();
    if (names.contains(plain))
        co_return plain;
    // The dot keeps other programs out: "org.mpris.MediaPlayer2.spotify.instance42" matches,
    // "org.mpris.MediaPlayer2.spotifyd" does not. With several instances the first one listed is
    // taken.
    for (const QString &name : names) {
        if (name.startsWith(plain + QLatin1Char('.')))
            co_return name;
    }
    *error = QStringLiteral("Spotify is not running");
    co_return std::nullopt;
}

QCoro::Task<bool> MprisSpotifyDesktopControl::sendAppCommand()
{
    QString error;
    const std::optional<QString> service = co_await spotifyService(&error);
    if (!service) {
        logSpotifyDesktop(QStringLiteral("Desktop media command failed error=") + error);
        co_return false;
    }
    QDBusMessage play = QDBusMessage::createMethodCall(*service, QString::fromLatin1(objectPath),
                                                       QString::fromLatin1(playerInterface), QStringLiteral("Play"));
    // Play, unlike a toggle, does not pause a player that is already playing. Spotify may quit
    // between the lookup and this call; that arrives as an error reply and ends in false. Lookup
    // and call have 4000 ms each, so the answer can take about 8 seconds.
    const QDBusMessage reply = co_await _bus.asyncCall(play, commandTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        // Qt reports an expired call timeout as this error, so it is logged as a timeout and not
        // as a refusal.
        if (reply.errorName() == QStringLiteral("org.freedesktop.DBus.Error.NoReply"))
            logSpotifyDesktop(QStringLiteral("Desktop media command timed out"));
        else
            logSpotifyDesktop(QStringLiteral("Desktop media command failed error=") + dbusErrorText(reply));
        co_return false;
    }
    co_return true;
}

QCoro::Task<bool> MprisSpotifyDesktopControl::setVolume(double volume)
{
    QString error;
    const std::optional<QString> service = co_await spotifyService(&error);
    if (!service) {
        logSpotifyDesktop(QStringLiteral("Desktop volume command unavailable error=") + error);
        co_return false;
    }
    // MPRIS has no mute of its own: a level of 0 silences the player.
    QDBusMessage set = QDBusMessage::createMethodCall(*service, QString::fromLatin1(objectPath),
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Set"));
    // Set expects the interface, the property name and a D-Bus variant. Without the QDBusVariant
    // wrapper the level would go out as a bare double and not fit the method's signature.
    set << QString::fromLatin1(playerInterface) << QStringLiteral("Volume")
        << QVariant::fromValue(QDBusVariant(normalizedVolume(volume)));
    const QDBusMessage reply = co_await _bus.asyncCall(set, volumeTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        if (reply.errorName() == QStringLiteral("org.freedesktop.DBus.Error.NoReply"))
            logSpotifyDesktop(QStringLiteral("Desktop volume command timed out"));
        else
            logSpotifyDesktop(QStringLiteral("Desktop volume command unavailable error=") + dbusErrorText(reply));
        co_return false;
    }
    co_return true;
}

QCoro::Task<bool> MprisSpotifyDesktopControl::openTrackUri(QString uri)
{
    // Anything but a track URI is turned away without a log line, before the desktop sees it.
    if (!SpotifyPrototypeTrack::isTrackUri(uri))
        co_return false;
    // The desktop starts the handler registered for "spotify:" (Spotify,
    // started when it is closed), which opens the track; whether it then
    // plays is the caller's concern.
    try {
        if (_desktop.open(QUrl(uri)))
            co_return true;
        logSpotifyDesktop(QStringLiteral("could not open Spotify track URI: the desktop started no handler for it"));
    } catch (const std::exception &error) {
        logSpotifyDesktop(QStringLiteral("could not open Spotify track URI: ") + failureMessage(error));
    }
    co_return false;
}
