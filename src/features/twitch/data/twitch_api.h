#pragma once

#include "core/net/product_api_client.h"
#include "features/twitch/domain/twitch_api_exception.h"
#include "features/twitch/domain/twitch_event_sub_attach_report.h"
#include "features/twitch/domain/twitch_link_state.h"
#include "features/twitch/domain/twitch_stream_state.h"
#include "features/twitch/domain/twitch_user_media_providers.h"

#include <QUrl>

class PlatformMediaUrlResolver;

// The application's only client for Twitch account data. Every request goes
// to the product API under "platforms/twitch/", which holds the streamer's
// Twitch authorization; nothing talks to Twitch's own REST API.
//
// Refused answers raise TwitchApiException with the body's "message" or
// "Twitch request failed (<status>)."; failures of the token provider and
// of the transport propagate unchanged. After dispose() no request may be
// made.
class TwitchApi : public TwitchBadgeCatalogProvider, public TwitchUserProfileProvider {
public:
    // Without a resolver, avatar addresses stay as the API gives them.
    TwitchApi(const QString &apiBaseUrl, AccessTokenProvider accessToken,
              const PlatformMediaUrlResolver *mediaUrlResolver = nullptr);
    ~TwitchApi() override;

    QCoro::Task<TwitchLinkState> status();
    QCoro::Task<TwitchStreamState> streamState();
    // The id is sent as one path segment.
    QCoro::Task<TwitchUserProfile> userProfile(QString userId) override;
    QCoro::Task<QList<TwitchBadgeArtwork>> chatBadges() override;
    // The authorization address to open in the browser.
    // The product API's base address (its scheme and host tell a local
    // deployment).
    QUrl baseUrl() const { return _client.baseUrl(); }
    QCoro::Task<QUrl> beginLink();
    QCoro::Task<void> unlink();
    QCoro::Task<TwitchEventSubAttachReport> attachCriticalEventSub(QString sessionId);
    QCoro::Task<TwitchEventSubAttachReport> attachRemainingEventSub(QString sessionId);

    void dispose() { _client.dispose(); }

    // The message of a refused answer (shared with the tests of the rule).
    static TwitchApiException exceptionFrom(const HttpResponse &response);

private:
    QCoro::Task<HttpResponse> authorized(ProductApiRequest request);
    QCoro::Task<Json> jsonObject(ProductApiRequest request);
    QCoro::Task<TwitchEventSubAttachReport> attach(QString path, QString sessionId);
    Json withResolvedAvatar(Json object) const;

    ProductApiClient _client;
    const PlatformMediaUrlResolver *_mediaUrlResolver = nullptr;
};
