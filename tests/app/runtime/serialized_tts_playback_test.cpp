/*
 * Tests a gate that lets two speech players share one audible turn, and a router that picks a
 * speech engine from the prefix of the voice id. The gate tests start plays without awaiting them,
 * settle the event loop, then finish, fail or cancel a play by hand and settle again, so each
 * waiting state can be inspected. The routing tests hold a request open in a fake engine, check
 * where it arrived, and then complete or fail it.
 */
#include "app/runtime/routing_tts_provider.h"
#include "app/runtime/serialized_tts_playback.h"
#include "speech_gate_test_support.h"

#include "core/common/lumora_exception.h"
#include "support/await_task.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Chat speech and the summary voice, each with its own player behind one gate.
class SpeechGateTest : public ::testing::Test {
protected:
    SpeechGateTest()
    {
        auto chat = std::make_unique<FakeTtsPlayback>();
        auto summary = std::make_unique<FakeTtsPlayback>();
        // The raw pointers are taken before the moves below, which leave both unique_ptrs empty.
        // They let a test drive the fakes after the wrapped playbacks have taken ownership.
        chatPlayer = chat.get();
        summaryPlayer = summary.get();
        chatPlayback = coordinator.wrap(std::move(chat));
        summaryPlayback = coordinator.wrap(std::move(summary));
    }

    // Settles the loop and checks that never more than one utterance sounds.
    void settle()
    {
        settleSpeechGate();
        // The sum runs over both players, since the gate's promise spans them. Zero is allowed, so
        // this also holds once the last play has ended.
        EXPECT_LE(soundingPlays(*chatPlayer) + soundingPlays(*summaryPlayer), 1);
    }

    // Declared before the playbacks it wraps, so it is destroyed after them.
    TtsPlaybackCoordinator coordinator;
    // Not owned: the pointer is good only as long as the wrapped playback or one of its runs holds
    // the player.
    FakeTtsPlayback *chatPlayer = nullptr;
    FakeTtsPlayback *summaryPlayer = nullptr;
    std::unique_ptr<TtsPlayback> chatPlayback;
    std::unique_ptr<TtsPlayback> summaryPlayback;
};

// Lists the whole history, ended plays included, so after A and then B it gives both in starting
// order. The audio id equals the utterance passed to startSpeechGatePlay().
QStringList gatePlayedTexts(const FakeTtsPlayback &player)
{
    QStringList texts;
    for (const auto &play : player.plays())
        texts.append(play->audio.id());
    return texts;
}

} // namespace

TEST_F(SpeechGateTest, ChatAndSummaryPlayInArrivalOrderWithoutOverlap)
{
    const auto chatA = startSpeechGatePlay(*chatPlayback, QStringLiteral("A"), TtsCancellationToken());
    settle();
    ASSERT_EQ(gatePlayedTexts(*chatPlayer), QStringList{QStringLiteral("A")});

    // S and B are both called before the loop turns, so only the order of the calls can decide who
    // goes first.
    const auto summaryS = startSpeechGatePlay(*summaryPlayback, QStringLiteral("S"), TtsCancellationToken());
    const auto chatB = startSpeechGatePlay(*chatPlayback, QStringLiteral("B"), TtsCancellationToken());
    settle();
    EXPECT_TRUE(summaryPlayer->plays().empty()) << "the summary waits while A plays";
    EXPECT_EQ(chatPlayer->plays().size(), 1u);

    // Ending A frees the turn. The chat player is idle now and B wants it, yet S goes first: there
    // is one queue for both players, not one for each.
    chatPlayer->finish(chatPlayer->lastPlay());
    settle();
    EXPECT_TRUE(chatA->done);
    ASSERT_EQ(gatePlayedTexts(*summaryPlayer), QStringList{QStringLiteral("S")});
    EXPECT_EQ(chatPlayer->plays().size(), 1u) << "B waits behind S";

    summaryPlayer->finish(summaryPlayer->lastPlay());
    settle();
    EXPECT_TRUE(summaryS->done);
    EXPECT_EQ(gatePlayedTexts(*chatPlayer), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));

    chatPlayer->finish(chatPlayer->lastPlay());
    settle();
    EXPECT_TRUE(chatB->done);
    EXPECT_FALSE(chatA->error || summaryS->error || chatB->error);
}

TEST_F(SpeechGateTest, RunsCalledBackToBackAreServedInCallOrder)
{
    // The loop does not turn between these three calls, so a run has to take its place in the
    // queue during play() itself. Taking it on a later resumption would leave the order to the
    // event loop.
    const auto first = startSpeechGatePlay(*summaryPlayback, QStringLiteral("1"), TtsCancellationToken());
    const auto second = startSpeechGatePlay(*chatPlayback, QStringLiteral("2"), TtsCancellationToken());
    const auto third = startSpeechGatePlay(*summaryPlayback, QStringLiteral("3"), TtsCancellationToken());
    settle();
    ASSERT_EQ(gatePlayedTexts(*summaryPlayer), QStringList{QStringLiteral("1")});
    EXPECT_TRUE(chatPlayer->plays().empty());

    summaryPlayer->finish(summaryPlayer->lastPlay());
    settle();
    ASSERT_EQ(gatePlayedTexts(*chatPlayer), QStringList{QStringLiteral("2")});
    EXPECT_EQ(summaryPlayer->plays().size(), 1u);

    chatPlayer->finish(chatPlayer->lastPlay());
    settle();
    EXPECT_EQ(gatePlayedTexts(*summaryPlayer), (QStringList{QStringLiteral("1"), QStringLiteral("3")}));
    summaryPlayer->finish(summaryPlayer->lastPlay());
    settle();
    EXPECT_TRUE(first->done && second->done && third->done);
}

TEST_F(SpeechGateTest, RunCancelledWhileWaitingPlaysNothingAndFreesItsTurn)
{
    const auto playing = startSpeechGatePlay(*chatPlayback, QStringLiteral("A"), TtsCancellationToken());
    const TtsCancellationToken summaryToken;
    const auto waiting = startSpeechGatePlay(*summaryPlayback, QStringLiteral("S"), summaryToken);
    const auto behind = startSpeechGatePlay(*chatPlayback, QStringLiteral("B"), TtsCancellationToken());
    settle();

    // S is in the queue but has not reached its player, so there is no play to end yet.
    summaryToken.cancel();
    settle();
    EXPECT_FALSE(waiting->done) << "a cancelled run still waits for its turn";
    EXPECT_EQ(chatPlayer->plays().size(), 1u);

    // One finish moves the queue on by two places: S gets its turn, ends as cancelled without
    // touching its player, and B starts within the same settle().
    chatPlayer->finish(chatPlayer->lastPlay());
    settle();
    EXPECT_TRUE(waiting->done);
    EXPECT_TRUE(endedWithCancellation(*waiting));
    EXPECT_TRUE(summaryPlayer->plays().empty());
    EXPECT_EQ(gatePlayedTexts(*chatPlayer), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    chatPlayer->finish(chatPlayer->lastPlay());
    settle();
    EXPECT_TRUE(behind->done);
    EXPECT_FALSE(behind->error);
}

TEST_F(SpeechGateTest, FailedPlayGoesToItsCallerAndTheNextRunStillPlays)
{
    const auto failing = startSpeechGatePlay(*summaryPlayback, QStringLiteral("S"), TtsCancellationToken());
    const auto next = startSpeechGatePlay(*chatPlayback, QStringLiteral("A"), TtsCancellationToken());
    settle();
    // A failure must give up the turn just as a normal end does; otherwise A would wait forever.
    summaryPlayer->fail(summaryPlayer->lastPlay(), QStringLiteral("player broke"));
    settle();

    ASSERT_TRUE(failing->done);
    // Fatal, because the text below is read from this exception pointer.
    ASSERT_TRUE(failing->error);
    EXPECT_EQ(exceptionText(failing->error), QStringLiteral("Bad state: player broke"));
    ASSERT_EQ(gatePlayedTexts(*chatPlayer), QStringList{QStringLiteral("A")});
    chatPlayer->finish(chatPlayer->lastPlay());
    settle();
    EXPECT_TRUE(next->done);
    // The failure of S stays with the caller of S and does not leak into the run behind it.
    EXPECT_FALSE(next->error);
}

TEST_F(SpeechGateTest, CancelledPlayingRunLetsTheNextOneIn)
{
    const TtsCancellationToken chatToken;
    const auto playing = startSpeechGatePlay(*chatPlayback, QStringLiteral("A"), chatToken);
    const auto summary = startSpeechGatePlay(*summaryPlayback, QStringLiteral("S"), TtsCancellationToken());
    settle();
    // No finish() follows: cancelling the sounding play is itself what ends it and frees the turn.
    // A run cancelled while still waiting, by contrast, keeps its place until its turn comes.
    chatToken.cancel();
    settle();
    EXPECT_TRUE(endedWithCancellation(*playing));
    EXPECT_EQ(gatePlayedTexts(*summaryPlayer), QStringList{QStringLiteral("S")});
    summaryPlayer->finish(summaryPlayer->lastPlay());
    settle();
    EXPECT_TRUE(summary->done);
}

TEST_F(SpeechGateTest, StopAndDisposeReachOnlyTheirOwnPlayerAtOnce)
{
    const auto summary = startSpeechGatePlay(*summaryPlayback, QStringLiteral("S"), TtsCancellationToken());
    const auto chat = startSpeechGatePlay(*chatPlayback, QStringLiteral("A"), TtsCancellationToken());
    settle();

    // Not queued behind the playing summary, and the summary plays on.
    awaitTask(chatPlayback->stop());
    // The stop reached the chat player although A was still waiting behind S, so control calls do
    // not take a place in the queue.
    EXPECT_EQ(chatPlayer->stopCount(), 1);
    EXPECT_EQ(summaryPlayer->stopCount(), 0);
    EXPECT_EQ(soundingPlays(*summaryPlayer), 1);

    // The summary is still playing at this point, so dispose() does not wait for the turn either.
    awaitTask(summaryPlayback->dispose());
    EXPECT_TRUE(summaryPlayer->disposed());
    EXPECT_FALSE(chatPlayer->disposed());

    summaryPlayer->finish(summaryPlayer->lastPlay());
    settle();
    // A was only waiting when its playback was stopped, and it still gets its turn after S.
    chatPlayer->finish(chatPlayer->lastPlay());
    settle();
    EXPECT_TRUE(summary->done && chat->done);
}

TEST_F(SpeechGateTest, PlaybackDestroyedWhileItsRunWaitsKeepsItsPlayerForThatRun)
{
    const auto summary = startSpeechGatePlay(*summaryPlayback, QStringLiteral("S"), TtsCancellationToken());
    const auto chat = startSpeechGatePlay(*chatPlayback, QStringLiteral("A"), TtsCancellationToken());
    settle();
    chatPlayback.reset(); // the owner lets go of the chat playback while A waits

    summaryPlayer->finish(summaryPlayer->lastPlay());
    settle();
    // Reading through the raw pointer is valid here only because the waiting run keeps the player
    // alive after the playback is gone.
    ASSERT_EQ(gatePlayedTexts(*chatPlayer), QStringList{QStringLiteral("A")});
    chatPlayer->finish(chatPlayer->lastPlay());
    // The run was the player's last holder: it goes with the run.
    chatPlayer = nullptr;
    // Calls the free function and not the fixture's settle(), which would dereference the chat
    // pointer that was just cleared.
    settleSpeechGate();
    EXPECT_TRUE(chat->done);
    EXPECT_FALSE(chat->error);
}

namespace {

// The voice id is optional so that "no voice given" and "an empty voice" can be separate rows.
struct VoiceRoutingCase {
    const char *name;
    std::optional<QString> voiceId;
    RoutingTtsProvider::Route route;
};

class RoutingTtsProviderTest : public ::testing::TestWithParam<VoiceRoutingCase> {
protected:
    FakeTtsProvider &engine(RoutingTtsProvider::Route route)
    {
        // Without a default label a compiler can warn when a route is added. The gateway case
        // leaves the switch, so the function still returns on every path.
        switch (route) {
        case RoutingTtsProvider::Route::windows:
            return windows;
        case RoutingTtsProvider::Route::gemini:
            return gemini;
        case RoutingTtsProvider::Route::gateway:
            break;
        }
        return gateway;
    }

    // The fakes stand before the router because it works on these very objects: they must exist
    // when it is built and outlive it.
    FakeTtsProvider gateway;
    FakeTtsProvider gemini;
    FakeTtsProvider windows;
    RoutingTtsProvider routing{gateway, gemini, windows};
};

} // namespace

TEST_P(RoutingTtsProviderTest, SendsTheRequestUnchangedToTheEngineOfItsPrefix)
{
    const VoiceRoutingCase &row = GetParam();
    EXPECT_EQ(RoutingTtsProvider::routeFor(row.voiceId), row.route);

    const TtsCancellationToken token;
    auto synthesis = routing.synthesize(token, TtsSynthesisRequest{QStringLiteral("hello"), row.voiceId});
    FakeTtsProvider &expected = engine(row.route);
    // The request has arrived without the loop turning or the task being awaited. The check is
    // fatal because front() needs an element.
    ASSERT_EQ(expected.calls().size(), 1u);
    EXPECT_EQ(expected.calls().front()->request, (TtsSynthesisRequest{QStringLiteral("hello"), row.voiceId}));
    // A total of one over all three engines shows that no other engine was asked as well.
    EXPECT_EQ(gateway.calls().size() + gemini.calls().size() + windows.calls().size(), 1u);

    // The answer is given before the task is awaited, since the fake leaves the request open until
    // the test settles it.
    expected.complete(expected.calls().front());
    const TtsAudio audio = awaitTask(std::move(synthesis));
    EXPECT_EQ(audio.id(), QStringLiteral("hello"));
}

// The prefix must match exactly, in lower case, with its colon, and at the very start; everything
// else goes to the gateway. So "windows:" with nothing behind it still selects the Windows engine,
// while "Windows:David", "windowsDavid" and " gemini:Kore" do not match. An unknown prefix such as
// "azure:" is no error.
INSTANTIATE_TEST_SUITE_P(
    VoiceIds, RoutingTtsProviderTest,
    ::testing::Values(
        VoiceRoutingCase{"NoVoice", std::nullopt, RoutingTtsProvider::Route::gateway},
        VoiceRoutingCase{"EmptyVoice", QString(), RoutingTtsProvider::Route::gateway},
        VoiceRoutingCase{"HostedVoice", QStringLiteral("en-US-Nova"), RoutingTtsProvider::Route::gateway},
        VoiceRoutingCase{"WindowsVoice", QStringLiteral("windows:espeak:en"), RoutingTtsProvider::Route::windows},
        VoiceRoutingCase{"BareWindowsPrefix", QStringLiteral("windows:"), RoutingTtsProvider::Route::windows},
        VoiceRoutingCase{"GeminiVoice", QStringLiteral("gemini:Kore"), RoutingTtsProvider::Route::gemini},
        VoiceRoutingCase{"CapitalisedWindowsPrefix", QStringLiteral("Windows:David"), RoutingTtsProvider::Route::gateway},
        VoiceRoutingCase{"CapitalisedGeminiPrefix", QStringLiteral("GEMINI:Kore"), RoutingTtsProvider::Route::gateway},
        VoiceRoutingCase{"PrefixWithoutColon", QStringLiteral("windowsDavid"), RoutingTtsProvider::Route::gateway},
        VoiceRoutingCase{"OtherPrefix", QStringLiteral("azure:Jenny"), RoutingTtsProvider::Route::gateway},
        VoiceRoutingCase{"LeadingBlank", QStringLiteral(" gemini:Kore"), RoutingTtsProvider::Route::gateway}),
    [](const ::testing::TestParamInfo<VoiceRoutingCase> &paramInfo) { return std::string(paramInfo.param.name); });

TEST(RoutingTtsProvider, PassesAnEngineFailureThroughAndDisposesNoEngine)
{
    FakeTtsProvider gateway;
    FakeTtsProvider gemini;
    FakeTtsProvider windows;
    RoutingTtsProvider routing(gateway, gemini, windows);

    auto synthesis = routing.synthesize(TtsCancellationToken(),
                                        TtsSynthesisRequest{QStringLiteral("hi"), QStringLiteral("gemini:Kore")});
    gemini.fail(gemini.calls().front(), QStringLiteral("Set a Gemini API key in TTS settings."));
    try {
        awaitTask(std::move(synthesis));
        // Non-fatal, so the disposal check at the end still runs if the failure did not come
        // through.
        ADD_FAILURE() << "expected the engine's failure";
    } catch (const std::exception &error) {
        EXPECT_EQ(exceptionText(error), QStringLiteral("Bad state: Set a Gemini API key in TTS settings."));
    }

    // Disposing the router leaves the engines usable: they belong to whoever created them, here
    // the test.
    awaitTask(routing.dispose());
    EXPECT_FALSE(gateway.disposed() || gemini.disposed() || windows.disposed());
}
