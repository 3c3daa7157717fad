/*
 * Checks how a relayed moderation command is decoded: wire names into command types, and JSON
 * fields into typed values. Accepted values are read mostly from one shared payload. Refusals are
 * rows of a table, each pairing a JSON text with one reader and the exact message expected, and
 * all rows run through the same parametrised test, so a new refusal needs only a new row.
 */
#include "app/runtime/relay_command_payload.h"

#include "core/common/lumora_exception.h"
#include "features/moderation/domain/moderation_relay_command.h"

#include <gtest/gtest.h>

#include <functional>

using namespace std::chrono_literals;

namespace {

RelayCommandPayload payload(const char *json) { return RelayCommandPayload(parseJson(std::string_view(json))); }

// The name becomes part of the test's name, so it must be unique in the table and consist of
// letters, digits or underscores. The reader's return value is dropped; only the exception counts.
struct RefusalCase {
    const char *name;
    const char *json;
    std::function<void(const RelayCommandPayload &)> read;
    const char *error;
};

} // namespace

TEST(ModerationRelayCommandType, HasTheTwentyTwoWireNamesInOrder)
{
    const auto values = enumValues<ModerationRelayCommandType>();
    // Fatal on purpose of what follows: front() and back() need a non-empty list.
    ASSERT_EQ(values.size(), 22u);
    EXPECT_EQ(moderationRelayWireName(values.front()), QStringLiteral("hide_message"));
    EXPECT_EQ(moderationRelayWireName(ModerationRelayCommandType::setStreamerImportantMessagesVisible),
              QStringLiteral("set_streamer_important_messages_visible"));
    EXPECT_EQ(moderationRelayWireName(values.back()), QStringLiteral("delete_stream_marker"));
    // The round trip also catches two types that share a wire name, because the reverse lookup can
    // return only one of them.
    for (const auto type : values)
        EXPECT_EQ(moderationRelayCommandTypeFromWire(moderationRelayWireName(type)), type);
    EXPECT_FALSE(moderationRelayCommandTypeFromWire(QStringLiteral("drop_database")));
}

TEST(RelayCommandPayload, ReadsValidFieldsByTheirRules)
{
    const auto p = payload(R"({"eventId":"  event-1 ","word":" bad ","text":"  hello ","durationSeconds":9.9,
        "enabled":false,"voiceId":"  ","customName":"  Kai  ","description":null,
        "capturedAt":"2026-12-14T12:00:00+02:00","adjustmentSeconds":600.4})");
    EXPECT_EQ(p.requireTrimmed("eventId"), QStringLiteral("event-1"));
    // A word keeps its blanks, unlike the trimmed id above.
    EXPECT_EQ(p.requireWord("word"), QStringLiteral(" bad "));
    EXPECT_EQ(p.pinText(), QStringLiteral("hello"));
    // The duration drops its fraction, so 9.9 gives 9, while the adjustment below is rounded.
    EXPECT_EQ(p.pinDuration(), 9s);
    EXPECT_FALSE(p.enabled());
    // A blank voice id counts as no voice, just as the null description further down counts as no
    // description.
    EXPECT_FALSE(p.voiceId());
    EXPECT_EQ(p.customName(), QStringLiteral("Kai"));
    EXPECT_FALSE(p.markerDescription());
    // Noon at an offset of +02:00 is 10:00 in UTC.
    EXPECT_EQ(p.capturedAt(), *UtcTime::parseIso8601(QStringLiteral("2026-12-14T10:00:00Z")));
    EXPECT_EQ(p.adjustment(), 600s);
    // Halves round away from zero: -599.5 becomes -600, which is still accepted. Truncation would
    // give -599.
    EXPECT_EQ(payload(R"({"adjustmentSeconds":-599.5})").adjustment(), -600s);
}

class RelayCommandRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(RelayCommandRefusal, RefusesWithTheFieldsText)
{
    try {
        GetParam().read(payload(GetParam().json));
        // FAIL() records the failure and returns without throwing by default, so the handler below
        // does not hide it. An exception of another type leaves the test body and is reported by
        // the framework.
        FAIL() << "accepted";
    } catch (const FormatException &error) {
        EXPECT_EQ(error.message(), QString::fromLatin1(GetParam().error));
    }
}

// The adjustment is rounded before its range is checked: 600.4 becomes 600 and passes in the test
// above, while 600.5 becomes 601 and is refused, and likewise on the negative side. The values
// 1e300 and -1e308 are valid JSON numbers far beyond any integer type, so they must be refused and
// not converted. Wrong JSON types are refused, not coerced: "60" is no duration and 1 is no
// boolean.
INSTANTIATE_TEST_SUITE_P(
    Fields, RelayCommandRefusal,
    ::testing::Values(
        RefusalCase{"blankEventId", R"({"eventId":"   "})", [](auto &p) { p.requireTrimmed("eventId"); },
                    "Moderation command is missing eventId."},
        RefusalCase{"numericMarkerId", R"({"markerId":5})", [](auto &p) { p.requireTrimmed("markerId"); },
                    "Moderation command is missing markerId."},
        RefusalCase{"blankWord", R"({"previousWord":" "})", [](auto &p) { p.requireWord("previousWord"); },
                    "Moderation command is missing previousWord."},
        RefusalCase{"blankPin", R"({"text":"  "})", [](auto &p) { p.pinText(); }, "Pinned message text is required."},
        RefusalCase{"durationAsText", R"({"durationSeconds":"60"})", [](auto &p) { p.pinDuration(); },
                    "Pinned message duration is required."},
        RefusalCase{"hugeDuration", R"({"durationSeconds":1e300})", [](auto &p) { p.pinDuration(); },
                    "Pinned message duration is out of range."},
        RefusalCase{"enabledAsNumber", R"({"enabled":1})", [](auto &p) { p.enabled(); },
                    "Moderation command is missing enabled."},
        RefusalCase{"voiceIdAsNumber", R"({"voiceId":3})", [](auto &p) { p.voiceId(); },
                    "Moderation command has invalid voiceId."},
        RefusalCase{"customNameAsList", R"({"customName":[]})", [](auto &p) { p.customName(); },
                    "Moderation command has invalid customName."},
        RefusalCase{"descriptionAsBool", R"({"description":true})", [](auto &p) { p.markerDescription(); },
                    "Stream marker description is invalid."},
        RefusalCase{"missingCapturedAt", R"({})", [](auto &p) { p.capturedAt(); }, "Moderation command is missing capturedAt."},
        RefusalCase{"badCapturedAt", R"({"capturedAt":"yesterday"})", [](auto &p) { p.capturedAt(); },
                    "Stream marker capturedAt is invalid."},
        RefusalCase{"adjustmentAsText", R"({"adjustmentSeconds":"5"})", [](auto &p) { p.adjustment(); },
                    "Stream marker adjustmentSeconds is invalid."},
        RefusalCase{"adjustmentRoundsOut", R"({"adjustmentSeconds":600.5})", [](auto &p) { p.adjustment(); },
                    "Stream marker adjustmentSeconds is out of range."},
        RefusalCase{"negativeRoundsOut", R"({"adjustmentSeconds":-600.5})", [](auto &p) { p.adjustment(); },
                    "Stream marker adjustmentSeconds is out of range."},
        RefusalCase{"hugeAdjustment", R"({"adjustmentSeconds":-1e308})", [](auto &p) { p.adjustment(); },
                    "Stream marker adjustmentSeconds is out of range."}),
    [](const ::testing::TestParamInfo<RefusalCase> &row) { return std::string(row.param.name); });
