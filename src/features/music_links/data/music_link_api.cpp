#include "features/music_links/data/music_link_api.h"

MusicLinkApi::MusicLinkApi(AccessTokenProvider accessToken, const QString &apiBaseUrl)
    : _client(apiBaseUrl, std::move(accessToken))
{
}
