/*
 * Gathers the link states of the four streaming platforms into one list for the links page and
 * passes change notifications on from the facade. Nothing is cached, so each call reads the
 * current state.
 */
#include "app/presentation/home/links_platform_source.h"

#include "app/runtime/kick_runtime_controller.h"
#include "app/runtime/platform_screen_facade.h"
#include "app/runtime/tiktok_runtime_controller.h"
#include "app/runtime/twitch_runtime_controller.h"
#include "app/runtime/youtube_runtime_controller.h"
#include "features/kick/application/kick_platform_connector.h"
#include "features/tiktok/domain/tiktok_link_state.h"
#include "features/twitch/application/twitch_platform_connector.h"
#include "features/youtube/data/youtube_platform_connector.h"

QList<LumoraLinksPlatformLink> LinksPlatformSource::platformLinks() const
{
    // Three of the states come from the runtime's connector, while TikTok's comes from the runtime
    // controller itself.
    const YouTubeLinkState &youtube = _facade.youtubeRuntime().connector().linkState();
    const TwitchLinkState &twitch = _facade.twitchRuntime().connector().linkState();
    const TikTokLinkState &tiktok = _facade.tiktokRuntime().linkState();
    const KickLinkState &kick = _facade.kickRuntime().connector().linkState();
    // A platform that is not linked still gets its entry, with the flag false, so the list has
    // four entries in this order.
    return {{StreamPlatform::youtube, youtube.linked, youtube.youtubeChannelId},
            {StreamPlatform::twitch, twitch.linked(), twitch.login()},
            {StreamPlatform::tiktok, tiktok.linked(), tiktok.username()},
            {StreamPlatform::kick, kick.linked(), kick.channelSlug()}};
}

QMetaObject::Connection LinksPlatformSource::observeChanges(QObject *context, std::function<void()> listener)
{
    // The returned connection lets the caller stop listening.
    return _facade.observeChanges(context, std::move(listener));
}

#include "moc_links_platform_source.cpp"
