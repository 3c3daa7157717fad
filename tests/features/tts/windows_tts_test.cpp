/*
 * Tests a speech provider that turns text into WAV audio by running external programs, from its
 * helpers up to whole jobs. The helper tests cover WAV duration, the audio cache, the PowerShell
 * command and job file, and the voice list. The fixture tests then run the provider over a
 * scripted backend: a request is checked, looked up in the cache, written to a job folder, handed
 * to a real child process, and its WAV is read back. Time-outs run on a virtual clock, so a test
 * first waits for the process to start and then advances that clock. The last tests use a real
 * espeak-ng when it is installed.
 */
#include "features/tts/data/espeak_system_voice_backend.h"
#include "features/tts/data/powershell_voice_commands.h"
#include "features/tts/data/system_voice_process.h"
#include "features/tts/data/windows_sapi_tts_provider.h"
#include "features/tts/domain/strict_wav_duration.h"
#include "features/tts/domain/tts_provider_exception.h"
#include "features/tts/domain/windows_tts_audio_cache.h"

#include "core/common/lumora_exception.h"
#include "support/await_task.h"
#include "support/fake_tts_gateway.h"
#include "support/qt_printers.h"
#include "support/virtual_clock.h"
#include "support/failure_text.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Job folders left in a provider's temporary root.
QStringList jobDirectories(const QString &root)
{
    // Matches by name prefix and looks only at directories, so stray plain files in the root are
    // not reported. Callers compare the result with an empty list to prove that a job cleaned up
    // after itself.
    return QDir(root)
        .entryList({WindowsSapiTtsProvider::tempDirectoryPrefix() + QStringLiteral("*")}, QDir::Dirs | QDir::NoDotAndDotDot);
}

// --- Strict WAV ---------------------------------------------------------------

TEST(StrictWavDuration, ReadsChunksStrictlyAndTruncates)
{
    // The second argument of wav() counts samples: 96000 at 48000 per second gives 2 s.
    EXPECT_EQ(strictWavDuration(FakeTtsGateway::wav(48000, 96000)), 2s);
    // One sample at 3 per second lasts 333333.33 microseconds, and the fraction is dropped, not
    // rounded.
    EXPECT_EQ(strictWavDuration(FakeTtsGateway::wav(3, 1)), 333333us); // truncated
    QByteArray cut = FakeTtsGateway::wav(48000, 96000);
    cut.chop(1); // the data chunk claims more than the file holds
    EXPECT_EQ(strictWavDuration(cut), std::nullopt);
    QByteArray notWave = FakeTtsGateway::wav(48000, 100);
    // Bytes 8 to 11 of a RIFF file name its form type. Overwriting them leaves the chunk structure
    // intact, so the rejection can only come from that type.
    notWave.replace(8, 4, "AVI ");
    EXPECT_EQ(strictWavDuration(notWave), std::nullopt);
    // An empty data chunk counts as no usable audio, so the result is nullopt and not a duration
    // of zero.
    EXPECT_EQ(strictWavDuration(FakeTtsGateway::wav(48000, 0)), std::nullopt);
    // The header takes 44 bytes (12 for RIFF, 24 for the format chunk, 8 for the data chunk's
    // header), so 43 bytes end inside it.
    EXPECT_EQ(strictWavDuration(FakeTtsGateway::wav(48000, 96000).left(43)), std::nullopt);
    // An odd-sized chunk before the data is padded by one byte.
    QByteArray padded = FakeTtsGateway::wav(48000, 4800);
    QByteArray list("LIST");
    char size[4];
    // The declared size is 3 and leaves out the pad byte. A reader that steps 3 bytes instead of 4
    // would look for the next chunk one byte too early and miss the data.
    qToLittleEndian<quint32>(3, size);
    list.append(size, 4).append("abc").append('\0');
    // Offset 36 is where the format chunk ends and the data chunk begins, so the reader meets LIST
    // first. The audio is unchanged: 4800 samples at 48000 per second are still 100 ms.
    padded.insert(36, list);
    EXPECT_EQ(strictWavDuration(padded), 100ms);
}

// --- The cache ----------------------------------------------------------------

TEST(WindowsAudioCache, KeepsLimitsAgeAndRecency)
{
    VirtualClock clock;
    WindowsTtsAudioCache cache(clock);
    // Fills the cache to its limit of 48 entries, with "0" as the oldest.
    for (int i = 0; i < 48; ++i)
        cache.store(QString::number(i), QByteArray(10, 'a'), 1s);
    EXPECT_TRUE(cache.lookup(QStringLiteral("0"))); // now most recently used
    // The 49th entry forces one eviction. Because the lookup refreshed "0", the least recently
    // used entry is now "1", and that is the one to go.
    cache.store(QStringLiteral("48"), QByteArray(10, 'a'), 1s);
    EXPECT_EQ(cache.size(), 48);
    EXPECT_TRUE(cache.contains(QStringLiteral("0")));
    EXPECT_FALSE(cache.contains(QStringLiteral("1")));

    cache.clear();
    // The size limit is inclusive: an entry of exactly maxEntryBytes is kept, while one byte more
    // is dropped without an error.
    cache.store(QStringLiteral("max"), QByteArray(WindowsTtsAudioCache::maxEntryBytes, 'a'), 1s);
    cache.store(QStringLiteral("over"), QByteArray(WindowsTtsAudioCache::maxEntryBytes + 1, 'a'), 1s);
    EXPECT_TRUE(cache.contains(QStringLiteral("max")));
    EXPECT_FALSE(cache.contains(QStringLiteral("over")));
    // With "max" still inside, these make nine entries of the largest size. The total must settle
    // exactly on the byte limit, which costs the oldest entry, "max".
    for (int i = 0; i < 8; ++i)
        cache.store(QStringLiteral("big%1").arg(i), QByteArray(WindowsTtsAudioCache::maxEntryBytes, 'a'), 1s);
    EXPECT_EQ(cache.totalBytes(), WindowsTtsAudioCache::maxTotalBytes);
    EXPECT_FALSE(cache.contains(QStringLiteral("max")));

    cache.clear();
    cache.store(QStringLiteral("k"), "wav", 1s);
    // 29 minutes is still a hit and 30 is not, so an entry expires on reaching 30 minutes, counted
    // from when it was stored.
    clock.advance(29min);
    EXPECT_TRUE(cache.lookup(QStringLiteral("k"))); // a hit does not renew the age
    clock.advance(1min);
    EXPECT_FALSE(cache.lookup(QStringLiteral("k")));
    // The expired lookup also has to release the entry's bytes. If they stayed counted, dead
    // entries would use up the room for new ones.
    EXPECT_EQ(cache.totalBytes(), 0);
}

TEST(WindowsAudioCache, KeyIsTheHashOfTheCompactJsonTriple)
{
    // sha256 of ["windows:X",5,"héllo"]
    const QString key = WindowsTtsAudioCache::keyFor(QStringLiteral("windows:X"), 5, QStringLiteral("h\u00E9llo"));
    // The hashed text is JSON without spaces, with the accented letter as raw UTF-8 and not as an
    // escape. Changing either detail would change the keys.
    EXPECT_EQ(key, QString::fromLatin1(QCryptographicHash::hash(QStringLiteral("[\"windows:X\",5,\"h\u00E9llo\"]").toUtf8(),
                                                                QCryptographicHash::Sha256)
                                           .toHex()));
    EXPECT_NE(key, WindowsTtsAudioCache::keyFor(QStringLiteral("windows:X"), 4, QStringLiteral("h\u00E9llo")));
}

// --- PowerShell command building -------------------------------------------

TEST(PowerShellCommands, EncodesTheScriptAsUtf16Base64AndStartsPowerShellDirectly)
{
    // In UTF-16 little endian the two characters are the bytes 41 00 E9 00, which Base64 turns
    // into QQDpAA==. This is the form that -EncodedCommand expects.
    EXPECT_EQ(powershell_voice::encodeCommand(QStringLiteral("A\u00E9")), QStringLiteral("QQDpAA=="));
    const SystemVoiceCommand command = powershell_voice::command(QStringLiteral("exit 0"));
    EXPECT_EQ(command.program, QStringLiteral("powershell.exe"));
    EXPECT_EQ(command.arguments, (QStringList{"-NoProfile", "-NonInteractive", "-WindowStyle", "Hidden", "-EncodedCommand",
                                              powershell_voice::encodeCommand(QStringLiteral("exit 0"))}));

    const QString script = powershell_voice::speakingScript(QStringLiteral("UEFUSA=="));
    // The job path travels as Base64, whose alphabet has no quote character, so a path cannot end
    // the single-quoted string it is placed in.
    EXPECT_TRUE(script.contains(QStringLiteral("FromBase64String('UEFUSA==')")));
    // The placeholder must be gone once the path is filled in.
    EXPECT_FALSE(script.contains(QStringLiteral("JOB_PATH_BASE64")));
    EXPECT_TRUE(powershell_voice::voiceListScript().contains(QStringLiteral("Neither OneCore nor SAPI is available: ")));

    SystemVoiceJob job;
    job.voiceKey = QStringLiteral("Microsoft David Desktop'; Remove-Item x");
    job.text = QStringLiteral("say \"hi\" $(calc)");
    job.rate = -3;
    job.outputPath = QStringLiteral("C:\\Temp\\lumora_windows_tts_1\\speech.wav");
    // Compared byte for byte, so key order and the lack of spaces count too. Quotes in the text
    // and backslashes in the path are escaped by JSON, while the single quote and $(calc) pass
    // through as plain data.
    EXPECT_EQ(powershell_voice::jobFile(job),
              QByteArray(R"J({"voice":"Microsoft David Desktop'; Remove-Item x","text":"say \"hi\" $(calc)","rate":-3,)J"
                         R"J("output":"C:\\Temp\\lumora_windows_tts_1\\speech.wav"})J"));
    // Neither the voice nor the text reach the command line.
    EXPECT_FALSE(script.contains(QStringLiteral("Remove-Item")));
}

TEST(PowerShellCommands, VoiceListOutputIsFilteredAndSorted)
{
    // Of the eight entries three are usable. The others have a bare "windows:" id, an empty name,
    // an empty locale, a number as id, or a prefix other than "windows:".
    const QList<WindowsSapiVoice> parsed = powershell_voice::parseVoiceList(QStringLiteral(
        R"([{"id":"windows:onecore:Z","name":"Zira","locale":"en-US"},{"id":"windows:","name":"x","locale":"en-US"},)"
        R"({"id":"windows:Hedda","name":"Hedda","locale":"de-DE"},{"id":"windows:a","name":"","locale":"en-US"},)"
        R"({"id":"windows:b","name":"B","locale":""},{"id":5,"name":"n","locale":"l"},{"id":"sapi:x","name":"X","locale":"en-US"},)"
        R"({"id":"windows:David","name":"David","locale":"en-US"}])"));
    const QList<WindowsSapiVoice> usable = WindowsSapiTtsProvider::usableVoices(parsed);
    QStringList ids;
    for (const WindowsSapiVoice &voice : usable)
        ids.append(voice.id);
    // Locale decides first, so de-DE comes before en-US. Within en-US, David comes before Zira
    // although the input has them the other way round.
    EXPECT_EQ(ids, (QStringList{"windows:Hedda", "windows:David", "windows:onecore:Z"}));
    EXPECT_TRUE(powershell_voice::parseVoiceList(QStringLiteral("[]")).isEmpty());
    // Valid JSON that is not an array gives an empty list, whereas text that is not JSON at all
    // throws.
    EXPECT_TRUE(powershell_voice::parseVoiceList(QStringLiteral(R"({"id":"windows:x"})")).isEmpty());
    EXPECT_THROW(powershell_voice::parseVoiceList(QStringLiteral("oops")), std::exception);
}

// --- The provider over a scripted backend ----------------------------------

// Runs real processes: "sh" copies a prepared WAV, or "sleep" hangs.
class ScriptedBackend final : public SystemVoiceBackend {
public:
    // One second of audio by default. Tests replace it before speaking to feed the provider short
    // or damaged files.
    QByteArray wav = FakeTtsGateway::wav(32000, 32000);
    // Read when a command is built, so setting it affects later jobs and listings but not a
    // process that is already running.
    bool hang = false;
    int prepared = 0;
    // Mutable because prepareSpeech() is const yet has to record each job. The count also shows
    // whether a request was served from the cache, since a hit adds no job.
    mutable QList<SystemVoiceJob> jobs;

    SystemVoiceCommand listVoicesCommand() const override
    {
        if (hang)
            return {QStringLiteral("sleep"), {QStringLiteral("60")}};
        // The JSON is an argument to a "%s" format, so printf prints it unchanged and does not
        // interpret its characters.
        return {QStringLiteral("printf"), {QStringLiteral("%s"), QStringLiteral(R"([{"id":"windows:b","name":"B","locale":"en-US"}])")}};
    }
    QList<WindowsSapiVoice> parseVoiceList(const QString &output) const override
    {
        return powershell_voice::parseVoiceList(output);
    }
    SystemVoiceCommand prepareSpeech(const SystemVoiceJob &job) const override
    {
        jobs.append(job);
        // The source file sits inside the job folder, so it disappears together with that folder
        // and needs no cleanup of its own.
        const QString source = QDir(job.directory).filePath(QStringLiteral("prepared.wav"));
        QFile file(source);
        if (file.open(QIODevice::WriteOnly))
            file.write(wav);
        if (hang)
            return {QStringLiteral("sleep"), {QStringLiteral("60")}};
        return {QStringLiteral("cp"), {source, job.outputPath}};
    }
};

// Awaits a speech job and keeps its failure text, if any.
QCoro::Task<void> windowsSpeechFailureInto(QCoro::Task<TtsAudio> task, std::optional<QString> *into)
{
    try {
        // The task is a by-value parameter and so lives in this coroutine's frame until it
        // finishes. The caller must keep the target of the pointer alive for as long; it stays
        // empty when speech succeeds.
        co_await std::move(task);
    } catch (const std::exception &error) {
        *into = exceptionText(error);
    }
}

// Builds a provider over ScriptedBackend with its own temporary root and virtual clock. After each
// test the destructor checks that no job folder is left, so every test here also covers cleanup.
class WindowsProviderTest : public ::testing::Test {
protected:
    WindowsProviderTest()
    {
        auto owned = std::make_unique<ScriptedBackend>();
        // The raw pointer is taken before ownership moves to the provider. It lets tests change
        // the script and read the jobs, and is valid only while the provider lives.
        backend = owned.get();
        // The rate is passed as a callback that reads the fixture's field, so a test can change it
        // after construction.
        provider = std::make_unique<WindowsSapiTtsProvider>([this] { return rate; }, std::move(owned), clock, root.path());
    }
    // Runs before the members are destroyed, so the root folder still exists and can be listed.
    ~WindowsProviderTest() override { EXPECT_EQ(jobDirectories(), QStringList()); }
    // The leading :: is needed because this member hides the free function of the same name.
    QStringList jobDirectories() const { return ::jobDirectories(root.path()); }

    TtsAudio speak(const QString &text = QStringLiteral(" Hello there "), const QString &voice = QStringLiteral("windows:B"))
    {
        return awaitTask(provider->synthesize(TtsCancellationToken(), {text, voice}));
    }
    // Takes an optional voice so that a request with no voice at all can be tested.
    QString speechFailure(std::optional<QString> voice, const QString &text = QStringLiteral("Hello there"))
    {
        return failureTextOf([&] { awaitTask(provider->synthesize(TtsCancellationToken(), {text, voice})); });
    }

    // Starts speaking "Hello" without waiting; its failure text lands in `failure`.
    QCoro::Task<void> startHangingSpeech(std::optional<QString> *failure)
    {
        return windowsSpeechFailureInto(
            provider->synthesize(TtsCancellationToken(), {QStringLiteral("Hello"), QStringLiteral("windows:B")}), failure);
    }

    // Members are destroyed in reverse order, so the provider goes first while the clock and
    // folder it was given still exist. Keep it declared after them.
    QTemporaryDir root;
    VirtualClock clock;
    // Deliberately above the highest rate of 5, to show the clamping.
    int rate = 12;
    ScriptedBackend *backend = nullptr;
    std::unique_ptr<WindowsSapiTtsProvider> provider;
};

TEST_F(WindowsProviderTest, SpeaksThroughTheBackendAndServesRepeatsFromTheCache)
{
    const TtsAudio first = speak();
    EXPECT_EQ(first.id(), QStringLiteral("windows-1"));
    EXPECT_EQ(first.duration(), 1s);
    ASSERT_EQ(backend->jobs.size(), 1);
    // The backend gets the voice without its "windows:" prefix and the text without its outer
    // spaces.
    EXPECT_EQ(backend->jobs.first().voiceKey, QStringLiteral("B"));
    EXPECT_EQ(backend->jobs.first().text, QStringLiteral("Hello there"));
    EXPECT_EQ(backend->jobs.first().rate, 5); // clamped
    EXPECT_TRUE(QFileInfo(backend->jobs.first().directory).fileName().startsWith(QStringLiteral("lumora_windows_tts_")));
    // The text is already trimmed here, yet it hits the entry made from the padded one. The repeat
    // gets a new id but the same bytes, and no second job is started.
    const TtsAudio second = speak(QStringLiteral("Hello there"));
    EXPECT_EQ(second.id(), QStringLiteral("windows-2"));
    EXPECT_EQ(second.bytes(), first.bytes());
    EXPECT_EQ(backend->jobs.size(), 1);
    // The key uses the full voice id, the clamped rate and the trimmed text. Keying on the raw
    // rate of 12 would miss this entry.
    EXPECT_TRUE(provider->cache().contains(WindowsTtsAudioCache::keyFor(QStringLiteral("windows:B"), 5, QStringLiteral("Hello there"))));
    EXPECT_EQ(provider->runningProcesses(), 0);
}

TEST_F(WindowsProviderTest, RejectsBadArgumentsAndUnusableAudio)
{
    EXPECT_EQ(speechFailure(std::nullopt), QStringLiteral("Select an installed Windows voice first."));
    EXPECT_EQ(speechFailure(QStringLiteral("windows:")), QStringLiteral("Select an installed Windows voice first."));
    EXPECT_EQ(speechFailure(QStringLiteral("gemini:Kore")), QStringLiteral("Select an installed Windows voice first."));
    EXPECT_EQ(speechFailure(QStringLiteral("windows:B"), QStringLiteral("  ")),
              QStringLiteral("Invalid argument(s): Speech text must not be empty."));

    backend->wav = FakeTtsGateway::wav(32000, 4800); // 150 ms
    // Nine characters with 150 ms of audio pass, while the same audio for ten characters is
    // refused below: very short audio is only believable for very short text.
    EXPECT_EQ(speak(QStringLiteral("nine char")).duration(), 150ms);
    EXPECT_EQ(speechFailure(QStringLiteral("windows:B"), QStringLiteral("ten chars!")),
              systemVoicesName() + QStringLiteral(" returned empty or invalid audio. Check that this voice works in a standalone SAPI "
                             "application."));
    QByteArray cut = FakeTtsGateway::wav(32000, 32000);
    // The data chunk now claims ten bytes more than the file holds, so the strict duration check
    // finds no length. The text is a new one, so no cached audio can answer instead.
    cut.chop(10);
    backend->wav = cut;
    EXPECT_EQ(speechFailure(QStringLiteral("windows:B"), QStringLiteral("other text")),
              systemVoicesName() + QStringLiteral(" returned empty or invalid audio. Check that this voice works in a standalone SAPI "
                             "application."));
}

TEST_F(WindowsProviderTest, AHangingProcessIsKilledAtItsTimeOutAndItsFolderRemoved)
{
    backend->hang = true;
    std::optional<QString> failure;
    QCoro::Task<void> running = startHangingSpeech(&failure);
    // The process starts asynchronously in real time, so the test waits for it before moving the
    // virtual clock.
    ASSERT_TRUE(waitUntil([&] { return provider->runningProcesses() == 1; }));
    EXPECT_EQ(jobDirectories().size(), 1);
    // 44 s plus the final 1 s give a speech time-out of 45 s. Checking just before the limit shows
    // that it does not fire early.
    clock.advance(44s);
    EXPECT_EQ(clock.nextDueIn(), 1s) << "the time-out is the next thing due";
    EXPECT_FALSE(failure);
    clock.advance(1s);
    ASSERT_TRUE(waitUntil([&] { return failure.has_value(); }));
    EXPECT_EQ(*failure, systemVoicesName() + QStringLiteral(" timed out."));
    EXPECT_EQ(provider->runningProcesses(), 0);
    EXPECT_EQ(jobDirectories(), QStringList());

    std::optional<QString> listFailure;
    // The lambda captures nothing and takes what it needs as parameters, which are copied into the
    // coroutine frame. Captures would belong to the temporary lambda object, which is gone by the
    // time the coroutine resumes.
    auto listing = [](QCoro::Task<QList<WindowsSapiVoice>> task, std::optional<QString> *into) -> QCoro::Task<void> {
        try {
            co_await std::move(task);
        } catch (const std::exception &error) {
            *into = exceptionText(error);
        }
    }(provider->listVoices(), &listFailure);
    // Listing voices has a shorter limit than speech: 19 s plus 1 s make 20 s.
    clock.advance(19s);
    EXPECT_EQ(clock.nextDueIn(), 1s) << "the list's time-out is the next thing due";
    EXPECT_FALSE(listFailure);
    clock.advance(1s);
    ASSERT_TRUE(waitUntil([&] { return listFailure.has_value(); }));
    EXPECT_EQ(*listFailure, systemVoicesName() + QStringLiteral(" timed out."));
}

TEST_F(WindowsProviderTest, CancellingDuringSpeechKillsTheProcessAndRemovesTheFolder)
{
    backend->hang = true;
    TtsCancellationToken token;
    bool cancelled = false;
    auto running = [](QCoro::Task<TtsAudio> task, bool *into) -> QCoro::Task<void> {
        try {
            co_await std::move(task);
        } catch (const TtsCancelledException &) {
            *into = true;
        }
    }(provider->synthesize(token, {QStringLiteral("Hello"), QStringLiteral("windows:B")}), &cancelled);
    ASSERT_TRUE(waitUntil([&] { return provider->runningProcesses() == 1; }));
    token.cancel();
    ASSERT_TRUE(waitUntil([&] { return cancelled; }));
    EXPECT_EQ(provider->runningProcesses(), 0);
    EXPECT_EQ(jobDirectories(), QStringList());
}

TEST_F(WindowsProviderTest, DisposeKillsARunningSpeechJob)
{
    backend->hang = true;
    std::optional<QString> failure;
    QCoro::Task<void> running = startHangingSpeech(&failure);
    ASSERT_TRUE(waitUntil([&] { return provider->runningProcesses() == 1; }));
    // The clock never moves in this test, so the job can only end through dispose(), and its
    // failure says closed and not timed out.
    awaitTask(provider->dispose());
    ASSERT_TRUE(waitUntil([&] { return failure.has_value(); }));
    EXPECT_EQ(*failure, systemVoicesName() + QStringLiteral(" is closed."));
    EXPECT_EQ(jobDirectories(), QStringList());
}

TEST_F(WindowsProviderTest, ListsVoicesAndFailsClosedAfterDispose)
{
    const QList<WindowsSapiVoice> voices = awaitTask(provider->listVoices());
    EXPECT_EQ(voices, (QList<WindowsSapiVoice>{{QStringLiteral("windows:b"), QStringLiteral("B"), QStringLiteral("en-US")}}));
    // Puts an entry in the cache first, so that the size of 0 after dispose() proves it was
    // emptied.
    speak();
    awaitTask(provider->dispose());
    EXPECT_EQ(provider->cache().size(), 0);
    EXPECT_EQ(speechFailure(QStringLiteral("windows:B")), systemVoicesName() + QStringLiteral(" is closed."));
    EXPECT_EQ(failureTextOf([&] { awaitTask(provider->listVoices()); }), systemVoicesName() + QStringLiteral(" is closed."));
}

TEST(SystemVoiceProcessFailure, ReportsErrorOutputOrTheExitCode)
{
    VirtualClock clock;
    auto failing = std::make_shared<SystemVoiceProcess>(
        SystemVoiceCommand{QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("echo ' broken voice ' >&2; exit 3")}});
    // Error output takes precedence over the exit code: the message carries the trimmed text, and
    // code 3 does not appear.
    EXPECT_EQ(failureTextOf([&] { awaitTask(SystemVoiceProcess::run(failing, clock, 20s, CancellationToken())); }),
              systemVoicesName() + QStringLiteral(": broken voice"));
    auto silent = std::make_shared<SystemVoiceProcess>(
        SystemVoiceCommand{QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("exit 4")}});
    // With nothing on the error stream, the exit code is all there is to report.
    EXPECT_EQ(failureTextOf([&] { awaitTask(SystemVoiceProcess::run(silent, clock, 20s, CancellationToken())); }),
              systemVoicesName() + QStringLiteral(" process failed (code 4)."));
}

// --- espeak-ng on this machine -----------------------------------------------

class EspeakEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Skips instead of failing, so the suite still passes on machines without the program.
        if (QStandardPaths::findExecutable(QStringLiteral("espeak-ng")).isEmpty())
            GTEST_SKIP() << "espeak-ng is not installed (scripts/install-deps.sh installs it)";
    }
    VirtualClock clock;
};

TEST_F(EspeakEndToEnd, ListsVoicesSpeaksAWavAndServesTheRepeatFromTheCache)
{
    QTemporaryDir root;
    WindowsSapiTtsProvider provider([] { return 0; }, std::make_unique<EspeakSystemVoiceBackend>(), clock, root.path());
    const QList<WindowsSapiVoice> voices = awaitTask(provider.listVoices(), 20000);
    ASSERT_FALSE(voices.isEmpty());
    const auto english = std::find_if(voices.begin(), voices.end(), [](const WindowsSapiVoice &voice) {
        return voice.locale == QLatin1String("en-us");
    });
    ASSERT_NE(english, voices.end());
    // The id is built from the voice's file name in the espeak table, not from its locale or
    // display name.
    EXPECT_EQ(english->id, QStringLiteral("windows:espeak:gmw/en-US"));
    EXPECT_TRUE(std::is_sorted(voices.begin(), voices.end(), [](const WindowsSapiVoice &a, const WindowsSapiVoice &b) {
        return a.locale < b.locale;
    }));

    // The quotes and the $(...) would matter to a shell. Here they must arrive as plain text to be
    // spoken.
    const QString sentence = QStringLiteral("Thanks for the follow, welcome to the stream! \"$(rm -rf x)\"");
    const TtsAudio audio = awaitTask(provider.synthesize(TtsCancellationToken(), {sentence, english->id}), 20000);
    EXPECT_EQ(audio.id(), QStringLiteral("windows-1"));
    EXPECT_EQ(strictWavDuration(audio.bytes()), audio.duration());
    EXPECT_GT(audio.duration(), 1s);
    const TtsAudio again = awaitTask(provider.synthesize(TtsCancellationToken(), {sentence, english->id}));
    EXPECT_EQ(again.id(), QStringLiteral("windows-2"));
    EXPECT_EQ(again.bytes(), audio.bytes());
    EXPECT_EQ(provider.cache().size(), 1);

    // An unknown voice has to surface as the provider's name, a colon and further text, the same
    // shape as a process failure with error output. The wording after the colon is left open.
    EXPECT_TRUE(failureTextOf([&] {
                    awaitTask(provider.synthesize(TtsCancellationToken(),
                                                  {QStringLiteral("Hello"), QStringLiteral("windows:espeak:no/such-voice")}),
                              20000);
                }).startsWith(systemVoicesName() + QStringLiteral(": ")));
    EXPECT_EQ(jobDirectories(root.path()), QStringList());
}

TEST(EspeakBackend, ParsesTheVoiceTableAndBuildsAnArgumentList)
{
    const EspeakSystemVoiceBackend backend;
    // The heading row yields no voice. The id comes from the File column, the locale from
    // Language, and underscores in the name become spaces.
    const QList<WindowsSapiVoice> voices = backend.parseVoiceList(QStringLiteral(
        "Pty Language       Age/Gender VoiceName          File                 Other Languages\n"
        " 2  en-gb           --/M      English_(Great_Britain) gmw/en               (en 2)\n"
        " 5  af              --/M      Afrikaans          gmw/af               \n"));
    EXPECT_EQ(voices, (QList<WindowsSapiVoice>{
                          {QStringLiteral("windows:espeak:gmw/en"), QStringLiteral("English (Great Britain)"), QStringLiteral("en-gb")},
                          {QStringLiteral("windows:espeak:gmw/af"), QStringLiteral("Afrikaans"), QStringLiteral("af")}}));
    // The rate scales 175 words per minute linearly, from half at -5 to one and a half times at 5.
    // The exact values 87.5 and 262.5 round up to 88 and 263.
    EXPECT_EQ(EspeakSystemVoiceBackend::wordsPerMinute(-5), 88);
    EXPECT_EQ(EspeakSystemVoiceBackend::wordsPerMinute(0), 175);
    EXPECT_EQ(EspeakSystemVoiceBackend::wordsPerMinute(5), 263);
}

} // namespace
