/*
 * Tests the speech queue as a bounded list: which item gives way when it is full, what is refused,
 * and how the dropped count follows. Items are built with numbered ids, e0, e1 and so on, so each
 * test can name the survivor or the victim. The snapshot and item tests cover the counts by state
 * and the copying of optional fields.
 */
#include "features/tts/domain/tts_queue.h"
#include "features/tts/domain/tts_snapshot.h"

#include "support/qt_printers.h"

#include <gtest/gtest.h>

namespace {

// The same string serves as item id and event id, so item 2 is found as "e2" by either lookup.
TtsQueueItem item(int n, TtsQueueItemState state = TtsQueueItemState::waiting)
{
    const QString id = QStringLiteral("e%1").arg(n);
    return TtsQueueItem(id, id, n, PlatformUser(StreamPlatform::twitch, QStringLiteral("u"), QStringLiteral("U")),
                        QStringLiteral("text"), QStringLiteral("text"), TtsTextSettings(), state);
}

QStringList ids(const TtsQueue &queue)
{
    QStringList result;
    for (const TtsQueueItem &entry : queue.items())
        result.append(entry.id());
    return result;
}

// A full queue whose first items are in the given states, the rest waiting.
TtsQueue fullQueue(std::initializer_list<TtsQueueItemState> leading)
{
    TtsQueue queue;
    int n = 0;
    for (const TtsQueueItemState state : leading)
        EXPECT_TRUE(queue.enqueue(item(n++, state)));
    // Numbering goes on from the leading items, so the ids end at capacity - 1. Tests add item 100
    // as the newcomer, which is a new id only while capacity is at most 100.
    while (queue.size() < TtsQueue::capacity)
        EXPECT_TRUE(queue.enqueue(item(n++)));
    return queue;
}

TEST(TtsQueue, FullQueueEvictsTheFirstWaitingItemBehindTheHead)
{
    // e0 plays and e1 is ready, which leaves e2 as the first waiting item; it goes, and the
    // newcomer joins at the end.
    TtsQueue queue = fullQueue({TtsQueueItemState::playing, TtsQueueItemState::ready});
    EXPECT_TRUE(queue.enqueue(item(100)));
    EXPECT_EQ(queue.size(), TtsQueue::capacity);
    EXPECT_EQ(queue.dropped(), 1);
    EXPECT_EQ(queue.indexOfId(QStringLiteral("e2")), -1);
    EXPECT_EQ(ids(queue).first(), "e0");
    EXPECT_EQ(ids(queue).at(1), "e1");
    EXPECT_EQ(ids(queue).last(), "e100");
}

TEST(TtsQueue, AWaitingSecondItemIsEvictedWhileTheHeadPrepares)
{
    // Being second gives no protection: e1 is waiting, so it is the one to go.
    TtsQueue queue = fullQueue({TtsQueueItemState::preparing, TtsQueueItemState::waiting});
    EXPECT_TRUE(queue.enqueue(item(100)));
    EXPECT_EQ(queue.indexOfId(QStringLiteral("e1")), -1);
    EXPECT_EQ(queue.first()->id(), "e0");
}

TEST(TtsQueue, TheWaitingHeadIsNeverEvicted)
{
    // e0 is waiting too, yet the head is passed over and e1 goes in its place.
    TtsQueue queue = fullQueue({TtsQueueItemState::waiting});
    EXPECT_TRUE(queue.enqueue(item(100)));
    EXPECT_EQ(queue.first()->id(), "e0");
    EXPECT_EQ(queue.indexOfId(QStringLiteral("e1")), -1);
}

TEST(TtsQueue, WithNothingToEvictTheNewItemIsRefusedAndCounted)
{
    TtsQueue queue;
    // The one waiting item is the head, and failed items are no candidates, so there is nothing to
    // evict.
    for (int n = 0; n < TtsQueue::capacity; ++n)
        queue.enqueue(item(n, n == 0 ? TtsQueueItemState::waiting : TtsQueueItemState::failed));
    EXPECT_FALSE(queue.enqueue(item(100)));
    EXPECT_EQ(queue.dropped(), 1);
    EXPECT_EQ(queue.size(), TtsQueue::capacity);
    EXPECT_EQ(queue.indexOfId(QStringLiteral("e100")), -1);
}

TEST(TtsQueue, ARepeatedIdIsRefusedWithoutCountingAndKeepsTheOrder)
{
    TtsQueue queue;
    queue.enqueue(item(1));
    queue.enqueue(item(2));
    // The repeat carries another state, so the waiting state checked below shows that the first
    // item was not overwritten.
    EXPECT_FALSE(queue.enqueue(item(1, TtsQueueItemState::ready)));
    EXPECT_EQ(queue.dropped(), 0);
    EXPECT_EQ(ids(queue), QStringList({"e1", "e2"}));
    EXPECT_EQ(queue.first()->state(), TtsQueueItemState::waiting);
}

TEST(TtsQueue, ReplaceAndRemoveWorkByIdAndLookupsByEventId)
{
    TtsQueue queue;
    queue.enqueue(item(1));
    queue.enqueue(item(2));
    EXPECT_TRUE(queue.replace(item(2, TtsQueueItemState::ready)));
    EXPECT_FALSE(queue.replace(item(3)));
    EXPECT_EQ(queue.itemByEventId(QStringLiteral("e2"))->state(), TtsQueueItemState::ready);
    EXPECT_EQ(queue.removeById(QStringLiteral("e1"))->id(), "e1");
    EXPECT_FALSE(queue.removeById(QStringLiteral("e1")));
    EXPECT_EQ(queue.first()->id(), "e2");
}

TEST(TtsSnapshot, CountsItemsByState)
{
    TtsSnapshot snapshot;
    EXPECT_EQ(snapshot.aheadCount(), 0);
    EXPECT_FALSE(snapshot.current());
    // The head is the current item and is left out of the ahead count, so four items give 3. While
    // playing, it falls in none of the three state counts.
    snapshot.items = {item(1, TtsQueueItemState::playing), item(2, TtsQueueItemState::ready), item(3), item(4)};
    EXPECT_EQ(snapshot.current()->id(), "e1");
    EXPECT_EQ(snapshot.aheadCount(), 3);
    EXPECT_EQ(snapshot.waitingCount(), 2);
    EXPECT_EQ(snapshot.readyCount(), 1);
    EXPECT_EQ(snapshot.preparingCount(), 0);
}

TEST(TtsQueueItem, CopyWithSetsAndClearsOptionalFields)
{
    const TtsQueueItem prepared = item(1).copyWith({.state = TtsQueueItemState::preparing,
                                                    .synthesisText = std::optional<QString>(QStringLiteral("U: text")),
                                                    .synthesisVoiceId = std::optional<QString>(QStringLiteral("v"))});
    EXPECT_EQ(prepared.synthesisText(), "U: text");
    // Optional fields in the changes are wrapped twice: leaving one out keeps the value, while a
    // present but empty optional clears it. So the voice goes and the text stays.
    const TtsQueueItem reset = prepared.copyWith({.synthesisVoiceId = std::optional<QString>()});
    EXPECT_EQ(reset.synthesisText(), "U: text");
    EXPECT_FALSE(reset.synthesisVoiceId());
    EXPECT_EQ(reset.state(), TtsQueueItemState::preparing);
}

} // namespace
