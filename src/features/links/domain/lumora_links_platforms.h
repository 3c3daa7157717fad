#pragma once

#include "core/platform/domain/stream_platform.h"
#include "features/links/domain/lumora_links_draft.h"

#include <QList>
#include <QString>

#include <optional>

// Settings of the links page: the domain under which published pages live
// (shown as the address prefix) and the public web sites (https, no
// trailing "/") from which channel addresses are formed.
struct LumoraLinksSettings {
    QString linksDomain = QStringLiteral("lumora.link");
    QString youtubeWebUrl = QStringLiteral("https://www.youtube.com");
    QString twitchWebUrl = QStringLiteral("https://www.twitch.tv");
    QString tiktokWebUrl = QStringLiteral("https://www.tiktok.com");
    QString kickWebUrl = QStringLiteral("https://kick.com");
};

// What the account says about one platform's link: whether it is linked and
// the channel name it gives (YouTube channel id, Twitch login, TikTok user
// name, Kick channel slug), if any.
struct LumoraLinksPlatformLink {
    StreamPlatform platform = StreamPlatform::youtube;
    bool linked = false;
    std::optional<QString> channelName;
};

// A linked platform as the page sees it: "youtube"…, "YouTube"…, and its
// public channel address ("" when none can be formed from the name).
struct LumoraLinksLinkedPlatform {
    QString id;
    QString label;
    QString url;
};

// The linked platforms in the order YouTube, Twitch, TikTok, Kick.
QList<LumoraLinksLinkedPlatform> lumoraLinksLinkedPlatforms(const QList<LumoraLinksPlatformLink> &links,
                                                            const LumoraLinksSettings &settings);
// "YouTube", "Twitch", "TikTok", "Kick" for the four platform ids, else "link".
QString lumoraLinksPlatformIconId(const QString &platformId);
// Whether an address the streamer typed is that channel address: https, no
// query or fragment, the same host but for a leading "www." or "m." and its
// letter case, the same path but for trailing "/".
bool lumoraLinksSamePlatformUrl(const QString &address, const QString &platformAddress);
// The linked platform a block stands for, if any.
std::optional<QString> lumoraLinksMatchingPlatform(const LumoraLinksBlock &block,
                                                   const QList<LumoraLinksLinkedPlatform> &linked);
// Whether the connected-platform blocks are out of step with the links.
bool lumoraLinksPlatformsOutOfStep(const LumoraLinksDraft &draft, const QList<LumoraLinksLinkedPlatform> &linked);
// Brings them in step: blanks the address of unlinked platforms' blocks,
// then for each linked platform fills its block, adopts a link block with
// its address, or appends a new block.
void lumoraLinksSyncPlatforms(LumoraLinksDraft &draft, const QList<LumoraLinksLinkedPlatform> &linked);
