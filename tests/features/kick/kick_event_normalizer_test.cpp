/*
 * Checks how one raw Kick event becomes a platform-neutral event, and when it becomes none. A
 * table of inputs runs through one parameterized test, which flattens the user and the payload to
 * short texts, so a row can state a whole result in a few strings. The input comes from shared
 * event builders, some of it then damaged by hand to reach the fallbacks. A second, smaller table
 * covers the KICKs amount, whose number and text forms have edge cases of their own. The
 * normalization time is fixed, so a fallback to it can be recognized.
 */
#include "features/kick/domain/kick_event_normalizer.h"

#include "core/common/lumora_exception.h"
#include "core/events/domain/payloads/chat_message_payload.h"
#include "core/events/domain/payloads/generic_event_payload.h"
#include "core/events/domain/payloads/gift_payload.h"
#include "core/events/domain/payloads/moderation_payload.h"
#include "core/events/domain/payloads/subscription_payload.h"
#include "support/fake_kick_api.h"
#include "support/qt_printers.h"

#include <QStringList>

#include <limits>

#include <gtest/gtest.h>

namespace {

// 1,800,000,000 s after the epoch is 2027-01-15 08:00:00 UTC, a year past the times in the
// fixtures, so an event that falls back to it cannot be mistaken for one whose own time was read.
const UtcTime normalizedAt = UtcTime::fromMicros(1'800'000'000'000'000);

// Keeps the order of the user's roles, so a row fixes that order too: the badged chat expects
// viewer first, then the roles its badges give.
QString rolesOf(const PlatformUser &user)
{
    QStringList names;
    for (const PlatformUserRole role : user.roles())
        names.append(toName(role));
    return names.join(QLatin1Char(','));
}

// Writes each badge as id/label and adds /metadata only when there is some. A subscriber badge
// with a count of 6 gives subscriber/Sub/{"count":6}, and a badge with neither id nor label gives
// a lone slash.
QString badgesOf(const PlatformUser &user)
{
    QStringList ids;
    for (const PlatformUserBadge &badge : user.badges()) {
        QString text = badge.id() + QLatin1Char('/') + badge.label().value_or(QString());
        if (!badge.metadata().empty())
            text += QLatin1Char('/') + dumpJsonText(badge.metadata());
        ids.append(text);
    }
    return ids.join(QLatin1Char(','));
}

// The payload's own fields in one line, so a row states them all at once.
QString detailsOf(const EventPayloadPtr &payload)
{
    // The payload types are tried one after the other and the first match returns; a payload that
    // matches none drops through to the last line.
    if (const auto *chat = payloadAs<ChatMessagePayload>(payload)) {
        QStringList parts{QStringLiteral("plain=") + chat->plainText()};
        // Fragments are listed in their own order, so "hi [emote:42:KEKW] there" reads as text,
        // emote, text. The brackets keep a space at either end visible, as in text[hi ].
        for (const ChatFragmentPtr &fragment : chat->fragments()) {
            if (const auto *text = fragmentAs<ChatTextFragment>(fragment))
                parts.append(QStringLiteral("text[%1]").arg(text->text()));
            else if (const auto *emote = fragmentAs<ChatEmoteFragment>(fragment))
                parts.append(QStringLiteral("emote[%1:%2:%3:%4]")
                                 .arg(emote->id(), emote->code(), emote->imageUrl())
                                 .arg(emote->isAnimated()));
        }
        return parts.join(QLatin1Char(' '));
    }
    if (const auto *gift = payloadAs<GiftPayload>(payload)) {
        // An absent optional value prints as a dash, so a row can tell a missing value from a zero
        // or an empty one. The two flags print as 0 or 1.
        return QStringLiteral("gift id=%1 name=%2 count=%3 coins=%4 combo=%5 ended=%6")
            .arg(gift->platformGiftId().value_or(QStringLiteral("-")), gift->giftName())
            .arg(gift->count())
            .arg(gift->coins() ? QString::number(*gift->coins()) : QStringLiteral("-"))
            .arg(gift->isCombo())
            .arg(gift->comboEnded());
    }
    if (const auto *moderation = payloadAs<ModerationPayload>(payload)) {
        // The dash matters most for the reason: the permanent ban row expects nothing after
        // "reason=", because its reason is present but empty.
        return QStringLiteral("moderation action=%1 target=%2 duration=%3 permanent=%4 reason=%5")
            .arg(moderation->action(),
                 moderation->targetUser() ? moderation->targetUser()->platformUserId() : QStringLiteral("-"),
                 moderation->durationSeconds() ? QString::number(*moderation->durationSeconds()) : QStringLiteral("-"))
            .arg(moderation->permanent())
            .arg(moderation->reason().value_or(QStringLiteral("-")));
    }
    if (const auto *subscription = payloadAs<SubscriptionPayload>(payload))
        return QStringLiteral("subscription tier=") + subscription->tier().value_or(QStringLiteral("-"));
    // The data is printed as JSON text, so the whole object is compared. A row with data={} states
    // that nothing of the payload was carried over.
    if (const auto *generic = payloadAs<GenericEventPayload>(payload))
        return QStringLiteral("generic v%1 data=%2").arg(generic->schemaVersion()).arg(dumpJsonText(generic->data()));
    // Reached by whatever matched none of the types above, so a row that expects this text relies
    // on its event type check for the rest.
    return QStringLiteral("follow");
}

// One row of the table, filled by position, so a field added in the middle shifts the values of
// the existing rows. Fields left out take the defaults below. A row that expects no event can stop
// after producesEvent, as the test returns before it reads the others.
struct NormalizerCase {
    const char *name;
    Json input;
    bool producesEvent = true;
    UnifiedEventType type = UnifiedEventType::unknown;
    QString platformEventId = {};
    QString user = {}; // "<id>|<name>|<roles>|<badges>"
    QString details = {};
    Json metadata = Json::object();
    std::optional<UtcTime> occurredAt = std::nullopt; // absent: the normalization time
};

// A viewer with a name color and no badges, built anew on each call, so what one row changes does
// not reach another. Only the chat rows expect the color in their metadata.
Json sender() { return kick_events::actor(QStringLiteral("77"), QStringLiteral("Viewer"), Json::array(), "#FF0000"); }

// A null count leaves the key out altogether instead of storing null, so that the badge ends up
// with no metadata: the moderator badge is expected as moderator/Mod, with no third part.
Json badge(const char *type, const char *text, const Json &count = nullptr)
{
    Json entry{{"type", type}, {"text", text}};
    if (!count.is_null())
        entry["count"] = count;
    return entry;
}

// Works on its own copy of the event and hands that back, so it can wrap a builder call inside a
// table row. A value the builder had set under the key is replaced.
Json withPayloadKey(Json event, const char *key, Json value)
{
    event["payload"][key] = std::move(value);
    return event;
}

const QString emoteBase = QStringLiteral("https://files.kick.com/emotes/");
// Expected times of the chat, ban and plain event rows. They lie seconds apart, so mixing two of
// them up fails a row. Each parse result is dereferenced at once, so the text has to be a valid
// time.
const UtcTime chatTime = *UtcTime::parseIso8601(QStringLiteral("2026-01-01T12:00:01Z"));
const UtcTime banTime = *UtcTime::parseIso8601(QStringLiteral("2026-01-01T12:00:05Z"));
const UtcTime eventTime = *UtcTime::parseIso8601(QStringLiteral("2026-01-01T12:00:00Z"));

std::vector<NormalizerCase> cases()
{
    using namespace kick_events;
    Json verified = sender();
    // The row that uses this sender expects the mark as one more badge, placed behind those of the
    // identity list.
    verified["is_verified"] = true;
    verified["profile_picture"] = "https://files.kick.com/images/77.webp";
    // No user id, no name and a null identity: the row expects the id "anonymous", the name
    // "Anonymous" and the plain viewer role.
    Json anonymous = Json{{"identity", nullptr}};
    Json offsetTime = chat(QStringLiteral("e1"), QStringLiteral("m1"), QStringLiteral("hi"), sender());
    // 14:00:01 at two hours ahead of UTC is 12:00:01 UTC, the same instant as chatTime.
    offsetTime["payload"]["created_at"] = "2026-01-01T14:00:01+02:00";
    Json badTime = chat(QStringLiteral("e1"), QStringLiteral("m1"), QStringLiteral("hi"), sender());
    // The payload's time and the event's own are both spoiled, so neither can stand in for the
    // other and the row expects normalizedAt.
    badTime["payload"]["created_at"] = "yesterday";
    badTime["timestamp"] = "not a time";
    // The message id is empty, so the row expects the event id e9 in its place.
    Json noMessageId = chat(QStringLiteral("e9"), QString(), QStringLiteral("hi"), sender());
    Json numericId = follow(QString(), sender());
    // The id arrives as a JSON number and is expected back as the text 314.
    numericId["id"] = 314;
    // Made at 12:00:05 for ten minutes, delivered (or replayed) a day later.
    Json lateBan = banned(QStringLiteral("b3"), sender(), actor(QStringLiteral("66"), QStringLiteral("Troll")),
                          "2026-01-01T12:10:05Z");
    // Counted from the ban's creation, the length is 12:10:05 minus 12:00:05, or 600 s. Counted
    // from this delivery time it would be negative, 600 s less a whole day. The event's own time
    // does follow the timestamp, so the row expects 2 January.
    lateBan["timestamp"] = "2026-01-02T12:00:05Z";
    Json undatedBan = banned(QStringLiteral("b4"), sender(), actor(QStringLiteral("66"), QStringLiteral("Troll")),
                             "2026-01-01T12:10:05Z");
    // With no creation time left, the length counts from the timestamp: 12:10:05 minus 12:01:05 is
    // 540 s. The minute's difference from 600 tells the two starting points apart.
    undatedBan["payload"]["metadata"].erase("created_at");
    undatedBan["timestamp"] = "2026-01-01T12:01:05Z";
    const Json streamer = actor(QStringLiteral("4242"), QStringLiteral("StreamerOnKick"));
    Json badged = chat(QStringLiteral("e1"), QStringLiteral("m1"), QStringLiteral("x"), verified);
    // Replaces the whole identity, name color included, so this chat row expects a null
    // usernameColor. The badge types come out in lower case, Moderator as moderator. The bare 5 is
    // no object, yet it keeps its place in the list as an empty badge and gives no role.
    badged["payload"]["sender"]["identity"] = Json{
        {"badges", Json::array({badge("Moderator", "Mod"), badge("VIP", "VIP"), badge("subscriber", "Sub", 6), 5})}};

    // An emote needs a numeric id, a lower-case tag and a code, so [emote:x:A], [Emote:1:B] and
    // [emote:3:] stay one text. Gifted subscriptions count the giftees: three give 3, an empty
    // list 0, and a value that is no list 1. Input yields no event when it is no object, has no
    // type, or has a payload that is empty or no object. An unknown type with a filled payload
    // still becomes a platform event, which carries that payload as its data.
    return {
        {"ChatWithEmotesSplitsTextAndEmotes", chat(QStringLiteral("e1"), QStringLiteral("m1"),
                                                   QStringLiteral("hi [emote:42:KEKW] there"), sender()),
         true, UnifiedEventType::chatMessage, QStringLiteral("m1"), QStringLiteral("77|Viewer|viewer|"),
         QStringLiteral("plain=hi KEKW there text[hi ] emote[42:KEKW:%1042/fullsize:0] text[ there]").arg(emoteBase),
         Json{{"kickEventType", "chat.message.sent"}, {"usernameColor", "#FF0000"}}, chatTime},
        {"AdjacentEmotesHaveNoTextBetween", chat(QStringLiteral("e1"), QStringLiteral("m1"),
                                                 QStringLiteral("[emote:1:A][emote:2:B b]"), sender()),
         true, UnifiedEventType::chatMessage, QStringLiteral("m1"), QStringLiteral("77|Viewer|viewer|"),
         QStringLiteral("plain=AB b emote[1:A:") + emoteBase + QStringLiteral("1/fullsize:0] emote[2:B b:") + emoteBase
             + QStringLiteral("2/fullsize:0]"),
         Json{{"kickEventType", "chat.message.sent"}, {"usernameColor", "#FF0000"}}, chatTime},
        {"NotAnEmoteStaysText", chat(QStringLiteral("e1"), QStringLiteral("m1"),
                                     QStringLiteral("[emote:x:A] [Emote:1:B] [emote:3:]"), sender()),
         true, UnifiedEventType::chatMessage, QStringLiteral("m1"), QStringLiteral("77|Viewer|viewer|"),
         QStringLiteral("plain=[emote:x:A] [Emote:1:B] [emote:3:] text[[emote:x:A] [Emote:1:B] [emote:3:]]"),
         Json{{"kickEventType", "chat.message.sent"}, {"usernameColor", "#FF0000"}}, chatTime},
        {"EmptyChatHasNoFragments", chat(QStringLiteral("e1"), QStringLiteral("m1"), QString(), sender()), true,
         UnifiedEventType::chatMessage, QStringLiteral("m1"), QStringLiteral("77|Viewer|viewer|"),
         QStringLiteral("plain="), Json{{"kickEventType", "chat.message.sent"}, {"usernameColor", "#FF0000"}},
         chatTime},
        {"ChatWithoutMessageIdUsesTheEventId", noMessageId, true, UnifiedEventType::chatMessage,
         QStringLiteral("e9"), QStringLiteral("77|Viewer|viewer|"), QStringLiteral("plain=hi text[hi]"),
         Json{{"kickEventType", "chat.message.sent"}, {"usernameColor", "#FF0000"}}, chatTime},
        {"BadgesGiveRolesAndVerifiedComesLast", badged,
         true, UnifiedEventType::chatMessage, QStringLiteral("m1"),
         QStringLiteral("77|Viewer|viewer,moderator,vip,subscriber|moderator/Mod,vip/VIP,subscriber/Sub/{\"count\":6},/,"
                        "verified/Verified"),
         QStringLiteral("plain=x text[x]"), Json{{"kickEventType", "chat.message.sent"}, {"usernameColor", nullptr}},
         chatTime},
        {"AnonymousActorFallsBack", follow(QStringLiteral("f1"), anonymous), true, UnifiedEventType::follow,
         QStringLiteral("f1"), QStringLiteral("anonymous|Anonymous|viewer|"), QStringLiteral("follow"),
         Json{{"kickEventType", "channel.followed"}}, eventTime},
        {"NumericEventIdIsText", numericId, true, UnifiedEventType::follow, QStringLiteral("314"),
         QStringLiteral("77|Viewer|viewer|"), QStringLiteral("follow"), Json{{"kickEventType", "channel.followed"}},
         eventTime},
        {"NewSubscription", subscription(QStringLiteral("s1"), sender()), true, UnifiedEventType::subscription,
         QStringLiteral("s1"), QStringLiteral("77|Viewer|viewer|"), QStringLiteral("subscription tier=Kick"),
         Json{{"kickEventType", "channel.subscription.new"}}, *UtcTime::parseIso8601(QStringLiteral("2026-01-01T12:00:02Z"))},
        {"Renewal", event(QStringLiteral("channel.subscription.renewal"), QStringLiteral("s2"),
                          Json{{"subscriber", sender()}, {"duration", "3"}}),
         true, UnifiedEventType::subscription, QStringLiteral("s2"), QStringLiteral("77|Viewer|viewer|"),
         QStringLiteral("generic v1 data={}"), Json{{"kickEventType", "channel.subscription.renewal"}}, eventTime},
        {"GiftedSubscriptionsCountTheGiftees", subscriptionGifts(QStringLiteral("g1"), sender(), 3), true,
         UnifiedEventType::giftSubscription, QStringLiteral("g1"), QStringLiteral("77|Viewer|viewer|"),
         QStringLiteral("gift id=- name=Kick gift subscription count=3 coins=- combo=0 ended=1"),
         Json{{"kickEventType", "channel.subscription.gifts"}},
         *UtcTime::parseIso8601(QStringLiteral("2026-01-01T12:00:03Z"))},
        {"GifteesNotAListCountOne",
         withPayloadKey(subscriptionGifts(QStringLiteral("g2"), sender(), 0), "giftees", "many"), true,
         UnifiedEventType::giftSubscription, QStringLiteral("g2"), QStringLiteral("77|Viewer|viewer|"),
         QStringLiteral("gift id=- name=Kick gift subscription count=1 coins=- combo=0 ended=1"),
         Json{{"kickEventType", "channel.subscription.gifts"}},
         *UtcTime::parseIso8601(QStringLiteral("2026-01-01T12:00:03Z"))},
        {"EmptyGifteeListCountsZero", subscriptionGifts(QStringLiteral("g3"), sender(), 0), true,
         UnifiedEventType::giftSubscription, QStringLiteral("g3"), QStringLiteral("77|Viewer|viewer|"),
         QStringLiteral("gift id=- name=Kick gift subscription count=0 coins=- combo=0 ended=1"),
         Json{{"kickEventType", "channel.subscription.gifts"}},
         *UtcTime::parseIso8601(QStringLiteral("2026-01-01T12:00:03Z"))},
        {"KicksWithTextAmount", kicksGifted(QStringLiteral("k1"), sender(), QStringLiteral("Rocket"), "100"), true,
         UnifiedEventType::gift, QStringLiteral("k1"), QStringLiteral("77|Viewer|viewer|"),
         QStringLiteral("gift id=BASIC name=Rocket · 100 KICKs count=1 coins=100 combo=0 ended=1"),
         Json{{"kickEventType", "kicks.gifted"}, {"kicksAmount", 100}},
         *UtcTime::parseIso8601(QStringLiteral("2026-01-01T12:00:04Z"))},
        {"KicksWithoutNameOrAmount", kicksGifted(QStringLiteral("k2"), sender(), QString(), 12.9), true,
         UnifiedEventType::gift, QStringLiteral("k2"), QStringLiteral("77|Viewer|viewer|"),
         QStringLiteral("gift id=BASIC name=Gift · 12 KICKs count=1 coins=12 combo=0 ended=1"),
         Json{{"kickEventType", "kicks.gifted"}, {"kicksAmount", 12}},
         *UtcTime::parseIso8601(QStringLiteral("2026-01-01T12:00:04Z"))},
        {"RewardRedemption",
         event(QStringLiteral("channel.reward.redemption.updated"), QStringLiteral("r1"),
               Json{{"redeemer", sender()}, {"reward", Json{{"title", "Hydrate"}}}, {"user_input", "now"}}),
         true, UnifiedEventType::channelReward, QStringLiteral("r1"), QStringLiteral("77|Viewer|viewer|"),
         QStringLiteral("generic v1 data=") + dumpJsonText(Json{{"redeemer", sender()},
                                                                 {"reward", Json{{"title", "Hydrate"}}},
                                                                 {"user_input", "now"}}),
         Json{{"kickEventType", "channel.reward.redemption.updated"}}, eventTime},
        {"TimeoutCarriesItsDurationFromTheBanTime",
         banned(QStringLiteral("b1"), sender(), actor(QStringLiteral("66"), QStringLiteral("Troll")),
                "2026-01-01T12:10:05Z"),
         true, UnifiedEventType::userBan, QStringLiteral("b1"), QStringLiteral("77|Viewer|viewer|"),
         QStringLiteral("moderation action=Banned target=66 duration=600 permanent=0 reason=spam"),
         Json{{"kickEventType", "moderation.banned"}}, banTime},
        {"TimeoutDeliveredADayLateKeepsItsFullLength", lateBan, true, UnifiedEventType::userBan, QStringLiteral("b3"),
         QStringLiteral("77|Viewer|viewer|"),
         QStringLiteral("moderation action=Banned target=66 duration=600 permanent=0 reason=spam"),
         Json{{"kickEventType", "moderation.banned"}}, *UtcTime::parseIso8601(QStringLiteral("2026-01-02T12:00:05Z"))},
        {"TimeoutWithoutItsCreationTimeRunsFromTheEventTime", undatedBan, true, UnifiedEventType::userBan,
         QStringLiteral("b4"), QStringLiteral("77|Viewer|viewer|"),
         QStringLiteral("moderation action=Banned target=66 duration=540 permanent=0 reason=spam"),
         Json{{"kickEventType", "moderation.banned"}}, *UtcTime::parseIso8601(QStringLiteral("2026-01-01T12:01:05Z"))},
        {"BanWithoutExpiryIsPermanent",
         banned(QStringLiteral("b2"), sender(), actor(QStringLiteral("66"), QStringLiteral("Troll")), nullptr,
                QString()),
         true, UnifiedEventType::userBan, QStringLiteral("b2"), QStringLiteral("77|Viewer|viewer|"),
         QStringLiteral("moderation action=Banned target=66 duration=- permanent=1 reason="),
         Json{{"kickEventType", "moderation.banned"}}, banTime},
        {"StreamOnline", streamStatus(QStringLiteral("l1"), true), true, UnifiedEventType::streamOnline,
         QStringLiteral("l1"), QStringLiteral("4242|StreamerOnKick|viewer|"), QStringLiteral("generic v1 data={}"),
         Json{{"kickEventType", "livestream.status.updated"}}, eventTime},
        {"StreamOffline", streamStatus(QStringLiteral("l2"), false), true, UnifiedEventType::streamOffline,
         QStringLiteral("l2"), QStringLiteral("4242|StreamerOnKick|viewer|"), QStringLiteral("generic v1 data={}"),
         Json{{"kickEventType", "livestream.status.updated"}}, eventTime},
        {"MetadataUpdateWithoutTitle",
         event(QStringLiteral("livestream.metadata.updated"), QStringLiteral("u1"),
               Json{{"broadcaster", streamer}, {"metadata", Json{{"title", ""}}}}),
         true, UnifiedEventType::channelUpdate, QStringLiteral("u1"), QStringLiteral("4242|StreamerOnKick|viewer|"),
         QStringLiteral("generic v1 data=")
             + dumpJsonText(Json{{"broadcaster", streamer}, {"metadata", Json{{"title", ""}}}}),
         Json{{"kickEventType", "livestream.metadata.updated"}}, eventTime},
        {"UnknownEventBecomesAPlatformEvent",
         event(QStringLiteral("channel.goal.updated"), QStringLiteral("x1"), Json{{"broadcaster", streamer}, {"goal", 5}}),
         true, UnifiedEventType::platformEvent, QStringLiteral("x1"), QStringLiteral("4242|StreamerOnKick|viewer|"),
         QStringLiteral("generic v1 data=") + dumpJsonText(Json{{"broadcaster", streamer}, {"goal", 5}}),
         Json{{"kickEventType", "channel.goal.updated"}}, eventTime},
        {"OffsetTimeIsConvertedToUtc", offsetTime, true, UnifiedEventType::chatMessage, QStringLiteral("m1"),
         QStringLiteral("77|Viewer|viewer|"), QStringLiteral("plain=hi text[hi]"),
         Json{{"kickEventType", "chat.message.sent"}, {"usernameColor", "#FF0000"}}, chatTime},
        {"UnreadableTimeIsTheNormalizationTime", badTime, true, UnifiedEventType::chatMessage, QStringLiteral("m1"),
         QStringLiteral("77|Viewer|viewer|"), QStringLiteral("plain=hi text[hi]"),
         Json{{"kickEventType", "chat.message.sent"}, {"usernameColor", "#FF0000"}}, std::nullopt},
        {"NoTypeGivesNoEvent", Json{{"id", "1"}, {"payload", Json{{"a", 1}}}}, false},
        {"EmptyPayloadGivesNoEvent", event(QStringLiteral("channel.followed"), QStringLiteral("1"), Json::object()),
         false},
        {"PayloadNotAnObjectGivesNoEvent", Json{{"type", "channel.followed"}, {"payload", "x"}}, false},
        {"NotAnObjectGivesNoEvent", Json::array({1, 2}), false},
    };
}

// Holds no state of its own; it only ties the row type to the test below.
class KickEventNormalizerTest : public ::testing::TestWithParam<NormalizerCase> {};

} // namespace

TEST_P(KickEventNormalizerTest, Normalizes)
{
    const NormalizerCase &row = GetParam();
    const std::optional<NormalizedPlatformEvent> event = KickEventNormalizer::normalize(row.input, normalizedAt);
    // Asserted before the event is touched: a mismatch ends the test here, so the return below
    // serves only the rows that rightly expect nothing.
    ASSERT_EQ(event.has_value(), row.producesEvent);
    if (!event)
        return;
    EXPECT_EQ(event->type(), row.type);
    EXPECT_EQ(event->platform(), StreamPlatform::kick);
    // Compared as an optional, so a missing id does not pass for an empty one.
    EXPECT_EQ(event->platformEventId(), std::optional<QString>(row.platformEventId));
    // The normalizer is given a single event and a time but no session, so the live session id
    // stays open in every row.
    EXPECT_FALSE(event->platformLiveSessionId());
    // Joins the four parts of the user into the row's format. They go in through one arg() call,
    // so a percent sign in a name is not taken for a placeholder.
    EXPECT_EQ(QStringLiteral("%1|%2|%3|%4")
                  .arg(event->user().platformUserId(), event->user().displayName(), rolesOf(event->user()),
                       badgesOf(event->user())),
              row.user);
    EXPECT_EQ(event->user().platform(), StreamPlatform::kick);
    EXPECT_EQ(detailsOf(event->payload()), row.details);
    // Compared as a whole, so an extra key fails just as a missing one does. A chat without a
    // color must have the key with null, while a follow must not have the key at all.
    EXPECT_EQ(event->metadata(), row.metadata);
    EXPECT_EQ(event->occurredAt(), row.occurredAt.value_or(normalizedAt));
    ASSERT_TRUE(event->rawData());
    // The raw data must equal the input exactly, oddities included: the numeric id is still a
    // number here and "yesterday" is still in its place, although the fields checked above hold
    // the converted values.
    EXPECT_EQ(event->rawData()->get(), row.input);
}

// gtest builds the full test name from the returned text, so names must be unique within the table
// and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Fixtures, KickEventNormalizerTest, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<NormalizerCase> &caseInfo) { return std::string(caseInfo.param.name); });

TEST(KickEventNormalizer, BadgesThatAreNotAListFailTheEvent)
{
    Json event = kick_events::chat(QStringLiteral("e1"), QStringLiteral("m1"), QStringLiteral("hi"), sender());
    // A badge list of the wrong type throws instead of falling back, unlike giftees that are no
    // list, which count as one. Code that calls the normalizer has to be ready for a TypeError.
    event["payload"]["sender"]["identity"]["badges"] = "moderator";
    EXPECT_THROW(KickEventNormalizer::normalize(event, normalizedAt), TypeError);
}

TEST(KickEventNormalizer, VerifiedViewerKeepsAvatar)
{
    Json viewer = sender();
    viewer["profile_picture"] = "https://files.kick.com/images/77.webp";
    // The avatar is checked apart from the table because the table's user text does not include
    // it. The address must come through unchanged.
    const auto event = KickEventNormalizer::normalize(kick_events::follow(QStringLiteral("f"), viewer), normalizedAt);
    ASSERT_TRUE(event);
    EXPECT_EQ(event->user().avatarUrl(), std::optional<QString>(QStringLiteral("https://files.kick.com/images/77.webp")));
}

namespace {

// One amount and the value it must come out as. The text rows carry their own quotes, so
// R"("100")" is a JSON string while 100 is a JSON number.
struct KicksAmountCase {
    const char *name;
    const char *amount; // JSON text, parsed as every outside input is
    qint64 expected;
};

// gtest finds this function by argument-dependent lookup and prints the row's name; without it a
// failure would show the struct as raw bytes.
void PrintTo(const KicksAmountCase &row, std::ostream *out) { *out << row.name; }

class KickKicksAmount : public ::testing::TestWithParam<KicksAmountCase> {};

} // namespace

// The amount is the number form of the gift's "amount": a number truncated to
// an integer, else a decimal text, else 0; a number no integer can hold is 0.
TEST_P(KickKicksAmount, TheAmountIsAWholeNumberOrZero)
{
    const KicksAmountCase &row = GetParam();
    // Parsing the amount from text lets a row hold numbers that a qint64 field could not, such as
    // 9223372036854775808.
    const Json event = kick_events::kicksGifted(QStringLiteral("k"), sender(), QStringLiteral("Rocket"),
                                                parseJson(std::string_view(row.amount)));
    const std::optional<NormalizedPlatformEvent> normalized = KickEventNormalizer::normalize(event, normalizedAt);
    ASSERT_TRUE(normalized);
    const auto gift = payloadAs<GiftPayload>(normalized->payload());
    ASSERT_TRUE(gift);
    // The one amount shows up in three places, the coins, the gift's name and the metadata, and
    // they must agree. The fallback of 0 is a present value here, not an absent one.
    EXPECT_EQ(gift->coins(), std::optional<qint64>(row.expected));
    EXPECT_EQ(gift->giftName(), QStringLiteral("Rocket · %1 KICKs").arg(row.expected));
    EXPECT_EQ(normalized->metadata().value("kicksAmount", Json()), Json(row.expected));
}

// The upper edge is 2^63 - 1, which passes unchanged. One more gives 0; it neither wraps to a
// negative number nor sticks at the largest. A negative amount passes through, 12.9 loses its
// fraction, and a text may end in a line break.
INSTANTIATE_TEST_SUITE_P(
    Amounts, KickKicksAmount,
    ::testing::Values(KicksAmountCase{"whole", "100", 100}, KicksAmountCase{"fraction", "12.9", 12},
                      KicksAmountCase{"largest", "9223372036854775807", std::numeric_limits<qint64>::max()},
                      KicksAmountCase{"onePastLargest", "9223372036854775808", 0},
                      KicksAmountCase{"negative", "-5", -5}, KicksAmountCase{"hugeExponent", "1e300", 0},
                      KicksAmountCase{"hugeNegativeExponent", "-1e300", 0}, KicksAmountCase{"text", R"("100")", 100},
                      KicksAmountCase{"textWithTrailingNewline", R"("100\n")", 100},
                      KicksAmountCase{"textPastLargest", R"("9223372036854775808")", 0},
                      KicksAmountCase{"nanText", R"("NaN")", 0}),
    [](const auto &row) { return std::string(row.param.name); });
