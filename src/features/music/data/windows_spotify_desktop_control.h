#pragma once

#include "features/music/application/spotify_desktop_media_controller.h"

#include <QString>

#include <chrono>

// The Spotify desktop program on Windows: a hidden PowerShell run sends its
// main window the media Play command (WM_APPCOMMAND 46) or sets the volume
// of its audio sessions through Core Audio; a track URI is handed to the
// shell ("explorer.exe <uri>"), which opens it in the registered program.
// Built on Windows only.
class WindowsSpotifyDesktopControl final : public SpotifyDesktopMediaController {
public:
    static constexpr std::chrono::seconds commandTimeout{4};
    static constexpr std::chrono::seconds volumeTimeout{6};

    QCoro::Task<bool> sendAppCommand() override;
    QCoro::Task<bool> setVolume(double volume) override;
    QCoro::Task<bool> openTrackUri(QString uri) override;

    // The level written into the volume script: four decimals.
    static QString volumeText(double volume);
};
