/*
 * Tests how synthesized speech is played: through a routed media player, through a WAV-file
 * process when opening that player fails, and through real libmpv with a null output. Plays run as
 * coroutines started by launch(), which records their end in an Outcome the test can poll.
 * Scripted tests alternate between acting on a fake, moving the virtual clock and delivering
 * posted events, so limits of many seconds cost no real time. Sounds are silent WAVs built in
 * memory, whose size and id prefix drive the expectations. Fixtures own the clock, the launcher
 * and the temporary folder that the playback under test uses.
 */
#include "features/tts/application/tts_controller.h"
#include "features/tts/data/mpv_client_library.h"
#include "features/tts/data/mpv_tts_audio_player.h"
#include "features/tts/data/player_tts_audio_output_backend.h"
#include "features/tts/data/process_wave_player_launcher.h"
#include "features/tts/data/routed_player_tts_playback.h"
#include "features/tts/data/wave_file_tts_playback.h"
#include "features/tts/domain/wav_duration.h"

#include "core/common/lumora_exception.h"
#include "core/events/application/unified_event_bus.h"
#include "core/events/domain/payloads/chat_message_payload.h"

#include "support/await_task.h"
#include "support/fake_tts_audio_player.h"
#include "support/fake_tts_process.h"
#include "support/file_modes.h"
#include "support/qt_printers.h"
#include "support/virtual_clock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <algorithm>

using namespace std::chrono_literals;

namespace {

// A silent 16-bit mono WAV at 8 kHz. `declaredDataSize` overrides the size
// written in the data chunk's header.
QByteArray makeWav(std::chrono::milliseconds length, std::optional<quint32> declaredDataSize = std::nullopt,
                   bool withListChunk = false)
{
    // Each millisecond takes 16 bytes (8000 samples of 2 bytes a second), so 1500 ms gives 24000
    // data bytes. The product is computed in 32 bits and would wrap for lengths above about 268
    // seconds; the longest sound here is 90 seconds.
    const quint32 sampleRate = 8000;
    const quint32 dataSize = static_cast<quint32>(length.count()) * sampleRate * 2 / 1000;
    QByteArray wav;
    auto u32 = [&wav](quint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        wav.append(b, 4);
    };
    auto u16 = [&wav](quint16 v) {
        char b[2];
        qToLittleEndian(v, b);
        wav.append(b, 2);
    };
    wav.append("RIFF");
    u32(0); // patched below
    wav.append("WAVE");
    wav.append("fmt ");
    u32(16);
    u16(1);
    u16(1);
    u32(sampleRate);
    u32(sampleRate * 2);
    u16(2);
    u16(16);
    if (withListChunk) {
        wav.append("LIST");
        // The chunk declares 3 bytes but takes up 4, because RIFF pads odd chunks without counting
        // the pad. A reader that steps by the declared size alone lands one byte early and misses
        // the data chunk.
        u32(3);
        wav.append("abc", 3);
        wav.append('\0'); // pad to an even size
    }
    wav.append("data");
    // Only the declared size changes here. The bytes appended next always match the requested
    // length, which is how a test gets a header that disagrees with its contents.
    u32(declaredDataSize.value_or(dataSize));
    wav.append(QByteArray(static_cast<qsizetype>(dataSize), '\0'));
    // The RIFF size leaves out its own 8-byte header and is known only once all chunks are
    // written, so it goes in last, over the placeholder at offset 4.
    qToLittleEndian<quint32>(static_cast<quint32>(wav.size() - 8), wav.data() + 4);
    return wav;
}

TtsAudio audio(const QString &id, std::chrono::milliseconds length)
{
    return TtsAudio(id, makeWav(length), length);
}

// The end state of a launched play. It is shared between the test and the coroutine, so either may
// let go of it first.
struct Outcome {
    bool done = false;
    std::exception_ptr error;
    QString errorText() const { return error ? exceptionText(error) : QString(); }
};

// Starts a task without waiting for it. The task and the outcome are passed as parameters, not
// captured: parameters are moved into the coroutine frame, while captures would die with the
// temporary lambda at the end of the statement, before a suspended play resumes.
std::shared_ptr<Outcome> launch(QCoro::Task<void> task)
{
    auto outcome = std::make_shared<Outcome>();
    [](QCoro::Task<void> running, std::shared_ptr<Outcome> into) -> QCoro::Task<void> {
        try {
            co_await std::move(running);
        } catch (...) {
            into->error = std::current_exception();
        }
        // Set after the error is stored and on both paths, so a test that sees done can rely on
        // error being final.
        into->done = true;
    }(std::move(task), outcome);
    return outcome;
}

// Delivers queued Qt events so that suspended coroutines can go on. The number of rounds is fixed,
// so a play that never ends makes the test fail on its own assertion and does not hang it. No
// virtual time passes here.
void settlePlayback()
{
    for (int i = 0; i < 20; ++i)
        QCoreApplication::sendPostedEvents();
}

// True only for a cancellation. Success and other errors both give false, so a play that failed
// for another reason does not pass as cancelled.
bool isCancelled(const std::shared_ptr<Outcome> &outcome)
{
    try {
        // The check is needed because rethrowing a null exception_ptr is undefined.
        if (outcome->error)
            std::rethrow_exception(outcome->error);
    } catch (const TtsCancelledException &) {
        return true;
    } catch (...) {
    }
    return false;
}

// --- WAV duration ----------------------------------------------------------------

TEST(WavDuration, ComesFromTheBytesPresentWhenTheHeaderLies)
{
    EXPECT_EQ(wavDuration(makeWav(1500ms)), std::chrono::microseconds(1'500'000));
    // The extra chunk before the data has an odd size, so this also covers the pad byte.
    EXPECT_EQ(wavDuration(makeWav(250ms, std::nullopt, true)), std::chrono::microseconds(250'000));
    // Streaming writers leave 0 or 0xFFFFFFFF; a cut-off file declares more than it has.
    EXPECT_EQ(wavDuration(makeWav(800ms, 0)), std::chrono::microseconds(800'000));
    EXPECT_EQ(wavDuration(makeWav(800ms, 0xFFFFFFFFu)), std::chrono::microseconds(800'000));
    // Declares 960000 bytes, a full minute, while only 12800 are present: 12800 / 16000 gives 0.8
    // seconds.
    EXPECT_EQ(wavDuration(makeWav(800ms, 16000 * 60)), std::chrono::microseconds(800'000));
    // A header that declares less than present is believed.
    EXPECT_EQ(wavDuration(makeWav(800ms, 1600)), std::chrono::microseconds(100'000));
    // The explicit length of 16 keeps the embedded zero bytes, at which a plain C string would
    // end. There is neither a format chunk nor a data size, so no duration can be given.
    EXPECT_FALSE(wavDuration(QByteArray("RIFF\0\0\0\0WAVEdata", 16)));
    EXPECT_FALSE(wavDuration(QByteArray("not a wav at all")));
}

// --- Routed playback with a scripted player ------------------------------------

class RoutedPlayback : public ::testing::Test {
protected:
    // Builds the real routed playback over fake players and a fake process launcher. The callbacks
    // read the fixture's fields when called, so a test can change the device, volume or script
    // after construction and the next use sees it.
    RoutedPlayback()
    {
        auto fallback = std::make_unique<WaveFileTtsPlayback>(clock, launcher, [this] { return temp.path(); });
        playback = std::make_unique<RoutedPlayerTtsPlayback>(
            clock,
            [this] {
                auto player = std::make_shared<FakeTtsAudioPlayer>();
                // The script runs before the player is handed over, so faults it sets are in place
                // for the first device or open call.
                script(*player);
                // The test keeps its own reference, so it can still inspect a player the playback
                // has released.
                players.push_back(player);
                return std::static_pointer_cast<TtsAudioPlayer>(player);
            },
            std::move(fallback), [this] { return deviceId; },
            [](const QString &id) { return id == "hdmi" ? QStringLiteral("HDMI Output") : id; },
            [this] { return volume; });
    }

    // Starts a play and lets it run as far as it can without time passing. It usually returns with
    // the play still waiting, so callers check done themselves.
    std::shared_ptr<Outcome> play(const TtsAudio &played, const TtsCancellationToken &token = {})
    {
        auto outcome = launch(playback->play(played, token));
        settlePlayback();
        return outcome;
    }

    // Moves the clock first and settles afterwards, so that coroutines woken by a due timer have
    // run before the test looks.
    void advance(Clock::Duration by)
    {
        clock.advance(by);
        settlePlayback();
    }

    VirtualClock clock;
    QTemporaryDir temp;
    FakeWavePlayerLauncher launcher;
    // Applied when a player is created, which happens during a play, so a test has to set it
    // before the play that needs a new player.
    std::function<void(FakeTtsAudioPlayer &)> script = [](FakeTtsAudioPlayer &) {};
    std::vector<std::shared_ptr<FakeTtsAudioPlayer>> players;
    QString deviceId = QStringLiteral("auto");
    double volume = 1.0;
    // Declared last so that it is destroyed first, while the clock, the launcher and the fields
    // its callbacks read still exist.
    std::unique_ptr<RoutedPlayerTtsPlayback> playback;
};

TEST_F(RoutedPlayback, RoutesSetsTheVolumeAndEndsAfterTheTail)
{
    deviceId = "hdmi";
    volume = 0.5;
    const auto outcome = play(audio("gemini-1", 1500ms));
    ASSERT_EQ(players.size(), 1u);
    // The whole log is compared, so the order counts too: device and volume are set before the
    // sound opens. A volume of 0.5 becomes 50, and 24044 is 24000 data bytes plus the 44-byte
    // header.
    EXPECT_EQ(players[0]->log, QStringList({"device hdmi|HDMI Output", "volume 50", "open 24044"}));
    players[0]->finishMedia();
    settlePlayback();
    EXPECT_FALSE(outcome->done); // the 180 ms tail
    // Stopping at 179 ms and then adding 1 ms pins the tail to exactly 180 ms.
    advance(179ms);
    EXPECT_FALSE(outcome->done);
    advance(1ms);
    EXPECT_TRUE(outcome->done);
    EXPECT_FALSE(outcome->error);
    // Hosted and Gemini audio keep the player for the next play.
    deviceId = "auto";
    const auto next = play(audio("gemini-2", 100ms));
    EXPECT_EQ(players.size(), 1u);
    // The log is a string list, so this matches a whole entry: for "auto" the name after the bar
    // must be empty.
    EXPECT_TRUE(players[0]->log.contains("device auto|"));
}

TEST_F(RoutedPlayback, AWindowsVoicesPlayerIsReleasedAfterThePlay)
{
    // The media ends as soon as it opens, which leaves only the 180 ms tail to wait for.
    script = [](FakeTtsAudioPlayer &player) { player.completeOnOpen = true; };
    const auto outcome = play(audio("windows-1", 100ms));
    advance(180ms);
    ASSERT_TRUE(outcome->done);
    EXPECT_FALSE(outcome->error);
    EXPECT_EQ(playback->player(), nullptr);
    EXPECT_TRUE(players[0]->disposed);
    // The "gemini-" sound has to create a second player, because the one used for the "windows-"
    // sound is gone.
    play(audio("gemini-1", 100ms));
    EXPECT_EQ(players.size(), 2u);
}

TEST_F(RoutedPlayback, AnIdlePlayerIsReleasedAfterItsIdleTimeAndAPlayMakesANewOne)
{
    script = [](FakeTtsAudioPlayer &player) { player.completeOnOpen = true; };
    play(audio("gemini-1", 100ms));
    advance(RoutedPlayerTtsPlayback::tailDelay);
    // A play within the idle time keeps the player and starts the time again.
    advance(RoutedPlayerTtsPlayback::idleRelease - 1s);
    const auto second = play(audio("gemini-2", 100ms));
    advance(RoutedPlayerTtsPlayback::tailDelay);
    ASSERT_TRUE(second->done);
    // Had the idle time not started again with the second play, it would have run out less than a
    // second after that play began, and the player would be gone by now.
    advance(RoutedPlayerTtsPlayback::idleRelease - 1ms);
    ASSERT_EQ(players.size(), 1u);
    EXPECT_FALSE(players[0]->disposed);
    EXPECT_NE(playback->player(), nullptr);
    advance(1ms);
    EXPECT_TRUE(players[0]->disposed);
    EXPECT_EQ(playback->player(), nullptr);
    const auto third = play(audio("gemini-3", 100ms));
    advance(RoutedPlayerTtsPlayback::tailDelay);
    EXPECT_TRUE(third->done);
    EXPECT_FALSE(third->error);
    EXPECT_EQ(players.size(), 2u);
}

TEST_F(RoutedPlayback, APlayLongerThanTheIdleTimeKeepsItsPlayer)
{
    // The idle time must not count while a sound is playing. The 80 seconds prove this only as
    // long as idleRelease is shorter than that.
    const auto outcome = play(audio("gemini-1", 90s));
    advance(80s);
    ASSERT_FALSE(outcome->done);
    EXPECT_FALSE(players[0]->disposed);
    players[0]->finishMedia();
    settlePlayback();
    advance(RoutedPlayerTtsPlayback::tailDelay);
    EXPECT_TRUE(outcome->done);
    EXPECT_FALSE(outcome->error);
    EXPECT_FALSE(players[0]->disposed);
    // The full idle time passes again after the end of the play before the player goes.
    advance(RoutedPlayerTtsPlayback::idleRelease);
    EXPECT_TRUE(players[0]->disposed);
}

// Installed voices give "windows-" audio at once, so a queue of them plays
// through the routed playback whose player goes after every play.
class InstalledVoiceProvider final : public TtsProvider {
public:
    // Finishes without suspending. Both sounds last 400 ms, so each shows up in a player's log as
    // "open 6444": 400 * 16 + 44.
    QCoro::Task<TtsAudio> synthesize(TtsCancellationToken, TtsSynthesisRequest) override
    {
        co_return audio(QStringLiteral("windows-%1").arg(++made), 400ms);
    }
    QCoro::Task<void> dispose() override { co_return; }
    int made = 0;
};

// The speech queue's "Skip current" over the real controller and playback:
// the player answers stops late and fails the ones still waiting when it is
// disposed, as the media player does.
TEST_F(RoutedPlayback, SkippingAnInstalledVoiceIsNoFailureAndTheNextItemPlays)
{
    // Stops stay unanswered until answerStops() is called or the player is disposed.
    script = [](FakeTtsAudioPlayer &player) { player.holdStops = true; };
    UnifiedEventBus bus;
    InstalledVoiceProvider voices;
    // Created after the bus and the voices it refers to, so it is destroyed before them.
    TtsController speech(
        bus, false, TtsTextSettings(), [](const QString &) { return false; }, [](const PlatformUser &) { return true; },
        *playback, voices,
        [](const PlatformUser &user) {
            return ResolvedPlatformUser(user.platform(), user.platformUserId(), user.displayName(), user.displayName());
        },
        [](const PlatformUser &) -> std::optional<QString> { return std::nullopt; });
    speech.start();
    awaitTask(speech.setEnabled(true));
    for (int i = 1; i <= 2; ++i) {
        const PlatformUser viewer(StreamPlatform::twitch, QStringLiteral("viewer-%1").arg(i), QStringLiteral("Viewer"));
        bus.publish(UnifiedEvent(QStringLiteral("event-%1").arg(i), 1, UnifiedEventType::chatMessage,
                                 StreamPlatform::twitch, std::nullopt, std::nullopt, std::nullopt, UtcTime::fromMicros(1),
                                 UtcTime::fromMicros(2), i, viewer,
                                 std::make_shared<ChatMessagePayload>(QStringLiteral("hello %1").arg(i)),
                                 EventPolicyDecision{.ttsAllowed = true}));
    }
    ASSERT_TRUE(waitUntil([&] { return players.size() == 1 && players[0]->log.contains("open 6444"); }));
    // The item being played still counts as queued.
    ASSERT_EQ(speech.snapshot().items.size(), 2u);

    const auto skipped = launch(speech.skipCurrent());
    settlePlayback();
    // Nobody calls answerStops() on the first player, so the skip can only finish because
    // disposing the player ends the waiting stop. That failure must not show up as the skip's
    // error.
    ASSERT_TRUE(skipped->done);
    EXPECT_EQ(skipped->errorText(), QString()) << "the skip worked";
    EXPECT_TRUE(players[0]->disposed) << "the skipped voice's player is released";
    EXPECT_EQ(speech.snapshot().skipped, 1);
    EXPECT_FALSE(speech.snapshot().lastError);
    ASSERT_TRUE(waitUntil([&] { return players.size() == 2 && players[1]->log.contains("open 6444"); }))
        << "the next item plays on a new player";
    EXPECT_EQ(speech.snapshot().failed, 0);

    // A stop the player answers late but while it still runs stays a stop.
    const auto stopped = launch(playback->stop());
    settlePlayback();
    EXPECT_FALSE(stopped->done);
    players[1]->answerStops();
    settlePlayback();
    EXPECT_TRUE(stopped->done);
    EXPECT_FALSE(stopped->error);
    // Disposal is awaited while the bus, the voices and the playback are still alive.
    awaitTask(speech.dispose());
}

struct TimeoutCase {
    std::chrono::milliseconds length;
    Clock::Duration timeout;
    const char *message;
};

// GoogleTest prints the parameter with this; without it, a failure would show the raw bytes of the
// struct.
std::ostream &operator<<(std::ostream &out, const TimeoutCase &c) { return out << c.length.count() << " ms"; }

class PlayTimeout : public RoutedPlayback, public ::testing::WithParamInterface<TimeoutCase> {};

TEST_P(PlayTimeout, FailsWhenTheEndDoesNotCome)
{
    const TimeoutCase &c = GetParam();
    // Checks the computed limit by itself first, then that a real play keeps to it to the
    // millisecond. The fake opens normally but never reports an end.
    EXPECT_EQ(RoutedPlayerTtsPlayback::playTimeout(c.length), c.timeout);
    const auto outcome = play(audio("gemini-1", c.length));
    advance(c.timeout - 1ms);
    EXPECT_FALSE(outcome->done);
    advance(1ms);
    ASSERT_TRUE(outcome->done);
    EXPECT_EQ(outcome->errorText(), QString::fromUtf8(c.message));
    EXPECT_TRUE(launcher.processes.empty());
}

// The limits leave 8.5 and 6 seconds beyond the sound, so the limit is not simply the length plus
// a fixed margin.
INSTANTIATE_TEST_SUITE_P(
    Lengths, PlayTimeout,
    ::testing::Values(TimeoutCase{1500ms, 10s, "Bad state: TTS playback timed out after 10 seconds (WAV duration 1500 ms)."},
                      TimeoutCase{9000ms, 15s, "Bad state: TTS playback timed out after 15 seconds (WAV duration 9000 ms)."}));

// The fallback is only for a sound that could not be opened. Once it is open, an error ends the
// play, since the WAV player would start the same sound again from its beginning.
TEST_F(RoutedPlayback, AnErrorAfterTheOpenFailsThePlayWithoutTheFallback)
{
    const auto outcome = play(audio("gemini-1", 1000ms));
    players[0]->reportError("audio device lost");
    settlePlayback();
    ASSERT_TRUE(outcome->done);
    EXPECT_EQ(outcome->errorText(), "Bad state: Audio playback failed: audio device lost");
    EXPECT_TRUE(launcher.processes.empty());
}

// A way for opening to go wrong, with the virtual time that must pass before the fallback starts:
// none for an outright error, 8 seconds for a call that never answers.
struct OpenFailure {
    const char *name;
    std::function<void(FakeTtsAudioPlayer &)> script;
    Clock::Duration wait;
};

std::ostream &operator<<(std::ostream &out, const OpenFailure &c) { return out << c.name; }

class FallbackAfterOpenFailure : public RoutedPlayback, public ::testing::WithParamInterface<OpenFailure> {};

TEST_P(FallbackAfterOpenFailure, PlaysTheSameAudioThroughTheWavPlayer)
{
    script = GetParam().script;
    const TtsAudio played = audio("gemini-1", 500ms);
    const auto outcome = play(played);
    advance(GetParam().wait);
    ASSERT_EQ(launcher.processes.size(), 1u);
    const auto process = launcher.processes[0];
    EXPECT_TRUE(process->fileAtStart);
    // The file is read while the fake process is still running, because the playback deletes it
    // once the process has exited.
    QFile file(process->path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), played.bytes());
    file.close();
    // The routed player is told to stop as well, so a late answer to a hung open does not leave
    // two players on the same sound.
    EXPECT_TRUE(players[0]->log.contains("stop"));
    EXPECT_FALSE(outcome->done);
    process->exit(0, {});
    settlePlayback();
    ASSERT_TRUE(outcome->done);
    EXPECT_FALSE(outcome->error);
    EXPECT_FALSE(QFile::exists(process->path));
}

// The last argument turns each row's name into the test's name, so names may hold only letters,
// digits and underscores and must be unique.
INSTANTIATE_TEST_SUITE_P(
    Failures, FallbackAfterOpenFailure,
    ::testing::Values(
        OpenFailure{"device_fails", [](FakeTtsAudioPlayer &p) { p.deviceError = QStringLiteral("no such device"); },
                    0ms},
        OpenFailure{"device_hangs", [](FakeTtsAudioPlayer &p) { p.hangDevice = true; }, 8s},
        OpenFailure{"open_fails", [](FakeTtsAudioPlayer &p) { p.openError = QStringLiteral("bad media"); }, 0ms},
        OpenFailure{"open_hangs", [](FakeTtsAudioPlayer &p) { p.hangOpen = true; }, 8s}),
    [](const auto &row) { return std::string(row.param.name); });

TEST_F(RoutedPlayback, CancellingDuringTheTailEndsAtOnce)
{
    TtsCancellationToken token;
    const auto outcome = play(audio("gemini-1", 500ms), token);
    players[0]->finishMedia();
    settlePlayback();
    advance(100ms);
    ASSERT_FALSE(outcome->done);
    // Cancelled 100 ms into the 180 ms tail, and the clock does not move again, so the play cannot
    // be waiting for the rest.
    token.cancel();
    settlePlayback();
    ASSERT_TRUE(outcome->done);
    EXPECT_TRUE(isCancelled(outcome));
    EXPECT_TRUE(players[0]->log.contains("stop"));
}

TEST_F(RoutedPlayback, ACancelledFallbackLeavesNoProcessAndNoFile)
{
    // The open fails at once, so the fallback process is already running when play() returns.
    script = [](FakeTtsAudioPlayer &p) { p.openError = QStringLiteral("bad media"); };
    TtsCancellationToken token;
    const auto outcome = play(audio("gemini-1", 500ms), token);
    ASSERT_EQ(launcher.processes.size(), 1u);
    token.cancel();
    settlePlayback();
    ASSERT_TRUE(outcome->done);
    EXPECT_TRUE(isCancelled(outcome));
    EXPECT_TRUE(launcher.processes[0]->killed);
    EXPECT_TRUE(QDir(temp.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(RoutedPlayback, APlayAfterDisposalFails)
{
    awaitTask(playback->dispose());
    // The play's task is created before launch() is entered, so the error has to arrive through
    // the task and not be thrown by the call itself.
    const auto outcome = play(audio("gemini-1", 500ms));
    ASSERT_TRUE(outcome->done);
    EXPECT_EQ(outcome->errorText(), "Bad state: TTS audio playback is disposed.");
}

// --- The WAV-file player ---------------------------------------------------------

class WavePlayback : public ::testing::Test {
protected:
    VirtualClock clock;
    QTemporaryDir temp;
    FakeWavePlayerLauncher launcher;
    // The "waves" folder does not exist yet; the first play has to create it.
    WaveFileTtsPlayback playback{clock, launcher, [this] { return temp.path() + QStringLiteral("/waves"); }};
};

struct ExitCase {
    int code;
    const char *standardError;
    const char *expected;
};

std::ostream &operator<<(std::ostream &out, const ExitCase &c) { return out << "exit " << c.code; }

class WaveExit : public WavePlayback, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(WaveExit, ReportsTheExitCode)
{
    const auto outcome = launch(playback.play(audio("a", 200ms), TtsCancellationToken()));
    settlePlayback();
    ASSERT_EQ(launcher.processes.size(), 1u);
    // File names hold the clock's microseconds and a counter that starts at 1 for each playback.
    EXPECT_TRUE(launcher.processes[0]->path.startsWith(temp.path() + "/waves/lumora-tts-"));
    EXPECT_TRUE(launcher.processes[0]->path.endsWith("-1.wav"));
    launcher.processes[0]->exit(GetParam().code, QString::fromUtf8(GetParam().standardError));
    settlePlayback();
    ASSERT_TRUE(outcome->done);
    EXPECT_EQ(outcome->errorText(), QString::fromUtf8(GetParam().expected));
    // The file is removed whatever the exit code was.
    EXPECT_TRUE(QDir(temp.path() + "/waves").entryList(QDir::Files).isEmpty());
}

// Standard error is trimmed before it joins the message. "  device busy \n" becomes ": device
// busy", while " \n" leaves nothing and gives the short form ending in a full stop.
INSTANTIATE_TEST_SUITE_P(Codes, WaveExit,
                         ::testing::Values(ExitCase{0, "", ""},
                                           ExitCase{3, "  device busy \n", "Bad state: WAV playback failed (3): device busy"},
                                           ExitCase{2, " \n", "Bad state: WAV playback failed (2)."}));

TEST_F(WavePlayback, TheAudioIsPrivateAndAPlantedLinkFailsThePlayInsteadOfBeingWrittenThrough)
{
    // With this umask, default modes would come out as 0755 and 0644, so the stricter modes below
    // must be asked for explicitly.
    const ScopedUmask umask(022);
    const auto first = launch(playback.play(audio("a", 200ms), TtsCancellationToken()));
    settlePlayback();
    ASSERT_EQ(launcher.processes.size(), 1u);
    EXPECT_EQ(fileModeOf(temp.path() + "/waves"), 0700);
    EXPECT_EQ(fileModeOf(launcher.processes[0]->path), 0600);
    launcher.processes[0]->exit(0, QString());
    settlePlayback();
    ASSERT_TRUE(first->done);

    const QString victim = temp.filePath(QStringLiteral("victim.txt"));
    {
        QFile file(victim);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("keep me");
    }
    // The next file name can be worked out: the virtual clock has not moved since the first play,
    // and the counter is now 2.
    const QString next = QStringLiteral("%1/waves/lumora-tts-%2-2.wav").arg(temp.path()).arg(clock.now().micros());
    ASSERT_TRUE(QFile::link(victim, next));
    const auto second = launch(playback.play(audio("b", 200ms), TtsCancellationToken()));
    settlePlayback();
    ASSERT_TRUE(second->done);
    EXPECT_EQ(second->errorText(),
              QStringLiteral("Bad state: Could not create %1: something else already has that name.").arg(next));
    // Still only the first play's process: creating the file failed before anything was launched.
    EXPECT_EQ(launcher.processes.size(), 1u);
    QFile check(victim);
    ASSERT_TRUE(check.open(QIODevice::ReadOnly));
    EXPECT_EQ(check.readAll(), "keep me");
}

TEST_F(WavePlayback, FailsAfterDisposal)
{
    awaitTask(playback.dispose());
    EXPECT_THROW(awaitTask(playback.play(audio("a", 200ms), TtsCancellationToken())), StateError);
}

TEST(ProcessWavePlayer, RunsARealProcessWithThePathAsItsOwnArgument)
{
    // After "-c" and the script, the shell takes "player" as $0 and the appended path as $1. The
    // path comes back whole, spaces and semicolon included, only if it was passed as one argument
    // and never parsed as shell text.
    ProcessWavePlayerLauncher launcher({QStringLiteral("/bin/sh"),
                                        {QStringLiteral("-c"), QStringLiteral("echo \"no $1\" >&2; exit 4"),
                                         QStringLiteral("player")}});
    const auto process = launcher.start(QStringLiteral("a b; rm -rf x.wav"));
    awaitTask(process->waitForExit());
    EXPECT_EQ(process->exitCode(), 4);
    EXPECT_EQ(process->standardError().trimmed(), "no a b; rm -rf x.wav");

    // A program that cannot be started must still end the wait, and with a non-zero code, or a
    // play would hang on it.
    ProcessWavePlayerLauncher missing({QStringLiteral("/nonexistent/player"), {}});
    const auto failed = missing.start(QStringLiteral("x.wav"));
    awaitTask(failed->waitForExit());
    EXPECT_NE(failed->exitCode(), 0);
}

// --- Real libmpv with the null audio output ---------------------------------------
// libmpv plays in real time; the playback's own limits and the short tail
// after each sound run on the virtual clock, which only playToEnd() moves.

class MpvPlayback : public ::testing::Test {
protected:
    MpvPlayback()
        : backend(clock, PlayerTtsAudioOutputBackend::mpvPlayers(QStringLiteral("null")), launcher,
                  [this] { return temp.path(); })
    {
        playback = backend.createPlayback();
    }
    // Waits for disposal while the clock, the launcher and the backend still exist; members are
    // destroyed only after this body.
    ~MpvPlayback() override { awaitTask(playback->dispose()); }

    // Waits for the player to finish the sound (the tail's timer is then the
    // only one left), moves the clock over the tail and waits for the play.
    void playToEnd(QCoro::Task<void> play)
    {
        const auto outcome = launch(std::move(play));
        // A play that fails early also ends this wait, so its error is reported below and not as a
        // time-out. A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_TRUE(waitUntil(
            [&] { return outcome->done || clock.nextDueIn() == RoutedPlayerTtsPlayback::tailDelay; }));
        clock.advance(RoutedPlayerTtsPlayback::tailDelay);
        ASSERT_TRUE(waitUntil([&] { return outcome->done; }));
        ASSERT_FALSE(outcome->error) << outcome->errorText().toStdString();
    }

    VirtualClock clock;
    QTemporaryDir temp;
    FakeWavePlayerLauncher launcher;
    PlayerTtsAudioOutputBackend backend;
    std::unique_ptr<TtsPlayback> playback;
};

TEST_F(MpvPlayback, AShortWavPlaysToItsEnd)
{
    playToEnd(playback->play(audio("gemini-1", 300ms), TtsCancellationToken()));
    // The backend returns the general interface, and player() exists only on the routed type.
    const auto *routed = dynamic_cast<RoutedPlayerTtsPlayback *>(playback.get());
    ASSERT_TRUE(routed && routed->player());
    // The play ended because the player reached the end of the media.
    EXPECT_TRUE(routed->player()->completed());
    EXPECT_TRUE(launcher.processes.empty());
    // The player is reused.
    playToEnd(playback->play(audio("gemini-2", 100ms), TtsCancellationToken()));
    EXPECT_TRUE(launcher.processes.empty());
}

TEST_F(MpvPlayback, TheMediaLibrariesPagesAreGivenBackAndReadAgainForTheNextSound)
{
    playToEnd(playback->play(audio("gemini-1", 100ms), TtsCancellationToken()));
    const QList<QByteArray> files = MpvClientLibrary::loadedFiles();
    // libmpv.so.2 is a link to the file the mappings name (libmpv.so.2.0.0).
    EXPECT_TRUE(std::any_of(files.begin(), files.end(), [](const QByteArray &file) {
        return file.contains('/' + QFile::encodeName(MpvClientLibrary::fileName()));
    })) << files.join(' ').toStdString();
    // A result above zero shows that something was given back. The play after it shows that the
    // library still works when its pages have to be read in again.
    EXPECT_GT(MpvClientLibrary::releaseIdlePages(), 0);
    playToEnd(playback->play(audio("gemini-2", 100ms), TtsCancellationToken()));
}

TEST_F(MpvPlayback, CancelAndStopEndALongPlayWithinTheirTimeOut)
{
    TtsCancellationToken token;
    const auto outcome = launch(playback->play(audio("gemini-1", 5000ms), token));
    const auto *routed = dynamic_cast<RoutedPlayerTtsPlayback *>(playback.get());
    ASSERT_TRUE(routed);
    // Playing: the wait for the end of the sound is armed.
    ASSERT_TRUE(waitUntil(
        [&] { return outcome->done || clock.nextDueIn() == RoutedPlayerTtsPlayback::playTimeout(5000ms); }));
    ASSERT_FALSE(outcome->done);
    token.cancel();
    // Both end without the clock moving, long before any of their time-outs.
    awaitTask(playback->stop());
    ASSERT_TRUE(waitUntil([&] { return outcome->done; }));
    // The stop that follows must not change how the play ended: it still counts as cancelled.
    EXPECT_TRUE(isCancelled(outcome));
}

TEST_F(MpvPlayback, ABrokenWavFailsWithThePlayersError)
{
    QByteArray broken = makeWav(500ms);
    // The first chunk's id sits at offset 12, after "RIFF", the size and "WAVE". Cutting at 60
    // bytes keeps the 44-byte header and 16 bytes of sound.
    broken.replace(12, 4, "junk"); // no format chunk
    broken.truncate(60);
    const auto outcome = launch(playback->play(TtsAudio("gemini-1", broken, 500ms), TtsCancellationToken()));
    ASSERT_TRUE(waitUntil([&] { return outcome->done; }));
    EXPECT_TRUE(outcome->errorText().startsWith("Bad state: Audio playback failed: ")) << outcome->errorText().toStdString();
    // This counts as a playback error, not as a failure to open, so the WAV-file fallback stays
    // unused.
    EXPECT_TRUE(launcher.processes.empty());
}

TEST_F(MpvPlayback, WindowsVoiceAudioGetsANewPlayerEachTime)
{
    playToEnd(playback->play(audio("windows-1", 100ms), TtsCancellationToken()));
    const auto *routed = dynamic_cast<RoutedPlayerTtsPlayback *>(playback.get());
    ASSERT_TRUE(routed);
    EXPECT_EQ(routed->player(), nullptr);
    playToEnd(playback->play(audio("gemini-1", 100ms), TtsCancellationToken()));
    EXPECT_NE(routed->player(), nullptr);
}

TEST_F(MpvPlayback, TheDeviceListAlwaysHoldsTheDefaultDevice)
{
    awaitTask(backend.initialize());
    awaitTask(backend.watchDevices());
    ASSERT_TRUE(waitUntil([&] { return !backend.currentDevices().isEmpty(); }));
    EXPECT_TRUE(backend.currentDevices().contains(TtsAudioOutputDevice::defaultDevice()));
    // The fixture's destructor disposes the playback after this, so the playback's disposal has to
    // work once its backend has been disposed.
    awaitTask(backend.dispose());
}

} // namespace
