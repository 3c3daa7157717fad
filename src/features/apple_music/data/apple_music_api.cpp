#include "features/apple_music/data/apple_music_api.h"

AppleMusicApi::AppleMusicApi(AccessTokenProvider accessToken, const QString &apiBaseUrl)
    : _client(apiBaseUrl, std::move(accessToken))
{
}
