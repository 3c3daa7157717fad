/*
 * Tests a voice preview that turns a phrase into speech and plays it, with a fake synthesis
 * provider and a fake player in place of real engines. A test starts a preview without waiting for
 * it, then completes or fails the synthesis call and finishes the playback by hand, letting the
 * coroutines settle after each step. The voice id is read through a callback, and a signal spy
 * counts the state changes.
 */
#include "app/runtime/tts_voice_preview.h"
#include "speech_gate_test_support.h"

#include "support/await_task.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

class TtsVoicePreviewTest : public ::testing::Test {
protected:
    // Returns while the preview is still suspended, so the test can drive the fakes. Letting the
    // task go out of scope does not cancel it, since a QCoro task starts at once and keeps
    // running; the shared run tells later whether it ended.
    std::shared_ptr<SpeechGateRun> startPreview(const QString &phrase)
    {
        auto run = std::make_shared<SpeechGateRun>();
        QCoro::Task<void> detached = watchSpeechGateRun(preview.preview(phrase), run);
        return run;
    }

    std::optional<QString> voiceId = QStringLiteral("gemini:Kore");
    FakeTtsProvider engines;
    FakeTtsPlayback player;
    // Holds references to both fakes and reads voiceId through this, so it must stay below them.
    // The spy below needs it constructed first.
    TtsVoicePreview preview{engines, player, [this] { return voiceId; }};
    QSignalSpy changes{&preview, &TtsVoicePreview::changed};
};

} // namespace

TEST_F(TtsVoicePreviewTest, SpeaksTheTrimmedPhraseWithTheChatVoice)
{
    const auto run = startPreview(QStringLiteral("  Hello there  "));
    ASSERT_EQ(engines.calls().size(), 1u);
    EXPECT_EQ(engines.calls().front()->request,
              (TtsSynthesisRequest{QStringLiteral("Hello there"), QStringLiteral("gemini:Kore")}));
    EXPECT_TRUE(preview.isPlaying());
    EXPECT_EQ(changes.count(), 1);

    engines.complete(engines.calls().front());
    settleSpeechGate();
    ASSERT_EQ(player.plays().size(), 1u);
    player.finish(player.lastPlay());
    settleSpeechGate();
    EXPECT_TRUE(run->done);
    EXPECT_FALSE(preview.isPlaying());
    EXPECT_FALSE(preview.error());
    EXPECT_EQ(changes.count(), 2);
}

TEST_F(TtsVoicePreviewTest, MissingVoiceIsReportedBeforeAMissingPhrase)
{
    voiceId.reset();
    // With both voice and phrase missing, the voice error wins. Three blanks count as no phrase.
    awaitTask(preview.preview(QStringLiteral("   ")));
    EXPECT_EQ(preview.error(), TtsVoicePreview::noVoiceError());
    voiceId = QStringLiteral("en-US-Nova");
    awaitTask(preview.preview(QStringLiteral("   ")));
    EXPECT_EQ(preview.error(), TtsVoicePreview::noPhraseError());
    EXPECT_TRUE(engines.calls().empty());
    EXPECT_FALSE(preview.isPlaying());
    EXPECT_EQ(changes.count(), 2);
}

TEST_F(TtsVoicePreviewTest, SecondRequestWhileRunningIsDropped)
{
    const auto first = startPreview(QStringLiteral("One"));
    // Can be awaited although the first preview is still waiting for its synthesis: a dropped
    // request ends at once rather than queueing.
    awaitTask(preview.preview(QStringLiteral("Two")));
    EXPECT_EQ(engines.calls().size(), 1u);
    EXPECT_TRUE(preview.isPlaying());
}

TEST_F(TtsVoicePreviewTest, StopClearsAtOnceAndTheCancelledPreviewLeavesNoError)
{
    const auto run = startPreview(QStringLiteral("One"));
    engines.complete(engines.calls().front());
    settleSpeechGate();
    ASSERT_EQ(player.plays().size(), 1u);

    // The stop runs up to its first suspension before the task is awaited, which lets the next
    // line check the state in between.
    auto stopping = preview.stop();
    EXPECT_FALSE(preview.isPlaying()) << "cleared before the player's stop is awaited";
    awaitTask(std::move(stopping));
    settleSpeechGate();
    EXPECT_TRUE(run->done);
    EXPECT_TRUE(player.lastPlay()->token.isCancelled());
    EXPECT_EQ(player.stopCount(), 1);
    EXPECT_FALSE(preview.error());

    // A new preview may start right away.
    const auto next = startPreview(QStringLiteral("Two"));
    EXPECT_EQ(engines.calls().size(), 2u);
    EXPECT_TRUE(preview.isPlaying());
}

TEST_F(TtsVoicePreviewTest, FailureIsShownUntilTheNextPreviewAndReplacesAnUnavailableNotice)
{
    const auto run = startPreview(QStringLiteral("One"));
    preview.noteTemporarilyUnavailable(QStringLiteral("Standard TTS is temporarily unavailable. Please try again later."));
    EXPECT_EQ(preview.error(), QStringLiteral("Standard TTS is temporarily unavailable. Please try again later."));
    // Takes the place of the notice set above while the preview was running.
    engines.fail(engines.calls().front(), QStringLiteral("gateway said no"));
    settleSpeechGate();
    EXPECT_TRUE(run->done);
    EXPECT_FALSE(preview.isPlaying());
    EXPECT_EQ(preview.error(), QStringLiteral("gateway said no"));

    const auto next = startPreview(QStringLiteral("Two"));
    EXPECT_FALSE(preview.error());
}

TEST_F(TtsVoicePreviewTest, UnavailableNoticeIsIgnoredWithoutAPreview)
{
    preview.noteTemporarilyUnavailable(QStringLiteral("Standard TTS is temporarily unavailable. Please try again later."));
    EXPECT_FALSE(preview.error());
}

TEST_F(TtsVoicePreviewTest, ShutdownCancelsDisposesThePlayerAndEndsEverything)
{
    const auto run = startPreview(QStringLiteral("One"));
    // Counted after the start signal, so shutdown and the refused preview after it must add none.
    const int before = changes.count();
    awaitTask(preview.shutdown());
    settleSpeechGate();
    EXPECT_TRUE(engines.calls().front()->token.isCancelled());
    EXPECT_TRUE(player.disposed());
    EXPECT_TRUE(run->done);

    awaitTask(preview.preview(QStringLiteral("Two")));
    EXPECT_EQ(engines.calls().size(), 1u);
    EXPECT_EQ(changes.count(), before);
}
