/*
 * Adapts the Twitch API to the shared browser linking procedure: requests, state readers and
 * messages are packed into one platform object, which the constructor hands to the procedure.
 */
#include "features/twitch/application/twitch_oauth_link_coordinator.h"

#include "features/twitch/data/twitch_api.h"

OAuthLinkPlatform<TwitchLinkState> TwitchOauthLinkCoordinator::platform(TwitchApi &api)
{
    OAuthLinkPlatform<TwitchLinkState> platform;
    // Holds the API by reference, so the API must outlive the procedure.
    platform.beginLink = [&api] { return api.beginLink(); };
    platform.status = [&api] { return api.status(); };
    platform.isLinked = [](const TwitchLinkState &state) { return state.linked(); };
    platform.accountId = [](const TwitchLinkState &state) { return state.twitchUserId(); };
    platform.linkedAt = [](const TwitchLinkState &state) { return state.linkedAt(); };
    // Gives the procedure's own failures the exception type that callers of the Twitch API handle.
    platform.error = [](const QString &message) { return std::make_exception_ptr(TwitchApiException(message)); };
    platform.addressPolicy = browserAddressPolicyFor(api.baseUrl());
    platform.browserFailedMessage = QStringLiteral("Could not open the browser for Twitch authorization.");
    platform.timedOutMessage = QStringLiteral("Twitch authorization was not completed in time.");
    return platform;
}

// platform() is static, so it can be called here before the members exist.
TwitchOauthLinkCoordinator::TwitchOauthLinkCoordinator(TwitchApi &api, Clock &clock, SystemBrowser &browser)
    : _procedure(platform(api), clock, browser)
{
}

QCoro::Task<TwitchLinkState> TwitchOauthLinkCoordinator::run(TwitchLinkState current)
{
    // Only the state of the outcome is passed on to the caller.
    OAuthLinkOutcome<TwitchLinkState> outcome = co_await _procedure.run(std::move(current));
    co_return std::move(outcome.state);
}
