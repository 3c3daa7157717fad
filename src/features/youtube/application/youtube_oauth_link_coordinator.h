#pragma once

#include "core/platform/application/oauth_link_procedure.h"
#include "features/youtube/domain/youtube_records.h"

class YouTubeApi;

// Links the streamer's YouTube account in the browser through the shared
// linking procedure: the product API starts the authorization, the browser
// shows it, and the link status is polled until a new link shows.
class YouTubeOauthLinkCoordinator {
public:
    YouTubeOauthLinkCoordinator(YouTubeApi &api, Clock &clock, SystemBrowser &browser);

    bool isRunning() const { return _procedure.isRunning(); }
    // The new link state, or `current` when cancelled or already running.
    QCoro::Task<OAuthLinkOutcome<YouTubeLinkState>> run(YouTubeLinkState current) { return _procedure.run(current); }
    void cancel() { _procedure.cancel(); }
    void dispose() { _procedure.dispose(); }

private:
    OAuthLinkProcedure<YouTubeLinkState> _procedure;
};
