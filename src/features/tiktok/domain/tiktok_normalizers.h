/*
 * Bundles the normalizers into one object whose members are built from one another, so they share
 * a lifetime.
 */
#pragma once

#include "features/tiktok/domain/tiktok_chat_message_normalizer.h"
#include "features/tiktok/domain/tiktok_event_normalizer.h"
#include "features/tiktok/domain/tiktok_event_payload_normalizer.h"
#include "features/tiktok/domain/tiktok_platform_user_normalizer.h"
#include "features/tiktok/domain/tiktok_viewer_snapshot.h"

#include <memory>

// The TikTok normalizers of one signed-in account, built in dependency
// order (chat, payload, viewer, event) and owned together by the connector.
class TikTokNormalizers {
public:
    TikTokNormalizers(TikTokChatMessageNormalizer::BracketEmoteUrl bracketEmoteUrl,
                      const PlatformMediaUrlResolver *mediaUrlResolver, const Clock &clock)
        : chat(std::move(bracketEmoteUrl), mediaUrlResolver), payloads(chat), users(), events(payloads, users, clock),
          liveViewers(users)
    {
    }
    // payloads holds a reference to chat, so a copied bundle would still point into its source.
    // Deleting the copy operations also leaves the class without implicit moves.
    TikTokNormalizers(const TikTokNormalizers &) = delete;
    TikTokNormalizers &operator=(const TikTokNormalizers &) = delete;

    // Members are initialized in declaration order, whatever the initializer list says. Keep chat
    // before payloads, and payloads and users before events and liveViewers.
    const TikTokChatMessageNormalizer chat;
    const TikTokEventPayloadNormalizer payloads;
    const TikTokPlatformUserNormalizer users;
    const TikTokEventNormalizer events;
    const TikTokLiveViewerSnapshotResolver liveViewers;
};
