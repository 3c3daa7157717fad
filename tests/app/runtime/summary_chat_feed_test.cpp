/*
 * Checks how finished summaries become chat entries and spoken text, and which speech a skip
 * command ends. SummaryChatFeed is handed each new snapshot with the current settings and a
 * sequence number. It adds an entry when the chat switch is on and returns the text to speak when
 * the voice switch is on. The request id it handled last keeps one result from being posted twice,
 * since a snapshot can change for other reasons. The final test covers speechSkipTakesSummary, a
 * separate rule that looks at the states of the chat speech items.
 */
#include "app/runtime/summary_chat_feed.h"

#include <gtest/gtest.h>

namespace {

// Makes a snapshot whose last result is finished at a fixed time of 42 microseconds, which the
// entry must carry over. Only the request id and the text matter to the tests.
SummarySnapshot summaryFeedSnapshot(const QString &requestId, const QString &text)
{
    SummarySnapshot snapshot;
    snapshot.lastResult = SummaryGenerationResult{requestId, QStringLiteral("lumora"), std::nullopt, text,
                                                  UtcTime::fromMicros(42), std::nullopt};
    return snapshot;
}

SummarySettings summaryFeedSettings(bool addToChat, bool voice, const QString &assistant = QStringLiteral("Ava"))
{
    return SummarySettings().copyWith({.assistantName = assistant, .voiceEnabled = voice, .addResultToChat = addToChat});
}

// Only the state varies, because the skip rule is tested on item states alone.
TtsQueueItem summaryFeedChatItem(TtsQueueItemState state)
{
    return TtsQueueItem(QStringLiteral("item"), QStringLiteral("evt"), 1, PlatformUser(), QStringLiteral("hi"),
                        QStringLiteral("hi"), TtsTextSettings(), state);
}

} // namespace

TEST(SummaryChatFeed, PostsAndSpeaksEachResultOnce)
{
    SummaryChatFeed feed;
    const SummarySettings settings = summaryFeedSettings(true, true);

    // The surrounding blanks of the result must be gone both from the spoken text and from the
    // posted entry.
    const auto spoken = feed.handleSnapshot(summaryFeedSnapshot(QStringLiteral("r1"), QStringLiteral("  Chat is calm. ")),
                                            settings, 17);
    ASSERT_TRUE(spoken);
    EXPECT_EQ(spoken->requestId, QStringLiteral("r1"));
    EXPECT_EQ(spoken->text, QStringLiteral("Chat is calm."));
    ASSERT_EQ(feed.entries().size(), 1);
    const SummaryChatEntry &entry = feed.entries().front();
    EXPECT_EQ(entry.requestId, QStringLiteral("r1"));
    EXPECT_EQ(entry.assistantName, QStringLiteral("Ava"));
    EXPECT_EQ(entry.text, QStringLiteral("Chat is calm."));
    EXPECT_EQ(entry.generatedAt, UtcTime::fromMicros(42));
    // The number passed with the snapshot becomes the entry's anchor, while localOrder comes from
    // the feed's own counter, which starts at 1.
    EXPECT_EQ(entry.sequenceAnchor, 17);
    EXPECT_EQ(entry.localOrder, 1);

    // The same result again (the snapshot changed for another reason).
    EXPECT_FALSE(feed.handleSnapshot(summaryFeedSnapshot(QStringLiteral("r1"), QStringLiteral("Chat is calm.")),
                                     settings, 20));
    // A snapshot without any result, as before the first summary, is ignored as well.
    EXPECT_FALSE(feed.handleSnapshot(SummarySnapshot(), settings, 20));
    EXPECT_EQ(feed.entries().size(), 1);
}

TEST(SummaryChatFeed, FollowsTheChatAndVoiceSwitchesAndNamesABlankAssistantLumora)
{
    SummaryChatFeed feed;
    // With the voice off the call returns nothing although the entry is posted, so an empty return
    // does not mean that the result was ignored.
    EXPECT_FALSE(feed.handleSnapshot(summaryFeedSnapshot(QStringLiteral("r1"), QStringLiteral("Posted only.")),
                                     summaryFeedSettings(true, false, QStringLiteral("  ")), 0));
    ASSERT_EQ(feed.entries().size(), 1);
    EXPECT_EQ(feed.entries().front().assistantName, QStringLiteral("Lumora"));

    // The reverse case: text to speak comes back, and the entry count stays at 1.
    EXPECT_TRUE(feed.handleSnapshot(summaryFeedSnapshot(QStringLiteral("r2"), QStringLiteral("Spoken only.")),
                                    summaryFeedSettings(false, true), 0));
    EXPECT_EQ(feed.entries().size(), 1);

    // A result of blanks is neither posted nor spoken even with both switches on. It is still
    // marked as handled, so it is not looked at again with each later snapshot.
    EXPECT_FALSE(feed.handleSnapshot(summaryFeedSnapshot(QStringLiteral("r3"), QStringLiteral("   ")),
                                     summaryFeedSettings(true, true), 0));
    EXPECT_EQ(feed.entries().size(), 1);
    EXPECT_EQ(feed.lastHandledRequestId(), QStringLiteral("r3"));
}

TEST(SummaryChatFeed, KeepsTheNewestHundredAndNeverReusesAnOrder)
{
    SummaryChatFeed feed;
    const SummarySettings settings = summaryFeedSettings(true, false);
    // One result more than the feed keeps: r1 drops out, r2 becomes the oldest, and the newest
    // entry has order 101 although only 100 remain.
    for (int index = 1; index <= 101; ++index)
        feed.handleSnapshot(summaryFeedSnapshot(QStringLiteral("r%1").arg(index), QStringLiteral("text")), settings, 0);
    ASSERT_EQ(feed.entries().size(), SummaryChatFeed::maxEntries);
    EXPECT_EQ(feed.entries().front().requestId, QStringLiteral("r2"));
    EXPECT_EQ(feed.entries().back().localOrder, 101);

    // Reset forgets the entries and the last handled request, but not the order counter; starting
    // again at 1 would reuse orders already given out.
    feed.reset();
    EXPECT_TRUE(feed.entries().isEmpty());
    EXPECT_FALSE(feed.lastHandledRequestId());
    // After a reset the same result is handled again, with the next order.
    feed.handleSnapshot(summaryFeedSnapshot(QStringLiteral("r101"), QStringLiteral("text")), settings, 0);
    ASSERT_EQ(feed.entries().size(), 1);
    EXPECT_EQ(feed.entries().front().localOrder, 102);
}

TEST(SpeechSkipRule, SkipsTheSummaryOnlyWhenNoChatItemPlays)
{
    TtsSnapshot chat;
    // Items that are ready or waiting are not being spoken, so a skip goes to the summary,
    // provided that one is being spoken, which is the second argument.
    chat.items = {summaryFeedChatItem(TtsQueueItemState::ready), summaryFeedChatItem(TtsQueueItemState::waiting)};
    EXPECT_TRUE(speechSkipTakesSummary(chat, true));
    EXPECT_FALSE(speechSkipTakesSummary(chat, false));

    // Handed to the gate, maybe still waiting behind the summary: chat goes.
    chat.items.append(summaryFeedChatItem(TtsQueueItemState::playing));
    EXPECT_FALSE(speechSkipTakesSummary(chat, true));
    EXPECT_FALSE(speechSkipTakesSummary(TtsSnapshot(), false));
}
