#pragma once

#include "core/platform/application/oauth_link_procedure.h"
#include "features/tiktok/domain/tiktok_link_state.h"

class TikTokApi;

// Links the streamer's TikTok account in the browser (the shared linking
// procedure over the TikTok endpoints). run() yields (completed, state):
// completed is false with the given state when it was cancelled or already running.
class TikTokOauthLinkCoordinator {
public:
    TikTokOauthLinkCoordinator(TikTokApi &api, Clock &clock, SystemBrowser &browser);

    QCoro::Task<OAuthLinkOutcome<TikTokLinkState>> run(TikTokLinkState current)
    {
        return _procedure.run(std::move(current));
    }
    void cancel() { _procedure.cancel(); }
    bool isRunning() const { return _procedure.isRunning(); }
    void dispose() { _procedure.dispose(); }

private:
    OAuthLinkProcedure<TikTokLinkState> _procedure;
};
