#pragma once

#include "core/platform/application/oauth_link_procedure.h"
#include "features/twitch/domain/twitch_link_state.h"

class TwitchApi;

// Links the streamer's Twitch account in the browser: the shared linking
// procedure with Twitch's requests, identity (the Twitch user id) and texts.
class TwitchOauthLinkCoordinator {
public:
    TwitchOauthLinkCoordinator(TwitchApi &api, Clock &clock, SystemBrowser &browser);

    bool isRunning() const { return _procedure.isRunning(); }
    // The new link state; the given one when a run is already going or the
    // run was cancelled. Fails with TwitchApiException when the browser
    // cannot be opened or the link is not completed in 300 seconds, and
    // passes the API's failures through.
    QCoro::Task<TwitchLinkState> run(TwitchLinkState current);
    void cancel() { _procedure.cancel(); }
    void dispose() { _procedure.dispose(); }

    static OAuthLinkPlatform<TwitchLinkState> platform(TwitchApi &api);

private:
    OAuthLinkProcedure<TwitchLinkState> _procedure;
};
