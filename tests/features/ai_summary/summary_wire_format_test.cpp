/*
 * Pins the JSON exchanged for generating a summary, in both directions. Requests are built from
 * one fixed sample and compared as text, so key order, escaping and left-out keys all count.
 * Answers are parsed together with the request id they are expected to carry, and are either
 * turned into a result or refused with a FormatException.
 */
#include "features/ai_summary/domain/summary_generation_request.h"
#include "features/ai_summary/domain/summary_generation_result.h"

#include "core/common/lumora_exception.h"

#include <gtest/gtest.h>

namespace {

// Everything but the session is fixed, including the request id, so that the output can be
// compared character by character.
SummaryGenerationRequest sampleRequest(std::optional<QString> sessionId)
{
    SummaryGenerationRequest request;
    request.requestId = QStringLiteral("0f8e2a5c-1b2d-4c3e-8f90-a1b2c3d4e5f6");
    request.sessionId = std::move(sessionId);
    request.triggerMode = SummaryTriggerMode::messageCount;
    // The second text contains quotes of its own, which must come out escaped as \"wow\" in the
    // JSON.
    request.messages = {SummaryMessage{QStringLiteral("event-1"), 41, QStringLiteral("Ann"), QStringLiteral("gg")},
                        SummaryMessage{QStringLiteral("event-2"), 42, QStringLiteral("Bo"), QStringLiteral("\"wow\"")}};
    request.previousSummaries = {QStringLiteral("B"), QStringLiteral("C")};
    // The values are given by position: the two empty strings land in gameTitle and
    // customInstruction. Both keys are still written, as empty strings.
    request.context = SummaryGenerationContext{QStringLiteral("Lumora"), QStringLiteral("Kai"), QString(),
                                               QStringLiteral("English"), QStringLiteral("cute"), QString(), true};
    return request;
}

Json answer(const char *text) { return parseJson(std::string_view(text)); }

} // namespace

TEST(SummaryWireFormat, RequestJsonKeepsTheWireKeyOrder)
{
    EXPECT_EQ(dumpJson(sampleRequest(QStringLiteral("session-7")).toJson()),
              R"({"requestId":"0f8e2a5c-1b2d-4c3e-8f90-a1b2c3d4e5f6","sessionId":"session-7","triggerMode":"message_count",)"
              R"("messages":[{"eventId":"event-1","sequence":41,"userName":"Ann","text":"gg"},)"
              R"({"eventId":"event-2","sequence":42,"userName":"Bo","text":"\"wow\""}],"previousSummaries":["B","C"],)"
              R"("context":{"assistantName":"Lumora","streamerName":"Kai","gameTitle":"","language":"English",)"
              R"("personality":"cute","customInstruction":"","spoilerProtectionEnabled":true}})");
}

TEST(SummaryWireFormat, ARequestWithoutSessionHasNoSessionKeyAtAll)
{
    const std::string text = dumpJson(sampleRequest(std::nullopt).toJson());
    // Without a session, triggerMode must follow requestId directly. The key is left out, not
    // written as null, and the search below covers the rest of the text.
    EXPECT_TRUE(text.starts_with(R"({"requestId":"0f8e2a5c-1b2d-4c3e-8f90-a1b2c3d4e5f6","triggerMode":"message_count",)"
                                 R"("messages":[{"eventId")"))
        << text;
    EXPECT_EQ(text.find("sessionId"), std::string::npos);
}

TEST(SummaryWireFormat, AMinimalAnswerIsValidAndUsageGivesTruncatedTotalTokens)
{
    // Model, latency and usage may all be missing. The text keeps its surrounding spaces, so
    // parsing must not trim it.
    const auto minimal = SummaryGenerationResult::fromResponseJson(
        answer(R"({"requestId":"r","provider":"openai","text":" hi ","messageCount":2,"generatedAt":"2026-12-14T10:00:00Z"})"),
        QStringLiteral("r"));
    EXPECT_EQ(minimal.text, QStringLiteral(" hi "));
    EXPECT_FALSE(minimal.model);
    EXPECT_FALSE(minimal.totalTokens);

    // A null latencyMs or inputTokens is accepted like a missing one, and the fractional token
    // count 12.9 is cut to 12.
    const auto full = SummaryGenerationResult::fromResponseJson(
        answer(R"({"requestId":"r","provider":"openai","model":"m","text":"t","messageCount":2,)"
               R"("generatedAt":"2026-12-14T10:00:00Z","latencyMs":null,"usage":{"totalTokens":12.9,"inputTokens":null}})"),
        QStringLiteral("r"));
    EXPECT_EQ(full.model, QStringLiteral("m"));
    EXPECT_EQ(full.totalTokens, 12);
}

class InvalidSummaryAnswer : public ::testing::TestWithParam<const char *> {};

TEST_P(InvalidSummaryAnswer, IsRefused)
{
    // The texts are all well-formed JSON, so it is their content that must be refused and not
    // their syntax.
    EXPECT_THROW(SummaryGenerationResult::fromResponseJson(answer(GetParam()), QStringLiteral("r")), FormatException);
}

// Each answer breaks one rule: a foreign request id, an unreadable date, usage that is not an
// object, a missing messageCount, a number as text, a number as model, a string as latency, and an
// array at the top. Optional fields may be absent, but when present with a value they must have
// the right type.
INSTANTIATE_TEST_SUITE_P(
    Answers, InvalidSummaryAnswer,
    ::testing::Values(
        R"({"requestId":"other","provider":"p","text":"t","messageCount":1,"generatedAt":"2026-12-14T10:00:00Z"})",
        R"({"requestId":"r","provider":"p","text":"t","messageCount":1,"generatedAt":"yesterday"})",
        R"({"requestId":"r","provider":"p","text":"t","messageCount":1,"generatedAt":"2026-12-14T10:00:00Z","usage":[]})",
        R"({"requestId":"r","provider":"p","text":"t","generatedAt":"2026-12-14T10:00:00Z"})",
        R"({"requestId":"r","provider":"p","text":5,"messageCount":1,"generatedAt":"2026-12-14T10:00:00Z"})",
        R"({"requestId":"r","provider":"p","model":3,"text":"t","messageCount":1,"generatedAt":"2026-12-14T10:00:00Z"})",
        R"({"requestId":"r","provider":"p","text":"t","messageCount":1,"generatedAt":"2026-12-14T10:00:00Z","latencyMs":"9"})",
        R"(["not","an","object"])"));
