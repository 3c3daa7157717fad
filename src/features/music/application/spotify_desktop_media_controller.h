#pragma once

#include <QString>

#include <QCoroTask>

// Acts on the Spotify desktop program of this computer without the Spotify
// service: the media Play command, the loudness of its audio and handing it
// a track to open. The request controller uses it when the service sees no
// controllable device, when a selected track stays paused and when a volume
// change through the service fails. Calls never fail: a problem gives false
// and one diagnostics line. Calls may overlap.
class SpotifyDesktopMediaController {
public:
    virtual ~SpotifyDesktopMediaController() = default;

    // Media Play (never the play/pause toggle); true when the player took it.
    virtual QCoro::Task<bool> sendAppCommand() = 0;
    // `volume` 0..1 (NaN or infinite gives 1); true when the player's
    // loudness was set.
    virtual QCoro::Task<bool> setVolume(double volume) = 0;
    // True when the desktop's handler of "spotify:" addresses was started
    // with the track (it starts a closed Spotify). Only an exact Spotify track
    // URI is handed on (SpotifyPrototypeTrack::isTrackUri); anything else
    // gives false without a call.
    virtual QCoro::Task<bool> openTrackUri(QString uri) = 0;

    // The level sent for a volume: clamped to 0..1, 1 for NaN or infinite.
    static double normalizedVolume(double volume);
};
