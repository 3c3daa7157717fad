#include "features/youtube/data/youtube_event_normalizer.h"

#include "core/events/domain/payloads/generic_event_payload.h"
#include "core/events/domain/payloads/moderation_payload.h"
#include "core/platform/domain/platform_media_url_resolver.h"
#include "features/youtube/domain/youtube_json_reading.h"

#include <QRegularExpression>

using namespace youtube_json;

namespace {

const QString separator = QStringLiteral(" \u00B7 ");

std::optional<QString> nonBlank(const std::optional<QString> &text)
{
    if (text && !text->trimmed().isEmpty())
        return text;
    return std::nullopt;
}

// A number as a whole number, or a text as is; absent for anything else.
std::optional<QString> countText(const Json &object, std::string_view key)
{
    const Json &value = field(object, key);
    if (value.is_number())
        return QString::number(integer(object, key));
    if (value.is_string())
        return fromJsonString(value.get_ref<const std::string &>());
    return std::nullopt;
}

} // namespace

std::optional<QString> YouTubeBuiltInEmoteCatalog::assetIdFor(const QString &shortcode)
{
    static const QHash<QString, QString> assets{
        {QStringLiteral(":hand-pink-waving:"),
         QStringLiteral("KOxdr_z3A5h1Gb7kqnxqOCnbZrBmxI2B_tRQ453BhTWUhYAlpg5ZP8IKEBkcvRoY8grY91Q")},
        {QStringLiteral(":face-blue-smiling:"),
         QStringLiteral("cktIaPxFwnrPwn-alHvnvedHLUJwbHi8HCK3AgbHpphrMAW99qw0bDfxuZagSY5ieE9BBrA")},
        {QStringLiteral(":face-red-droopy-eyes:"),
         QStringLiteral("oih9s26MOYPWC_uL6tgaeOlXSGBv8MMoDrWzBt-80nEiVSL9nClgnuzUAKqkU9_TWygF6CI")},
    };
    const auto found = assets.constFind(shortcode);
    if (found == assets.constEnd())
        return std::nullopt;
    return *found;
}

QString YouTubeBuiltInEmoteCatalog::imageUrlFor(const QString &assetId)
{
    return QStringLiteral("https://") + imageHost + QLatin1Char('/') + assetId + QStringLiteral("=s48-c");
}

QString YouTubePlatformUserNormalizer::resolve(const QString &address) const
{
    return _resolver ? _resolver->resolve(address) : address;
}

PlatformUser YouTubePlatformUserNormalizer::normalize(const Json &item) const
{
    const Json author = object(item, "authorDetails");
    const Json snippet = object(item, "snippet");
    QList<PlatformUserRole> roles{PlatformUserRole::viewer};
    QList<PlatformUserBadge> badges;
    if (flag(author, "isChatOwner")) {
        roles.append(PlatformUserRole::broadcaster);
        badges.append(PlatformUserBadge(QStringLiteral("owner"), QStringLiteral("Owner")));
    }
    if (flag(author, "isChatModerator")) {
        roles.append(PlatformUserRole::moderator);
        badges.append(PlatformUserBadge(QStringLiteral("moderator"), QStringLiteral("Moderator")));
    }
    if (flag(author, "isChatSponsor")) {
        roles.append(PlatformUserRole::member);
        badges.append(PlatformUserBadge(QStringLiteral("member"), QStringLiteral("Member")));
    }
    if (flag(author, "isVerified"))
        badges.append(PlatformUserBadge(QStringLiteral("verified"), QStringLiteral("Verified")));
    QString id = optionalText(author, "channelId").value_or(text(snippet, "authorChannelId", QStringLiteral("youtube")));
    std::optional<QString> avatar = nonBlank(optionalText(author, "profileImageUrl"));
    if (avatar)
        avatar = resolve(*avatar);
    return PlatformUser(StreamPlatform::youtube, std::move(id), text(author, "displayName", QStringLiteral("YouTube")),
                        avatar, roles, badges);
}

ChatFragmentList YouTubeChatMessageNormalizer::fragments(const QString &message) const
{
    ChatFragmentList result;
    if (message.isEmpty())
        return result;
    QString pendingText;
    const auto flushText = [&] {
        if (!pendingText.isEmpty())
            result.append(std::make_shared<ChatTextFragment>(pendingText));
        pendingText.clear();
    };
    static const QRegularExpression pattern(QStringLiteral("https?://[^\\s]+|:[A-Za-z0-9_-]+:"));
    qsizetype position = 0;
    auto matches = pattern.globalMatch(message);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        pendingText += message.mid(position, match.capturedStart() - position);
        position = match.capturedEnd();
        const QString token = match.captured();
        if (token.startsWith(QStringLiteral("http://")) || token.startsWith(QStringLiteral("https://"))) {
            flushText();
            result.append(std::make_shared<ChatLinkFragment>(token, token));
        } else if (const std::optional<QString> asset = YouTubeBuiltInEmoteCatalog::assetIdFor(token)) {
            flushText();
            const QString url = YouTubeBuiltInEmoteCatalog::imageUrlFor(*asset);
            result.append(std::make_shared<ChatEmoteFragment>(*asset, token,
                                                              _resolver ? _resolver->resolve(url) : url, false, 1.0));
        } else {
            pendingText += token;
        }
    }
    pendingText += message.mid(position);
    flushText();
    if (result.isEmpty())
        result.append(std::make_shared<ChatTextFragment>(message));
    return result;
}

std::shared_ptr<const ChatMessagePayload> YouTubeChatMessageNormalizer::normalize(const Json &item) const
{
    const Json snippet = object(item, "snippet");
    const Json details = object(snippet, "textMessageDetails");
    const QString plain = optionalText(details, "messageText").value_or(text(snippet, "displayMessage", {}));
    return std::make_shared<ChatMessagePayload>(plain, fragments(plain));
}

std::pair<UnifiedEventType, EventPayloadPtr> YouTubeEventPayloadNormalizer::normalize(const QString &type,
                                                                                     const Json &item) const
{
    const Json snippet = object(item, "snippet");
    const auto generic = [](UnifiedEventType unified, QString summary, Json data) {
        return std::pair<UnifiedEventType, EventPayloadPtr>(
            unified, std::make_shared<GenericEventPayload>(std::move(summary), SharedJson(std::move(data)), 1));
    };
    if (type == QStringLiteral("textMessageEvent"))
        return {UnifiedEventType::chatMessage, _chat.normalize(item)};
    if (type == QStringLiteral("newSponsorEvent")) {
        const Json details = object(snippet, "newSponsorDetails");
        const bool upgrade = flag(details, "isUpgrade");
        QString summary = upgrade ? QStringLiteral("Membership upgraded") : QStringLiteral("New member");
        if (const auto level = optionalText(details, "memberLevelName"))
            summary += separator + *level;
        return generic(upgrade ? UnifiedEventType::platformEvent : UnifiedEventType::membership, summary, details);
    }
    if (type == QStringLiteral("memberMilestoneChatEvent")) {
        const Json details = object(snippet, "memberMilestoneChatDetails");
        QString summary = QStringLiteral("Member milestone");
        std::optional<QString> months = countText(details, "memberMonth");
        if (!months)
            months = countText(details, "memberMonths");
        if (months)
            summary += separator + *months + QStringLiteral(" months");
        if (const auto comment = nonBlank(optionalText(details, "userComment")))
            summary += separator + comment->trimmed();
        return generic(UnifiedEventType::platformEvent, summary, details);
    }
    if (type == QStringLiteral("membershipGiftingEvent")) {
        const Json details = object(snippet, "membershipGiftingDetails");
        QString summary = QStringLiteral("Gifted %1 memberships").arg(integer(details, "giftMembershipsCount"));
        if (const auto level = optionalText(details, "giftMembershipsLevelName"))
            summary += separator + *level;
        return generic(UnifiedEventType::giftSubscription, summary, details);
    }
    if (type == QStringLiteral("giftMembershipReceivedEvent")) {
        const Json details = object(snippet, "giftMembershipReceivedDetails");
        QString summary = QStringLiteral("Received a gifted membership");
        if (const auto level = optionalText(details, "memberLevelName"))
            summary += separator + *level;
        return generic(UnifiedEventType::membership, summary, details);
    }
    if (type == QStringLiteral("superChatEvent")) {
        const Json details = object(snippet, "superChatDetails");
        QString summary = text(details, "amountDisplayString", QStringLiteral("Super Chat"));
        if (const auto comment = nonBlank(optionalText(details, "userComment")))
            summary += separator + comment->trimmed();
        return generic(UnifiedEventType::superChat, summary, details);
    }
    if (type == QStringLiteral("superStickerEvent")) {
        const Json details = object(snippet, "superStickerDetails");
        QString summary = text(details, "amountDisplayString", QStringLiteral("Super Sticker"));
        if (const auto alt = nonBlank(optionalText(object(details, "superStickerMetadata"), "altText")))
            summary += separator + *alt;
        return generic(UnifiedEventType::superSticker, summary, details);
    }
    if (type == QStringLiteral("giftEvent")) {
        const Json details = object(snippet, "giftEventDetails");
        const Json gift = object(details, "giftMetadata");
        QString summary = text(gift, "giftName", QStringLiteral("YouTube gift"));
        const Json &combo = field(gift, "comboCount");
        if (combo.is_number() && combo.get<double>() > 1)
            summary += QStringLiteral(" \u00D7") + QString::number(integer(gift, "comboCount"));
        return generic(UnifiedEventType::gift, summary, details);
    }
    if (type == QStringLiteral("userBannedEvent")) {
        const Json details = object(snippet, "userBannedDetails");
        const Json banned = object(details, "bannedUserDetails");
        std::optional<PlatformUser> target;
        const std::optional<QString> channelId = optionalText(banned, "channelId");
        if (channelId && !channelId->isEmpty()) {
            std::optional<QString> avatar = nonBlank(optionalText(banned, "profileImageUrl"));
            if (avatar)
                avatar = _users.resolve(*avatar);
            target = PlatformUser(StreamPlatform::youtube, *channelId,
                                  text(banned, "displayName", QStringLiteral("YouTube user")), avatar,
                                  {PlatformUserRole::viewer});
        }
        const bool temporary = optionalText(details, "banType") == QStringLiteral("temporary");
        if (!temporary)
            return {UnifiedEventType::userBan,
                    std::make_shared<ModerationPayload>(QStringLiteral("Banned"), target, std::nullopt, true)};
        std::optional<qint64> duration;
        const Json &seconds = field(details, "banDurationSeconds");
        if (seconds.is_number()) {
            duration = integer(details, "banDurationSeconds");
        } else if (seconds.is_string()) {
            bool ok = false;
            const qint64 parsed = fromJsonString(seconds.get_ref<const std::string &>()).trimmed().toLongLong(&ok);
            if (ok)
                duration = parsed;
        }
        return {UnifiedEventType::userTimeout,
                std::make_shared<ModerationPayload>(QStringLiteral("Timed out"), target, duration, false)};
    }
    if (type == QStringLiteral("tombstone"))
        return generic(UnifiedEventType::moderatorAction, QStringLiteral("A YouTube chat message was deleted"),
                       Json::object());
    if (type == QStringLiteral("chatEndedEvent"))
        return generic(UnifiedEventType::streamOffline, QStringLiteral("YouTube live chat ended"), Json::object());

    QString summary;
    if (const auto display = nonBlank(optionalText(snippet, "displayMessage")))
        summary = display->trimmed();
    else if (type == QStringLiteral("sponsorOnlyModeStartedEvent"))
        summary = QStringLiteral("Members-only chat enabled");
    else if (type == QStringLiteral("sponsorOnlyModeEndedEvent"))
        summary = QStringLiteral("Members-only chat disabled");
    else if (type == QStringLiteral("pollEvent"))
        summary = QStringLiteral("Live poll updated");
    else
        summary = QStringLiteral("YouTube event") + separator + type;
    return generic(UnifiedEventType::platformEvent, summary, snippet);
}

YouTubeEventNormalizer::YouTubeEventNormalizer(Clock &clock, const PlatformMediaUrlResolver *resolver)
    : _clock(clock), _users(resolver), _chat(resolver), _payloads(_chat, _users)
{
}

std::optional<NormalizedPlatformEvent> YouTubeEventNormalizer::normalize(const Json &item,
                                                                         const QString &broadcastId) const
{
    const Json snippet = object(item, "snippet");
    const QString type = text(snippet, "type", {});
    if (type.isEmpty())
        return std::nullopt;
    auto [unified, payload] = _payloads.normalize(type, item);
    const std::optional<QString> eventId = optionalText(item, "id");
    const UtcTime occurredAt = time(snippet, "publishedAt").value_or(_clock.now());
    PlatformUser user = _users.normalize(item);
    Json metadata = Json::object();
    metadata["youtubeLiveChatType"] = type;
    metadata["youtubeLiveChatId"] = field(snippet, "liveChatId");
    return NormalizedPlatformEvent(unified, StreamPlatform::youtube, eventId, broadcastId, occurredAt, std::move(user),
                                   std::move(payload), SharedJson(std::move(metadata)), SharedJson(item));
}

bool YouTubeEventDeduplicator::remember(const Json &item)
{
    const std::optional<QString> id = optionalText(item, "id");
    if (!id || id->isEmpty())
        return true;
    const Json snippet = object(item, "snippet");
    const QString type = text(snippet, "type", {});
    QString key;
    if (type == QStringLiteral("giftEvent")) {
        key = QStringLiteral("giftEvent:") + *id;
        const Json metadata = object(object(snippet, "giftEventDetails"), "giftMetadata");
        const Json &combo = field(metadata, "comboCount");
        if (!combo.is_null())
            key += QStringLiteral(":combo:") + (combo.is_string() ? fromJsonString(combo.get_ref<const std::string &>())
                                                                  : dumpJsonText(combo));
    } else {
        key = type + QLatin1Char(':') + *id;
    }
    if (_keys.contains(key))
        return false;
    _keys.insert(key);
    _order.push_back(key);
    if (_order.size() > maxKeys) {
        while (_order.size() > keptKeys) {
            _keys.remove(_order.front());
            _order.pop_front();
        }
    }
    return true;
}

void YouTubeEventDeduplicator::reset()
{
    _order.clear();
    _keys.clear();
}
