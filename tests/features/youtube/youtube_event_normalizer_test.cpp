/*
 * Feeds hand-built live chat items to the normalizer, the message splitter and the deduplicator,
 * and checks the emote catalog's rows and lookups. Items come from item(), which fills in the id
 * that the table test expects back. One parameterised table covers the event type and summary for
 * each kind of message. The tests after it look at what a summary can't show: ban targets and
 * durations, author roles, failures, text fragments and repeated items. The clock is virtual and
 * the resolver only adds a prefix, so results are exact and need no network.
 */
#include "features/youtube/data/youtube_built_in_emote_catalog.h"
#include "features/youtube/data/youtube_event_deduplicator.h"
#include "features/youtube/data/youtube_event_normalizer.h"

#include "core/common/lumora_exception.h"
#include "core/events/domain/payloads/generic_event_payload.h"
#include "core/events/domain/payloads/moderation_payload.h"
#include "core/platform/domain/platform_media_url_resolver.h"
#include "support/virtual_clock.h"

#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

class ProxyResolver final : public PlatformMediaUrlResolver {
public:
    QString resolve(const QString &imageUrl) const override { return QStringLiteral("proxy:") + imageUrl; }
};

// Wraps a snippet in the three keys of a chat item. The default id "m1" is what the table test
// expects as platformEventId, so changing it breaks each row there. The deduplicator test passes
// its own ids.
Json item(const Json &snippet, const Json &author = Json::object(), const char *id = "m1")
{
    return Json{{"id", id}, {"snippet", snippet}, {"authorDetails", author}};
}

// One table row: the item to feed in, then the expected event type and summary. The name becomes
// part of the test's name, so it must be unique and hold only letters, digits and underscores.
struct NormalizerCase {
    const char *name;
    Json item;
    UnifiedEventType type;
    QString summary;
};

class NormalizerTable : public ::testing::TestWithParam<NormalizerCase> {
protected:
    // The clock and the resolver must stay declared above the normalizer. Members are built in
    // declaration order, and the normalizer's initialiser takes both of them.
    VirtualClock clock;
    ProxyResolver resolver;
    YouTubeEventNormalizer normalizer{clock, &resolver};
};

// Runs once per row. Besides the row's own type and summary it checks what holds for each row: the
// platform, the broadcast id given to normalize(), the item's id and the original type string.
TEST_P(NormalizerTable, MapsEachMessageTypeToItsEventAndSummary)
{
    const auto event = normalizer.normalize(GetParam().item, QStringLiteral("broadcast-1"));
    // This has to be ASSERT, because normalize() can return an empty optional and each line below
    // dereferences it.
    ASSERT_TRUE(event.has_value());
    EXPECT_EQ(event->type(), GetParam().type);
    EXPECT_EQ(event->payload()->summary(), GetParam().summary);
    EXPECT_EQ(event->platform(), StreamPlatform::youtube);
    EXPECT_EQ(event->platformLiveSessionId(), QStringLiteral("broadcast-1"));
    EXPECT_EQ(event->platformEventId(), QStringLiteral("m1"));
    // The original type string survives in the metadata even where the event type says less. The
    // row "unknownType" becomes a platformEvent, yet its metadata still holds "somethingNew".
    EXPECT_EQ(event->metadata().value("youtubeLiveChatType", ""), GetParam().item["snippet"]["type"]);
}

// Separator between the parts of a summary: a middle dot with a space on each side. A part that is
// missing takes its separator with it, so a Super Chat without details reads "Super Chat" and not
// "Super Chat" plus a dangling dot.
const QString dot = QStringLiteral(" \u00B7 ");

// Comments are trimmed before joining: month 6 with "  half a year " gives "Member milestone · 6
// months · half a year". The combo rows fix the number rules: 3 is shown as ×3, 2.5 is cut to ×2
// and 9223372036854775807, the largest qint64, is kept. One more than that, or 1e300, drops the
// count and leaves "Rose". An upgrade is a platformEvent while a new sponsor is a membership,
// though both arrive as newSponsorEvent. For a poll, a displayMessage replaces the built-in
// wording.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, NormalizerTable,
    ::testing::Values(
        NormalizerCase{"text", item({{"type", "textMessageEvent"}, {"textMessageDetails", {{"messageText", "hi all"}}}}),
                       UnifiedEventType::chatMessage, QStringLiteral("hi all")},
        NormalizerCase{"textFromDisplayMessage", item({{"type", "textMessageEvent"}, {"displayMessage", "shown"}}),
                       UnifiedEventType::chatMessage, QStringLiteral("shown")},
        NormalizerCase{"newSponsor",
                       item({{"type", "newSponsorEvent"}, {"newSponsorDetails", {{"memberLevelName", "Gold"}}}}),
                       UnifiedEventType::membership, QStringLiteral("New member") + dot + QStringLiteral("Gold")},
        NormalizerCase{"upgrade",
                       item({{"type", "newSponsorEvent"}, {"newSponsorDetails", {{"isUpgrade", true}}}}),
                       UnifiedEventType::platformEvent, QStringLiteral("Membership upgraded")},
        NormalizerCase{"milestone",
                       item({{"type", "memberMilestoneChatEvent"},
                             {"memberMilestoneChatDetails", {{"memberMonth", 6}, {"userComment", "  half a year "}}}}),
                       UnifiedEventType::platformEvent,
                       QStringLiteral("Member milestone") + dot + QStringLiteral("6 months") + dot
                           + QStringLiteral("half a year")},
        NormalizerCase{"gifting",
                       item({{"type", "membershipGiftingEvent"},
                             {"membershipGiftingDetails", {{"giftMembershipsCount", 5}, {"giftMembershipsLevelName", "Gold"}}}}),
                       UnifiedEventType::giftSubscription,
                       QStringLiteral("Gifted 5 memberships") + dot + QStringLiteral("Gold")},
        NormalizerCase{"giftReceived", item({{"type", "giftMembershipReceivedEvent"}}), UnifiedEventType::membership,
                       QStringLiteral("Received a gifted membership")},
        NormalizerCase{"superChat",
                       item({{"type", "superChatEvent"},
                             {"superChatDetails", {{"amountDisplayString", "$5.00"}, {"userComment", " great "}}}}),
                       UnifiedEventType::superChat, QStringLiteral("$5.00") + dot + QStringLiteral("great")},
        NormalizerCase{"superChatWithoutAmount", item({{"type", "superChatEvent"}}), UnifiedEventType::superChat,
                       QStringLiteral("Super Chat")},
        NormalizerCase{"superSticker",
                       item({{"type", "superStickerEvent"},
                             {"superStickerDetails",
                              {{"amountDisplayString", "€2"}, {"superStickerMetadata", {{"altText", "Cat"}}}}}}),
                       UnifiedEventType::superSticker, QStringLiteral("€2") + dot + QStringLiteral("Cat")},
        NormalizerCase{"giftCombo",
                       item({{"type", "giftEvent"},
                             {"giftEventDetails", {{"giftMetadata", {{"giftName", "Rose"}, {"comboCount", 3}}}}}}),
                       UnifiedEventType::gift, QStringLiteral("Rose \u00D73")},
        NormalizerCase{"giftComboLargest",
                       item({{"type", "giftEvent"},
                             {"giftEventDetails",
                              {{"giftMetadata", {{"giftName", "Rose"}, {"comboCount", 9223372036854775807LL}}}}}}),
                       UnifiedEventType::gift, QStringLiteral("Rose \u00D79223372036854775807")},
        NormalizerCase{"giftComboPastLargest",
                       item({{"type", "giftEvent"},
                             {"giftEventDetails",
                              {{"giftMetadata", {{"giftName", "Rose"}, {"comboCount", 9223372036854775808ULL}}}}}}),
                       UnifiedEventType::gift, QStringLiteral("Rose")},
        NormalizerCase{"giftComboHugeExponent",
                       item({{"type", "giftEvent"},
                             {"giftEventDetails", {{"giftMetadata", {{"giftName", "Rose"}, {"comboCount", 1e300}}}}}}),
                       UnifiedEventType::gift, QStringLiteral("Rose")},
        NormalizerCase{"giftComboFraction",
                       item({{"type", "giftEvent"},
                             {"giftEventDetails", {{"giftMetadata", {{"giftName", "Rose"}, {"comboCount", 2.5}}}}}}),
                       UnifiedEventType::gift, QStringLiteral("Rose \u00D72")},
        NormalizerCase{"tombstone", item({{"type", "tombstone"}}), UnifiedEventType::moderatorAction,
                       QStringLiteral("A YouTube chat message was deleted")},
        NormalizerCase{"chatEnded", item({{"type", "chatEndedEvent"}}), UnifiedEventType::streamOffline,
                       QStringLiteral("YouTube live chat ended")},
        NormalizerCase{"membersOnly", item({{"type", "sponsorOnlyModeStartedEvent"}}), UnifiedEventType::platformEvent,
                       QStringLiteral("Members-only chat enabled")},
        NormalizerCase{"poll", item({{"type", "pollEvent"}}), UnifiedEventType::platformEvent,
                       QStringLiteral("Live poll updated")},
        NormalizerCase{"unknownType", item({{"type", "somethingNew"}}), UnifiedEventType::platformEvent,
                       QStringLiteral("YouTube event") + dot + QStringLiteral("somethingNew")},
        NormalizerCase{"displayMessageWins", item({{"type", "pollEvent"}, {"displayMessage", " Poll closed "}}),
                       UnifiedEventType::platformEvent, QStringLiteral("Poll closed")}),
    [](const ::testing::TestParamInfo<NormalizerCase> &row) { return std::string(row.param.name); });

// Has the same clock, resolver and normalizer as the table fixture, but without a parameter, so
// plain TEST_F tests can use it.
class YouTubeNormalizerTest : public ::testing::Test {
protected:
    VirtualClock clock;
    ProxyResolver resolver;
    YouTubeEventNormalizer normalizer{clock, &resolver};
    // Tested directly for its fragments. It gets the same resolver, so emote image URLs show the
    // "proxy:" prefix too.
    YouTubeChatMessageNormalizer chat{&resolver};
};

// The same userBannedEvent turns into two event types: banType "temporary" gives userTimeout and
// "permanent" gives userBan. Duration and target are both optional and are checked present and
// absent.
TEST_F(YouTubeNormalizerTest, BansCarryTheTargetAndTheDuration)
{
    // The duration is a string here, "300", and must come out as the number 300. The banned user
    // has a channel id and a picture but no name, which brings in the fallback name checked below.
    const Json temporary = item({{"type", "userBannedEvent"},
                                 {"userBannedDetails",
                                  {{"banType", "temporary"},
                                   {"banDurationSeconds", "300"},
                                   {"bannedUserDetails",
                                    {{"channelId", "UCbad"}, {"profileImageUrl", "https://yt3.ggpht.com/a"}}}}}});
    const auto timeout = normalizer.normalize(temporary, QStringLiteral("b"));
    ASSERT_TRUE(timeout);
    EXPECT_EQ(timeout->type(), UnifiedEventType::userTimeout);
    // Kept in a local because payloadAs gives a raw pointer, and the checks below go on using that
    // pointer after this statement has ended.
    const EventPayloadPtr payload = timeout->payload();
    const auto *moderation = payloadAs<ModerationPayload>(payload);
    ASSERT_NE(moderation, nullptr);
    EXPECT_EQ(moderation->action(), QStringLiteral("Timed out"));
    EXPECT_EQ(moderation->durationSeconds(), 300);
    EXPECT_FALSE(moderation->permanent());
    ASSERT_TRUE(moderation->targetUser());
    // The item names no one, so the target gets this placeholder instead of an empty name.
    EXPECT_EQ(moderation->targetUser()->displayName(), QStringLiteral("YouTube user"));
    EXPECT_EQ(moderation->targetUser()->avatarUrl(), QStringLiteral("proxy:https://yt3.ggpht.com/a"));

    // A duration no integer can hold is no duration; a whole one is kept.
    for (const auto &[seconds, expected] :
         std::vector<std::pair<Json, std::optional<qint64>>>{{Json(600.9), 600},
                                                             {Json(9223372036854775807LL), 9223372036854775807LL},
                                                             {Json(9223372036854775808ULL), std::nullopt},
                                                             {Json(1e300), std::nullopt},
                                                             {Json(-1e300), std::nullopt},
                                                             {Json("300\n"), 300},
                                                             {Json("NaN"), std::nullopt}}) {
        // The loop's values show the limits: 600.9 is cut to 600, and "300\n" still reads as 300
        // in spite of its line break. 9223372036854775808 is one past the largest qint64, so it
        // gives no duration, as do 1e300, -1e300 and "NaN".
        const auto timed = normalizer.normalize(
            item({{"type", "userBannedEvent"},
                  {"userBannedDetails", {{"banType", "temporary"}, {"banDurationSeconds", seconds}}}}),
            QStringLiteral("b"));
        // An unusable duration costs only the duration. The timeout event itself must still come
        // out.
        ASSERT_TRUE(timed);
        const EventPayloadPtr timedPayload = timed->payload();
        // The value is printed on failure, as all seven share this one line and could not be told
        // apart otherwise.
        EXPECT_EQ(payloadAs<ModerationPayload>(timedPayload)->durationSeconds(), expected) << dumpJson(seconds);
    }

    // No bannedUserDetails here, so the payload must have an empty target rather than a user made
    // of placeholders.
    const auto ban = normalizer.normalize(item({{"type", "userBannedEvent"}, {"userBannedDetails", {{"banType", "permanent"}}}}),
                                          QStringLiteral("b"));
    const EventPayloadPtr banPayload = ban->payload();
    EXPECT_EQ(ban->type(), UnifiedEventType::userBan);
    EXPECT_TRUE(payloadAs<ModerationPayload>(banPayload)->permanent());
    EXPECT_FALSE(payloadAs<ModerationPayload>(banPayload)->targetUser());
}

// Covers a fully described author first, then an item with no author fields at all, where id, name
// and time all come from fallbacks.
TEST_F(YouTubeNormalizerTest, AuthorsGetRolesBadgesAndAProxiedAvatar)
{
    // The flag isChatOwner is the string "yes" and not a boolean. It must not count as true,
    // otherwise an owner role would appear in the list below.
    const auto event = normalizer.normalize(
        item({{"type", "textMessageEvent"}, {"publishedAt", "2024-01-02T03:04:05+02:00"}},
             {{"channelId", "UCmod"}, {"displayName", "Mod"}, {"profileImageUrl", "https://img/x"},
              {"isChatModerator", true}, {"isChatSponsor", true}, {"isVerified", true}, {"isChatOwner", "yes"}}),
        QStringLiteral("b"));
    ASSERT_TRUE(event);
    const PlatformUser &user = event->user();
    EXPECT_EQ(user.platformUserId(), QStringLiteral("UCmod"));
    EXPECT_EQ(user.avatarUrl(), QStringLiteral("proxy:https://img/x"));
    // The viewer role comes first and the others follow it. Being verified gives a badge but no
    // role, so it is missing here and present in the badge list. Order counts in both comparisons.
    EXPECT_EQ(user.roles(), (QList<PlatformUserRole>{PlatformUserRole::viewer, PlatformUserRole::moderator,
                                                      PlatformUserRole::member}));
    // Reduced to ids so that one list comparison checks which badges there are, their order and
    // that none is doubled.
    QStringList badges;
    for (const auto &badge : user.badges())
        badges.append(badge.id());
    EXPECT_EQ(badges, (QStringList{"moderator", "member", "verified"}));
    // The offset is applied: 03:04:05 at +02:00 is 01:04:05 in UTC.
    EXPECT_EQ(event->occurredAt(), *UtcTime::parseIso8601(QStringLiteral("2024-01-02T01:04:05Z")));

    // With no publishedAt the event takes its time from the clock. The exact comparison works
    // because the virtual clock is not advanced between the two readings.
    const auto anonymous = normalizer.normalize(item({{"type", "textMessageEvent"}}), QStringLiteral("b"));
    EXPECT_EQ(anonymous->user().platformUserId(), QStringLiteral("youtube"));
    EXPECT_EQ(anonymous->user().displayName(), QStringLiteral("YouTube"));
    EXPECT_EQ(anonymous->occurredAt(), clock.now());
}

// Separates two kinds of bad input. A missing type quietly gives no event, while a field holding
// the wrong JSON type throws TypeError. Callers therefore have to handle both the empty optional
// and the exception.
TEST_F(YouTubeNormalizerTest, ItemsWithoutATypeGiveNoEventAndMistypedTextFails)
{
    EXPECT_FALSE(normalizer.normalize(item({{"displayMessage", "x"}}), QStringLiteral("b")).has_value());
    EXPECT_THROW(normalizer.normalize(item({{"type", 5}}), QStringLiteral("b")), TypeError);
    EXPECT_THROW(normalizer.normalize(item({{"type", "superChatEvent"}, {"superChatDetails", {{"userComment", 3}}}}),
                                      QStringLiteral("b")),
                 TypeError);
}

// Flattens fragments to strings with a prefix for their kind, so a whole message can be compared
// in one go and a mismatch prints readably. A fragment of some other kind adds nothing and would
// show up as a missing entry.
QStringList describe(const ChatFragmentList &fragments)
{
    QStringList parts;
    for (const auto &fragment : fragments) {
        // Each cast gives null when the fragment is of another kind, and the chain then tries the
        // next one.
        if (const auto *text = fragmentAs<ChatTextFragment>(fragment))
            parts.append(QStringLiteral("text:") + text->text());
        else if (const auto *link = fragmentAs<ChatLinkFragment>(fragment))
            parts.append(QStringLiteral("link:") + link->url());
        else if (const auto *emote = fragmentAs<ChatEmoteFragment>(fragment))
            parts.append(QStringLiteral("emote:") + emote->code() + QLatin1Char('@') + emote->imageUrl());
    }
    return parts;
}

TEST_F(YouTubeNormalizerTest, MessagesSplitIntoTextLinksAndKnownEmotes)
{
    // The spaces around a shortcode stay with the text on either side, so joining the parts gives
    // back the message.
    EXPECT_EQ(describe(chat.fragments(QStringLiteral("hello :hand-pink-waving: there"))),
              (QStringList{"text:hello ",
                           "emote::hand-pink-waving:@proxy:https://yt3.ggpht.com/"
                           "KOxdr_z3A5h1Gb7kqnxqOCnbZrBmxI2B_tRQ453BhTWUhYAlpg5ZP8IKEBkcvRoY8grY91Q=s48-c",
                           "text: there"}));
    // Colons alone do not cut the text. ":unknown:" is not in the catalog and ":Yt:" differs in
    // case, so the whole message stays one text fragment.
    EXPECT_EQ(describe(chat.fragments(QStringLiteral("a :unknown: b :Yt:"))), (QStringList{"text:a :unknown: b :Yt:"}));
    // Two shortcodes that touch give two emotes with no empty text fragment between them. The
    // middle "::" is the end of one and the start of the next.
    EXPECT_EQ(describe(chat.fragments(QStringLiteral(":yt::shelterin:"))),
              (QStringList{"emote::yt:@proxy:https://yt3.ggpht.com/"
                           "IkpeJf1g9Lq0WNjvSa4XFq4LVNZ9IP5FKW8yywXb12djo1OGdJtziejNASITyq4L0itkMNw=s48-c",
                           "emote::shelterin:@proxy:https://yt3.ggpht.com/"
                           "gjC5x98J4BoVSEPfFJaoLtc4tSBGSEdIlfL2FV4iJG9uGNykDP9oJC_QxAuBTJy6dakPxVeC=s48-c"}));
    // A link runs up to the next space. The colon in "a:b" does not start a shortcode, and the
    // comma stays part of the URL.
    EXPECT_EQ(describe(chat.fragments(QStringLiteral("see https://x.test/a:b, now"))),
              (QStringList{"text:see ", "link:https://x.test/a:b,", "text: now"}));
    // An empty message gives an empty list, not a list with one empty text.
    EXPECT_TRUE(chat.fragments(QString()).isEmpty());
}

// Checks the table as data: its size, the form of each row, that lookup agrees with the rows, and
// that nothing occurs twice.
TEST(YouTubeBuiltInEmoteCatalog, HoldsEveryBuiltInEmojiWithAnAssetOfYouTubesForm)
{
    const auto rows = YouTubeBuiltInEmoteCatalog::entries();
    // ASSERT, since front(), back() and index 79 below need the rows to be there.
    ASSERT_EQ(rows.size(), 100u);
    EXPECT_EQ(rows.front().shortcode, u":hand-pink-waving:");
    EXPECT_EQ(rows[79].shortcode, u":yt:");
    EXPECT_EQ(rows.back().shortcode, u":shelterin:");
    static const QRegularExpression shortcodeForm(QStringLiteral("^:[a-z0-9-]+:$"));
    // Accepts 70 to 72 characters of letters, digits, "_" and "-". A truncated id, or a whole URL
    // pasted in by mistake, fails.
    static const QRegularExpression assetForm(QStringLiteral("^[A-Za-z0-9_-]{70,72}$"));
    QSet<QString> shortcodes;
    QSet<QString> assets;
    for (const auto &row : rows) {
        const QString shortcode = row.shortcode.toString();
        const QString asset = row.assetId.toString();
        EXPECT_TRUE(shortcodeForm.match(shortcode).hasMatch()) << shortcode.toStdString();
        EXPECT_TRUE(assetForm.match(asset).hasMatch()) << shortcode.toStdString() << " " << asset.toStdString();
        // Looks each row up by its own shortcode, so a row that the lookup can't find, or finds
        // with another image, is named here.
        EXPECT_EQ(YouTubeBuiltInEmoteCatalog::assetIdFor(shortcode), asset);
        shortcodes.insert(shortcode);
        assets.insert(asset);
    }
    // Sets drop repeats, so a size below 100 means that a shortcode or an image occurs more than
    // once among the 100 rows.
    EXPECT_EQ(shortcodes.size(), 100);
    EXPECT_EQ(assets.size(), 100) << "two shortcodes share one image";
    // The colons are part of the key and case matters, so "yt" and ":YT:" both find nothing
    // although ":yt:" exists.
    EXPECT_FALSE(YouTubeBuiltInEmoteCatalog::assetIdFor(QStringLiteral("yt")).has_value());
    EXPECT_FALSE(YouTubeBuiltInEmoteCatalog::assetIdFor(QStringLiteral(":YT:")).has_value());
}

// remember() returns true for an item not seen before and false for a repeat. The first half tests
// what makes two items the same, the second half how many are kept.
TEST(YouTubeEventDeduplicator, KeysByTypeIdAndGiftComboAndKeepsTheNewest3000)
{
    YouTubeEventDeduplicator seen;
    // Builds gifts that all share the id "g1" and differ only in comboCount. A null combo leaves
    // the field out altogether.
    const auto gift = [](const Json &combo) {
        Json metadata{{"giftName", "Rose"}};
        if (!combo.is_null())
            metadata["comboCount"] = combo;
        return item({{"type", "giftEvent"}, {"giftEventDetails", {{"giftMetadata", metadata}}}}, {}, "g1");
    };
    // A growing combo reuses its id, so the count has to be part of the key: none, 2 and 3 are
    // three new items, and only the second 3 is a repeat.
    EXPECT_TRUE(seen.remember(gift(nullptr)));
    EXPECT_TRUE(seen.remember(gift(2)));
    EXPECT_TRUE(seen.remember(gift(3)));
    EXPECT_FALSE(seen.remember(gift(3)));
    // The same id "g1" under another type is a different item.
    EXPECT_TRUE(seen.remember(item({{"type", "textMessageEvent"}}, {}, "g1")));
    // Without an id there is nothing to recognise the item by, so the same item counts as new both
    // times and no message is lost.
    EXPECT_TRUE(seen.remember(Json{{"snippet", {{"type", "textMessageEvent"}}}}));
    EXPECT_TRUE(seen.remember(Json{{"snippet", {{"type", "textMessageEvent"}}}}));

    seen.reset();
    // The bound is inclusive, so this adds 5001 different ids, "0" to "5000". The newest 3000 of
    // them are "2001" to "5000".
    for (int i = 0; i <= 5000; ++i)
        seen.remember(item({{"type", "textMessageEvent"}}, {}, std::to_string(i).c_str()));
    EXPECT_EQ(seen.size(), 3000u);
    // "2000" is the newest id that was dropped, so it counts as new again, while "2001" is the
    // oldest one kept. That "2001" is still known after this insert shows that the set is not cut
    // back to 3000 on each call.
    EXPECT_TRUE(seen.remember(item({{"type", "textMessageEvent"}}, {}, "2000")));
    EXPECT_FALSE(seen.remember(item({{"type", "textMessageEvent"}}, {}, "2001")));
}

} // namespace
