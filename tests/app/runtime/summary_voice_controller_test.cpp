/*
 * Checks the queue that speaks summaries one by one through a speech provider and a playback. Both
 * are fakes that the test settles by hand, so a summary can be held in synthesis or in playback
 * while the test acts on the controller. Work in the controller is asynchronous: nearly every step
 * is followed by settleSpeechGate, which lets pending coroutines run before anything is checked.
 * Each summary passes from enqueue to a provider call, then to a play, and the next one starts
 * after the current one has ended, failed or been skipped. The last test puts the controller
 * behind the coordinator that it shares with chat speech.
 */
#include "app/runtime/serialized_tts_playback.h"
#include "app/runtime/summary_voice_controller.h"
#include "speech_gate_test_support.h"

#include "support/await_task.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Owns the fakes, the settings and the controller under test. The settings are plain members that
// the controller reads through callbacks, so a test changes a member and then calls
// settingsChanged. Declaration order matters: members are destroyed in reverse, so the spy and the
// controller go before the fakes and settings they refer to.
class SummaryVoiceTest : public ::testing::Test {
protected:
    SummaryVoiceTest()
    {
        rebuild(player);
    }

    // Makes a new controller on the given playback, which has to outlive its use there, and then a
    // new spy, since the old spy watched the controller that was just replaced. The notification
    // count therefore starts at zero again.
    void rebuild(TtsPlayback &playback)
    {
        voice = std::make_unique<SummaryVoiceController>(
            provider, playback, [this] { return voiceEnabled; }, [this] { return voiceId; },
            [this] { return assistantName; }, [] { return TtsTextSettings(); });
        notifications = std::make_unique<QSignalSpy>(voice.get(), &SummaryVoiceController::changed);
    }

    // Returns null before the first synthesis. The result changes as soon as the next summary
    // starts, so a test that needs an earlier call must keep its own pointer.
    std::shared_ptr<FakeTtsProvider::Call> lastSynthesis() const
    {
        return provider.calls().empty() ? nullptr : provider.calls().back();
    }

    // Synthesizes and plays the summary now being prepared to its end.
    void speakCurrentToTheEnd()
    {
        // Completing the synthesis only makes the audio available; the play appears after the loop
        // has run. The same holds for the end of playback, hence the second settle. A failed
        // ASSERT here leaves this helper only, not the test that called it.
        provider.complete(lastSynthesis());
        settleSpeechGate();
        ASSERT_TRUE(player.lastPlay());
        player.finish(player.lastPlay());
        settleSpeechGate();
    }

    bool voiceEnabled = true;
    std::optional<QString> voiceId = QStringLiteral("en-US-Nova");
    QString assistantName = QStringLiteral("Ava");
    FakeTtsProvider provider;
    FakeTtsPlayback player;
    std::unique_ptr<SummaryVoiceController> voice;
    std::unique_ptr<QSignalSpy> notifications;
};

} // namespace

TEST_F(SummaryVoiceTest, SpeaksSummariesOneAtATimeInOrderUnderTheChatTemplate)
{
    voice->enqueue(QStringLiteral("r1"), QStringLiteral("  First summary. "));
    voice->enqueue(QStringLiteral("r2"), QStringLiteral("Second summary."));
    settleSpeechGate();

    // Two summaries are waiting but only the first is synthesized; the second is not prepared
    // ahead of time.
    ASSERT_EQ(provider.calls().size(), 1u);
    // The text is trimmed and put behind the speaker's name for synthesis, while currentText below
    // stays without the name.
    EXPECT_EQ(lastSynthesis()->request,
              (TtsSynthesisRequest{QStringLiteral("Ava: First summary."), QStringLiteral("en-US-Nova")}));
    EXPECT_EQ(voice->currentRequestId(), QStringLiteral("r1"));
    EXPECT_EQ(voice->currentText(), QStringLiteral("First summary."));
    EXPECT_EQ(voice->currentSpeaker(), QStringLiteral("Ava"));
    // queueLength counts the waiting summaries only and totalQueueLength adds the one being
    // spoken: 1 and 2 here.
    EXPECT_EQ(voice->queueLength(), 1);
    EXPECT_EQ(voice->totalQueueLength(), 2);

    provider.complete(lastSynthesis());
    settleSpeechGate();
    ASSERT_EQ(player.plays().size(), 1u);
    // The fake provider's audio carries the synthesized text as its id, which shows that the right
    // audio reached the player.
    EXPECT_EQ(player.lastPlay()->audio.id(), QStringLiteral("Ava: First summary."));
    EXPECT_EQ(provider.calls().size(), 1u) << "the next summary waits for the playback to end";

    player.finish(player.lastPlay());
    settleSpeechGate();
    ASSERT_EQ(provider.calls().size(), 2u);
    EXPECT_EQ(lastSynthesis()->request.text, QStringLiteral("Ava: Second summary."));
    speakCurrentToTheEnd();

    EXPECT_FALSE(voice->isSpeaking());
    EXPECT_EQ(voice->totalQueueLength(), 0);
    EXPECT_FALSE(voice->error());
    EXPECT_GT(notifications->count(), 0);
}

TEST_F(SummaryVoiceTest, IgnoresRepeatsBlankTextsAndADisabledVoice)
{
    voice->enqueue(QStringLiteral("r1"), QStringLiteral("Summary one."));
    voice->enqueue(QStringLiteral("r2"), QStringLiteral("Summary two."));
    // Settling here makes r1 the current summary and leaves r2 in the queue, so the repeats below
    // meet both checks: against the one being spoken and against those waiting.
    settleSpeechGate();
    voice->enqueue(QStringLiteral("r1"), QStringLiteral("Summary one again.")); // being spoken
    voice->enqueue(QStringLiteral("r2"), QStringLiteral("Summary two again.")); // queued
    voice->enqueue(QStringLiteral("r3"), QStringLiteral("   "));
    EXPECT_EQ(voice->queuedRequestIds(), QStringList{QStringLiteral("r2")});

    // Changing the switch alone refuses new summaries but leaves r2 queued; the queue is emptied
    // when settingsChanged is called.
    voiceEnabled = false;
    voice->enqueue(QStringLiteral("r4"), QStringLiteral("Summary four."));
    EXPECT_EQ(voice->queuedRequestIds(), QStringList{QStringLiteral("r2")});
}

TEST_F(SummaryVoiceTest, BlankAssistantNameSpeaksAsLumora)
{
    assistantName = QStringLiteral("   ");
    voice->enqueue(QStringLiteral("r1"), QStringLiteral("Chat is happy."));
    settleSpeechGate();
    ASSERT_TRUE(lastSynthesis());
    EXPECT_EQ(lastSynthesis()->request.text, QStringLiteral("Lumora: Chat is happy."));
    EXPECT_EQ(voice->currentSpeaker(), QStringLiteral("Lumora"));
}

TEST_F(SummaryVoiceTest, WithoutAVoiceTheSummaryWaitsWithAnErrorUntilOneIsChosen)
{
    // A voice id of blanks counts as no voice. The summary stays in the queue instead of being
    // dropped, and nothing is sent to the provider.
    voiceId = QStringLiteral("  ");
    voice->enqueue(QStringLiteral("r1"), QStringLiteral("Waiting summary."));
    settleSpeechGate();
    EXPECT_TRUE(provider.calls().empty());
    EXPECT_EQ(voice->error(), SummaryVoiceController::noVoiceError());
    EXPECT_EQ(voice->queuedRequestIds(), QStringList{QStringLiteral("r1")});

    voiceId = QStringLiteral("gemini:Kore");
    // The new voice takes effect through this call: it clears the error and starts the waiting
    // summary without another enqueue.
    awaitTask(voice->settingsChanged());
    settleSpeechGate();
    EXPECT_FALSE(voice->error());
    ASSERT_EQ(provider.calls().size(), 1u);
    EXPECT_EQ(lastSynthesis()->request.voiceId, QStringLiteral("gemini:Kore"));
}

// Summaries that arrive faster than they are read: the newest three wait,
// the oldest not spoken yet makes room, and the one being read goes on.
TEST_F(SummaryVoiceTest, OnlyTheNewestSummariesWaitAndTheOldestUnspokenMakeRoom)
{
    for (int i = 1; i <= 7; ++i) {
        voice->enqueue(QStringLiteral("r%1").arg(i), QStringLiteral("Summary %1.").arg(i));
        // Settling in each round lets r1 become the current summary before the others arrive, so
        // it no longer takes part in the limit on waiting ones.
        settleSpeechGate();
    }
    EXPECT_EQ(voice->currentRequestId(), QStringLiteral("r1"));
    // After r4 the queue is full with r2, r3 and r4. Then r5 pushes out r2, r6 pushes out r3 and
    // r7 pushes out r4.
    EXPECT_EQ(voice->queuedRequestIds(), (QStringList{QStringLiteral("r5"), QStringLiteral("r6"), QStringLiteral("r7")}));
    EXPECT_EQ(voice->queueLength(), SummaryVoiceController::maxWaiting);
    EXPECT_EQ(voice->totalQueueLength(), SummaryVoiceController::maxWaiting + 1);
    speakCurrentToTheEnd();
    // The pushed-out summaries are gone for good: after r1 comes r5 directly.
    EXPECT_EQ(lastSynthesis()->request.text, QStringLiteral("Ava: Summary 5."));
    EXPECT_EQ(voice->queuedRequestIds(), (QStringList{QStringLiteral("r6"), QStringLiteral("r7")}));
}

TEST_F(SummaryVoiceTest, UtteranceThatRendersEmptyIsDroppedWithoutError)
{
    // This text is not blank, so enqueue accepts it, but nothing speakable is left once the text
    // rules are applied. The speaker's name alone must not be sent, so the first provider call is
    // already the one for r2.
    voice->enqueue(QStringLiteral("r1"), QStringLiteral("@ @@  @"));
    voice->enqueue(QStringLiteral("r2"), QStringLiteral("Real summary."));
    settleSpeechGate();
    ASSERT_EQ(provider.calls().size(), 1u);
    EXPECT_EQ(lastSynthesis()->request.text, QStringLiteral("Ava: Real summary."));
    EXPECT_FALSE(voice->error());
}

TEST_F(SummaryVoiceTest, SkipWhileSynthesizingPlaysNothingOfItAndStartsTheNext)
{
    voice->enqueue(QStringLiteral("r1"), QStringLiteral("Skipped summary."));
    voice->enqueue(QStringLiteral("r2"), QStringLiteral("Next summary."));
    settleSpeechGate();
    // Kept now, because lastSynthesis returns the call for r2 once the skip has let the next
    // summary start.
    const auto skipped = lastSynthesis();

    awaitTask(voice->skipCurrent());
    settleSpeechGate();
    EXPECT_TRUE(skipped->token.isCancelled());
    EXPECT_TRUE(player.plays().empty());
    // The playback is told to stop even though no audio had started yet.
    EXPECT_EQ(player.stopCount(), 1);
    EXPECT_FALSE(voice->error());
    ASSERT_EQ(provider.calls().size(), 2u);
    EXPECT_EQ(voice->currentRequestId(), QStringLiteral("r2"));
}

// With no summary left in the queue, the error of the failed stop stays visible. The failure does
// not keep the controller in the speaking state either.
TEST_F(SummaryVoiceTest, SkipWhilePlayingStopsItAndAFailedStopIsShown)
{
    voice->enqueue(QStringLiteral("r1"), QStringLiteral("Playing summary."));
    settleSpeechGate();
    provider.complete(lastSynthesis());
    settleSpeechGate();
    ASSERT_EQ(player.plays().size(), 1u);

    player.failNextStop(QStringLiteral("device gone"));
    awaitTask(voice->skipCurrent());
    settleSpeechGate();
    EXPECT_TRUE(player.lastPlay()->token.isCancelled());
    EXPECT_FALSE(voice->isSpeaking());
    EXPECT_EQ(voice->error(), QStringLiteral("device gone"));
}

TEST_F(SummaryVoiceTest, SkipWithNothingSpokenDoesNothing)
{
    awaitTask(voice->skipCurrent());
    EXPECT_EQ(player.stopCount(), 0);
    // No change signal goes out, because no state changed.
    EXPECT_EQ(notifications->count(), 0);
}

TEST_F(SummaryVoiceTest, ClearEmptiesTheQueueAndStopsTheCurrentSummary)
{
    voice->enqueue(QStringLiteral("r1"), QStringLiteral("One."));
    voice->enqueue(QStringLiteral("r2"), QStringLiteral("Two."));
    voice->enqueue(QStringLiteral("r3"), QStringLiteral("Three."));
    settleSpeechGate();

    awaitTask(voice->clear());
    settleSpeechGate();
    EXPECT_EQ(voice->totalQueueLength(), 0);
    // Still one call: r2 and r3 leave the queue without ever being synthesized, and only r1 has a
    // token to cancel.
    EXPECT_EQ(provider.calls().size(), 1u);
    EXPECT_TRUE(provider.calls().front()->token.isCancelled());
    EXPECT_EQ(player.stopCount(), 1);
    EXPECT_FALSE(voice->error());
}

TEST_F(SummaryVoiceTest, FailedSynthesisIsShownAndTheNextSummaryIsSpoken)
{
    QStringList errorsShown;
    // Collects the error at each change signal. Looking at the end would be too late, since r2
    // starts within the same settle and clears the error.
    QObject::connect(voice.get(), &SummaryVoiceController::changed, voice.get(), [&] {
        if (voice->error())
            errorsShown.append(*voice->error());
    });
    voice->enqueue(QStringLiteral("r1"), QStringLiteral("Broken."));
    voice->enqueue(QStringLiteral("r2"), QStringLiteral("Fine."));
    settleSpeechGate();
    provider.fail(lastSynthesis(), QStringLiteral("voice service down"));
    settleSpeechGate();

    // Exactly one entry: the failure is announced by a single signal, and the signals around it
    // carry no error.
    EXPECT_EQ(errorsShown, QStringList{QStringLiteral("voice service down")});
    ASSERT_EQ(provider.calls().size(), 2u);
    EXPECT_EQ(lastSynthesis()->request.text, QStringLiteral("Ava: Fine."));
    EXPECT_TRUE(player.plays().empty());
    // Starting the next summary clears the error again.
    EXPECT_FALSE(voice->error());
}

TEST_F(SummaryVoiceTest, FailedPlaybackLeavesItsErrorWhenNothingFollows)
{
    voice->enqueue(QStringLiteral("r1"), QStringLiteral("Broken playback."));
    settleSpeechGate();
    provider.complete(lastSynthesis());
    settleSpeechGate();
    player.fail(player.lastPlay(), QStringLiteral("player broke"));
    settleSpeechGate();
    // The counterpart of the failed synthesis above: no summary follows to clear the error, so it
    // remains readable afterwards.
    EXPECT_EQ(voice->error(), QStringLiteral("player broke"));
    EXPECT_FALSE(voice->isSpeaking());
}

TEST_F(SummaryVoiceTest, TurningTheVoiceOffClearsAndOnAgainSpeaksNewSummaries)
{
    voice->enqueue(QStringLiteral("r1"), QStringLiteral("One."));
    voice->enqueue(QStringLiteral("r2"), QStringLiteral("Two."));
    settleSpeechGate();

    voiceEnabled = false;
    // Applying the switch empties the queue and stops r1, with the same effect as clear.
    awaitTask(voice->settingsChanged());
    settleSpeechGate();
    EXPECT_EQ(voice->totalQueueLength(), 0);
    EXPECT_EQ(player.stopCount(), 1);

    voiceEnabled = true;
    // Turning the voice on brings nothing back by itself: r1 and r2 stay dropped, and r3 is the
    // next text sent to the provider.
    awaitTask(voice->settingsChanged());
    voice->enqueue(QStringLiteral("r3"), QStringLiteral("Three."));
    settleSpeechGate();
    EXPECT_EQ(lastSynthesis()->request.text, QStringLiteral("Ava: Three."));
}

TEST_F(SummaryVoiceTest, ShutdownStopsDisposesAndSilencesEverything)
{
    voice->enqueue(QStringLiteral("r1"), QStringLiteral("One."));
    voice->enqueue(QStringLiteral("r2"), QStringLiteral("Two."));
    settleSpeechGate();
    const auto speaking = lastSynthesis();
    // Taken before the shutdown, so the comparison at the end also shows that the shutdown itself
    // sends no change signal.
    const int notifiedBefore = notifications->count();

    awaitTask(voice->shutdown());
    settleSpeechGate();
    EXPECT_TRUE(speaking->token.isCancelled());
    EXPECT_EQ(player.stopCount(), 1);
    EXPECT_TRUE(player.disposed());
    EXPECT_EQ(voice->totalQueueLength(), 0);

    // After shutdown each call is without effect, including a second shutdown: no synthesis, no
    // further stop and no signal.
    voice->enqueue(QStringLiteral("r3"), QStringLiteral("Three."));
    awaitTask(voice->settingsChanged());
    awaitTask(voice->clear());
    awaitTask(voice->shutdown());
    settleSpeechGate();
    EXPECT_EQ(provider.calls().size(), 1u);
    EXPECT_EQ(player.stopCount(), 1);
    EXPECT_EQ(notifications->count(), notifiedBefore);
}

TEST_F(SummaryVoiceTest, DestroyedWhileSpeakingTouchesNothingAfterwards)
{
    voice->enqueue(QStringLiteral("r1"), QStringLiteral("One."));
    settleSpeechGate();
    const auto speaking = lastSynthesis();
    notifications.reset();
    voice.reset();
    // Checked before anything is settled: the destructor itself cancels the synthesis and does not
    // wait for the loop to notice.
    EXPECT_TRUE(speaking->token.isCancelled());
    settleSpeechGate(); // the suspended loop resumes and must leave at once
    EXPECT_TRUE(player.plays().empty());
}

// The summary waits at the gate behind chat speech and never sounds over it.
TEST_F(SummaryVoiceTest, SummaryAndChatShareTheGateWithoutOverlap)
{
    // Ownership of both fakes moves into the wrappers, so the plain references are kept to settle
    // plays and count them. The controller gets the wrapped playback, and so its plays go through
    // the coordinator like those of chat.
    TtsPlaybackCoordinator coordinator;
    auto chatOwned = std::make_unique<FakeTtsPlayback>();
    auto summaryOwned = std::make_unique<FakeTtsPlayback>();
    FakeTtsPlayback &chatPlayer = *chatOwned;
    FakeTtsPlayback &summaryPlayer = *summaryOwned;
    const std::unique_ptr<TtsPlayback> chatPlayback = coordinator.wrap(std::move(chatOwned));
    const std::unique_ptr<TtsPlayback> summaryPlayback = coordinator.wrap(std::move(summaryOwned));
    rebuild(*summaryPlayback);
    // At most one play may be sounding across both fakes; checked after each change of turn.
    const auto overlapFree = [&] { return soundingPlays(chatPlayer) + soundingPlays(summaryPlayer) <= 1; };

    // A takes the gate first, the summary asks second once its synthesis completes, and B asks
    // third. The turns must follow that order.
    const auto chatA = startSpeechGatePlay(*chatPlayback, QStringLiteral("A"), TtsCancellationToken());
    voice->enqueue(QStringLiteral("r1"), QStringLiteral("Summary."));
    settleSpeechGate();
    provider.complete(lastSynthesis());
    settleSpeechGate();
    const TtsCancellationToken chatBToken;
    const auto chatB = startSpeechGatePlay(*chatPlayback, QStringLiteral("B"), chatBToken);
    settleSpeechGate();
    EXPECT_TRUE(summaryPlayer.plays().empty()) << "synthesized, now waiting for A";
    // Waiting at the gate already counts as speaking, though no sound has come from the summary
    // yet.
    EXPECT_TRUE(voice->isSpeaking());

    chatPlayer.finish(chatPlayer.lastPlay());
    settleSpeechGate();
    EXPECT_TRUE(overlapFree());
    ASSERT_EQ(summaryPlayer.plays().size(), 1u);
    // Still only A has reached the chat player: the gate went to the summary, which had asked
    // before B.
    EXPECT_EQ(chatPlayer.plays().size(), 1u);

    // The chat item waiting behind the summary is skipped; the summary plays on.
    chatBToken.cancel();
    settleSpeechGate();
    EXPECT_FALSE(summaryPlayer.lastPlay()->done.isSettled());

    summaryPlayer.finish(summaryPlayer.lastPlay());
    settleSpeechGate();
    EXPECT_TRUE(overlapFree());
    EXPECT_TRUE(chatA->done);
    EXPECT_TRUE(endedWithCancellation(*chatB));
    // B was cancelled while waiting, so it ended without ever reaching the chat player, and the
    // freed gate did not start it.
    EXPECT_EQ(chatPlayer.plays().size(), 1u);
    EXPECT_FALSE(voice->isSpeaking());
    EXPECT_FALSE(voice->error());
    // The controller belongs to the fixture and is destroyed after the local coordinator and
    // playbacks, so it is shut down here while they still exist.
    awaitTask(voice->shutdown());
}
