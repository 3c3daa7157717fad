/*
 * Checks the text that event payloads produce for display. A table of named cases builds one
 * payload each through a factory, and a single parameterized test compares its summary() with an
 * exact string. Separate tests cover what the table can't express: a moderation summary with a
 * target text supplied by the caller, the fragments a chat message falls back to, and the order in
 * which a shared source picks its display name. The expected strings are exact, so a changed
 * space, separator or plural fails a case.
 */
#include "core/events/domain/payloads/chat_message_payload.h"
#include "core/events/domain/payloads/follow_payload.h"
#include "core/events/domain/payloads/generic_event_payload.h"
#include "core/events/domain/payloads/gift_payload.h"
#include "core/events/domain/payloads/like_batch_payload.h"
#include "core/events/domain/payloads/moderation_payload.h"
#include "core/events/domain/payloads/subscription_payload.h"

#include <gtest/gtest.h>

namespace {

// The payload comes from a factory rather than being stored ready made, so it is built inside the
// running test and a failure there belongs to that case. The name doubles as the test name suffix.
struct SummaryCase {
    const char *name;
    std::function<EventPayloadPtr()> make;
    QString expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// SummaryCase. Without it a failure would print the struct as raw bytes.
void PrintTo(const SummaryCase &value, std::ostream *out) { *out << value.name; }

// The id is fixed because the expected summaries show just the display name, the one part that
// varies between cases.
PlatformUser twitchUser(const QString &displayName)
{
    return PlatformUser(StreamPlatform::twitch, QStringLiteral("42"), displayName);
}

} // namespace

class PayloadSummary : public ::testing::TestWithParam<SummaryCase> {};

TEST_P(PayloadSummary, IsTheOneLineEnglishText)
{
    EXPECT_EQ(GetParam().make()->summary(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, PayloadSummary,
    ::testing::Values(
        SummaryCase{"chatIsPlainText", [] { return std::make_shared<ChatMessagePayload>(QStringLiteral("hi there")); },
                    QStringLiteral("hi there")},
        SummaryCase{"follow", [] { return FollowPayload::instance(); }, QStringLiteral("started following")},
        SummaryCase{"subscriptionWithoutTier", [] { return std::make_shared<SubscriptionPayload>(); },
                    QStringLiteral("subscribed")},
        SummaryCase{"subscriptionTierAsStored",
                    [] { return std::make_shared<SubscriptionPayload>(QStringLiteral(" 1000")); },
                    QStringLiteral("subscribed \u00B7  1000")},
        SummaryCase{"giftWithoutCoins",
                    [] { return std::make_shared<GiftPayload>(std::nullopt, QStringLiteral("Rose"), 3); },
                    QStringLiteral("Rose \u00D73")},
        SummaryCase{"giftOneCoin",
                    [] { return std::make_shared<GiftPayload>(std::nullopt, QStringLiteral("Rose"), 3, 1); },
                    QStringLiteral("Rose \u00D73 \u00B7 1 coin")},
        SummaryCase{"giftFiveCoins",
                    [] { return std::make_shared<GiftPayload>(std::nullopt, QStringLiteral("Rose"), 3, 5); },
                    QStringLiteral("Rose \u00D73 \u00B7 5 coins")},
        SummaryCase{"giftZeroCoinsIsPlural",
                    [] { return std::make_shared<GiftPayload>(std::nullopt, QStringLiteral("Rose"), 1, 0); },
                    QStringLiteral("Rose \u00D71 \u00B7 0 coins")},
        SummaryCase{"likeBatchHasNoSingular", [] { return std::make_shared<LikeBatchPayload>(1); },
                    QStringLiteral("sent 1 likes")},
        SummaryCase{"moderationFull",
                    [] {
                        // Every part but the permanent one is present: action and target are
                        // joined by a space, then duration and reason each follow a dot. The
                        // reason " spam " loses its outer spaces.
                        return std::make_shared<ModerationPayload>(QStringLiteral("timed out"),
                                                                   twitchUser(QStringLiteral("Alice")), 600, false,
                                                                   QStringLiteral(" spam "));
                    },
                    QStringLiteral("timed out Alice \u00B7 600 seconds \u00B7 spam")},
        SummaryCase{"moderationPermanentTrimsTarget",
                    [] {
                        // With the permanent flag set and no duration, the word follows the target
                        // after a plain space, not after a dot.
                        return std::make_shared<ModerationPayload>(
                            QStringLiteral("banned"), twitchUser(QStringLiteral("  Bob  ")), std::nullopt, true);
                    },
                    QStringLiteral("banned Bob permanently")},
        SummaryCase{"moderationBlankTargetAndReason",
                    [] {
                        // A target or reason that is blank after trimming counts as absent, so no
                        // stray space or separator is left behind the action.
                        return std::make_shared<ModerationPayload>(QStringLiteral("banned"),
                                                                   twitchUser(QStringLiteral("   ")), std::nullopt,
                                                                   false, QStringLiteral("  "));
                    },
                    QStringLiteral("banned")},
        SummaryCase{"moderationOneSecond",
                    [] {
                        // Exactly 1 takes the singular. With no target, the dot comes straight
                        // after the action.
                        return std::make_shared<ModerationPayload>(QStringLiteral("timed out"), std::nullopt, 1);
                    },
                    QStringLiteral("timed out \u00B7 1 second")},
        SummaryCase{"moderationZeroSeconds",
                    [] {
                        // Zero is a real duration and is printed, unlike std::nullopt, which drops
                        // the part.
                        return std::make_shared<ModerationPayload>(QStringLiteral("timed out"), std::nullopt, 0);
                    },
                    QStringLiteral("timed out \u00B7 0 seconds")},
        SummaryCase{"genericIsItsField",
                    [] { return std::make_shared<GenericEventPayload>(QStringLiteral("raided with 5")); },
                    QStringLiteral("raided with 5")}),
    [](const auto &row) { return std::string(row.param.name); });

TEST(ModerationPayload, SummaryForTargetUsesTheCallersText)
{
    // The payload has its own target, Bob, which shows that the argument replaces it. Passing
    // std::nullopt drops the target instead of falling back to Bob.
    const ModerationPayload payload(QStringLiteral("banned"), twitchUser(QStringLiteral("Bob")));
    EXPECT_EQ(payload.summaryForTarget(QStringLiteral("Bobby (Bob)")), QStringLiteral("banned Bobby (Bob)"));
    EXPECT_EQ(payload.summaryForTarget(std::nullopt), QStringLiteral("banned"));
}

TEST(ChatMessagePayload, EffectiveFragments)
{
    const ChatMessagePayload bare(QStringLiteral("hi"));
    const auto fallback = bare.effectiveFragments();
    // The size is asserted first because first() needs a list that is not empty.
    ASSERT_EQ(fallback.size(), 1);
    const auto *text = fragmentAs<ChatTextFragment>(fallback.first());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), QStringLiteral("hi"));

    const ChatFragmentList given{std::make_shared<ChatEmoteFragment>(QStringLiteral("1"), QStringLiteral("Kappa"),
                                                                     QStringLiteral("https://e/1")),
                                 std::make_shared<ChatTextFragment>(QStringLiteral(" yo"))};
    // The plain text differs from the fragments on purpose: the result can then come only from the
    // given list, not from the text.
    const ChatMessagePayload withFragments(QStringLiteral("something else"), given);
    const auto effective = withFragments.effectiveFragments();
    ASSERT_EQ(effective.size(), 2);
    // Shared pointers compare by address, so the very same fragment objects must come back, not
    // equal copies.
    EXPECT_EQ(effective[0], given[0]);
    EXPECT_EQ(effective[1], given[1]);
}

TEST(ChatMessageSharedSource, DisplayNameFallsBackFromNameToLoginToId)
{
    EXPECT_EQ(ChatMessageSharedSource(QStringLiteral("c1"), QStringLiteral("login"), QStringLiteral(" Name "))
                  .displayName(),
              QStringLiteral("Name"));
    // A name of spaces counts as missing, and the login that replaces it is trimmed as well.
    EXPECT_EQ(ChatMessageSharedSource(QStringLiteral("c1"), QStringLiteral("  jo  "), QStringLiteral("  "))
                  .displayName(),
              QStringLiteral("jo"));
    // With both name and login blank, the id is the last resort.
    EXPECT_EQ(ChatMessageSharedSource(QStringLiteral("c1"), QStringLiteral(" "), QStringLiteral("")).displayName(),
              QStringLiteral("c1"));
    EXPECT_EQ(ChatMessageSharedSource(QStringLiteral("c1")).displayName(), QStringLiteral("c1"));
}
