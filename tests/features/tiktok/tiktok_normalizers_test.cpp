// The TikTok normalizers as tables of payload fixtures: both key spellings,
// split 64-bit ids, odd types and missing fields.

#include "tiktok_test_support.h"

#include "core/events/domain/payloads/chat_message_payload.h"
#include "core/events/domain/payloads/generic_event_payload.h"
#include "core/events/domain/payloads/gift_payload.h"
#include "core/events/domain/payloads/like_batch_payload.h"
#include "core/events/domain/payloads/subscription_payload.h"
#include "features/tiktok/domain/tiktok_normalizers.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// Turns a row's name into a test name. GoogleTest takes just letters, digits and underscores
// there, so "camel keys" becomes "camel_keys". Names must also stay distinct after this step: "a
// b" and "a-b" would both end as "a_b" and clash within one suite.
template <typename Case>
std::string caseName(const ::testing::TestParamInfo<Case> &row)
{
    QString name = QString::fromLatin1(row.param.name);
    name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]")), QStringLiteral("_"));
    return name.toStdString();
}

// Reads a fixture written as raw JSON text, so a number reaches the parser exactly as typed, such
// as 9223372036854775808, which no signed 64-bit literal can hold. The text must be a
// null-terminated string, because the view measures its length from it.
Json parse(const char *text) { return parseJson(std::string_view(text)); }

// ---------------------------------------------------------------------------
// Viewers

struct UserCase {
    // Goes through caseName, so it has to be unique within the table.
    const char *name;
    const char *payload;
    QString id;
    QString displayName;
    // Nothing means the viewer must come back without an avatar, which is not the same as an empty
    // address.
    std::optional<QString> avatar;
    // The names as toName spells them, in the order in which the user reports its roles.
    QStringList roles;
    QStringList badges; // "id = label [image]"
};

// Flattens a badge to one line so that a failed comparison prints readable text. A missing label
// leaves nothing after the equals sign, and the bracketed image is added just when the badge has
// one.
QString describe(const PlatformUserBadge &badge)
{
    QString text = badge.id() + QStringLiteral(" = ") + badge.label().value_or(QString());
    if (badge.imageUrl())
        text += QStringLiteral(" [") + *badge.imageUrl() + QStringLiteral("]");
    return text;
}

class TikTokUserNormalizerTest : public ::testing::TestWithParam<UserCase> {};

TEST_P(TikTokUserNormalizerTest, ReadsTheViewer)
{
    const UserCase &row = GetParam();
    // The fallback's id and name appear in no payload, so a row that expects "fallback" and
    // "Streamer" proves that the fallback was used. It is built without roles, which is why that
    // row expects an empty role list.
    const PlatformUser fallback(StreamPlatform::tiktok, QStringLiteral("fallback"), QStringLiteral("Streamer"));
    const PlatformUser user = TikTokPlatformUserNormalizer().normalize(parse(row.payload), fallback);
    EXPECT_EQ(user.platform(), StreamPlatform::tiktok);
    EXPECT_EQ(user.platformUserId(), row.id);
    EXPECT_EQ(user.displayName(), row.displayName);
    EXPECT_EQ(user.avatarUrl(), row.avatar);
    QStringList roles;
    for (PlatformUserRole role : user.roles())
        roles.append(toName(role));
    // Whole lists are compared, so an extra role, a repeated one or a different order fails the
    // row as well.
    EXPECT_EQ(roles, row.roles);
    QStringList badges;
    for (const PlatformUserBadge &badge : user.badges())
        badges.append(describe(badge));
    EXPECT_EQ(badges, row.badges);
}

// The roles of a viewer who was identified by the payload but carries no role flag that counts.
const QStringList viewerOnly{QStringLiteral("viewer")};

// Split ids join as high × 4294967296 plus the low half read as unsigned: {1, 1} gives 4294967297,
// and low -1 with high 0 gives 4294967295. A nickname is no identity, so alone it yields the
// fallback, while a handle serves as both id and name. A gifter level of 1000 is refused and the
// next spelling supplies 5. Badges do not grant roles: the moderator badge row still expects just
// "viewer". A "badges" value of the wrong type ends the search, so "userBadges" beside it is not
// read.
INSTANTIATE_TEST_SUITE_P(
    Table, TikTokUserNormalizerTest,
    ::testing::Values(
        UserCase{"camel keys", R"({"user":{"userId":123,"nickname":"  Ann  "}})", "123", "Ann", std::nullopt, viewerOnly, {}},
        UserCase{"snake keys and a split id", R"({"user_info":{"user_id":{"low":1,"high":1},"nick_name":"Bo"}})",
                 "4294967297", "Bo", std::nullopt, viewerOnly, {}},
        UserCase{"negative low half", R"({"userId":{"low":-1,"high":0}})", "4294967295", "TikTok user", std::nullopt,
                 viewerOnly, {}},
        UserCase{"id wrapped in valueString", R"({"user":{"id":{"valueString":"77"},"uniqueId":"cat"}})", "77", "cat",
                 std::nullopt, viewerOnly, {}},
        UserCase{"handle only", R"({"user":{"unique_id":"annk"}})", "annk", "annk", std::nullopt, viewerOnly, {}},
        UserCase{"nickname only is the fallback", R"({"user":{"nickname":"Nobody"}})", "fallback", "Streamer",
                 std::nullopt, {}, {}},
        UserCase{"roles from text and number flags",
                 R"({"user":{"userId":"1","isModerator":"true","is_subscriber":1,"isAnchor":false}})", "1",
                 "TikTok user", std::nullopt, {"viewer", "moderator", "subscriber"}, {}},
        UserCase{"avatar from a url list",
                 R"({"user":{"userId":"1","avatar_thumb":{"url_list":["x","https://a.test/b.jpg"]}}})", "1",
                 "TikTok user", QStringLiteral("https://a.test/b.jpg"), viewerOnly, {}},
        UserCase{"gifter level without badges", R"({"user":{"userId":"1","gifterLevel":15}})", "1", "TikTok user",
                 std::nullopt, viewerOnly, {"tiktok:gifter = Gifter level 15"}},
        UserCase{"gifter level out of range passes to the next key",
                 R"({"user":{"userId":"1","gifterLevel":1000,"gifter_level":"5"}})", "1", "TikTok user", std::nullopt,
                 viewerOnly, {"tiktok:gifter = Gifter level 5"}},
        UserCase{"gifter badge level from its image",
                 R"({"user":{"userId":"1","badges":[{"badgeSceneType":8,"url":"https://p.test/grade_badge_v2_lv12.png"}]}})",
                 "1", "TikTok user", std::nullopt, viewerOnly,
                 {"tiktok:gifter = Gifter level 12 [https://p.test/grade_badge_v2_lv12.png]"}},
        UserCase{"the user's gifter level wins over the image",
                 R"({"user":{"userId":"1","payGrade":20,"badges":[{"scene":"user_grade","url":"https://p.test/grade_badge_v2_lv12.png"}]}})",
                 "1", "TikTok user", std::nullopt, viewerOnly,
                 {"tiktok:gifter = Gifter level 20 [https://p.test/grade_badge_v2_lv12.png]"}},
        UserCase{"a level label becomes a level badge",
                 R"({"user":{"userId":"1","badges":[{"label":"Lv.25","image":{"url_list":["https://p.test/l.png"]}}]}})",
                 "1", "TikTok user", std::nullopt, viewerOnly, {"tiktok:Lv.25|https://p.test/l.png = TikTok level 25 [https://p.test/l.png]"}},
        UserCase{"a level badge equal to the gifter level is dropped",
                 R"({"user":{"userId":"1","gifterLevel":25,"badges":[{"label":"Lv.25"}]}})", "1", "TikTok user",
                 std::nullopt, viewerOnly, {"tiktok:gifter = Gifter level 25"}},
        UserCase{"two moderator badges give one",
                 R"({"user":{"userId":"1","userBadges":[{"badgeScene":1,"name":"Mod"},{"type":"moderator"}]}})", "1",
                 "TikTok user", std::nullopt, viewerOnly, {"tiktok:moderator = Moderator"}},
        UserCase{"fan club level and a subscriber badge",
                 R"({"user":{"userId":"1","fanClub":{"level":"4"},"badge_list":[{"url":"https://p.test/sub_badge.png"}]}})",
                 "1", "TikTok user", std::nullopt, viewerOnly,
                 {"tiktok:subscriber = Subscriber [https://p.test/sub_badge.png]", "tiktok:fan = Fan level 4"}},
        UserCase{"an empty badge is skipped and an image-only one kept",
                 R"({"user":{"userId":"1","badges":[{},{"foo":1},{"url":"https://p.test/x.png"}]}})", "1",
                 "TikTok user", std::nullopt, viewerOnly, {"tiktok:|https://p.test/x.png = TikTok badge [https://p.test/x.png]"}},
        UserCase{"a badge list of the wrong type is ignored",
                 R"({"user":{"userId":"1","badges":"nope","userBadges":[{"name":"Hidden"}]}})", "1", "TikTok user",
                 std::nullopt, viewerOnly, {}}),
    caseName<UserCase>);

// The fallback argument is left out here. The nickname "x" is again not enough to identify anyone,
// so the built-in identity replaces it completely, name included.
TEST(TikTokUserNormalizer, WithoutAnyIdentityAndNoFallbackTheViewerIsTheTikTokBroadcaster)
{
    const PlatformUser user = TikTokPlatformUserNormalizer().normalize(parse(R"({"user":{"nickname":"x"}})"));
    EXPECT_EQ(user.platformUserId(), QStringLiteral("tiktok"));
    EXPECT_EQ(user.displayName(), QStringLiteral("TikTok"));
    EXPECT_TRUE(user.hasRole(PlatformUserRole::broadcaster));
}

// ---------------------------------------------------------------------------
// Chat

QString render(const ChatFragmentList &fragments)
{
    // Writes the fragments as one line that the table can spell out: text as T'...', an emote as
    // E(id,code,address,scale), with ",anim" before the scale when the emote is animated. The
    // quotes make leading and trailing spaces visible. A fragment of another kind would leave no
    // trace in the result.
    QStringList parts;
    for (const ChatFragmentPtr &fragment : fragments) {
        if (const auto *text = fragmentAs<ChatTextFragment>(fragment)) {
            parts.append(QStringLiteral("T'") + text->text() + QLatin1Char('\''));
        } else if (const auto *emote = fragmentAs<ChatEmoteFragment>(fragment)) {
            // The four strings go in with a single call, so a percent sign inside one of them is
            // not taken for the marker of the next. The second call then fills %5, the marker
            // still open, with the scale, which prints as 1 or 1.45.
            parts.append(QStringLiteral("E(%1,%2,%3%4,%5)")
                             .arg(emote->id(), emote->code(), emote->imageUrl(),
                                  emote->isAnimated() ? QStringLiteral(",anim") : QString())
                             .arg(emote->displayScale()));
        }
    }
    return parts.join(QLatin1Char(' '));
}

struct ChatCase {
    const char *name;
    // Chooses the entry point: true calls normalizeStandaloneEmote, false calls normalizeChat.
    bool standalone;
    Json payload;
    // An empty optional expects a null pointer from the normalizer; the fragments of such a row
    // are then not looked at.
    std::optional<QString> plainText; // nothing: no payload
    // The expected output of render, so its format and this text have to change together.
    QString fragments;
};

class TikTokChatNormalizerTest : public ::testing::TestWithParam<ChatCase> {};

TEST_P(TikTokChatNormalizerTest, BuildsTheChatPayload)
{
    const ChatCase &row = GetParam();
    // Declared before the normalizer, which receives its address, so it is destroyed after it and
    // the pointer stays valid throughout the test. Addresses that pass through it show up in the
    // table with the proxy.test prefix.
    FakeMediaUrlResolver resolver;
    // The first argument builds the address of a bracket emote from its name. The expected rows
    // carry that address without the proxy prefix, so it is not sent through the resolver.
    const TikTokChatMessageNormalizer normalizer(
        [](const QString &name) { return QStringLiteral("https://api.test/api/v1/platform-media/tiktok-emote/") + name; },
        &resolver);
    const auto payload = row.standalone ? normalizer.normalizeStandaloneEmote(row.payload)
                                        : normalizer.normalizeChat(row.payload);
    // Handles the rows that expect nothing and leaves at once, because the checks further down
    // dereference both the optional and the payload.
    if (!row.plainText) {
        EXPECT_EQ(payload, nullptr);
        return;
    }
    // An ASSERT rather than an EXPECT: it ends the test here instead of letting the next line
    // follow a null pointer.
    ASSERT_NE(payload, nullptr);
    EXPECT_EQ(payload->plainText(), *row.plainText);
    EXPECT_EQ(render(payload->fragments()), row.fragments);
}

// Builds one entry of an emote list, with the fields nested under "emote" and the position beside
// them. Without an index the key is absent altogether, which is how the table describes an emote
// of unknown position.
Json emote(const char *id, const char *name, const char *image, std::optional<int> index = std::nullopt)
{
    // The address list is made with an explicit array call, so that a single string becomes a list
    // of one element and cannot be read as a plain value.
    Json entry{{"emote", {{"emoteId", id}, {"name", name}, {"image", {{"urlList", Json::array({image})}}}}}};
    if (index)
        entry["index"] = *index;
    return entry;
}

// Must equal the prefix that the address builder in the test above returns, since the rows compare
// full addresses.
const QString bracket = QStringLiteral("https://api.test/api/v1/platform-media/tiktok-emote/");

// Bracket names match in any case, and an unknown one stays in the surrounding text. In "ab",
// U+FFFC, "cd", an emote at index 2 takes the place of that character in the fragments, while the
// plain text keeps it. Index 99 in "hello" lies past the end and goes after the text, ahead of an
// emote with no index. Repeats are judged by id and position together: "e" at 1 is taken once, "e"
// at 2 is kept. Standalone emotes have scale 1.45, those in chat 1. An entry with neither id nor
// image is named after its zero-based index, hence tiktok-emote-1.
INSTANTIATE_TEST_SUITE_P(
    Table, TikTokChatNormalizerTest,
    ::testing::Values(
        ChatCase{"bracket emotes in text", false, Json{{"comment", "hi [smile] there [SMILE] [notanemote]"}},
                 QStringLiteral("hi [smile] there [SMILE] [notanemote]"),
                 QStringLiteral("T'hi ' E(tiktok-bracket-smile,[smile],%1smile,1) T' there ' "
                                "E(tiktok-bracket-smile,[smile],%1smile,1) T' [notanemote]'")
                     .arg(bracket)},
        ChatCase{"a lone bracket emote", false, Json{{"content", "[hi]"}}, QStringLiteral("[hi]"),
                 QStringLiteral("E(tiktok-bracket-hi,[hi],%1hi,1)").arg(bracket)},
        ChatCase{"an inline emote replaces the object character", false,
                 Json{{"comment", QStringLiteral("ab") + QChar(0xFFFC) + QStringLiteral("cd")},
                      {"emotes", Json::array({emote("e1", "Rose", "https://cdn.test/r.png", 2)})}},
                 QStringLiteral("ab") + QChar(0xFFFC) + QStringLiteral("cd"),
                 QStringLiteral("T'ab' E(e1,Rose,https://proxy.test/?url=https://cdn.test/r.png,1) T'cd'")},
        ChatCase{"positions past the end and none go last", false,
                 Json{{"text", "hello"},
                      {"emotesList", Json::array({emote("late", "L", "https://cdn.test/l.png"),
                                                  emote("far", "F", "https://cdn.test/f.png", 99)})}},
                 QStringLiteral("hello"),
                 QStringLiteral("T'hello' E(far,F,https://proxy.test/?url=https://cdn.test/f.png,1) "
                                "E(late,L,https://proxy.test/?url=https://cdn.test/l.png,1)")},
        ChatCase{"blank text with emotes takes their codes", false,
                 Json{{"comment", "  "},
                      {"emotes", Json::array({emote("r", "Rose", "https://cdn.test/r.png", 0),
                                              emote("l", "Lion", "https://cdn.test/l.png", 1)})}},
                 QStringLiteral("Rose Lion"),
                 QStringLiteral("E(r,Rose,https://proxy.test/?url=https://cdn.test/r.png,1) T' ' "
                                "E(l,Lion,https://proxy.test/?url=https://cdn.test/l.png,1) T' '")},
        ChatCase{"the same emote in both lists is taken once", false,
                 Json{{"comment", "ab"},
                      {"emotesList", Json::array({emote("e", "E", "https://cdn.test/e.png", 1)})},
                      {"emotes", Json::array({emote("e", "E", "https://cdn.test/e.png", 1),
                                              emote("e", "E", "https://cdn.test/e.png", 2)})}},
                 QStringLiteral("ab"),
                 QStringLiteral("T'a' E(e,E,https://proxy.test/?url=https://cdn.test/e.png,1) T'b' "
                                "E(e,E,https://proxy.test/?url=https://cdn.test/e.png,1)")},
        ChatCase{"ids fall back to the image and then the index", true,
                 Json{{"emoteList", Json::array({Json{{"imageUrl", "https://cdn.test/a.GIF"}}, Json{{"name", "Bare"}}})}},
                 QStringLiteral("[TikTok emote] Bare"),
                 QStringLiteral("E(https://proxy.test/?url=https://cdn.test/a.GIF,[TikTok emote],"
                                "https://proxy.test/?url=https://cdn.test/a.GIF,1.45) E(tiktok-emote-1,Bare,,1.45)")},
        ChatCase{"a gif path is animated", true, Json{{"emote", {{"emoteId", "g"}, {"imageUrl", "https://cdn.test/x.gif?s=1"}}}},
                 QStringLiteral("[TikTok emote]"), QStringLiteral("E(g,[TikTok emote],https://proxy.test/?url=https://cdn.test/x.gif?s=1,1.45)")},
        ChatCase{"an emote event by id alone", true, Json{{"emoteId", 7}}, QStringLiteral("[TikTok emote]"),
                 QStringLiteral("E(7,[TikTok emote],,1.45)")},
        ChatCase{"an emote event without emotes", true, Json{{"comment", "x"}}, std::nullopt, {}},
        ChatCase{"white space only", false, Json{{"comment", " \t "}}, std::nullopt, {}},
        ChatCase{"no text keys at all", false, Json{{"comment", 5}}, std::nullopt, {}}),
    caseName<ChatCase>);

// Compare the first table row, where the same code becomes an emote. With no way to build an
// address the code is not split off either, so the message remains a single text fragment.
TEST(TikTokChatNormalizer, WithoutAnAddressBuilderBracketCodesStayText)
{
    const auto payload = TikTokChatMessageNormalizer().normalizeChat(Json{{"comment", "hi [smile]"}});
    ASSERT_NE(payload, nullptr);
    EXPECT_EQ(render(payload->fragments()), QStringLiteral("T'hi [smile]'"));
}

// ---------------------------------------------------------------------------
// Events

class TikTokEventNormalizerTest : public ::testing::Test {
protected:
    // Runs an envelope through the event normalizer with the fixture's streamer as the fallback
    // user. The default room lets most tests ignore sessions; passing nullopt shows what happens
    // when no room is known at all.
    std::optional<NormalizedPlatformEvent> normalize(const Json &envelope,
                                                     std::optional<QString> liveSession = QStringLiteral("fallback-room"))
    {
        return normalizers.events.normalize(envelope, liveSession, streamer);
    }
    // Dereferences the payload without a check, so callers first assert that the event exists.
    QString summary(const NormalizedPlatformEvent &event) const { return event.payload()->summary(); }

    // Has to stand before the normalizers: members are initialised in the order of their
    // declaration, and the next one is built from this clock.
    VirtualClock clock;
    TikTokNormalizers normalizers{{}, nullptr, clock};
    // The user of events whose payload names nobody, recognised in the tests by the id "open-1".
    PlatformUser streamer{StreamPlatform::tiktok, QStringLiteral("open-1"), QStringLiteral("Streamer"), std::nullopt,
                          {PlatformUserRole::broadcaster}};
};

// These rows have no name field, so GoogleTest numbers them. Inserting a row in the middle shifts
// the numbers of the rows after it.
struct SummaryCase {
    const char *type;
    // Kept as text because several rows depend on how a number is written, such as 2.9, 1e300 or
    // an integer just above the signed 64-bit range.
    const char *payload;
    UnifiedEventType eventType;
    QString summary;
};

// Adds the parameter through WithParamInterface because the fixture already derives from
// testing::Test. TestWithParam would bring in a second copy of that base.
class TikTokEventSummaryTest : public TikTokEventNormalizerTest, public ::testing::WithParamInterface<SummaryCase> {};

TEST_P(TikTokEventSummaryTest, MapsTheTypeAndSummarizesIt)
{
    const SummaryCase &row = GetParam();
    const auto event = normalize(Json{{"type", row.type}, {"payload", parse(row.payload)}});
    // Stops the row here when no event came back, since both checks below dereference it.
    ASSERT_TRUE(event.has_value());
    EXPECT_EQ(event->type(), row.eventType);
    EXPECT_EQ(summary(*event), row.summary);
}

// Type names are case-sensitive: "Chat" is not the chat type and becomes a generic event whose
// summary is made from the name. Months are cut down to whole numbers, so 2.9 gives 2. The largest
// signed 64-bit value, 9223372036854775807, still counts as a month, and one more does not. A
// refused month lets later keys speak: -1 gives way to subscriptionMonth 4, and 1e300 to the tier
// "Gold". The text "3\n" is shown trimmed, without the word "Month". A goal's count appears just
// when there is a description to go with it.
INSTANTIATE_TEST_SUITE_P(
    Table, TikTokEventSummaryTest,
    ::testing::Values(
        SummaryCase{"Chat", "{}", UnifiedEventType::platformEvent, "Chat"},
        SummaryCase{"roomMessage", "{}", UnifiedEventType::platformEvent, "Room Message"},
        SummaryCase{"link_mic_battle", "{}", UnifiedEventType::platformEvent, "Link mic battle"},
        SummaryCase{"social", R"({"action":1})", UnifiedEventType::follow, "started following"},
        SummaryCase{"social", R"({"displayType":"pm_mt_guidance_live_share"})", UnifiedEventType::platformEvent,
                    "shared the stream"},
        SummaryCase{"social", R"({"common":{"displayText":{"defaultPattern":"joined the LIVE"}}})",
                    UnifiedEventType::platformEvent, "joined the LIVE"},
        SummaryCase{"social", "{}", UnifiedEventType::platformEvent, "TikTok social event"},
        SummaryCase{"subscribe", R"({"subMonth":3})", UnifiedEventType::subscription, "subscribed · Month 3"},
        // A month number checked before it becomes an integer; one that is
        // not a usable month passes to the next key.
        SummaryCase{"subscribe", R"({"subMonth":2.9})", UnifiedEventType::subscription, "subscribed · Month 2"},
        SummaryCase{"subscribe", R"({"subMonth":9223372036854775807})", UnifiedEventType::subscription,
                    "subscribed · Month 9223372036854775807"},
        SummaryCase{"subscribe", R"({"subMonth":9223372036854775808})", UnifiedEventType::subscription, "subscribed"},
        SummaryCase{"subscribe", R"({"subMonth":1e300})", UnifiedEventType::subscription, "subscribed"},
        SummaryCase{"subscribe", R"({"subMonth":1e300,"tier":"Gold"})", UnifiedEventType::subscription,
                    "subscribed · Gold"},
        SummaryCase{"subscribe", R"({"subMonth":-1,"subscriptionMonth":4})", UnifiedEventType::subscription,
                    "subscribed · Month 4"},
        SummaryCase{"subscribe", R"({"subMonth":"3\n"})", UnifiedEventType::subscription, "subscribed · 3"},
        SummaryCase{"subNotify", R"({"tier":"  Gold "})", UnifiedEventType::subscription, "subscribed · Gold"},
        SummaryCase{"subscribe", "{}", UnifiedEventType::subscription, "subscribed"},
        SummaryCase{"goalUpdate", R"({"goal":{"description":"Roses"},"contributeCount":12})",
                    UnifiedEventType::channelUpdate, "Goal update · Roses · 12"},
        SummaryCase{"goalUpdate", R"({"contributeCount":12})", UnifiedEventType::channelUpdate, "Goal updated"},
        // The streamer's goal text is never read as a placeholder.
        SummaryCase{"goalUpdate", R"({"goal":{"description":"Reach %1 likes"},"contributeCount":7})",
                    UnifiedEventType::channelUpdate, "Goal update · Reach %1 likes · 7"},
        SummaryCase{"questionNew", R"({"questionText":" ","details":{"questionText":"Why?"}})",
                    UnifiedEventType::platformEvent, "asked: Why?"},
        SummaryCase{"questionNew", "{}", UnifiedEventType::platformEvent, "asked a question"},
        SummaryCase{"streamEnd", "{}", UnifiedEventType::streamOffline, "TikTok LIVE ended"},
        SummaryCase{"superFanJoin", "{}", UnifiedEventType::platformEvent, "Super Fan joined the live"},
        SummaryCase{"like", R"({"count":"15"})", UnifiedEventType::likeBatch, "sent 15 likes"}));

TEST_F(TikTokEventNormalizerTest, EnvelopesThatCarryNoEventGiveNothing)
{
    // In order: no type, a blank type, a message that only feeds the viewer count and ranking, a
    // batch of zero likes, a chat line of white space, and an envelope that is not an object. Each
    // has to give an empty result without throwing.
    for (const Json &envelope : {Json{{"payload", Json::object()}}, Json{{"type", "  "}}, Json{{"type", "roomUser"}},
                                 Json{{"type", "like"}, {"payload", {{"count", 0}}}},
                                 Json{{"type", "chat"}, {"payload", {{"comment", " "}}}}, Json::array()}) {
        // The loop runs all envelopes through the same check, so a failure message needs this text
        // to tell which one it was.
        SCOPED_TRACE(dumpJson(envelope));
        EXPECT_FALSE(normalize(envelope).has_value());
    }
}

TEST_F(TikTokEventNormalizerTest, EventTimesComeFromSecondsMillisecondsReceiptOrTheClock)
{
    // The same moment as 1700000000 seconds after the epoch, which the next checks supply once in
    // seconds and once in milliseconds.
    const UtcTime instant = UtcTime::parseIso8601(QStringLiteral("2023-11-14T22:13:20Z")).value();
    EXPECT_EQ(normalize(Json{{"type", "share"}, {"payload", {{"createTime", 1'700'000'000}}}})->occurredAt(), instant);
    // The value may also sit under "common" and be text. Its size decides the unit: 1700000000000
    // is read as milliseconds and gives the same instant as 1700000000 seconds.
    EXPECT_EQ(normalize(Json{{"type", "share"}, {"payload", {{"common", {{"createTime", "1700000000000"}}}}}})->occurredAt(),
              instant);
    // Pins the seconds side of that choice: 100000000000 still counts as seconds and is multiplied
    // by 1000. A lower limit between the units would break this line.
    EXPECT_EQ(normalize(Json{{"type", "share"}, {"payload", {{"timestamp", 100'000'000'000}}}})->occurredAt(),
              UtcTime::fromMillis(100'000'000'000'000));
    // Zero and negative times are unusable, even as text, so the receipt time is taken. Its offset
    // is applied: 12:00 at +02:00 is 10:00 UTC.
    EXPECT_EQ(normalize(Json{{"type", "share"},
                             {"receivedAt", "2024-05-01T12:00:00+02:00"},
                             {"payload", {{"createTime", "0"}, {"timestamp", -5}}}})
                  ->occurredAt(),
              UtcTime::parseIso8601(QStringLiteral("2024-05-01T10:00:00Z")).value());
    // With neither a usable time nor a receipt time the clock decides. The comparison holds
    // because the clock shows the same time during the call and after it.
    EXPECT_EQ(normalize(Json{{"type", "share"}, {"payload", {{"createTime", 0}}}})->occurredAt(), clock.now());
    // Beyond the range of date-times: no time, never a failure.
    EXPECT_EQ(normalize(Json{{"type", "share"}, {"payload", {{"createTime", "9000000000000000000"}}}})->occurredAt(),
              clock.now());
}

TEST_F(TikTokEventNormalizerTest, ChatIdsPreferTheProviderIdAndSkipPlaceholders)
{
    // Both candidates are placeholders, "0" in the payload and "undefined" in the envelope. The
    // event must then have no id at all, and the metadata key must be absent rather than false.
    const auto placeholder =
        normalize(Json{{"type", "chat"}, {"sourceEventId", "undefined"}, {"payload", {{"comment", "x"}, {"msgId", "0"}}}});
    EXPECT_FALSE(placeholder->platformEventId().has_value());
    EXPECT_FALSE(placeholder->metadata().contains("tiktokHasNativeMessageId"));

    // The message id is found two levels down, under rawData and common, and wins over the
    // envelope's "s1". As a number it is turned into text, and the metadata flag records that the
    // id came from the message itself.
    const auto nested = normalize(
        Json{{"type", "chat"}, {"sourceEventId", "s1"}, {"payload", {{"comment", "x"}, {"rawData", {{"common", {{"msg_id", 7245}}}}}}}});
    EXPECT_EQ(nested->platformEventId(), QStringLiteral("7245"));
    EXPECT_EQ(nested->metadata().value("tiktokHasNativeMessageId", false), true);

    // The placeholder rule from the chat case does not reach gifts: here "0" is kept as a real id.
    const auto gift = normalize(Json{{"type", "gift"}, {"sourceEventId", "0"}, {"payload", Json::object()}});
    EXPECT_EQ(gift->platformEventId(), QStringLiteral("0"));
    // A floating-point id keeps its fraction in the text, so 12.0 becomes "12.0", while the
    // integer 44 in the next test becomes "44".
    const auto numbered = normalize(Json{{"type", "gift"}, {"sourceEventId", 12.0}, {"payload", Json::object()}});
    EXPECT_EQ(numbered->platformEventId(), QStringLiteral("12.0"));
}

TEST_F(TikTokEventNormalizerTest, TheEnvelopeFillsMetadataRawDataRoomAndViewer)
{
    // Fills the optional envelope fields together, so that one event shows where each of them ends
    // up.
    const auto like = normalize(Json{{"type", "like"},
                                     {"roomId", "r9"},
                                     {"sourceEventId", 44},
                                     {"receivedAt", "2024-01-01T00:00:00Z"},
                                     {"transportPath", "decodedFallback"},
                                     {"providerEventName", "WebcastLikeMessage"},
                                     {"payload", {{"likeCount", 4}, {"total", 1200}, {"user", {{"uid", "v"}}}}}});
    ASSERT_TRUE(like.has_value());
    // The envelope's own room takes precedence over the "fallback-room" that the helper passes in.
    EXPECT_EQ(like->platformLiveSessionId(), QStringLiteral("r9"));
    EXPECT_EQ(like->platformEventId(), QStringLiteral("44"));
    EXPECT_EQ(like->user().platformUserId(), QStringLiteral("v"));
    // Compares the whole object, so a new metadata key makes this fail until it is listed here.
    // The running total of 1200 likes is stored here, apart from the 4 likes of this batch.
    EXPECT_EQ(like->metadata(), (Json{{"tiktokEventType", "like"},
                                      {"connectorReceivedAt", "2024-01-01T00:00:00Z"},
                                      {"tiktokTransportPath", "decodedFallback"},
                                      {"tiktokProviderEventName", "WebcastLikeMessage"},
                                      {"tiktokTotalLikeCount", 1200}}));
    // The transport path and the provider's event name are not in the raw data; they survive only
    // in the metadata. The payload is carried over unchanged.
    EXPECT_EQ(like->rawData()->get(), (Json{{"type", "like"},
                                            {"roomId", "r9"},
                                            {"sourceEventId", 44},
                                            {"receivedAt", "2024-01-01T00:00:00Z"},
                                            {"payload", {{"likeCount", 4}, {"total", 1200}, {"user", {{"uid", "v"}}}}}}));

    // With no room in the envelope and none passed in, the session id stays empty and the raw data
    // has no "roomId" key, not even a null one. The missing payload does no harm: the streamer
    // stands in as the user.
    const auto roomless = normalize(Json{{"type", "streamEnd"}}, std::nullopt);
    EXPECT_FALSE(roomless->platformLiveSessionId().has_value());
    EXPECT_FALSE(roomless->rawData()->get().contains("roomId"));
    EXPECT_EQ(roomless->user().platformUserId(), QStringLiteral("open-1"));
    // The envelope again has no room, but this time the helper's default fills it.
    EXPECT_EQ(normalize(Json{{"type", "share"}})->platformLiveSessionId(), QStringLiteral("fallback-room"));
}

struct GiftCase {
    const char *name;
    const char *payload;
    qint64 count;
    // The price of the whole gift, count times unit price. Nothing means that the payload gave no
    // price, whereas 0 is a price that was given.
    std::optional<qint64> coins;
    std::optional<qint64> unitCoins;
    bool isCombo;
    // Also true for gifts that are no combo, since there is nothing left to wait for. It is false
    // just while a combo is still running.
    bool comboEnded;
    QString giftName;
    std::optional<QString> giftId;
    std::optional<QString> image;
};

class TikTokGiftTest : public TikTokEventNormalizerTest, public ::testing::WithParamInterface<GiftCase> {};

TEST_P(TikTokGiftTest, ReadsTheGift)
{
    const GiftCase &row = GetParam();
    const auto event = normalize(Json{{"type", "gift"}, {"payload", parse(row.payload)}});
    ASSERT_TRUE(event.has_value());
    // Kept in a local variable so that the payload has an owner for as long as the raw pointer
    // taken from it on the next line is in use.
    const EventPayloadPtr payload = event->payload();
    const auto *gift = payloadAs<GiftPayload>(payload);
    // A null here means that the event carries another kind of payload; the test stops before the
    // pointer is used.
    ASSERT_NE(gift, nullptr);
    EXPECT_EQ(gift->count(), row.count);
    EXPECT_EQ(gift->coins(), row.coins);
    EXPECT_EQ(gift->unitCoins(), row.unitCoins);
    EXPECT_EQ(gift->isCombo(), row.isCombo);
    EXPECT_EQ(gift->comboEnded(), row.comboEnded);
    EXPECT_EQ(gift->giftName(), row.giftName);
    EXPECT_EQ(gift->platformGiftId(), row.giftId);
    EXPECT_EQ(gift->imageUrl(), row.image);
}

// A repeat count of 0 is raised to 1. Three gifts at 5 coins give 15 in total with a unit price of
// 5, and the text "0" gives a known price of 0. Gift type 1 marks a combo, which runs until
// repeatEnd says otherwise, here as the text "1"; type 2 is no combo and counts as ended even with
// repeatEnd false. In the image row "nope" is not accepted as an address, so the search goes on to
// the other spelling of the list.
INSTANTIATE_TEST_SUITE_P(
    Table, TikTokGiftTest,
    ::testing::Values(
        GiftCase{"repeat count zero counts one", R"({"repeatCount":0})", 1, std::nullopt, std::nullopt, false, true,
                 "TikTok gift", std::nullopt, std::nullopt},
        GiftCase{"three at five coins", R"({"repeatCount":3,"gift":{"diamondCount":5,"name":"Rose","id":5655}})", 3, 15,
                 5, false, true, "Rose", "5655", std::nullopt},
        GiftCase{"combo not ended", R"({"giftDetails":{"giftType":1,"giftName":"Lion","diamondCount":"0"}})", 1, 0, 0,
                 true, false, "Lion", std::nullopt, std::nullopt},
        GiftCase{"combo ended by text", R"({"gift":{"type":1},"repeatEnd":"1","groupCount":"4"})", 4, std::nullopt,
                 std::nullopt, true, true, "TikTok gift", std::nullopt, std::nullopt},
        GiftCase{"not a combo", R"({"giftType":2,"repeatEnd":false,"giftId":"g"})", 1, std::nullopt, std::nullopt, false,
                 true, "TikTok gift", "g", std::nullopt},
        GiftCase{"image from a nested url list",
                 R"({"gift":{"image":{"url_list":["nope"],"urlList":["https://cdn.test/g.webp"]}}})", 1, std::nullopt,
                 std::nullopt, false, true, "TikTok gift", std::nullopt, "https://cdn.test/g.webp"}),
    caseName<GiftCase>);

// ---------------------------------------------------------------------------
// Room viewers

TEST(TikTokViewerSnapshot, ViewerCountsComeFromRoomUserMessagesOnly)
{
    // Zero is a valid count and is returned as such; a negative one is treated as no count.
    // Numbers may come as text under "total", and a chat message gives nothing even when it holds
    // a viewerCount.
    const TikTokViewerCountResolver counts;
    EXPECT_EQ(counts.resolve(QStringLiteral("roomUserSeq"), Json{{"viewerCount", 1234}}), 1234);
    EXPECT_EQ(counts.resolve(QStringLiteral("roomUser"), Json{{"total", "56"}}), 56);
    EXPECT_EQ(counts.resolve(QStringLiteral("WebcastRoomUserSeqMessage"), Json{{"viewerCount", 0}}), 0);
    EXPECT_FALSE(counts.resolve(QStringLiteral("roomUserSeq"), Json{{"viewerCount", -1}}).has_value());
    EXPECT_FALSE(counts.resolve(QStringLiteral("chat"), Json{{"viewerCount", 3}}).has_value());
}

// Reduces viewers to their ids in order. A missing list and an empty one look the same here, so a
// test that cares about the difference has to check the optional itself.
QStringList ids(const std::optional<QList<PlatformUser>> &viewers)
{
    QStringList result;
    for (const PlatformUser &viewer : viewers.value_or(QList<PlatformUser>()))
        result.append(viewer.platformUserId());
    return result;
}

TEST(TikTokViewerSnapshot, TheTopTenKeepRankingOrderWithoutTheBroadcasterOrRepeats)
{
    // Declared before the resolver that is built from it, so it also outlives it.
    const TikTokPlatformUserNormalizer users;
    const TikTokLiveViewerSnapshotResolver resolver(users);
    Json ranking = Json::array();
    // Fifteen entries are more than the limit of ten, which leaves enough to fill the places of
    // those dropped. The entry v2 is flagged as the anchor, so it has to disappear from the
    // result.
    for (int i = 0; i < 15; ++i) {
        Json user{{"userId", QStringLiteral("v%1").arg(i)}, {"nickname", "V"}};
        if (i == 2)
            user["isAnchor"] = true;
        ranking.push_back(Json{{"user", user}});
    }
    // Repeats v1 at index 4, right after v3, with fewer fields than its first entry. The first
    // position is the one that counts.
    ranking.insert(ranking.begin() + 4, Json{{"user", {{"userId", "v1"}}}});
    // The limit applies after the filtering: without v2 and the second v1, the ten places reach as
    // far as v10. Cutting the list to ten first would end it at v8.
    EXPECT_EQ(ids(resolver.resolve(QStringLiteral("roomUserSeq"), Json{{"ranksList", ranking}})),
              (QStringList{"v0", "v1", "v3", "v4", "v5", "v6", "v7", "v8", "v9", "v10"}));
}

TEST(TikTokViewerSnapshot, RankingsAreFoundInNestedMapsAndEmptyOnesAreKnownEmpty)
{
    const TikTokPlatformUserNormalizer users;
    const TikTokLiveViewerSnapshotResolver resolver(users);
    // An empty list at the top does not end the search while a filled one lies deeper, here under
    // "data". The three entries show the accepted shapes: a nested "user", the fields directly in
    // the entry, and "user_info" with "id_str".
    const Json nested{{"ranksList", Json::array()},
                      {"data", {{"topViewers", Json::array({Json{{"user", {{"userId", "a"}}}}, Json{{"userId", "b"}},
                                                            Json{{"user_info", {{"id_str", "c"}}}}})}}}};
    EXPECT_EQ(ids(resolver.resolve(QStringLiteral("roomUser"), nested)), (QStringList{"a", "b", "c"}));
    // An empty ranking is an answer, namely that nobody is ranked, so the optional holds an empty
    // list. With no ranking key, or with another message type, the optional itself is empty, and
    // callers can tell "nobody" from "not known".
    const auto empty = resolver.resolve(QStringLiteral("roomUser"), Json{{"rank_list", Json::array()}});
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->isEmpty());
    EXPECT_FALSE(resolver.resolve(QStringLiteral("roomUser"), Json{{"viewerCount", 3}}).has_value());
    EXPECT_FALSE(resolver.resolve(QStringLiteral("chat"), Json{{"ranksList", Json::array({Json{{"userId", "a"}}})}}).has_value());
}

TEST(TikTokViewerSnapshot, RankedViewersKnownOnlyByNameGetARoomRankIdentity)
{
    const TikTokPlatformUserNormalizer users;
    const TikTokLiveViewerSnapshotResolver resolver(users);
    // Four entries: one with a real id, one with nothing but a rank, and two known just by
    // nickname, of which the second has no rank of its own.
    const Json ranking{{"ranks", Json::array({Json{{"user", {{"nickname", "Skip"}, {"userId", "s"}}}}, Json{{"rank", 9}},
                                              Json{{"user", {{"nickname", "Zed"}}}, {"rank", 4}},
                                              Json{{"user", {{"nickname", "Mia"}, {"profilePicture", {{"urls", Json::array({"https://a.test/m.png"})}}}}}}})}};
    const auto viewers = resolver.resolve(QStringLiteral("roomUserSeq"), ranking);
    // A real id is used as it is, and the entry without a user is dropped. The others get an id
    // made of rank and name: Zed's uses the given rank 4, and Mia, who has none, gets the number
    // 3. Including the name keeps two such viewers apart when their numbers coincide.
    EXPECT_EQ(ids(viewers), (QStringList{"s", "room-rank:4:Zed", "room-rank:3:Mia"}));
    // A viewer with a made-up id still keeps the picture from the payload and, as checked next,
    // has the plain viewer role.
    EXPECT_EQ(viewers->last().avatarUrl(), QStringLiteral("https://a.test/m.png"));
    EXPECT_EQ(viewers->last().roles(), QList<PlatformUserRole>{PlatformUserRole::viewer});
}

} // namespace
