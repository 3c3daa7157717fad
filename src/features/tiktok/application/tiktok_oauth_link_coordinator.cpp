/*
 * Supplies the TikTok half of the shared browser linking procedure: the API calls, the readers for
 * the link state, the error type and the user texts. The coordinator builds this set once, at
 * construction, and hands it to its procedure.
 */
#include "features/tiktok/application/tiktok_oauth_link_coordinator.h"

#include "features/tiktok/data/tiktok_api.h"

namespace {

OAuthLinkPlatform<TikTokLinkState> tiktokPlatform(TikTokApi &api)
{
    OAuthLinkPlatform<TikTokLinkState> platform;
    // The API is held by reference here and in status, so it must outlive the procedure that keeps
    // these functions.
    platform.beginLink = [&api] { return api.beginLink(); };
    platform.status = [&api] { return api.status(); };
    platform.isLinked = [](const TikTokLinkState &state) { return state.linked(); };
    platform.accountId = [](const TikTokLinkState &state) { return state.tiktokOpenId(); };
    platform.linkedAt = [](const TikTokLinkState &state) { return state.linkedAt(); };
    platform.error = [](const QString &message) { return std::make_exception_ptr(TikTokApiException(message)); };
    platform.addressPolicy = browserAddressPolicyFor(api.baseUrl());
    platform.browserFailedMessage = QStringLiteral("Could not open the browser for TikTok authorization.");
    platform.timedOutMessage = QStringLiteral("TikTok authorization was not completed in time.");
    return platform;
}

} // namespace

TikTokOauthLinkCoordinator::TikTokOauthLinkCoordinator(TikTokApi &api, Clock &clock, SystemBrowser &browser)
    : _procedure(tiktokPlatform(api), clock, browser)
{
}
