/*
 * Adapts the shared linking procedure to YouTube by filling a table of callbacks over the API
 * client and handing it over once, at construction. The callbacks keep a reference to the client,
 * so it must outlive the coordinator.
 */
#include "features/youtube/application/youtube_oauth_link_coordinator.h"

#include "features/youtube/data/youtube_api.h"
#include "features/youtube/data/youtube_api_exception.h"

namespace {

OAuthLinkPlatform<YouTubeLinkState> youtubeLinkPlatform(YouTubeApi &api)
{
    OAuthLinkPlatform<YouTubeLinkState> platform;
    platform.beginLink = [&api] { return api.beginLink(); };
    platform.status = [&api] { return api.status(); };
    platform.isLinked = [](const YouTubeLinkState &state) { return state.linked; };
    platform.accountId = [](const YouTubeLinkState &state) { return state.youtubeChannelId; };
    platform.linkedAt = [](const YouTubeLinkState &state) { return state.linkedAt; };
    // The procedure's own failures, such as a timeout, get the same exception type as failed API
    // calls, so callers can handle both in one place.
    platform.error = [](const QString &message) { return std::make_exception_ptr(YouTubeApiException(message)); };
    platform.addressPolicy = browserAddressPolicyFor(api.baseUrl());
    platform.browserFailedMessage = QStringLiteral("Could not open the browser for YouTube authorization.");
    platform.timedOutMessage = QStringLiteral("YouTube authorization was not completed in time.");
    return platform;
}

} // namespace

YouTubeOauthLinkCoordinator::YouTubeOauthLinkCoordinator(YouTubeApi &api, Clock &clock, SystemBrowser &browser)
    : _procedure(youtubeLinkPlatform(api), clock, browser)
{
}
