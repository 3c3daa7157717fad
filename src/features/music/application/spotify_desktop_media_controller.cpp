/*
 * Maps any double to a level from 0 to 1.
 */
#include "features/music/application/spotify_desktop_media_controller.h"

#include <algorithm>
#include <cmath>

double SpotifyDesktopMediaController::normalizedVolume(double volume)
{
    // The finite test comes first because std::clamp cannot order NaN; 1.7 gives 1.0.
    return std::isfinite(volume) ? std::clamp(volume, 0.0, 1.0) : 1.0;
}
