/*
 * Pins the general JSON text helpers and the event policy codec. The helpers turn times, platforms
 * and URLs into plain strings and replace broken Unicode both when writing and when reading. The
 * policy codec writes all its flags in a fixed order and reads each on its own, with a default for
 * any that is unusable.
 */
#include "core/common/lumora_exception.h"
#include "core/common/utc_time.h"
#include "core/platform/domain/stream_platform.h"
#include "core/storage/serialization/event_policy_codec.h"
#include "core/storage/serialization/json_value_codec.h"

#include <QUrl>

#include <gtest/gtest.h>

TEST(JsonValueCodec, WritesTimesAsUtcIsoEnumsByNameAndRepairsTexts)
{
    // 14:30:45 at +02:00 is 12:30:45 in UTC, and the microseconds have to survive the conversion.
    const UtcTime at = *UtcTime::parseIso8601(QStringLiteral("2024-05-01T14:30:45.123456+02:00"));
    const QString broken = QStringLiteral("x") + QChar(0xDC00);
    // Each invalid byte is replaced separately: the three bytes in the key give three U+FFFD, the
    // single 0xFF gives one. The lone surrogate in the UTF-16 text is one unit and gives one.
    const Json value{{"at", at},
                     {"platform", StreamPlatform::tiktok},
                     {"url", QUrl(QStringLiteral("https://example.com/a b"))},
                     {"text", broken},
                     {"bad\xED\xA0\x80key", "raw\xFF"}};
    EXPECT_EQ(encodeJsonValue(value).toStdString(),
              "{\"at\":\"2024-05-01T12:30:45.123456Z\",\"platform\":\"tiktok\","
              "\"url\":\"https://example.com/a%20b\",\"text\":\"x\xEF\xBF\xBD\","
              "\"bad\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBDkey\":\"raw\xEF\xBF\xBD\"}");
}

TEST(JsonValueCodec, DecodeRepairsAndDecodeMapWantsAnObject)
{
    // Repair reaches object keys as well as strings inside nested arrays.
    const Json value = decodeJsonValue(QStringLiteral(R"({"k\ud800":["\udfff",1,true,null]})"));
    ASSERT_TRUE(value.is_object());
    EXPECT_EQ(dumpJson(value), "{\"k\xEF\xBF\xBD\":[\"\xEF\xBF\xBD\",1,true,null]}");
    EXPECT_EQ(decodeJsonMap(QStringLiteral(R"({"a":1.0})"))["a"].get<double>(), 1.0);
    try {
        decodeJsonMap(QStringLiteral("[1]"));
        FAIL() << "no error";
    } catch (const FormatException &error) {
        EXPECT_EQ(error.message(), QStringLiteral("Expected a JSON object."));
    }
    EXPECT_THROW(decodeJsonValue(QStringLiteral("nope")), FormatException);
}

TEST(EventPolicyCodec, WritesEveryFlagInOrder)
{
    EXPECT_EQ(encodeEventPolicy(EventPolicyDecision{.ttsAllowed = false, .flaggedAsSpam = true}).toStdString(),
              R"({"schemaVersion":1,"visibleInChatWidget":true,"ttsAllowed":false,"summaryAllowed":true,)"
              R"("flaggedAsSpam":true,"blacklistedWord":false})");
}

TEST(EventPolicyCodec, ReadsBooleansAndFallsBackToDefaults)
{
    // Neither "no" nor 1 is a boolean, so both flags keep their defaults.
    const EventPolicyDecision fallback = decodeEventPolicy(QStringLiteral(R"({"ttsAllowed":"no","flaggedAsSpam":1})"));
    EXPECT_TRUE(fallback.visibleInChatWidget);
    EXPECT_TRUE(fallback.ttsAllowed);
    EXPECT_TRUE(fallback.summaryAllowed);
    EXPECT_FALSE(fallback.flaggedAsSpam);
    EXPECT_FALSE(fallback.blacklistedWord);

    // A schema version of 9 does not stop the flags from being read.
    const EventPolicyDecision stored = decodeEventPolicy(QStringLiteral(
        R"({"schemaVersion":9,"visibleInChatWidget":false,"summaryAllowed":false,"blacklistedWord":true})"));
    EXPECT_FALSE(stored.visibleInChatWidget);
    EXPECT_TRUE(stored.ttsAllowed);
    EXPECT_FALSE(stored.summaryAllowed);
    EXPECT_TRUE(stored.blacklistedWord);

    EXPECT_THROW(decodeEventPolicy(QStringLiteral("true")), FormatException);
}
