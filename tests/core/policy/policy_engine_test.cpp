/*
 * Checks the decision PolicyEngine makes for one event: whether it is shown in the chat widget,
 * read aloud and used in summaries. Each judgement builds an event for the same Twitch user,
 * resolves that user through IdentityResolver and hands both to the engine. Tests therefore steer
 * the result from two sides, by overrides upserted in the resolver and by words added to the
 * engine's blacklist.
 */
#include "core/policy/application/policy_engine.h"

#include "core/common/lumora_exception.h"
#include "core/events/domain/payloads/chat_message_payload.h"
#include "core/events/domain/payloads/follow_payload.h"
#include "core/policy/application/identity_resolver.h"

#include "support/in_memory_user_override_repository.h"

#include <gtest/gtest.h>

namespace {

class PolicyEngineTest : public ::testing::Test {
protected:
    // Resolves the user anew on each call, so an override upserted between two calls counts in the
    // second. The type must be given along with any payload that is not chat, as it defaults to
    // chatMessage.
    EventPolicyDecision judge(const EventPayloadPtr &payload, UnifiedEventType type = UnifiedEventType::chatMessage)
    {
        const PlatformUser user(StreamPlatform::twitch, QStringLiteral("u"), QStringLiteral("U"));
        const NormalizedPlatformEvent event(type, StreamPlatform::twitch, std::nullopt, std::nullopt,
                                            UtcTime::fromMicros(1), user, payload);
        return engine.evaluate(event, resolver.resolve(user));
    }
    static EventPayloadPtr chat(const QString &text) { return std::make_shared<ChatMessagePayload>(text); }

    InMemoryUserOverrideRepository repository;
    // The order of these members matters: the resolver refers to the repository and the engine to
    // the resolver. The error callback is left empty because no write is made to fail here.
    IdentityResolver resolver{{}, repository};
    PolicyEngine engine{resolver};
};

TEST_F(PolicyEngineTest, WithoutOverrideOrBlacklistEverythingIsAllowed)
{
    const EventPolicyDecision decision = judge(chat(QStringLiteral("hello")));
    EXPECT_TRUE(decision.visibleInChatWidget);
    EXPECT_TRUE(decision.ttsAllowed);
    EXPECT_TRUE(decision.summaryAllowed);
    EXPECT_FALSE(decision.flaggedAsSpam);
    EXPECT_FALSE(decision.blacklistedWord);
}

TEST_F(PolicyEngineTest, BlacklistedChatIsHiddenSilencedAndKeptOutOfSummaries)
{
    // Case is ignored and the star stands for the rest of the word, so "Spoiler*" matches
    // "SPOILERS" in the middle of the text.
    engine.addBlacklistWord(QStringLiteral("Spoiler*"));
    const EventPolicyDecision decision = judge(chat(QStringLiteral("big SPOILERS ahead")));
    EXPECT_FALSE(decision.visibleInChatWidget);
    EXPECT_FALSE(decision.ttsAllowed);
    EXPECT_FALSE(decision.summaryAllowed);
    EXPECT_TRUE(decision.blacklistedWord);
    // Only chat messages carry text to judge.
    EXPECT_FALSE(judge(FollowPayload::instance(), UnifiedEventType::follow).blacklistedWord);
}

TEST_F(PolicyEngineTest, OverrideFlagsApplyToEveryEvent)
{
    // Only the widget flag and the music flag are false; speech is left unset. The music flag and
    // the voice change none of the three permissions checked here, and an unset speech flag allows
    // speech.
    resolver.upsertOverride(UserOverride(StreamPlatform::twitch, QStringLiteral("u"), std::nullopt, std::nullopt,
                                         false, false, QStringLiteral("voice")));
    const EventPolicyDecision decision = judge(FollowPayload::instance(), UnifiedEventType::follow);
    EXPECT_FALSE(decision.visibleInChatWidget);
    EXPECT_TRUE(decision.ttsAllowed);
    EXPECT_TRUE(decision.summaryAllowed);
    // Replaces the whole override rather than merging: the widget flag is unset again, so the
    // user's chat becomes visible while speech is now refused.
    resolver.upsertOverride(UserOverride(StreamPlatform::twitch, QStringLiteral("u"), std::nullopt, false));
    EXPECT_FALSE(judge(chat(QStringLiteral("hi"))).ttsAllowed);
    EXPECT_TRUE(judge(chat(QStringLiteral("hi"))).visibleInChatWidget);
}

TEST_F(PolicyEngineTest, BlacklistKeepsEntriesInOrderAndRefusesBadOnes)
{
    engine.addBlacklistWord(QStringLiteral("Beta"));
    // Entries are kept in normalised form, in lower case and with runs of blanks reduced to one:
    // "alpha  one" becomes "alpha one".
    engine.addBlacklistWord(QStringLiteral("alpha  one"));
    engine.addBlacklistWord(QStringLiteral("BETA")); // the same entry: replaced in place
    EXPECT_EQ(engine.blacklist(), (QStringList{QStringLiteral("beta"), QStringLiteral("alpha one")}));
    // An entry needs something besides stars. Unusable input throws on removal as well, whereas
    // removing a well-formed word that was never added does nothing.
    EXPECT_THROW(engine.addBlacklistWord(QStringLiteral("**")), FormatException);
    EXPECT_THROW(engine.removeBlacklistWord(QStringLiteral("")), FormatException);
    // Normalised like an added word, so the outer blanks and capitals still find "beta".
    engine.removeBlacklistWord(QStringLiteral(" BETA "));
    engine.removeBlacklistWord(QStringLiteral("never added"));
    EXPECT_EQ(engine.blacklist(), QStringList{QStringLiteral("alpha one")});
    EXPECT_TRUE(judge(chat(QStringLiteral("Alpha one!"))).blacklistedWord);
    EXPECT_FALSE(judge(chat(QStringLiteral("beta"))).blacklistedWord);
}

} // namespace
