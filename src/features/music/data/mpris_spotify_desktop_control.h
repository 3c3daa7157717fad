#pragma once

#include "features/music/application/spotify_desktop_media_controller.h"

#include <QDBusConnection>
#include <QString>

#include <optional>

class SystemBrowser;

// The Spotify desktop program driven through its MPRIS interface on the
// session bus ("org.mpris.MediaPlayer2.spotify", the player interface's Play
// and Volume). Spotify registers the name only while it runs, so a missing
// name means the program is not running. A track is handed to the desktop's
// handler of "spotify:" addresses instead, which also starts a closed
// Spotify.
class MprisSpotifyDesktopControl final : public SpotifyDesktopMediaController {
public:
    static constexpr const char *serviceName = "org.mpris.MediaPlayer2.spotify";
    static constexpr const char *objectPath = "/org/mpris/MediaPlayer2";
    static constexpr const char *playerInterface = "org.mpris.MediaPlayer2.Player";
    // The time a call may take, like the program's own limits for the media
    // command and the volume.
    static constexpr int commandTimeoutMs = 4000;
    static constexpr int volumeTimeoutMs = 6000;

    // `desktop` opens an address with its default handler (QDesktopServices
    // in the program); it must outlive this control.
    MprisSpotifyDesktopControl(QDBusConnection bus, SystemBrowser &desktop);

    QCoro::Task<bool> sendAppCommand() override;
    QCoro::Task<bool> setVolume(double volume) override;
    QCoro::Task<bool> openTrackUri(QString uri) override;

private:
    // The bus name Spotify holds: the plain name, else one of its instance
    // names ("org.mpris.MediaPlayer2.spotify.instance42"); none when it does
    // not run. The error text of a failed lookup goes to `error`.
    QCoro::Task<std::optional<QString>> spotifyService(QString *error);

    QDBusConnection _bus;
    SystemBrowser &_desktop;
};
