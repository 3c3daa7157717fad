/*
 * Builds made-up events, each paired with the viewer behind it, for widget previews and test
 * alerts. An ordinary event takes its payload and platform from a sample chosen by type and
 * counter, while an alert takes both from its kind. The two paths raise the same counter, whose
 * value goes into the event id and the sequence, and they share one policy decision and the
 * "preview" metadata mark. Because the counter is shared, a call for one event type also moves the
 * rotation of the others.
 */
#include "features/widgets/domain/widget_preview_event_factory.h"

#include "core/common/clock.h"
#include "core/common/lumora_exception.h"
#include "core/events/domain/chat/chat_message_fragment.h"
#include "core/events/domain/payloads/chat_message_payload.h"
#include "core/events/domain/payloads/follow_payload.h"
#include "core/events/domain/payloads/generic_event_payload.h"
#include "core/events/domain/payloads/gift_payload.h"
#include "core/events/domain/payloads/like_batch_payload.h"
#include "core/events/domain/payloads/subscription_payload.h"

namespace {

// sampleName is filled only for gifts and like batches, the two types that can take a ranking
// identity. The other samples leave it empty, and create() does not read it for them.
struct PreviewSample {
    EventPayloadPtr payload;
    StreamPlatform platform = StreamPlatform::twitch;
    QString sampleName;
};

// Rotates the platforms by call number: n = 1 gives YouTube, 2 Twitch, 3 TikTok, 4 Kick, and 5
// starts again with YouTube. One is subtracted because the first number create() passes is 1.
PreviewSample previewChatSample(int n)
{
    switch ((n - 1) % 4) {
    case 0:
        return {std::make_shared<ChatMessagePayload>(QStringLiteral(
                    "Hello from the Lumora preview — long multilingual text: Привет, こんにちは, 안녕하세요!")),
                StreamPlatform::youtube, {}};
    case 1: {
        // The message is given twice, as fragments and as plain text, so both must be edited
        // together: the text fragment ends with a space, and with the emote code after it reads
        // the same as the plain text.
        ChatFragmentList fragments{
            std::make_shared<ChatTextFragment>(QStringLiteral("This Twitch message includes ")),
            std::make_shared<ChatEmoteFragment>(
                QStringLiteral("preview-kappa"), QStringLiteral("Kappa"),
                QStringLiteral("https://static-cdn.jtvnw.net/emoticons/v2/25/default/dark/2.0"), false, 1.0),
        };
        return {std::make_shared<ChatMessagePayload>(QStringLiteral("This Twitch message includes Kappa"),
                                                     std::move(fragments)),
                StreamPlatform::twitch, {}};
    }
    case 2:
        return {std::make_shared<ChatMessagePayload>(QStringLiteral("TikTok says hello 👋")), StreamPlatform::tiktok,
                {}};
    default:
        return {std::make_shared<ChatMessagePayload>(QStringLiteral("Hello from Kick! 💚")), StreamPlatform::kick, {}};
    }
}

PreviewSample previewSample(UnifiedEventType type, int n)
{
    switch (type) {
    case UnifiedEventType::chatMessage:
        return previewChatSample(n);
    case UnifiedEventType::gift: {
        // names and amounts are read with the same index, so each array needs an entry for every
        // value of k. With n = 5, k is 1 and the sample is the second name with an amount of 10.
        static const char *names[3] = {"StreamerFan", WidgetPreviewEventFactory::secondShortName, "PixelFox"};
        static const qint64 amounts[3] = {25, 10, 50};
        const int k = (n - 1) % 3;
        return {std::make_shared<GiftPayload>(QStringLiteral("preview-rose"), QStringLiteral("Rose"), amounts[k],
                                              amounts[k], 1, std::nullopt, false, true),
                StreamPlatform::tiktok, QString::fromUtf8(names[k])};
    }
    case UnifiedEventType::follow:
        return {FollowPayload::instance(), StreamPlatform::twitch, {}};
    case UnifiedEventType::subscription:
        return {std::make_shared<SubscriptionPayload>(QStringLiteral("Member")), StreamPlatform::youtube, {}};
    case UnifiedEventType::likeBatch: {
        static const char *names[3] = {"PixelFox", WidgetPreviewEventFactory::secondShortName, "LunaViewer"};
        static const qint64 likes[3] = {25, 50, 15};
        const int k = (n - 1) % 3;
        return {std::make_shared<LikeBatchPayload>(likes[k]), StreamPlatform::tiktok, QString::fromUtf8(names[k])};
    }
    default:
        throw UnsupportedError(
            QStringLiteral("No widget preview fixture for %1.").arg(toName(type)));
    }
}

QList<PlatformUserRole> previewRoles(StreamPlatform platform)
{
    if (platform == StreamPlatform::twitch || platform == StreamPlatform::tiktok)
        return {PlatformUserRole::moderator};
    return {PlatformUserRole::viewer};
}

// YouTube viewers get one badge, TikTok viewers two and the rest none, so the chat rotation passes
// through all three layouts.
QList<PlatformUserBadge> previewBadges(StreamPlatform platform)
{
    switch (platform) {
    case StreamPlatform::youtube:
        return {PlatformUserBadge(QStringLiteral("preview-member"), QStringLiteral("Member"))};
    case StreamPlatform::tiktok:
        return {PlatformUserBadge(QStringLiteral("preview-gifter"), QStringLiteral("Gifter level 30")),
                PlatformUserBadge(QStringLiteral("preview-fan"), QStringLiteral("Fan level 12"))};
    default:
        return {};
    }
}

// The three permissions are on and both flags are off, so a consumer that obeys the decision does
// not hold a sample back.
EventPolicyDecision previewPolicy()
{
    return EventPolicyDecision{.visibleInChatWidget = true,
                               .ttsAllowed = true,
                               .summaryAllowed = true,
                               .flaggedAsSpam = false,
                               .blacklistedWord = false};
}

EventPayloadPtr previewAlertPayload(AlertEventKind kind)
{
    // These alerts carry a summary line and data fields instead of a specific payload class. The
    // summary goes through fromUtf8 because some of the texts hold a non-ASCII middle dot. Amounts
    // stand in both the summary and the data, so a change to one needs the same change in the
    // other.
    const auto generic = [](const char *summary, Json data) {
        return std::make_shared<GenericEventPayload>(QString::fromUtf8(summary), SharedJson(std::move(data)), 1);
    };
    switch (kind) {
    case AlertEventKind::tiktokGift:
        return std::make_shared<GiftPayload>(QStringLiteral("preview-rose"), QStringLiteral("Rose"), 25, 25, 1,
                                             std::nullopt, false, true);
    case AlertEventKind::tiktokFollow:
    case AlertEventKind::twitchFollow:
    case AlertEventKind::kickFollow:
    case AlertEventKind::youtubeChannelSubscriber:
        return FollowPayload::instance();
    case AlertEventKind::tiktokSubscription:
    case AlertEventKind::twitchSubscription:
    case AlertEventKind::kickSubscription:
        return std::make_shared<SubscriptionPayload>(QStringLiteral("Tier 1"));
    case AlertEventKind::kickGiftSubscription:
        return std::make_shared<GiftPayload>(std::nullopt, QStringLiteral("Kick gift subscriptions"), 3, std::nullopt,
                                             std::nullopt, std::nullopt, false, true);
    case AlertEventKind::kickKicks:
        return std::make_shared<GiftPayload>(std::nullopt, QStringLiteral("KICKs"), 1, 250, std::nullopt,
                                             std::nullopt, false, true);
    case AlertEventKind::twitchGiftSubscription:
        return std::make_shared<GiftPayload>(std::nullopt, QStringLiteral("Gift subscriptions"), 3, std::nullopt,
                                             std::nullopt, std::nullopt, false, true);
    case AlertEventKind::twitchCheer:
        return generic("Cheer · 500 Bits", Json{{"bits", 500}});
    case AlertEventKind::youtubeMembership:
        return generic("New member · Member", Json{{"memberLevelName", "Member"}});
    case AlertEventKind::youtubeGiftSubscription:
        return generic("Gifted 5 memberships", Json{{"giftMembershipsCount", 5}});
    case AlertEventKind::youtubeSuperChat:
        return generic("$10.00 · Great stream!", Json{{"amountDisplayString", "$10.00"},
                                                      {"amountMicros", 10000000},
                                                      {"userComment", "Great stream!"}});
    case AlertEventKind::youtubeSuperSticker:
        return generic("$5.00 · Super Sticker", Json{{"amountDisplayString", "$5.00"}, {"amountMicros", 5000000}});
    }
    // Reached only by a value that no case names. The switch has no default, which lets a compiler
    // warn when a kind is added without a payload.
    return generic("", Json::object());
}

} // namespace

WidgetPreviewEvent WidgetPreviewEventFactory::create(UnifiedEventType type, const QString &sessionTag,
                                                     bool rankingIdentity)
{
    // The counter is raised before the sample is looked up, so a type without a sample throws but
    // still uses up a number.
    const int n = ++_counter;
    PreviewSample sample = previewSample(type, n);
    const UtcTime now = _clock.now();
    // Like batches take the fixed sample viewer whatever the caller asks; gifts do so only when
    // rankingIdentity is set.
    const bool useRankingIdentity =
        type == UnifiedEventType::likeBatch || (rankingIdentity && type == UnifiedEventType::gift);
    QString platformName;
    QString displayName;
    QString userId;
    if (useRankingIdentity) {
        platformName = sample.sampleName;
        displayName = sample.sampleName;
        // The id comes from the name alone, PixelFox giving preview-pixelfox, so later samples of
        // that viewer have the same id and a ranking can add them up. Like calls 1 and 4 both give
        // PixelFox 25, which makes 50.
        userId = QStringLiteral("preview-") + sample.sampleName.toLower();
    } else {
        platformName = QString::fromUtf8(longPlatformName);
        displayName = QString::fromUtf8(firstShortName);
        // The call number in the id makes each of these events come from a different viewer,
        // although the names stay the same.
        userId = QStringLiteral("preview-%1").arg(n);
    }
    const QList<PlatformUserRole> roles = previewRoles(sample.platform);
    const QList<PlatformUserBadge> badges = previewBadges(sample.platform);
    const QString avatar = QString::fromUtf8(avatarAddress);
    PlatformUser user(sample.platform, userId, platformName, avatar, roles, badges);
    // One clock reading fills both timestamps. The user and the payload are moved into the event,
    // so the resolved viewer below is built from the separate locals and not from the moved user.
    UnifiedEvent event(QStringLiteral("preview-%1-%2").arg(sessionTag, QString::number(n)), 1, type, sample.platform,
                       std::nullopt, std::nullopt, std::nullopt, now, now, n, std::move(user),
                       std::move(sample.payload), previewPolicy(), SharedJson(Json{{"preview", true}}));
    return {std::move(event), ResolvedPlatformUser(sample.platform, userId, platformName, displayName, avatar, roles,
                                                   badges)};
}

// The payload depends on the kind alone and the viewer id is fixed, so repeated alerts of one kind
// differ only in event id, sequence and time.
WidgetPreviewEvent WidgetPreviewEventFactory::createAlert(AlertEventKind kind, const QString &sessionTag)
{
    const int n = ++_counter;
    const UtcTime now = _clock.now();
    const StreamPlatform platform = alertEventKindPlatform(kind);
    const QString userId = QStringLiteral("preview-alert-user");
    const QString platformName = QString::fromUtf8(longPlatformName);
    const QString displayName = QString::fromUtf8(firstShortName);
    const QString avatar = QString::fromUtf8(avatarAddress);
    const QList<PlatformUserRole> roles{PlatformUserRole::viewer};
    Json metadata{{"preview", true}};
    // A membership is told apart from other YouTube chat items by this
    // value; without it the alerts widget would not take its own sample.
    if (kind == AlertEventKind::youtubeMembership)
        metadata["youtubeLiveChatType"] = "newSponsorEvent";
    // The "-alert-" part keeps these ids apart from those of create(): with the tag abc and the
    // counter at 3 this gives preview-abc-alert-3, not preview-abc-3.
    UnifiedEvent event(QStringLiteral("preview-%1-alert-%2").arg(sessionTag, QString::number(n)), 1, alertEventKindEventType(kind),
                       platform, std::nullopt, std::nullopt, std::nullopt, now, now, n,
                       PlatformUser(platform, userId, platformName, avatar, roles), previewAlertPayload(kind),
                       previewPolicy(), SharedJson(std::move(metadata)));
    return {std::move(event), ResolvedPlatformUser(platform, userId, platformName, displayName, avatar, roles)};
}
