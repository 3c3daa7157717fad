#include "features/music/data/spotify_prototype_api.h"

SpotifyPrototypeApi::SpotifyPrototypeApi(AccessTokenProvider accessToken, const QString &apiBaseUrl)
    : _client(apiBaseUrl, std::move(accessToken))
{
}
