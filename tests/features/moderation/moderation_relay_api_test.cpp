/*
 * Feeds literal JSON bodies to the static parse functions of ModerationRelayApi and compares the
 * values, exception messages and JSON text that come back; no server or clock takes part. Poll
 * bodies go through a table in which a row ends in a command, in no command or in a named error.
 * The remaining tests check field clean-up and expiry on one full command, the filtering of the
 * moderator list, and the exact text of results. Presence and acknowledgement failures are caught
 * as FormatException, poll failures as LumoraException.
 */
#include "features/moderation/data/moderation_relay_api.h"

#include <gtest/gtest.h>

namespace {

// hasCommand is compared when parsing returns, so rows that name an error leave it false and
// unread.
struct RelayPollCase {
    const char *name;
    const char *body;
    bool hasCommand;
    const char *error; // nullptr: no failure
};

class RelayPollBodyTest : public ::testing::TestWithParam<RelayPollCase> {};

TEST_P(RelayPollBodyTest, ReadsACommandOrNothingOrFailsClearly)
{
    const RelayPollCase &row = GetParam();
    try {
        const std::optional<ModerationRelayCommand> command = ModerationRelayApi::parsePollBody(row.body);
        // A row that expects an error but parses fails here. The streamed text is evaluated only
        // on failure, so the null error of a good row is not printed.
        EXPECT_EQ(row.error, nullptr) << "expected: " << row.error;
        EXPECT_EQ(command.has_value(), row.hasCommand);
    } catch (const LumoraException &error) {
        ASSERT_NE(row.error, nullptr) << error.message().toStdString();
        EXPECT_EQ(error.message(), QString::fromUtf8(row.error));
    }
}

// Adjacent raw literals join into one body. The last argument makes the row's name the test name,
// so names must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Bodies, RelayPollBodyTest,
    ::testing::Values(
        RelayPollCase{"empty", "", false, nullptr}, RelayPollCase{"blanks", "  \n ", false, nullptr},
        RelayPollCase{"null", " null ", false, nullptr},
        RelayPollCase{"list", "[]", false, "Invalid moderation relay response."},
        RelayPollCase{"command",
                      R"({"commandId":"c1","type":"hide_message","payload":{"eventId":"e"},)"
                      R"("createdAt":"2026-01-01T00:00:00Z","expiresAt":"2026-01-01T00:00:30Z"})",
                      true, nullptr},
        RelayPollCase{"payloadNotObject",
                      R"({"commandId":"c1","type":"hide_message","payload":[],)"
                      R"("createdAt":"2026-01-01T00:00:00Z","expiresAt":"2026-01-01T00:00:30Z"})",
                      false, "Invalid moderation relay command."},
        RelayPollCase{"typeInOtherCase",
                      R"({"commandId":"c1","type":"Hide_Message","payload":{},)"
                      R"("createdAt":"2026-01-01T00:00:00Z","expiresAt":"2026-01-01T00:00:30Z"})",
                      false, "Invalid moderation relay command contract."},
        RelayPollCase{"createdAtNotATime",
                      R"({"commandId":"c1","type":"skip_tts","payload":{},)"
                      R"("createdAt":"yesterday","expiresAt":"2026-01-01T00:00:30Z"})",
                      false, "Invalid moderation relay command contract."}),
    [](const ::testing::TestParamInfo<RelayPollCase> &row) { return std::string(row.param.name); });

TEST(ModerationRelayApiTest, CommandKeepsItsFieldsAndDropsBlankModerators)
{
    const std::optional<ModerationRelayCommand> command = ModerationRelayApi::parsePollBody(
        R"({"commandId":"a/b c","type":"create_stream_marker","payload":{"capturedAt":"x"},)"
        R"("createdAt":"2026-01-01T00:00:00Z","expiresAt":"2026-01-01T01:00:30+01:00",)"
        R"("moderatorUserId":"  m1 ","moderatorName":"   "})");
    ASSERT_TRUE(command);
    EXPECT_EQ(command->commandId, u"a/b c");
    EXPECT_EQ(command->type, ModerationRelayCommandType::createStreamMarker);
    EXPECT_EQ(dumpJson(command->payload), R"({"capturedAt":"x"})");
    // 01:00:30 at +01:00 is 00:00:30 UTC, so the offset must be applied and not cut off.
    EXPECT_EQ(command->expiresAt, UtcTime::parseIso8601(QStringLiteral("2026-01-01T00:00:30Z")));
    // The blanks around m1 are trimmed; a name of three blanks trims to nothing and becomes no
    // value.
    EXPECT_EQ(command->moderatorUserId, QStringLiteral("m1"));
    EXPECT_FALSE(command->moderatorName);
    EXPECT_TRUE(command->isExpired(command->expiresAt)) << "an expiry equal to now counts as expired";
    EXPECT_FALSE(command->isExpired(command->expiresAt - std::chrono::microseconds(1)));
}

TEST(ModerationRelayApiTest, PresenceSkipsNonObjectsAndEmptyIdsAndRefusesWrongTypes)
{
    // Of the four entries, the empty id and the number 5 are dropped; m1 has no name and gets the
    // default "Moderator".
    const QList<OnlineModerator> moderators = ModerationRelayApi::parseOnlineModerators(
        R"({"moderators":[{"id":""},{"id":"m1"},5,{"id":"m2","name":"Ann","avatarUrl":"https://a/x.png"}]})");
    ASSERT_EQ(moderators.size(), 2);
    EXPECT_EQ(moderators[0], (OnlineModerator{QStringLiteral("m1"), QStringLiteral("Moderator"), std::nullopt}));
    EXPECT_EQ(moderators[1].name, u"Ann");
    EXPECT_EQ(moderators[1].avatarUrl, QStringLiteral("https://a/x.png"));

    // A wrong type in a known field fails the whole response, unlike the stray 5 above, which is
    // skipped.
    for (const QByteArray &body : {QByteArray(R"({"moderators":[{"id":5}]})"), QByteArray(R"({"moderators":{}})"),
                                  QByteArray("[]")}) {
        try {
            ModerationRelayApi::parseOnlineModerators(body);
            ADD_FAILURE() << body.toStdString();
        } catch (const FormatException &error) {
            EXPECT_EQ(error.message(), u"Invalid moderator presence response.");
        }
    }
}

TEST(ModerationRelayApiTest, ResultAndAcknowledgementWireForms)
{
    // An absent code or message leaves no key, and comparing the text also fixes the key order.
    EXPECT_EQ(dumpJson(ModerationRelayApi::resultJson({true, std::nullopt, std::nullopt})), R"({"ok":true})");
    EXPECT_EQ(dumpJson(ModerationRelayApi::resultJson({false, std::nullopt, QStringLiteral("why")})),
              R"({"ok":false,"message":"why"})");
    EXPECT_EQ(dumpJson(ModerationRelayApi::resultJson({false, QStringLiteral("command_failed"), QStringLiteral("m")})),
              R"({"ok":false,"code":"command_failed","message":"m"})");
    EXPECT_TRUE(ModerationRelayApi::parseAcknowledgement(R"({"accepted":true})"));
    EXPECT_FALSE(ModerationRelayApi::parseAcknowledgement(R"({"accepted":false})"));
    EXPECT_THROW(ModerationRelayApi::parseAcknowledgement(R"({"accepted":"yes"})"), FormatException);
}

} // namespace
