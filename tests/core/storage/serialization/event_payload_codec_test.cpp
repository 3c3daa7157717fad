/*
 * Checks the conversion between event payloads and their stored JSON text in both directions. One
 * table of rows builds payloads, compares their encoded text exactly, then decodes and encodes
 * again; a second table feeds unusable text and matches the exception class and its message. The
 * single tests pin the reading rules between those two: old keys, fallbacks for optional fields,
 * number truncation, unknown kinds and broken Unicode. Most of them go through decodeAs, which
 * decodes and then casts to the expected payload class.
 */
#include "core/common/lumora_exception.h"
#include "core/events/domain/payloads/chat_message_payload.h"
#include "core/events/domain/payloads/follow_payload.h"
#include "core/events/domain/payloads/generic_event_payload.h"
#include "core/events/domain/payloads/gift_payload.h"
#include "core/events/domain/payloads/like_batch_payload.h"
#include "core/events/domain/payloads/moderation_payload.h"
#include "core/events/domain/payloads/subscription_payload.h"
#include "core/storage/serialization/event_payload_codec.h"

#include <gtest/gtest.h>

namespace {

// One row of the encoding table. The payload comes from a function, so it is built when the test
// runs and not when the table is registered. The name becomes part of the test name, so it has to
// be unique and may hold only letters, digits and underscores.
struct EncodeCase {
    const char *name;
    std::function<EventPayloadPtr()> make;
    const char *json;
};

// GoogleTest finds this through the argument's namespace, so it has to stay in the same namespace
// as EncodeCase. Without it a failing row would be printed as raw bytes.
void PrintTo(const EncodeCase &value, std::ostream *out) { *out << value.name; }

// The decoded payload as kind T (null when it is another kind).
template <typename T>
std::shared_ptr<const T> decodeAs(const QString &text)
{
    // Text that cannot be decoded throws before the cast, so a null result points to a different
    // payload class and not to malformed input.
    return std::dynamic_pointer_cast<const T>(decodeEventPayload(text));
}

// Leaves out the avatar and gives the badge only an id, so the moderation row also covers nulls
// and the empty metadata object inside nested values.
PlatformUser target()
{
    return PlatformUser(StreamPlatform::twitch, QStringLiteral("7"), QStringLiteral("Bob"), std::nullopt,
                        {PlatformUserRole::vip}, {PlatformUserBadge(QStringLiteral("vip/1"))});
}

} // namespace

class PayloadEncoding : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(PayloadEncoding, WritesKeysInOrderWithNullsAndReadsBackTheSameText)
{
    const QString text = encodeEventPayload(*GetParam().make());
    // Comparing text and not parsed values makes key order, explicit nulls and the difference
    // between 2.0 and 2 count.
    EXPECT_EQ(text.toStdString(), GetParam().json);
    // The payloads are compared through their text: a value that decoding dropped or changed would
    // show up in the second encoding.
    EXPECT_EQ(encodeEventPayload(*decodeEventPayload(text)), text) << "a stored payload survives a round trip";
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, PayloadEncoding,
    ::testing::Values(
        EncodeCase{"chat",
                   [] {
                       // Holds one fragment of each of the four kinds. The image leaves its last
                       // two arguments at their defaults, which come out as false and 1.0, and the
                       // shared source leaves two texts unset, which come out as null keys and are
                       // not omitted.
                       return std::make_shared<ChatMessagePayload>(
                           QStringLiteral("hi Kappa"),
                           ChatFragmentList{std::make_shared<ChatTextFragment>(QStringLiteral("hi ")),
                                            std::make_shared<ChatEmoteFragment>(
                                                QStringLiteral("25"), QStringLiteral("Kappa"),
                                                QStringLiteral("https://e/25"), true, 2.0),
                                            std::make_shared<ChatImageFragment>(QStringLiteral("i"), QStringLiteral("alt"),
                                                                                QStringLiteral("https://i")),
                                            std::make_shared<ChatLinkFragment>(QStringLiteral("x.com"),
                                                                               QStringLiteral("https://x.com"))},
                           ChatMessageSharedSource(QStringLiteral("c1"), QStringLiteral("jo")));
                   },
                   R"({"kind":"chatMessage","schemaVersion":3,"plainText":"hi Kappa","fragments":[)"
                   R"({"kind":"text","text":"hi "},)"
                   R"({"kind":"emote","id":"25","code":"Kappa","imageUrl":"https://e/25","isAnimated":true,"displayScale":2.0},)"
                   R"({"kind":"image","id":"i","altText":"alt","imageUrl":"https://i","isAnimated":false,"displayScale":1.0},)"
                   R"({"kind":"link","text":"x.com","url":"https://x.com"}],)"
                   R"("sharedSource":{"channelId":"c1","channelLogin":"jo","channelName":null,"messageId":null}})"},
        EncodeCase{"chatWithoutSource", [] { return std::make_shared<ChatMessagePayload>(QStringLiteral("x")); },
                   R"({"kind":"chatMessage","schemaVersion":3,"plainText":"x","fragments":[],"sharedSource":null})"},
        EncodeCase{"gift",
                   [] {
                       // The flags are set to the opposite of what absent flags read as (not a
                       // combo, already ended), so the round trip fails if either one is lost on
                       // the way.
                       return std::make_shared<GiftPayload>(QStringLiteral("g1"), QStringLiteral("Rose"), 3, 5,
                                                            std::nullopt, std::nullopt, true, false);
                   },
                   R"({"kind":"gift","schemaVersion":3,"platformGiftId":"g1","giftName":"Rose","count":3,"coins":5,)"
                   R"("unitCoins":null,"imageUrl":null,"isCombo":true,"comboEnded":false})"},
        EncodeCase{"follow", [] { return FollowPayload::instance(); }, R"({"kind":"follow","schemaVersion":1})"},
        EncodeCase{"subscription", [] { return std::make_shared<SubscriptionPayload>(); },
                   R"({"kind":"subscription","schemaVersion":1,"tier":null})"},
        EncodeCase{"likeBatch", [] { return std::make_shared<LikeBatchPayload>(12); },
                   R"({"kind":"likeBatch","schemaVersion":1,"count":12})"},
        EncodeCase{"moderation",
                   [] {
                       // The target is written as a nested user object, and the 600 comes out as
                       // "durationSeconds". The next row leaves both out and expects nulls.
                       return std::make_shared<ModerationPayload>(QStringLiteral("timed out"), target(), 600, false,
                                                                  QStringLiteral("spam"));
                   },
                   R"({"kind":"moderation","schemaVersion":2,"action":"timed out","targetUser":{"platform":"twitch",)"
                   R"("platformUserId":"7","displayName":"Bob","avatarUrl":null,"roles":["vip"],"badges":[{"id":"vip/1",)"
                   R"("label":null,"imageUrl":null,"metadata":{}}]},"durationSeconds":600,"permanent":false,"reason":"spam"})"},
        EncodeCase{"moderationWithoutTarget",
                   [] { return std::make_shared<ModerationPayload>(QStringLiteral("cleared chat")); },
                   R"({"kind":"moderation","schemaVersion":2,"action":"cleared chat","targetUser":null,)"
                   R"("durationSeconds":null,"permanent":false,"reason":null})"},
        EncodeCase{"generic",
                   [] {
                       // The 4 is the schema version, carried by the payload and written back as
                       // given. The data keys must keep their insertion order: sorted, "from"
                       // would come before "viewers" and the text would differ.
                       return std::make_shared<GenericEventPayload>(QStringLiteral("raid"),
                                                                    Json{{"viewers", 5}, {"from", "x"}}, 4);
                   },
                   R"({"kind":"generic","schemaVersion":4,"summary":"raid","data":{"viewers":5,"from":"x"}})"}),
    [](const auto &row) { return std::string(row.param.name); });

namespace {

// A payload class the encoder has no case for, used to reach its error path.
class UnknownPayload final : public LumoraEventPayload {
public:
    QString summary() const override { return {}; }
};

// The same for fragments: it is a valid list element for a chat payload but matches none of the
// four kinds that can be written.
class UnknownFragment final : public ChatMessageFragment {};

} // namespace

TEST(EventPayloadCodec, UnsupportedTypesNameTheType)
{
    try {
        encodeEventPayload(UnknownPayload());
        // FAIL records the failure and returns from the test, so it is not caught by the handler
        // below. An exception of an unrelated class also gets past the handler and fails the test.
        FAIL() << "no error";
    } catch (const UnsupportedError &error) {
        EXPECT_TRUE(error.message().startsWith(QStringLiteral("Unsupported event payload type: ")));
        // Only the start of the message is compared exactly. The class name is searched for, so a
        // namespace or other decoration around it does not matter.
        EXPECT_TRUE(error.message().contains(QStringLiteral("UnknownPayload")));
    }
    try {
        // The chat payload itself is supported, so this error has to come from encoding the
        // fragment inside it.
        encodeEventPayload(ChatMessagePayload(QStringLiteral("x"), {std::make_shared<UnknownFragment>()}));
        FAIL() << "no error";
    } catch (const UnsupportedError &error) {
        EXPECT_TRUE(error.message().startsWith(QStringLiteral("Unsupported chat fragment type: ")));
        EXPECT_TRUE(error.message().contains(QStringLiteral("UnknownFragment")));
    }
}

TEST(EventPayloadCodec, OldChatPayloadReadsItsTextKey)
{
    // Without "plainText" the reader falls back to "text". The absent fragments and shared source
    // read as an empty list and no value, not as errors.
    const auto chat = decodeAs<ChatMessagePayload>(QStringLiteral(R"({"kind":"chatMessage","text":"old"})"));
    ASSERT_NE(chat, nullptr);
    EXPECT_EQ(chat->plainText(), QStringLiteral("old"));
    EXPECT_TRUE(chat->fragments().isEmpty());
    EXPECT_FALSE(chat->sharedSource().has_value());

    // When both keys are present "plainText" wins, so the fallback cannot replace newer text.
    const auto both = decodeAs<ChatMessagePayload>(QStringLiteral(R"({"kind":"chatMessage","plainText":"new","text":"old"})"));
    EXPECT_EQ(both->plainText(), QStringLiteral("new"));
    // A number under "plainText" with no "text" key to fall back on gives an empty string and does
    // not throw.
    const auto neither = decodeAs<ChatMessagePayload>(QStringLiteral(R"({"kind":"chatMessage","plainText":5})"));
    EXPECT_EQ(neither->plainText(), QString());
}

TEST(EventPayloadCodec, SharedSourceNeedsANonBlankChannelIdAndKeepsOnlyNonBlankTexts)
{
    // The argument is inserted as raw JSON without added quotes, so a case can pass an object, a
    // bare string or any other JSON value as the source.
    const auto source = [](const char *json) {
        const auto chat = decodeAs<ChatMessagePayload>(
            QStringLiteral(R"({"kind":"chatMessage","plainText":"x","sharedSource":%1})").arg(QLatin1String(json)));
        return chat->sharedSource();
    };
    // Without a usable channel id the whole source is dropped: a blank id, a numeric id and a
    // source that is not an object all read as no source.
    EXPECT_FALSE(source(R"({"channelId":"  "})").has_value());
    EXPECT_FALSE(source(R"({"channelId":7})").has_value());
    EXPECT_FALSE(source(R"("c1")").has_value());
    // Blankness decides only whether a text is kept and does not alter it: " jo " stays with its
    // spaces, while "  " and the number 3 become no value. A bad optional text does not discard
    // the source.
    const auto kept = source(R"({"channelId":" c1 ","channelLogin":" jo ","channelName":"  ","messageId":3})");
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(kept->channelId(), QStringLiteral(" c1 ")) << "kept untrimmed";
    EXPECT_EQ(kept->channelLogin(), QStringLiteral(" jo "));
    EXPECT_FALSE(kept->channelName().has_value());
    EXPECT_FALSE(kept->messageId().has_value());
}

TEST(EventPayloadCodec, GiftFlagsAndCounts)
{
    // The extra text is appended directly after the count, so it has to be empty or start with a
    // comma. The result keeps the base type, which is why each use casts it.
    const auto gift = [](const char *extra) {
        return decodeEventPayload(
            QStringLiteral(R"({"kind":"gift","giftName":"Rose","count":2%1})").arg(QLatin1String(extra)));
    };
    const auto plain = std::dynamic_pointer_cast<const GiftPayload>(gift(""));
    ASSERT_NE(plain, nullptr);
    EXPECT_TRUE(plain->comboEnded()) << "absent reads as ended";
    EXPECT_FALSE(plain->isCombo());
    EXPECT_FALSE(plain->coins().has_value());
    EXPECT_FALSE(std::dynamic_pointer_cast<const GiftPayload>(gift(R"(,"comboEnded":false)"))->comboEnded());
    // 0 and 1 are not taken as booleans, so each flag falls back to its own default: the combo
    // reads as ended here, and the gift as not a combo on the next line.
    EXPECT_TRUE(std::dynamic_pointer_cast<const GiftPayload>(gift(R"(,"comboEnded":0)"))->comboEnded());
    EXPECT_FALSE(std::dynamic_pointer_cast<const GiftPayload>(gift(R"(,"isCombo":1)"))->isCombo());
    // The optional coin count 7.9 is cut to 7. A unit price given as the text "3" reads as no
    // value, whereas text in the required "count" field is an error.
    EXPECT_EQ(std::dynamic_pointer_cast<const GiftPayload>(gift(R"(,"coins":7.9,"unitCoins":"3")"))->coins(), 7);
    EXPECT_FALSE(std::dynamic_pointer_cast<const GiftPayload>(gift(R"(,"unitCoins":"3")"))->unitCoins().has_value());

    // The pair of signs fixes the rule: 2.9 gives 2 and -2.9 gives -2. Rounding down would give -3
    // for the second, and rounding to nearest would give 3 and -3.
    EXPECT_EQ(decodeAs<GiftPayload>(QStringLiteral(R"({"kind":"gift","giftName":"R","count":2.9})"))
                  ->count(),
              2);
    EXPECT_EQ(decodeAs<GiftPayload>(QStringLiteral(R"({"kind":"gift","giftName":"R","count":-2.9})"))
                  ->count(),
              -2)
        << "truncated towards zero";
}

// One row of the failure table. The flag selects the expected exception class and with it how the
// message is compared: in full for a FormatException, as a contained piece for a TypeError.
struct FailureCase {
    const char *name;
    const char *json;
    const char *message;
    bool typeError;
};

void PrintTo(const FailureCase &value, std::ostream *out) { *out << value.name; }

class PayloadDecodeFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(PayloadDecodeFailure, FailsWithTheFieldsMessage)
{
    try {
        decodeEventPayload(QString::fromUtf8(GetParam().json));
        FAIL() << "no error";
    } catch (const FormatException &error) {
        // The class is checked as well as the message, so a row that fails with the wrong kind of
        // exception is reported even if the text would fit.
        EXPECT_FALSE(GetParam().typeError);
        EXPECT_EQ(error.message().toStdString(), GetParam().message);
    } catch (const TypeError &error) {
        EXPECT_TRUE(GetParam().typeError) << error.message().toStdString();
        EXPECT_TRUE(error.message().contains(QString::fromUtf8(GetParam().message)))
            << error.message().toStdString();
    }
}

// Required fields that are missing or of another type give a FormatException naming the field. The
// optional texts "imageUrl" and "tier", and "kind" itself, give a TypeError when they hold a
// number. This is stricter than the fragment reader, where a text of another type reads as empty.
INSTANTIATE_TEST_SUITE_P(
    Cases, PayloadDecodeFailure,
    ::testing::Values(
        FailureCase{"countAsText", R"({"kind":"gift","giftName":"R","count":"2"})",
                    R"(Expected integer payload field "count".)", false},
        FailureCase{"likeBatchWithoutCount", R"({"kind":"likeBatch"})", R"(Expected integer payload field "count".)",
                    false},
        FailureCase{"giftWithoutName", R"({"kind":"gift","count":1})", R"(Expected string payload field "giftName".)",
                    false},
        FailureCase{"moderationWithoutAction", R"({"kind":"moderation"})",
                    R"(Expected string payload field "action".)", false},
        FailureCase{"genericWithoutSummary", R"({"kind":"generic"})", R"(Expected string payload field "summary".)",
                    false},
        FailureCase{"notAnObject", R"([1,2])", "Expected a JSON object.", false},
        FailureCase{"kindOfWrongType", R"({"kind":3})", "\"kind\"", true},
        FailureCase{"giftImageOfWrongType", R"({"kind":"gift","giftName":"R","count":1,"imageUrl":5})",
                    "\"imageUrl\"", true},
        FailureCase{"tierOfWrongType", R"({"kind":"subscription","tier":1000})", "\"tier\"", true}),
    [](const auto &row) { return std::string(row.param.name); });

TEST(EventPayloadCodec, NotJsonIsTheReadersFormatError)
{
    // Text that does not parse ends in the same exception class as valid JSON that is not an
    // object, so a caller can handle both in one place.
    EXPECT_THROW(decodeEventPayload(QStringLiteral("{oops")), FormatException);
}

TEST(EventPayloadCodec, UnknownOrMissingKindReadsAsGenericHoldingTheObject)
{
    // An unknown, a null and an absent kind all take the generic path. A numeric kind does not: it
    // is a TypeError in the failure table.
    for (const char *json : {R"({"kind":"raid","viewers":5})", R"({"kind":null,"viewers":5})", R"({"viewers":5})"}) {
        const auto generic = decodeAs<GenericEventPayload>(QString::fromUtf8(json));
        ASSERT_NE(generic, nullptr) << json;
        EXPECT_EQ(generic->summary(), QStringLiteral("Unsupported stored event payload"));
        // The data is the entire stored object, including its "kind" key where there is one, so
        // the original content stays available.
        EXPECT_EQ(generic->data(), Json::parse(json));
        EXPECT_EQ(generic->schemaVersion(), 1);
    }
}

TEST(EventPayloadCodec, GenericReadsVersionAndDataWithFallbacks)
{
    // A version of 2.7 is cut to 2. An array is not accepted as data and is replaced by an empty
    // object, while the summary has no such fallback and is required.
    const auto generic = decodeAs<GenericEventPayload>(QStringLiteral(R"({"kind":"generic","schemaVersion":2.7,"summary":"s","data":[1]})"));
    ASSERT_NE(generic, nullptr);
    EXPECT_EQ(generic->schemaVersion(), 2);
    EXPECT_EQ(generic->data(), Json::object());
    EXPECT_EQ(decodeAs<GenericEventPayload>(QStringLiteral(R"({"kind":"generic","summary":"s"})"))
                  ->schemaVersion(),
              1);
}

TEST(EventPayloadCodec, ModerationTargetOfAnUnknownPlatformReadsAsNoTarget)
{
    // The unknown platform "facebook" costs only the target. The moderation entry and its
    // permanent flag are still read, and a duration given as the text "10" reads as no value.
    const auto moderation = decodeAs<ModerationPayload>(QStringLiteral(
        R"({"kind":"moderation","action":"banned","targetUser":{"platform":"facebook","platformUserId":"1",)"
        R"("displayName":"B"},"permanent":true,"durationSeconds":"10"})"));
    ASSERT_NE(moderation, nullptr);
    EXPECT_FALSE(moderation->targetUser().has_value());
    EXPECT_TRUE(moderation->permanent());
    EXPECT_FALSE(moderation->durationSeconds().has_value());
}

TEST(EventPayloadCodec, LoneSurrogateIsStoredAsReplacementAndReadsBackTheSame)
{
    // 0xD83D is the first half of a surrogate pair, and "b" is not a second half. UTF-8 has no
    // valid form for it, so the encoder writes U+FFFD, which then reads back unchanged.
    const QString broken = QStringLiteral("a") + QChar(0xD83D) + QStringLiteral("b");
    const QString text = encodeEventPayload(ChatMessagePayload(broken));
    EXPECT_TRUE(text.contains(QStringLiteral("a\uFFFDb")));
    const auto chat = decodeAs<ChatMessagePayload>(text);
    EXPECT_EQ(chat->plainText(), QStringLiteral("a\uFFFDb"));

    // The raw literal keeps the escape as six plain characters, so the decoder meets a lone
    // surrogate written as a JSON escape, a different case from the broken character above.
    const auto escaped = decodeAs<ChatMessagePayload>(QStringLiteral(R"({"kind":"chatMessage","plainText":"x\udc00y"})"));
    EXPECT_EQ(escaped->plainText(), QStringLiteral("x\uFFFDy")) << "a stored lone escape is repaired on read";
}
