/*
 * Exercises the settings members of the desktop core controller: speech providers and voices,
 * previews, audio output, text rules, Gemini, summaries and global hotkeys. A test creates a
 * controller over the fixture's fakes, calls setters and reads back getters, revision counters,
 * recorded requests or stored values. Hosted voices come from a catalog route that the fixture
 * sets before a controller can ask for it, and tests that depend on those voices first wait until
 * the catalog is loaded. Persistence is checked by shutting one controller down and creating a
 * second over the same data. Each controller is shut down before its test ends.
 */
#include "desktop_core_fixture.h"

#include "app/runtime/revision_notifier.h"
#include "app/runtime/summary_voice_selection.h"
#include "core/common/lumora_exception.h"
#include "features/ai_summary/application/summary_controller.h"
#include "features/hotkeys/application/lumora_hotkey_controller.h"
#include "features/tts/application/tts_audio_output_controller.h"
#include "features/tts/application/tts_voice_catalog_controller.h"
#include "features/tts/data/gemini_tts_settings_store.h"
#include "features/tts/data/tts_audio_output_preferences_store.h"
#include "features/tts/data/windows_sapi_tts_provider.h"
#include "features/tts/domain/system_voice_backend.h"
#include "support/fake_gemini_api.h"
#include "support/fake_tts_gateway.h"

#include <QFile>

namespace {

// Two tiers; "Nova" exists in two regions of English, "Ava" once.
Json speechMembersCatalog()
{
    // The names carry their locale, as in "en-US-Nova", while the labels expected below show just
    // "Nova". The German voice is there to be left out or refused while the language is English,
    // and to be picked up once it is German.
    return Json{{"provider", "fake-engine"},
                {"tiers", Json::array({Json{{"id", "basic"}, {"label", "Basic"}},
                                       Json{{"id", "premium"}, {"label", "Premium"}}})},
                {"voices", Json::array({
                               Json{{"id", "en-us-nova"}, {"provider", "fake"}, {"name", "en-US-Nova"},
                                    {"languageCodes", Json::array({"en-US"})}, {"tierId", "basic"}},
                               Json{{"id", "en-gb-nova"}, {"provider", "fake"}, {"name", "en-GB-Nova"},
                                    {"languageCodes", Json::array({"en-GB"})}, {"tierId", "premium"}},
                               Json{{"id", "en-us-ava"}, {"provider", "fake"}, {"name", "en-US-Ava"},
                                    {"languageCodes", Json::array({"en-US"})}, {"tierId", "basic"}},
                               Json{{"id", "de-de-hans"}, {"provider", "fake"}, {"name", "de-DE-Hans"},
                                    {"languageCodes", Json::array({"de-DE"})}, {"tierId", "basic"}},
                           })}};
}

// Installed voices listed by a real process: none at all (the program is
// missing), a listing that hangs until its time-out, or one English voice.
class SwitchableVoiceBackend final : public SystemVoiceBackend {
public:
    enum class Listing { missing, hangs, oneVoice };
    // Both values are shared with the test, which can switch the listing and read the count after
    // the backend has been handed over to the controller.
    explicit SwitchableVoiceBackend(std::shared_ptr<Listing> listing, std::shared_ptr<int> listed)
        : _listing(std::move(listing)), _listed(std::move(listed))
    {
    }
    SystemVoiceCommand listVoicesCommand() const override
    {
        // Counted before the switch, so a listing whose program cannot even start counts as a scan
        // too.
        ++*_listed;
        switch (*_listing) {
        case Listing::missing:
            return {QStringLiteral("lumora-test-no-such-voice-program"), {}};
        case Listing::hangs:
            // The process runs for a minute of real time, so the listing can end early just by the
            // time-out, which the test triggers on the fake clock.
            return {QStringLiteral("sleep"), {QStringLiteral("60")}};
        case Listing::oneVoice:
            break;
        }
        // The JSON is passed as an argument to "%s" and not as the format itself, so printf copies
        // it unchanged.
        return {QStringLiteral("printf"),
                {QStringLiteral("%s"), QStringLiteral(R"([{"id":"windows:Zira","name":"Zira","locale":"en-US"}])")}};
    }
    // Turns the JSON printed by the process into voices. An entry needs all three of id, name and
    // locale as strings.
    QList<WindowsSapiVoice> parseVoiceList(const QString &output) const override
    {
        QList<WindowsSapiVoice> voices;
        for (const Json &voice : parseJson(output))
            voices.append({QString::fromStdString(voice["id"].get<std::string>()),
                           QString::fromStdString(voice["name"].get<std::string>()),
                           QString::fromStdString(voice["locale"].get<std::string>())});
        return voices;
    }
    // These tests list voices but do not speak with them, so speech names the same missing
    // program.
    SystemVoiceCommand prepareSpeech(const SystemVoiceJob &) const override
    {
        return {QStringLiteral("lumora-test-no-such-voice-program"), {}};
    }

private:
    std::shared_ptr<Listing> _listing;
    std::shared_ptr<int> _listed;
};

class SettingsMembersTest : public DesktopCoreTest {
protected:
    // The base fixture has created the server by now, and no controller exists yet, so the first
    // catalog request already finds this route.
    SettingsMembersTest()
    {
        server.route("GET", QStringLiteral("/api/v1/tts/voices"), FakeResponse::json(200, speechMembersCatalog()));
    }

    // Differs from create in sending Gemini traffic to the fake API, where the tests can queue
    // answers and count requests.
    std::unique_ptr<DesktopCoreController> createWithGemini()
    {
        DesktopCoreEnvironment env = environment();
        env.geminiAddress = gemini.host();
        return awaitTask(DesktopCoreController::create(std::move(env), auth, QStringLiteral("en")));
    }

    // ASSERT macros work only in functions that return void. A failure here leaves this helper and
    // not the calling test, which then runs on without a catalog.
    static void waitForCatalog(DesktopCoreController &core)
    {
        ASSERT_TRUE(waitUntil([&] { return core.ttsVoiceCatalogStatus() == QStringLiteral("loaded"); }));
    }

    // Awaits the task and returns the message of the LumoraException it throws, or an empty string
    // when it succeeds. Exceptions of other kinds pass through and fail the test.
    template <typename T>
    static QString failureText(QCoro::Task<T> task)
    {
        try {
            awaitTask(std::move(task));
        } catch (const LumoraException &error) {
            return error.message();
        }
        return {};
    }

    // A fixture member, so the fake API outlives the controllers, which are local to the test
    // bodies.
    FakeGeminiApi gemini;
};

} // namespace

// A link in a chat message is spoken as the placeholder of the program's
// language: English for an English streamer, Russian once the program is.
TEST_F(SettingsMembersTest, ALinkIsSpokenAsThePlaceholderOfTheProgramsLanguage)
{
    std::unique_ptr<DesktopCoreController> core = create();
    // The preview is made afresh at each call, so it shows the placeholder in force at that
    // moment. Switching to Russian and back proves that the language is not fixed by the first
    // use.
    const auto spoken = [&] {
        return core->previewTtsText(StreamPlatform::twitch, QStringLiteral("see https://x.example/a now"), QString(),
                                    std::nullopt)
            .processedText;
    };
    EXPECT_EQ(spoken(), QStringLiteral("see link now"));
    core->setInterfaceLanguageCode(QStringLiteral("ru"));
    EXPECT_EQ(spoken(), QStringLiteral("see ссылка now"));
    core->setInterfaceLanguageCode(QStringLiteral("en"));
    EXPECT_EQ(spoken(), QStringLiteral("see link now"));
    awaitTask(core->shutdown());
}

TEST_F(SettingsMembersTest, ProviderChoiceRefusesGeminiWithoutAKeyAndOtherIds)
{
    std::unique_ptr<DesktopCoreController> core = create();
    RevisionNotifier &revision = core->ttsSettingsRevision();
    // Without a stored choice the hosted provider is reported as the default.
    EXPECT_EQ(core->globalTtsProviderId(), QStringLiteral("lumora-standard")) << "no explicit choice yet";

    const int before = revision.value();
    // A refusal is silent: the task ends without throwing, and both the provider and the revision
    // stay as they were.
    awaitTask(core->setGlobalTtsProvider(QStringLiteral("gemini")));
    EXPECT_EQ(core->globalTtsProviderId(), QStringLiteral("lumora-standard"));
    EXPECT_EQ(revision.value(), before) << "a refused choice changes nothing";

    awaitTask(core->setGlobalTtsProvider(QStringLiteral("windows")));
    EXPECT_EQ(core->globalTtsProviderId(), QStringLiteral("windows"));
    EXPECT_GT(revision.value(), before);

    // An unknown id keeps the choice made just before, it does not fall back to the default
    // provider.
    awaitTask(core->setGlobalTtsProvider(QStringLiteral("azure")));
    EXPECT_EQ(core->globalTtsProviderId(), QStringLiteral("windows")) << "only the three known providers";

    // No installed voice is listed in this setup, which is what makes the id below an unknown one.
    EXPECT_TRUE(core->windowsTtsVoicesForLanguage().isEmpty());
    awaitTask(core->setGlobalTtsVoice(QStringLiteral("windows:Nobody")));
    EXPECT_EQ(core->ttsVoiceCatalog().preferences().windowsVoiceId(), std::nullopt)
        << "a Windows voice outside the installed list is ignored";

    // 9 lies above the range and is stored as its upper end, 5, instead of being refused.
    awaitTask(core->setWindowsTtsRate(9));
    EXPECT_EQ(core->windowsTtsRate(), 5);
    awaitTask(core->shutdown());
}

TEST_F(SettingsMembersTest, OpeningTheWindowsSpeechSettingsStartsExplorerAndReportsAFailure)
{
    // Both variables are captured by reference in startProcess and are declared before the
    // controller, so they outlive it.
    QList<QStringList> started;
    bool refuse = false;
    DesktopCoreEnvironment env = environment();
    // Replaces the real process start: it records the program followed by its arguments as one
    // list, or throws once refuse is set.
    env.startProcess = [&](const QString &program, const QStringList &arguments) {
        if (refuse)
            throw StateError(QStringLiteral("no such program"));
        started << (QStringList{program} + arguments);
    };
    std::unique_ptr<DesktopCoreController> core =
        awaitTask(DesktopCoreController::create(std::move(env), auth, QStringLiteral("en")));
    // The start-up scan for voices reports through the same windowsTtsError. Unless it has
    // finished, its result could arrive later and be mistaken for the outcome of opening the
    // settings.
    ASSERT_TRUE(waitUntil([&] { return !core->windowsTtsVoicesLoading(); }));
    // The scan may have left an error of its own. It is remembered so that a successful opening
    // can be shown to leave it alone.
    const std::optional<QString> listError = core->windowsTtsError();

    awaitTask(core->openWindowsSpeechSettings());
    EXPECT_EQ(started, (QList<QStringList>{{"explorer.exe", "ms-settings:speech"}}));
    EXPECT_EQ(core->windowsTtsError(), listError);

    refuse = true;
    const int before = core->ttsSettingsRevision().value();
    awaitTask(core->openWindowsSpeechSettings());
    ASSERT_TRUE(core->windowsTtsError());
    // The error is built from a fixed prefix and the text of the thrown exception, and it raises
    // the revision by exactly one.
    EXPECT_TRUE(core->windowsTtsError()->startsWith(QStringLiteral("Could not open Windows speech settings: ")));
    EXPECT_TRUE(core->windowsTtsError()->contains(QStringLiteral("no such program")));
    EXPECT_EQ(core->ttsSettingsRevision().value(), before + 1);
    awaitTask(core->shutdown());
}

#ifndef Q_OS_WIN
TEST_F(SettingsMembersTest, WithoutWindowsTheSpeechSettingsActionSaysItIsNotAvailable)
{
    // The fixture's environment is used as it stands, without a replaced startProcess. The error
    // keeps the usual prefix, with the fixed explanation in the place of an exception's text.
    std::unique_ptr<DesktopCoreController> core = create();
    ASSERT_TRUE(waitUntil([&] { return !core->windowsTtsVoicesLoading(); }));
    awaitTask(core->openWindowsSpeechSettings());
    EXPECT_EQ(core->windowsTtsError(), std::optional<QString>(QStringLiteral("Could not open Windows speech settings: ") +
                                                              DesktopCoreController::speechSettingsUnavailableText()));
    awaitTask(core->shutdown());
}
#endif

TEST_F(SettingsMembersTest, HostedVoiceTierAndLanguageChoices)
{
    std::unique_ptr<DesktopCoreController> core = create();
    waitForCatalog(*core);

    // The region appears only where two offered voices share a short name. Nova exists as US and
    // UK and shows both, while the single Ava shows just its tier. The German voice is filtered
    // out by the language.
    EXPECT_EQ(core->ttsVoiceOptions(), (QList<std::pair<QString, QString>>{{"en-us-nova", "Nova · US · Basic"},
                                                                          {"en-gb-nova", "Nova · UK · Premium"},
                                                                          {"en-us-ava", "Ava · Basic"}}));
    // A voice the catalog knows is shown by its short name even when the language rules it out. An
    // id the catalog does not know is shown as it is.
    EXPECT_EQ(core->ttsVoiceLabel(QStringLiteral("de-de-hans")), QStringLiteral("Hans (unavailable)"));
    EXPECT_EQ(core->ttsVoiceLabel(QStringLiteral("gone")), QStringLiteral("gone (unavailable)"));
    EXPECT_EQ(core->ttsVoiceTierOptions(),
              (QList<std::pair<QString, QString>>{{"basic", "Basic"}, {"premium", "Premium"}}));
    awaitTask(core->setGlobalTtsVoice(QStringLiteral("de-de-hans")));
    EXPECT_NE(core->globalTtsVoiceId(), std::optional<QString>(QStringLiteral("de-de-hans")))
        << "a voice of another language is refused";

    // Choosing a voice also sets the tier: Ava belongs to basic, so the tier becomes basic without
    // a call of its own.
    awaitTask(core->setGlobalTtsVoice(QStringLiteral("en-us-ava")));
    EXPECT_EQ(core->globalTtsVoiceId(), std::optional<QString>(QStringLiteral("en-us-ava")));
    EXPECT_EQ(core->globalTtsVoiceTierId(), std::optional<QString>(QStringLiteral("basic")));
    EXPECT_EQ(core->selectedTtsVoiceTier(), (std::optional<std::pair<QString, QString>>({"basic", "Basic"})));
    // The tier's voices without the tier; the shared short name shows no region
    // here because the other Nova is of another tier.
    EXPECT_EQ(core->ttsSelectedTierVoiceOptions(),
              (QList<std::pair<QString, QString>>{{"en-us-nova", "Nova"}, {"en-us-ava", "Ava"}}));

    // Ava is not a premium voice and cannot stay. The British Nova is the first premium voice that
    // fits English.
    awaitTask(core->setGlobalTtsVoiceTier(QStringLiteral("premium")));
    EXPECT_EQ(core->globalTtsVoiceId(), std::optional<QString>(QStringLiteral("en-gb-nova")))
        << "the tier's first voice replaces a voice of another tier";
    EXPECT_EQ(core->globalTtsVoiceTierId(), std::optional<QString>(QStringLiteral("premium")));

    // The region is dropped, so "de-DE" is kept as "de". Hans is a basic voice although premium
    // was chosen just before: finding a voice for the new language outweighs keeping the tier.
    awaitTask(core->setGlobalTtsLanguage(QStringLiteral("de-DE")));
    EXPECT_EQ(core->globalTtsLanguageCode(), std::optional<QString>(QStringLiteral("de")));
    EXPECT_EQ(core->globalTtsVoiceId(), std::optional<QString>(QStringLiteral("de-de-hans")))
        << "the voice follows the language";
    EXPECT_EQ(core->ttsVoiceCatalogError(), std::nullopt);
    awaitTask(core->shutdown());
}

TEST_F(SettingsMembersTest, ModeratorsSeeTheLanguagesVoicesByTheirShortNames)
{
    std::unique_ptr<DesktopCoreController> core = create();
    waitForCatalog(*core);
    awaitTask(core->setGlobalTtsVoice(QStringLiteral("en-us-ava")));

    const Json state = core->moderatorRuntimeState().toJson();
    // The names here carry neither region nor tier, so both Novas read alike and only the id and
    // languageCodes tell them apart. The arrays are compared whole, which makes order and
    // additional fields count, and the German voice must be absent.
    EXPECT_EQ(state["voices"], (Json::array({Json{{"id", "en-us-nova"}, {"name", "Nova"}, {"languageCodes", Json::array({"en-US"})}},
                                             Json{{"id", "en-gb-nova"}, {"name", "Nova"}, {"languageCodes", Json::array({"en-GB"})}},
                                             Json{{"id", "en-us-ava"}, {"name", "Ava"}, {"languageCodes", Json::array({"en-US"})}}})))
        << state["voices"].dump();
    EXPECT_EQ(state["globalVoiceId"], "en-us-ava");
    awaitTask(core->shutdown());
}

TEST_F(SettingsMembersTest, RefreshingInstalledVoicesSharesTheRunningScanAndShowsItAtOnce)
{
    auto listing = std::make_shared<SwitchableVoiceBackend::Listing>(SwitchableVoiceBackend::Listing::missing);
    auto listed = std::make_shared<int>(0);
    DesktopCoreEnvironment env = environment();
    // The factory copies the shared pointers, so any backend it makes obeys the same switch and
    // adds to the same count.
    env.systemVoices = [listing, listed] { return std::make_unique<SwitchableVoiceBackend>(listing, listed); };
    std::unique_ptr<DesktopCoreController> core =
        awaitTask(DesktopCoreController::create(std::move(env), auth, QStringLiteral("en")));
    // The first listing fails because its program does not exist. The failure is awaited so that
    // there is an old error for the next scan to clear.
    ASSERT_TRUE(waitUntil([&] { return core->windowsTtsError().has_value() && !core->windowsTtsVoicesLoading(); }));
    ASSERT_EQ(*listed, 1) << "the start-up scan";

    *listing = SwitchableVoiceBackend::Listing::hangs;
    RevisionNotifier &revision = core->ttsSettingsRevision();
    const int before = revision.value();
    // A QCoro task runs at once up to its first suspension. The loading flag, the cleared error
    // and the raised revision can therefore be checked before anything is awaited.
    QCoro::Task<void> first = core->refreshWindowsTtsVoices();
    EXPECT_TRUE(core->windowsTtsVoicesLoading());
    EXPECT_EQ(core->windowsTtsError(), std::nullopt) << "the old failure goes when the scan starts";
    EXPECT_GT(revision.value(), before) << "the panels redraw as scanning";
    // If this call started a scan of its own, the count would go to 3. It stays at 2, one for the
    // start-up scan and one for the first refresh.
    QCoro::Task<void> second = core->refreshWindowsTtsVoices();
    settle();
    EXPECT_EQ(*listed, 2) << "the second refresh waits for the scan in flight";

    // One second beyond the limit on the fake clock fires the time-out without a real wait.
    clock.advance(WindowsSapiTtsProvider::listTimeout + std::chrono::seconds(1));
    // Both tasks must finish, the one that joined as well as the one that started the scan.
    // Awaiting the joined one first shows that it does not depend on the other being awaited.
    awaitTask(std::move(second));
    awaitTask(std::move(first));
    EXPECT_FALSE(core->windowsTtsVoicesLoading());
    EXPECT_TRUE(core->windowsTtsError().has_value()) << "the hanging scan timed out";
    EXPECT_EQ(*listed, 2);

    *listing = SwitchableVoiceBackend::Listing::oneVoice;
    // With nothing in flight a refresh starts a new scan, the third, and its success removes the
    // time-out error.
    awaitTask(core->refreshWindowsTtsVoices());
    EXPECT_EQ(core->windowsTtsError(), std::nullopt);
    EXPECT_EQ(core->windowsTtsVoicesForLanguage(),
              (QList<WindowsSapiVoice>{{QStringLiteral("windows:Zira"), QStringLiteral("Zira"), QStringLiteral("en-US")}}));
    EXPECT_EQ(*listed, 3);
    awaitTask(core->shutdown());
}

TEST_F(SettingsMembersTest, TextSettingsAreClampedAppliedOnceAndWrittenInOrder)
{
    std::unique_ptr<DesktopCoreController> core = create();
    RevisionNotifier &revision = core->summaryRuntimeRevision();

    int before = revision.value();
    // 0 is raised to the lower end, 1. The second call arrives at the same stored value, which is
    // why the revision moves by one and not by two.
    core->setTtsMaxRepeatedLetters(0);
    core->setTtsMaxRepeatedLetters(0);
    EXPECT_EQ(core->ttsMaxRepeatedLetters(), 1);
    EXPECT_EQ(revision.value(), before + 1) << "the same value twice applies once";

    // 9 is lowered to 4, the longest run allowed.
    core->setTtsMaxPunctuationRunLength(9);
    EXPECT_EQ(core->ttsMaxPunctuationRunLength(), 4);
    // A blank template would leave nothing to speak and gives the default instead. One with
    // content is stored with its outer spaces.
    core->setTtsTemplate(QStringLiteral("   "));
    EXPECT_EQ(core->ttsTemplate(), QStringLiteral("{name}: {message}"));
    core->setTtsTemplate(QStringLiteral("  {message} "));
    EXPECT_EQ(core->ttsTemplate(), QStringLiteral("  {message} ")) << "kept untrimmed";
    // Three changes in a row queue three writes. They have to reach the disk in this order, or the
    // reopened controller would read true.
    core->setTtsSpeakEmoji(false);
    core->setTtsSpeakEmoji(true);
    core->setTtsSpeakEmoji(false);
    core->setTtsSkipMusicCommands(false);
    EXPECT_EQ(core->ttsController().textSettings().speakEmoji(), false) << "applied to the chat queue";
    // The second controller is created only after this shutdown, so that it reads what the first
    // one had still queued to write.
    awaitTask(core->shutdown());

    std::unique_ptr<DesktopCoreController> reopened = create();
    EXPECT_EQ(reopened->ttsMaxRepeatedLetters(), 1);
    EXPECT_EQ(reopened->ttsMaxPunctuationRunLength(), 4);
    EXPECT_EQ(reopened->ttsTemplate(), QStringLiteral("  {message} "));
    EXPECT_FALSE(reopened->ttsSpeakEmoji()) << "the last of the queued writes wins";
    EXPECT_FALSE(reopened->ttsSkipMusicCommands());

    reopened->resetTtsTextSettings();
    // Reset is compared with default-constructed settings, so a text setting left out of the reset
    // would show up here.
    EXPECT_EQ(reopened->ttsController().textSettings(), TtsTextSettings());

    // One setter has two targets, the stored chat behaviour and the running speech controller, and
    // both are checked.
    reopened->setSpeakModerationEvents(true);
    EXPECT_TRUE(reopened->chatBehaviorSettings().speakModerationEvents());
    EXPECT_TRUE(reopened->ttsController().speakModerationEvents());
    awaitTask(reopened->shutdown());
}

TEST_F(SettingsMembersTest, PreviewAndAudioOutputMembers)
{
    std::unique_ptr<DesktopCoreController> core = create();
    // A blank template falls back to "{name}: {message}". Without a name the preview makes one up
    // from the platform, which gives "Debug Kick: hello there".
    const TtsTextPreview preview =
        core->previewTtsText(StreamPlatform::kick, QStringLiteral("hello there"), QStringLiteral("  "));
    EXPECT_EQ(preview.firstUtterance, QStringLiteral("Debug Kick: hello there"));
    EXPECT_EQ(preview.plainText, QStringLiteral("hello there"));
    // The given name is trimmed before it fills the template, so " Ada " is spoken as "Ada".
    const TtsTextPreview named = core->previewTtsText(StreamPlatform::twitch, QStringLiteral("hi"),
                                                      QStringLiteral("{name} says {message}"), QStringLiteral(" Ada "));
    EXPECT_EQ(named.firstUtterance, QStringLiteral("Ada says hi"));

    // The speech players (and libmpv behind them) wait until sound or the device list is wanted.
    core->startBackgroundServices();
    // Even initialising the audio output must create no player. The first one appears only when
    // the devices are watched.
    awaitTask(core->ttsAudioOutput().initialize());
    EXPECT_TRUE(players.isEmpty());
    // The returned handle stands for the interest in the device list. While it is held a player
    // stays open to list devices, and letting go of it below has the player disposed.
    std::shared_ptr<void> watch = core->watchTtsAudioOutputDevices();
    ASSERT_TRUE(waitUntil([&] { return players.size() == 1; }));
    const QList<std::pair<QString, QString>> options = core->ttsAudioOutputOptions();
    ASSERT_FALSE(options.isEmpty());
    // The automatic choice comes first and is the one selected when nothing was saved.
    EXPECT_EQ(options.first().first, QStringLiteral("auto"));
    EXPECT_EQ(core->selectedTtsAudioOutputDeviceId(), QStringLiteral("auto"));
    watch.reset();
    ASSERT_TRUE(waitUntil([&] { return players.first()->disposed; }));
    awaitTask(core->setTtsChatVolume(0.25));
    EXPECT_DOUBLE_EQ(core->ttsChatVolume(), 0.25);
    awaitTask(core->shutdown());
}

TEST_F(SettingsMembersTest, ASavedDeviceIsCalledMissingOnlyOnceTheDevicesAreRead)
{
    // No controller has run yet, so the data folder may not exist and is made here.
    QDir(data.path()).mkpath(QStringLiteral("."));
    {
        // The block closes the file, which flushes it, before the controller is created and reads
        // it.
        QFile file(data.filePath(TtsAudioOutputPreferencesStore::fileName()));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(R"({"schemaVersion": 2, "selectedDeviceId": "hdmi", "selectedDeviceLabel": "HDMI", "volume": 1.0})");
    }
    std::unique_ptr<DesktopCoreController> core = create();
    awaitTask(core->ttsAudioOutput().initialize());
    // Before any device list is read the saved label is shown as it stands, because absence cannot
    // be known yet. Only after the list arrives without "hdmi" do the fallback and the
    // "(unavailable)" suffix appear.
    const std::pair<QString, QString> asSaved{QStringLiteral("hdmi"), QStringLiteral("HDMI")};
    EXPECT_EQ(core->ttsAudioOutputOptions().last(), asSaved);
    EXPECT_FALSE(core->ttsAudioOutputFallbackActive());
    // The fake players list no HDMI output.
    std::shared_ptr<void> watch = core->watchTtsAudioOutputDevices();
    ASSERT_TRUE(waitUntil([&] { return core->ttsAudioOutputFallbackActive(); }));
    EXPECT_EQ(core->ttsAudioOutputOptions().last().second, QStringLiteral("HDMI (unavailable)"));
    awaitTask(core->shutdown());
}

namespace {

// The hosted synthesis endpoint: `status` 200 answers a second of WAV with
// the request id echoed, anything else the error code given.
void routeHostedSynthesis(FakeHttpServer &server, int status = 200, const char *code = "")
{
    // The handler runs long after this function has returned, so status and code are captured by
    // value. code is still only a pointer, which suits the string literals passed here.
    server.route("POST", QStringLiteral("/api/v1/tts/synthesize"), [status, code](const RecordedRequest &request) {
        // Success and error both carry the request's own id back in the header.
        const QByteArray id = QByteArray::fromStdString(request.json().value("requestId", std::string()));
        if (status != 200)
            return FakeResponse::json(status, Json{{"code", code}}).withHeader("x-lumora-tts-request-id", id);
        return FakeResponse::text(200, FakeTtsGateway::wav(48000, 48000), "audio/wav")
            .withHeader("x-lumora-tts-request-id", id);
    });
}

// Lets a test count the synthesis requests and read their bodies, which shows whether a call
// reached the server at all.
QList<RecordedRequest> hostedSyntheses(const FakeHttpServer &server)
{
    return server.requestsTo("POST", QStringLiteral("/api/v1/tts/synthesize"));
}

} // namespace

TEST_F(SettingsMembersTest, VoicePreviewPlaysOnItsOwnPlayerUntilStopped)
{
    routeHostedSynthesis(server);
    std::unique_ptr<DesktopCoreController> core = create();
    waitForCatalog(*core);
    awaitTask(core->setGlobalTtsVoice(QStringLiteral("en-us-ava")));
    RevisionNotifier &revision = core->ttsSettingsRevision();

    // A blank phrase is stopped before anything plays and leaves just an error behind.
    awaitTask(core->previewGlobalTtsVoice(QStringLiteral("   ")));
    EXPECT_EQ(core->ttsVoicePreviewError(), std::optional<QString>(QStringLiteral("Enter a test phrase first.")));
    EXPECT_FALSE(core->ttsVoicePreviewPlaying());

    const int before = revision.value();
    // The task is held and not awaited, since the preview goes on until it is stopped. Its first
    // effects are visible as soon as the call returns.
    QCoro::Task<void> running = core->previewGlobalTtsVoice(QStringLiteral("  Hello there "));
    EXPECT_TRUE(core->ttsVoicePreviewPlaying());
    EXPECT_EQ(core->ttsVoicePreviewError(), std::nullopt) << "a new preview clears the old error";
    EXPECT_GT(revision.value(), before);
    // Players made for other purposes may be in the list too, so the preview's player is
    // recognised by an "open " entry in its log.
    const auto opened = [this] {
        return std::count_if(players.begin(), players.end(), [](const std::shared_ptr<FakeTtsAudioPlayer> &player) {
            return player->log.filter(QStringLiteral("open ")).size() > 0;
        });
    };
    ASSERT_TRUE(waitUntil([&] { return opened() == 1; }));
    ASSERT_EQ(hostedSyntheses(server).size(), 1);
    // The phrase is sent trimmed and with the chosen global voice.
    EXPECT_EQ(hostedSyntheses(server).first().json().value("text", std::string()), "Hello there");
    EXPECT_EQ(hostedSyntheses(server).first().json().value("voiceId", std::string()), "en-us-ava");
    EXPECT_EQ(core->ttsSnapshot().items.size(), 0) << "the chat queue is not involved";

    // This call returns at once while the first preview is still playing. It neither replaces nor
    // queues behind it.
    awaitTask(core->previewGlobalTtsVoice(QStringLiteral("Again")));
    EXPECT_EQ(hostedSyntheses(server).size(), 1) << "one preview at a time; the second is dropped";

    awaitTask(core->stopTtsVoicePreview());
    EXPECT_FALSE(core->ttsVoicePreviewPlaying());
    // Awaited only after the stop, which is what brings the first preview to its end.
    awaitTask(std::move(running));
    EXPECT_EQ(core->ttsVoicePreviewError(), std::nullopt) << "a stopped preview leaves no error";
    const auto previewPlayer = std::find_if(players.begin(), players.end(), [](const auto &player) {
        return player->log.filter(QStringLiteral("open ")).size() > 0;
    });
    // The iterator is checked before it is dereferenced. The log must show a real stop, and the
    // player itself is disposed of by the shutdown.
    ASSERT_NE(previewPlayer, players.end());
    EXPECT_TRUE((*previewPlayer)->log.contains(QStringLiteral("stop")));
    awaitTask(core->shutdown());
    EXPECT_TRUE((*previewPlayer)->disposed);
}

TEST_F(SettingsMembersTest, VoicePreviewReportsAMissingVoiceAndAnOutage)
{
    routeHostedSynthesis(server, 503, "TTS_TEMPORARILY_UNAVAILABLE");
    std::unique_ptr<DesktopCoreController> core = create();
    // The installed-voice provider has no voices here, so voice and phrase are both missing in the
    // next call and the order of the two checks becomes visible.
    awaitTask(core->setGlobalTtsProvider(QStringLiteral("windows")));
    ASSERT_TRUE(core->windowsTtsVoicesForLanguage().isEmpty());
    awaitTask(core->previewGlobalTtsVoice(QString()));
    EXPECT_EQ(core->ttsVoicePreviewError(),
              std::optional<QString>(QStringLiteral("Select an available TTS voice for the chosen language first.")))
        << "the missing voice comes before the missing phrase";

    awaitTask(core->setGlobalTtsProvider(QStringLiteral("lumora-standard")));
    waitForCatalog(*core);
    awaitTask(core->setGlobalTtsVoice(QStringLiteral("en-us-ava")));
    // Chat speech is switched on first, because the outage is expected to switch it off again and
    // that would otherwise not show.
    awaitTask(core->setTtsEnabled(true));
    awaitTask(core->previewGlobalTtsVoice(QStringLiteral("Hello")));
    EXPECT_FALSE(core->ttsVoicePreviewPlaying());
    // The outage is reported in two places: as the preview's own error and as a message in the
    // status line.
    ASSERT_TRUE(core->ttsVoicePreviewError().has_value());
    EXPECT_FALSE(core->ttsVoicePreviewError()->isEmpty());
    EXPECT_EQ(core->statusMessage(),
              std::optional<QString>(QStringLiteral("Standard TTS is temporarily unavailable. Please try again later.")));
    // Awaited because chat speech may go off only after the preview has returned.
    EXPECT_TRUE(waitUntil([&] { return !core->ttsSnapshot().enabled; })) << "hosted chat speech goes off";
    awaitTask(core->shutdown());
}

TEST_F(SettingsMembersTest, GeminiConnectRefusesABlankOrRejectedKeyAndStoresNothing)
{
    std::unique_ptr<DesktopCoreController> core = createWithGemini();
    // A blank key is refused before any request is made, as the empty request list shows.
    EXPECT_EQ(failureText(core->connectGeminiTts(QStringLiteral("   "))), QStringLiteral("Enter a Gemini API key."));
    EXPECT_TRUE(gemini.voiceRequests().isEmpty());

    // The user sees the program's own wording for a 403, not the "denied" from the response body.
    gemini.enqueueVoicePage(FakeResponse::json(403, Json{{"error", {{"message", "denied"}}}}));
    EXPECT_EQ(failureText(core->connectGeminiTts(QStringLiteral("bad-key"))),
              QStringLiteral("Gemini API key is invalid or lacks TTS access."));
    // After a refusal nothing may remain, be it the key in memory, the key in the store, the added
    // provider or a voice list.
    EXPECT_EQ(core->geminiApiKey(), std::nullopt);
    EXPECT_FALSE(store.contains(GeminiTtsSettingsStore::apiKeyName()));
    EXPECT_FALSE(core->geminiProviderAdded());
    EXPECT_TRUE(core->geminiTtsVoices().isEmpty());
    awaitTask(core->shutdown());
}

TEST_F(SettingsMembersTest, GeminiConnectAndDisconnectAgainstTheApi)
{
    // A chat voice the Gemini list does not have moves to its first voice.
    QDir(data.path()).mkpath(QStringLiteral("."));
    {
        QFile file(data.filePath(GeminiTtsSettingsStore::fileName()));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Default settings are written with a single field changed, so the rest of the file stays
        // valid and just the chat voice is out of date.
        Json json = GeminiTtsSettings().toJson();
        json["chatVoiceId"] = "gemini:Retired";
        file.write(QByteArray::fromStdString(json.dump()));
    }
    std::unique_ptr<DesktopCoreController> core = createWithGemini();
    ASSERT_EQ(core->geminiChatVoiceId(), QStringLiteral("gemini:Retired"));
    const Json nimbusPage{{"voices", Json::array({Json{{"name", "Nimbus"}, {"displayName", "Nimbus (new)"}}})}};
    // Two pages are queued, one for connecting and one for the forced refresh. The third fetch
    // finds the queue empty, and the fake's own answer has no Nimbus in it.
    gemini.enqueueVoicePage(FakeResponse::json(200, nimbusPage));
    gemini.enqueueVoicePage(FakeResponse::json(200, nimbusPage));

    // The key is trimmed before it is sent and stored, so "  key-1 " becomes "key-1" in the
    // request header and in the store.
    awaitTask(core->connectGeminiTts(QStringLiteral("  key-1 ")));
    ASSERT_EQ(gemini.voiceRequests().size(), 1);
    EXPECT_EQ(gemini.voiceRequests().first().header("x-goog-api-key"), "key-1");
    EXPECT_EQ(core->geminiApiKey(), std::optional<QString>(QStringLiteral("key-1")));
    EXPECT_EQ(store.value(GeminiTtsSettingsStore::apiKeyName()), std::optional<QString>(QStringLiteral("key-1")));
    EXPECT_TRUE(core->geminiSettings().providerAdded());
    ASSERT_FALSE(core->geminiTtsVoices().isEmpty());
    // A fetched voice gets the prefix "gemini:" in front of its name and goes after the voices
    // already known. Its displayName serves as the label.
    EXPECT_EQ(core->geminiTtsVoices().last(), (GeminiVoice{"gemini:Nimbus", "Nimbus (new)"}));
    EXPECT_EQ(core->geminiChatVoiceId(), core->geminiTtsVoices().first().id);
    EXPECT_EQ(core->geminiVoiceLabel(QStringLiteral("gemini:Nimbus")), QStringLiteral("Nimbus (new)"));
    // With no entry to take a label from, the id without its prefix is shown.
    EXPECT_EQ(core->geminiVoiceLabel(QStringLiteral("gemini:Unlisted")), QStringLiteral("Unlisted"));

    core->setGeminiChatVoice(QStringLiteral("gemini:Nimbus"));
    EXPECT_EQ(core->geminiChatVoiceId(), QStringLiteral("gemini:Nimbus"));
    core->setGeminiChatVoice(QStringLiteral("gemini:Unlisted"));
    EXPECT_EQ(core->geminiChatVoiceId(), QStringLiteral("gemini:Nimbus")) << "only listed voices";
    // An unknown model id leads to the default model, while the known one below is taken over.
    core->setGeminiTtsModel(QStringLiteral("gemini-0-pro"));
    EXPECT_EQ(core->geminiTtsModel(), GeminiTtsSettings::defaultModel());
    core->setGeminiTtsModel(QStringLiteral("gemini-3.8-flash-tts"));
    EXPECT_EQ(core->geminiTtsModel(), QStringLiteral("gemini-3.8-flash-tts"));

    // A second refresh within ten minutes does nothing; a forced one fetches.
    awaitTask(core->refreshGeminiVoices(false));
    EXPECT_EQ(gemini.voiceRequests().size(), 1);
    awaitTask(core->refreshGeminiVoices(true));
    EXPECT_EQ(gemini.voiceRequests().size(), 2);
    EXPECT_EQ(core->geminiChatVoiceId(), QStringLiteral("gemini:Nimbus")) << "still listed";
    // A list without the chat voice moves it to the list's first voice.
    clock.advance(std::chrono::minutes(11));
    awaitTask(core->refreshGeminiVoices(false));
    EXPECT_EQ(gemini.voiceRequests().size(), 3);
    EXPECT_EQ(core->geminiChatVoiceId(), core->geminiTtsVoices().first().id);
    const QString firstBuiltIn = core->geminiChatVoiceId();

    // The choice is accepted now that a key is stored.
    awaitTask(core->setGlobalTtsProvider(QStringLiteral("gemini")));
    EXPECT_EQ(core->globalTtsProviderId(), QStringLiteral("gemini"));

    // Disconnecting drops the key and the voices, and the global provider cannot stay on Gemini
    // without them, so it returns to the hosted one.
    awaitTask(core->disconnectGeminiTts());
    EXPECT_EQ(core->globalTtsProviderId(), QStringLiteral("lumora-standard"));
    EXPECT_EQ(core->geminiApiKey(), std::nullopt);
    EXPECT_FALSE(store.contains(GeminiTtsSettingsStore::apiKeyName()));
    EXPECT_TRUE(core->geminiTtsVoices().isEmpty());
    EXPECT_TRUE(core->geminiProviderAdded()) << "the panel stays until removed";

    awaitTask(core->removeGeminiProvider());
    EXPECT_FALSE(core->geminiProviderAdded());
    EXPECT_TRUE(core->geminiProviderExpanded());
    awaitTask(core->shutdown());

    // The model and the chat voice outlive both the disconnect and the removal of the provider, so
    // connecting again starts from the earlier choices.
    std::unique_ptr<DesktopCoreController> reopened = createWithGemini();
    EXPECT_EQ(reopened->geminiTtsModel(), QStringLiteral("gemini-3.8-flash-tts"));
    EXPECT_EQ(reopened->geminiChatVoiceId(), firstBuiltIn);
    EXPECT_FALSE(reopened->geminiSettings().providerAdded());
    awaitTask(reopened->shutdown());
}

TEST_F(SettingsMembersTest, AFailingGeminiSettingsWriteReachesTheStatusLine)
{
    std::unique_ptr<DesktopCoreController> core = create();
    // The settings file's place is taken by a folder with content.
    const QString path = data.filePath(GeminiTtsSettingsStore::fileName());
    // The file is swapped for a folder only after the controller has started, so loading is not
    // affected. The folder is not empty, which keeps a write from simply replacing it.
    QFile::remove(path);
    ASSERT_TRUE(QDir().mkpath(path + QStringLiteral("/occupied")));

    // The setter changes memory and returns, and the write fails later. The error therefore cannot
    // come from the call itself and is awaited in the status line.
    core->setGeminiChatStyle(QStringLiteral("calm"));
    EXPECT_EQ(core->geminiChatStyle(), QStringLiteral("calm")) << "memory keeps the change";
    ASSERT_TRUE(waitUntil([&] { return core->statusMessage().has_value(); }));
    EXPECT_FALSE(core->statusMessage()->isEmpty());
    awaitTask(core->shutdown());
}

TEST_F(SettingsMembersTest, SummarySettingsSetters)
{
    std::unique_ptr<DesktopCoreController> core = create();
    awaitTask(core->setSummaryTriggerMode(QStringLiteral("interval")));
    EXPECT_EQ(core->summaryTriggerModeId(), QStringLiteral("interval"));
    EXPECT_DOUBLE_EQ(core->summaryProgress(), 0);
    // Ids are compared with their case, so "INTERVAL" is not the interval mode and falls to the
    // default.
    awaitTask(core->setSummaryTriggerMode(QStringLiteral("INTERVAL")));
    EXPECT_EQ(core->summaryTriggerModeId(), QStringLiteral("message_count")) << "anything else counts messages";

    // The fields are the assistant's name, the game and the streamer. They are trimmed, after
    // which a blank assistant gets the default name while a blank streamer stays empty.
    awaitTask(core->setSummaryContext({QStringLiteral("   "), QStringLiteral(" Chess "), QStringLiteral("  ")}));
    EXPECT_EQ(core->summaryAssistantName(), QStringLiteral("Lumora"));
    EXPECT_EQ(core->summaryGameTitle(), QStringLiteral("Chess"));
    EXPECT_EQ(core->summaryStreamerName(), QString());

    // The text has 254 characters with its spaces. Trimming first leaves 250, and the cut then
    // keeps 200. Cutting first would lose two places to the leading spaces and keep just 198.
    const QString longText = QStringLiteral("  ") + QString(250, QLatin1Char('x')) + QStringLiteral("  ");
    awaitTask(core->setSummaryCustomInstruction(longText));
    EXPECT_EQ(core->summaryCustomInstruction(), QString(200, QLatin1Char('x')));

    struct PersonalityRow {
        const char *given;
        const char *stored;
    };
    // "pirate" is not a known personality and is stored as "none". "cute" stands last on purpose
    // of the later check, as the reopened controller must find the last one set.
    for (const PersonalityRow &row : {PersonalityRow{"poet", "poet"}, PersonalityRow{"bandit", "bandit"},
                                      PersonalityRow{"pirate", "none"}, PersonalityRow{"cute", "cute"}}) {
        awaitTask(core->setSummaryPersonality(QString::fromLatin1(row.given)));
        EXPECT_EQ(core->summaryPersonalityId(), QString::fromLatin1(row.stored)) << row.given;
    }

    // All values are set before the first is read, so a setter that disturbed another's value
    // would be noticed.
    awaitTask(core->setSummaryIntervalMinutes(7));
    awaitTask(core->setSummaryMessageThreshold(20));
    awaitTask(core->setSummaryLanguageCode(QStringLiteral("de")));
    awaitTask(core->setSummarySpoilerProtectionEnabled(true));
    awaitTask(core->setSummaryExcludeWidgetDisabledUsers(true));
    awaitTask(core->setSummaryAddResultToChat(false));
    awaitTask(core->setSummaryVoiceEnabled(true));
    EXPECT_EQ(core->summaryIntervalMinutes(), 7);
    EXPECT_EQ(core->summaryMessageThreshold(), 20);
    EXPECT_EQ(core->summaryLanguageCode(), QStringLiteral("de"));
    EXPECT_TRUE(core->summarySpoilerProtectionEnabled());
    EXPECT_TRUE(core->summaryExcludeWidgetDisabledUsers());
    EXPECT_FALSE(core->summaryAddResultToChat());
    EXPECT_TRUE(core->summaryVoiceEnabled());
    EXPECT_EQ(core->lastSummaryText(), std::nullopt);
    awaitTask(core->shutdown());

    // Read back through a new controller: the personality, the instruction in its shortened form
    // and the trimmed game title.
    std::unique_ptr<DesktopCoreController> reopened = create();
    EXPECT_EQ(reopened->summaryPersonalityId(), QStringLiteral("cute"));
    EXPECT_EQ(reopened->summaryCustomInstruction(), QString(200, QLatin1Char('x')));
    EXPECT_EQ(reopened->summaryGameTitle(), QStringLiteral("Chess"));
    awaitTask(reopened->shutdown());
}

TEST_F(SettingsMembersTest, GlobalHotkeyMembers)
{
    std::unique_ptr<DesktopCoreController> core = create();
    core->startBackgroundServices();
    // Registration follows the start of the background services and takes time, so the rows are
    // read only once a hotkey is held.
    ASSERT_TRUE(waitUntil([&] { return hotkeys->holds(LumoraHotkeyAction::toggleTts); }));

    QStringList ids;
    for (const DesktopCoreController::GlobalHotkeyRow &row : core->globalHotkeys())
        ids << row.id;
    // The order is part of the check, and the rows read by position below rely on it.
    EXPECT_EQ(ids, (QStringList{"toggle_tts", "skip_tts", "clear_tts_queue", "add_stream_marker", "toggle_overlay"}));
    // The row carries text keys and not translated words, so translation is left to whoever shows
    // it.
    EXPECT_EQ(core->globalHotkeys().first().label, QStringLiteral("ui.toggleTTS_a2fabf"));
    EXPECT_EQ(core->globalHotkeys().first().description, QStringLiteral("ui.hotkeyToggleTtsDescription"));
    EXPECT_TRUE(core->globalHotkeys().first().registered);

    // setGlobalHotkey answers with an error text, or with nullopt when the binding was accepted.
    EXPECT_EQ(awaitTask(core->setGlobalHotkey(QStringLiteral("nope"), {})),
              std::optional<QString>(QStringLiteral("Unknown hotkey action.")));

    using Keys = DesktopCoreController::GlobalHotkeyKeys;
    // F9 lies eight places after F1.
    const std::int64_t f9 = LumoraHotkeyBinding::f1Usage + 8;
    const std::int64_t letterK = 0x7000E;
    // The modifiers are given as flags and come back as a list in a fixed order: control, alt,
    // shift, meta.
    EXPECT_EQ(awaitTask(core->setGlobalHotkey(QStringLiteral("toggle_overlay"),
                                              Keys{.alt = true, .control = true, .keyCode = letterK, .keyLabel = "K",
                                                   .meta = true, .shift = true})),
              std::nullopt);
    EXPECT_EQ(core->hotkeys().bindingFor(LumoraHotkeyAction::toggleOverlay).modifiers(),
              (QList<LumoraHotkeyModifier>{LumoraHotkeyModifier::control, LumoraHotkeyModifier::alt,
                                           LumoraHotkeyModifier::shift, LumoraHotkeyModifier::meta}));

    // A function key may stand alone. A letter may not, and Shift by itself is not enough of a
    // modifier, as the next call shows.
    EXPECT_EQ(awaitTask(core->setGlobalHotkey(QStringLiteral("add_stream_marker"), Keys{.keyCode = f9, .keyLabel = "F9"})),
              std::nullopt);
    const std::optional<QString> refused = awaitTask(
        core->setGlobalHotkey(QStringLiteral("add_stream_marker"), Keys{.keyCode = letterK, .keyLabel = "K", .shift = true}));
    ASSERT_TRUE(refused);
    EXPECT_TRUE(refused->startsWith(QStringLiteral("ui.hotkeyModifierRequired"))) << refused->toStdString();
    // The refusal is returned to the caller and also kept as the current hotkey error.
    EXPECT_EQ(core->globalHotkeyError(), refused);

    const LumoraHotkeyBinding skip = core->hotkeys().bindingFor(LumoraHotkeyAction::skipTts);
    const LumoraHotkeyBinding clearBefore = core->hotkeys().bindingFor(LumoraHotkeyAction::clearTtsQueue);
    // Rebuilds the keys of another action's binding in the form the setter takes. The loop turns
    // the modifier list back into four flags, and the "or" keeps a flag that an earlier round has
    // set.
    Keys taken{.keyCode = skip.keyCode(), .keyLabel = skip.keyLabel()};
    for (const LumoraHotkeyModifier modifier : skip.modifiers()) {
        taken.control = taken.control || modifier == LumoraHotkeyModifier::control;
        taken.alt = taken.alt || modifier == LumoraHotkeyModifier::alt;
        taken.shift = taken.shift || modifier == LumoraHotkeyModifier::shift;
        taken.meta = taken.meta || modifier == LumoraHotkeyModifier::meta;
    }
    const std::optional<QString> conflict = awaitTask(core->setGlobalHotkey(QStringLiteral("clear_tts_queue"), taken));
    ASSERT_TRUE(conflict);
    EXPECT_TRUE(conflict->startsWith(QStringLiteral("ui.hotkeyAlreadyAssigned"))) << conflict->toStdString();
    // A conflict changes neither side: the action asked for keeps its old binding, and the owner
    // of the keys keeps its own.
    EXPECT_EQ(core->hotkeys().bindingFor(LumoraHotkeyAction::clearTtsQueue).displayLabel(), clearBefore.displayLabel());
    EXPECT_EQ(core->hotkeys().bindingFor(LumoraHotkeyAction::skipTts).displayLabel(), skip.displayLabel());

    awaitTask(core->beginGlobalHotkeyRecording(QStringLiteral("skip_tts")));
    EXPECT_EQ(core->recordingGlobalHotkeyActionId(), std::optional<QString>(QStringLiteral("skip_tts")));
    awaitTask(core->cancelGlobalHotkeyRecording());
    EXPECT_EQ(core->recordingGlobalHotkeyActionId(), std::nullopt);
    // An unknown action does not start a recording, so the id stays empty.
    awaitTask(core->beginGlobalHotkeyRecording(QStringLiteral("nope")));
    EXPECT_EQ(core->recordingGlobalHotkeyActionId(), std::nullopt);

    const int before = core->hotkeysRevision().value();
    awaitTask(core->resetGlobalHotkeys());
    EXPECT_GT(core->hotkeysRevision().value(), before);
    // F9 was set on this action above, so any other key code shows that the reset reached it.
    EXPECT_NE(core->hotkeys().bindingFor(LumoraHotkeyAction::addStreamMarker).keyCode(), f9);
    awaitTask(core->refreshGlobalHotkeys());
    // Row 1 is skip_tts, which must still be registered after the reset and the refresh.
    EXPECT_TRUE(core->globalHotkeys().at(1).registered);
    awaitTask(core->shutdown());
}

TEST_F(SettingsMembersTest, SummaryVoiceFollowsLanguageCatalogAndProvider)
{
    std::unique_ptr<DesktopCoreController> core = createWithGemini();
    waitForCatalog(*core);
    EXPECT_EQ(core->effectiveSummaryLanguageCode(), QStringLiteral("en")) << "\"auto\" takes the interface language";
    // The summary offers the same list and labels as the global voice does for English.
    EXPECT_EQ(core->summaryVoiceOptions(),
              (QList<SummaryVoiceOption>{{"en-us-nova", "Nova · US · Basic"},
                                         {"en-gb-nova", "Nova · UK · Premium"},
                                         {"en-us-ava", "Ava · Basic"}}));
    // The voice is filled in as a consequence of the loaded catalog, which may come a little later
    // than the loaded status.
    ASSERT_TRUE(waitUntil([&] { return core->summaryVoiceId().has_value(); }));
    EXPECT_EQ(core->summaryVoiceId(), std::optional<QString>(QStringLiteral("en-us-nova")))
        << "the loaded catalog gives an unset voice the first offered one";

    awaitTask(core->setSummaryVoice(QStringLiteral("de-de-hans")));
    EXPECT_EQ(core->summaryVoiceId(), std::optional<QString>(QStringLiteral("en-us-nova"))) << "not offered";
    // The id is trimmed before it is looked up, so the spaces do not make it an unknown voice.
    awaitTask(core->setSummaryVoice(QStringLiteral(" en-us-ava ")));
    EXPECT_EQ(core->summaryVoiceId(), std::optional<QString>(QStringLiteral("en-us-ava")));
    // A catalog voice of another language is named with that reason. An id missing from the
    // catalog is shown whole.
    EXPECT_EQ(core->summaryVoiceLabel(QStringLiteral("de-de-hans")), QStringLiteral("Hans (unavailable for language)"));
    EXPECT_EQ(core->summaryVoiceLabel(QStringLiteral("gemini:Kore")), QStringLiteral("gemini:Kore (unavailable)"));

    awaitTask(core->setSummaryVoiceProvider(QStringLiteral("gemini")));
    EXPECT_EQ(core->summaryVoiceProviderId(), QStringLiteral("lumora-standard")) << "no Gemini key";

    // The provider is refused above and accepted here, and the stored key is the only difference
    // between the two calls.
    awaitTask(core->connectGeminiTts(QStringLiteral("key-1")));
    awaitTask(core->setSummaryVoiceProvider(QStringLiteral("gemini")));
    EXPECT_EQ(core->summaryVoiceProviderId(), QStringLiteral("gemini"));
    EXPECT_EQ(core->summaryVoiceId(), std::optional<QString>(core->geminiTtsVoices().first().id));
    awaitTask(core->setSummaryVoiceProvider(QStringLiteral("lumora-standard")));
    EXPECT_EQ(core->summaryVoiceId(), std::optional<QString>(QStringLiteral("en-us-ava")))
        << "switching back restores the hosted voice chosen before";

    awaitTask(core->setSummaryVoiceProvider(QStringLiteral("gemini")));
    awaitTask(core->disconnectGeminiTts());
    // Losing the connection is not the same as switching back: the voice chosen before, Ava, is
    // not restored, and the first voice offered is taken.
    EXPECT_EQ(core->summaryVoiceId(), std::optional<QString>(QStringLiteral("en-us-nova")))
        << "a Gemini summary voice becomes the catalog's first voice";

    // The summary language has a voice choice of its own: German leaves just Hans on offer, and
    // French leaves none at all.
    awaitTask(core->setSummaryLanguageCode(QStringLiteral("de")));
    EXPECT_EQ(core->summaryVoiceId(), std::optional<QString>(QStringLiteral("de-de-hans")));
    awaitTask(core->setSummaryLanguageCode(QStringLiteral("fr")));
    EXPECT_EQ(core->summaryVoiceId(), std::nullopt) << "nothing offered clears the voice";
    awaitTask(core->shutdown());
}
