/*
 * Tests the choice of a voice, from stored preferences up to the controller that offers voices.
 * Value tests come first: how preference fields, language codes, voice names and the age of a
 * cache are judged. The controller tests then use a fixture with a fake fetch and a real
 * preference file. A load fetches the catalog, narrows it to the chosen language, replaces a
 * global voice that is not offered and stores the result. Selections change the value, announce it
 * and write it, so a task has to be awaited before the file is checked.
 */
#include "features/tts/application/tts_voice_catalog_controller.h"
#include "features/tts/data/tts_provider_preferences_store.h"
#include "features/tts/domain/gemini_voice_catalog_cache_policy.h"

#include "core/common/lumora_exception.h"
#include "support/await_task.h"
#include "support/qt_printers.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// --- Preference values ---------------------------------------------------

struct PreferenceReadCase {
    const char *name;
    const char *json;
    // An absent or unknown provider, such as "azure", is read as "lumora-standard". A missing file
    // is another matter: the store then gives "windows", as the last test shows.
    QString provider;
    // The flag defaults to false, but "gemini" without a flag counts as an explicit choice while
    // "windows" does not.
    bool isExplicit;
    std::optional<QString> voice;
    // Trimmed and lower-cased but not cut to the first subtag: " EN-us " gives "en-us". Selecting
    // a language through the controller does cut it, so both forms can occur.
    std::optional<QString> language;
    // Kept exactly as written, trailing blank included, if it starts with "windows:"; an id such
    // as "sapi:x" is dropped.
    std::optional<QString> windowsVoice;
    // The fraction is cut and the range enforced: 2.9 gives 2 and -7 gives -5. The string "3" is
    // not converted and gives 0.
    int rate;
    // Needs a real JSON boolean; the string "true" is read as false.
    bool prompt;
};

class PreferenceRead : public ::testing::TestWithParam<PreferenceReadCase> {};

TEST_P(PreferenceRead, ReadsEachFieldByItsRule)
{
    const PreferenceReadCase &row = GetParam();
    const TtsProviderPreferences read = TtsProviderPreferences::fromJson(parseJson(QByteArray(row.json)));
    EXPECT_EQ(read.globalProviderId(), row.provider);
    EXPECT_EQ(read.providerSelectionExplicit(), row.isExplicit);
    EXPECT_EQ(read.globalVoiceId(), row.voice);
    EXPECT_EQ(read.globalLanguageCode(), row.language);
    EXPECT_EQ(read.windowsVoiceId(), row.windowsVoice);
    EXPECT_EQ(read.windowsRate(), row.rate);
    EXPECT_EQ(read.mainTtsSetupPromptShown(), row.prompt);
}

INSTANTIATE_TEST_SUITE_P(
    Files, PreferenceRead,
    ::testing::Values(
        PreferenceReadCase{"emptyObjectIsHosted", "{}", "lumora-standard", false, {}, {}, {}, 0, false},
        PreferenceReadCase{"geminiWithoutFlagIsExplicit", R"({"globalProviderId":"gemini"})", "gemini", true, {}, {}, {},
                           0, false},
        PreferenceReadCase{"unknownProviderIsHosted", R"({"globalProviderId":"azure","providerSelectionExplicit":true})",
                           "lumora-standard", true, {}, {}, {}, 0, false},
        PreferenceReadCase{"rateTruncatedUp", R"({"globalProviderId":"windows","windowsRate":2.9})", "windows", false,
                           {}, {}, {}, 2, false},
        PreferenceReadCase{"rateClampedDown", R"({"windowsRate":-7})", "lumora-standard", false, {}, {}, {}, -5, false},
        PreferenceReadCase{"rateNotANumber", R"({"windowsRate":"3"})", "lumora-standard", false, {}, {}, {}, 0, false},
        PreferenceReadCase{"stringsTrimmedAndLowered",
                           R"({"globalVoiceId":"  v1 ","globalLanguageCode":" EN-us ","windowsVoiceId":"windows: X "})",
                           "lumora-standard", false, QStringLiteral("v1"), QStringLiteral("en-us"),
                           QStringLiteral("windows: X "), 0, false},
        PreferenceReadCase{"blankAndWrongTypes",
                           R"({"globalVoiceId":"  ","globalLanguageCode":5,"windowsVoiceId":"sapi:x","mainTtsSetupPromptShown":"true"})",
                           "lumora-standard", false, {}, {}, {}, 0, false},
        PreferenceReadCase{"promptTrue", R"({"mainTtsSetupPromptShown":true})", "lumora-standard", false, {}, {}, {}, 0,
                           true}),
    [](const ::testing::TestParamInfo<PreferenceReadCase> &row) { return std::string(row.param.name); });

TEST(TtsProviderPreferencesValue, WritesEveryKeyInOrderWithNullsAndCopiesClearExplicitly)
{
    // A value built in code starts with the provider "windows", whereas fromJson turns an empty
    // object into "lumora-standard".
    const TtsProviderPreferences prefs = TtsProviderPreferences().copyWith(
        {.globalVoiceId = std::optional<QString>(QStringLiteral("v1")), .windowsRate = 3});
    EXPECT_EQ(dumpJsonText(prefs.toJson()),
              QStringLiteral(R"({"schemaVersion":4,"globalProviderId":"windows","providerSelectionExplicit":false,)"
                             R"("globalVoiceId":"v1","globalLanguageCode":null,"windowsVoiceId":null,"windowsRate":3,)"
                             R"("mainTtsSetupPromptShown":false})"));
    // Leaving a field out of the changes keeps it; passing an empty optional clears it.
    EXPECT_EQ(prefs.copyWith({}).globalVoiceId(), QStringLiteral("v1"));
    EXPECT_EQ(prefs.copyWith({.globalVoiceId = std::optional<QString>()}).globalVoiceId(), std::nullopt);
}

// --- Language and voice descriptor rules ----------------------------------

TEST(TtsLanguageNormalization, KeepsTheFirstSubtagLowerCased)
{
    // The region is dropped whichever separator is used: "pt-BR" and " pt_br" both give "pt".
    // Blank or absent input gives no code instead of an empty string.
    EXPECT_EQ(normalizeTtsLanguageCode(QStringLiteral("pt-BR")), QStringLiteral("pt"));
    EXPECT_EQ(normalizeTtsLanguageCode(QStringLiteral(" pt_br")), QStringLiteral("pt"));
    EXPECT_EQ(normalizeTtsLanguageCode(QStringLiteral("  EN ")), QStringLiteral("en"));
    EXPECT_EQ(normalizeTtsLanguageCode(QStringLiteral("   ")), std::nullopt);
    EXPECT_EQ(normalizeTtsLanguageCode(std::nullopt), std::nullopt);
}

struct DescriptorCase {
    const char *name;
    QString voiceName;
    QStringList languages;
    // The listed language, trimmed but otherwise unchanged, so " es-419 " gives "es-419" with its
    // region.
    std::optional<QString> primary;
    // A two-letter or three-digit subtag counts as the region. A four-letter script is skipped:
    // "zh-Hant-TW" gives "TW", and "sr-Latn" has none.
    std::optional<QString> region;
    // The voice name without its language prefix. The prefix need not belong to the voice:
    // "fr-FR-Denise" is cut to "Denise" although the language is "en-US". A name without a prefix
    // is just trimmed.
    QString shortName;
};

class VoiceDescriptorDerived : public ::testing::TestWithParam<DescriptorCase> {};

TEST_P(VoiceDescriptorDerived, GivesPrimaryRegionAndShortName)
{
    const DescriptorCase &row = GetParam();
    const VoiceDescriptor voice(QStringLiteral("id"), row.voiceName, row.languages);
    EXPECT_EQ(voice.primaryLanguageCode(), row.primary);
    EXPECT_EQ(voice.regionCode(), row.region);
    EXPECT_EQ(voice.shortName(), row.shortName);
}

INSTANTIATE_TEST_SUITE_P(
    Voices, VoiceDescriptorDerived,
    ::testing::Values(
        DescriptorCase{"ownCodePrefix", QStringLiteral("en-GB-Ryan"), {QStringLiteral("en-GB")}, QStringLiteral("en-GB"),
                       QStringLiteral("GB"), QStringLiteral("Ryan")},
        DescriptorCase{"digitsRegion", QStringLiteral("Lucia"), {QStringLiteral(" es-419 ")}, QStringLiteral("es-419"),
                       QStringLiteral("419"), QStringLiteral("Lucia")},
        DescriptorCase{"scriptThenRegion", QStringLiteral("zh-Hant-TW-Mei Ling"), {QStringLiteral("zh-Hant-TW")},
                       QStringLiteral("zh-Hant-TW"), QStringLiteral("TW"), QStringLiteral("Mei Ling")},
        DescriptorCase{"scriptOnly", QStringLiteral("Two Words"), {QStringLiteral("sr-Latn")}, QStringLiteral("sr-Latn"),
                       std::nullopt, QStringLiteral("Two Words")},
        DescriptorCase{"patternOfOtherLanguage", QStringLiteral("fr-FR-Denise"), {QStringLiteral("en-US")},
                       QStringLiteral("en-US"), QStringLiteral("US"), QStringLiteral("Denise")},
        DescriptorCase{"noLanguages", QStringLiteral(" Solo "), {}, std::nullopt, std::nullopt, QStringLiteral("Solo")}),
    [](const ::testing::TestParamInfo<DescriptorCase> &row) { return std::string(row.param.name); });

// --- Gemini voice list cache ------------------------------------------------

struct CacheCase {
    const char *name;
    bool force;
    bool hasCache;
    // Seconds between the last fetch and now. Empty means no fetch has happened; a negative age
    // puts the last fetch in the future, as after the clock was set back.
    std::optional<std::int64_t> ageSeconds;
    bool fetch;
};

class GeminiCachePolicy : public ::testing::TestWithParam<CacheCase> {};

TEST_P(GeminiCachePolicy, FetchesUnlessAFreshCacheIsKept)
{
    const CacheCase &row = GetParam();
    const UtcTime now = UtcTime::fromMicros(1'700'000'000'000'000);
    std::optional<UtcTime> last;
    if (row.ageSeconds)
        last = now - std::chrono::seconds(*row.ageSeconds);
    EXPECT_EQ(GeminiVoiceCatalogCachePolicy::needsFetch(row.force, row.hasCache, last, now), row.fetch);
}

// Ten minutes is the first stale age: 599 seconds keeps the cache and 600 fetches. An age of -5
// fetches as well, because a time in the future cannot prove freshness. The forced and noCache
// rows use an age of 1, so the age itself gives no reason to fetch.
INSTANTIATE_TEST_SUITE_P(
    Ages, GeminiCachePolicy,
    ::testing::Values(CacheCase{"fresh", false, true, 599, false}, CacheCase{"tenMinutes", false, true, 600, true},
                      CacheCase{"forced", true, true, 1, true}, CacheCase{"noCache", false, false, 1, true},
                      CacheCase{"neverFetched", false, true, std::nullopt, true},
                      CacheCase{"future", false, true, -5, true}, CacheCase{"justNow", false, true, 0, false}),
    [](const ::testing::TestParamInfo<CacheCase> &row) { return std::string(row.param.name); });

// --- The controller ----------------------------------------------------------

VoiceDescriptor voice(const char *id, const char *language, const char *tier = "basic")
{
    // The id doubles as the name, and the ids tell language and tier: "en-p" is English premium.
    return VoiceDescriptor(QString::fromLatin1(id), QString::fromLatin1(id), {QString::fromLatin1(language)},
                           QString::fromLatin1(tier));
}

TtsVoiceCatalog sampleCatalog()
{
    TtsVoiceCatalog catalog;
    catalog.provider = QStringLiteral("engine");
    catalog.tiers = {{QStringLiteral("basic"), QStringLiteral("Basic")},
                     {QStringLiteral("premium"), QStringLiteral("Premium")},
                     {QStringLiteral("studio"), QStringLiteral("Studio")}};
    // The order matters, since the first offered voice is the fallback. The studio tier has a
    // voice in Russian alone, and "ru-s" lists plain "ru", so matching has to work on the first
    // subtag.
    catalog.voices = {voice("en-a", "en-US"), voice("ru-a", "ru-RU"), voice("en-p", "en-GB", "premium"),
                      voice("ru-p", "ru-RU", "premium"), voice("ru-s", "ru", "studio")};
    return catalog;
}

class CatalogControllerTest : public ::testing::Test {
protected:
    // Declared before the store, whose initializer calls dir.path(); members are built in this
    // order.
    QTemporaryDir dir;
    TtsProviderPreferencesStore store{[path = dir.path()] { return path; }};
    TtsVoiceCatalog catalog = sampleCatalog();
    std::optional<QString> failure;
    int fetches = 0;
    // When set, fetches wait on it until the test completes it, which holds a load in the loading
    // state.
    std::optional<Completion> gate;

    std::unique_ptr<TtsVoiceCatalogController> make(TtsProviderPreferences prefs = {})
    {
        // The fetch callback refers to the fixture, so controllers must not outlive it. The
        // starting preferences are passed in directly, without reading the store.
        return std::make_unique<TtsVoiceCatalogController>([this] { return fetch(); }, prefs, store);
    }
    QCoro::Task<TtsVoiceCatalog> fetch()
    {
        // Counted before the wait, so a held fetch is already included.
        ++fetches;
        if (gate) {
            // The copy lives in the coroutine frame, so resetting gate does not pull it away from
            // a suspended fetch.
            const Completion waitFor = *gate;
            co_await waitFor.wait();
        }
        // Checked after the wait, so a test may still decide the outcome while the fetch is held.
        if (failure)
            throw StateError(*failure);
        TtsVoiceCatalog copy = catalog; // a member named in co_return is moved from by g++ 12
        co_return copy;
    }
    TtsProviderPreferences stored() { return awaitTask(store.read()); }
    static TtsProviderPreferences withLanguage(const char *code, const char *voiceId = nullptr)
    {
        TtsProviderPreferences::Changes changes;
        // The code goes in as given, without normalization, which lets a test start from a stored
        // "en-us".
        changes.globalLanguageCode = std::optional<QString>(QString::fromLatin1(code));
        if (voiceId)
            changes.globalVoiceId = std::optional<QString>(QString::fromLatin1(voiceId));
        return TtsProviderPreferences().copyWith(changes);
    }
    static QStringList ids(const QList<VoiceDescriptor> &voices)
    {
        QStringList list;
        for (const VoiceDescriptor &v : voices)
            list.append(v.id());
        return list;
    }
};

TEST_F(CatalogControllerTest, ALoadFiltersByLanguageAndKeepsTheGlobalVoiceValid)
{
    auto controller = make(withLanguage("ru", "en-p")); // premium voice in another language
    QSignalSpy changed(controller.get(), &TtsVoiceCatalogController::changed);
    awaitTask(controller->load());
    EXPECT_EQ(controller->status(), TtsVoiceCatalogStatus::loaded);
    // Language is compared by its first subtag, so "ru-RU" and "ru" both match, and the catalog
    // order is kept.
    EXPECT_EQ(ids(controller->filteredVoices()), (QStringList{"ru-a", "ru-p", "ru-s"}));
    EXPECT_EQ(controller->selectableTiers().size(), 3);
    EXPECT_EQ(controller->preferences().globalVoiceId(), QStringLiteral("ru-p")); // same tier first
    EXPECT_EQ(stored().globalVoiceId(), QStringLiteral("ru-p"));
    EXPECT_EQ(changed.size(), 2); // loading, then loaded

    // A known voice whose tier has nothing in the language falls back to the first offered voice.
    auto other = make(withLanguage("en", "ru-s"));
    awaitTask(other->load());
    EXPECT_EQ(other->preferences().globalVoiceId(), QStringLiteral("en-a"));
    EXPECT_EQ(ids(other->voicesForTier(QStringLiteral("premium"))), QStringList{"en-p"});
    EXPECT_EQ(other->selectableTiers().size(), 2);
}

TEST_F(CatalogControllerTest, WithoutALanguageEveryVoiceAndTierIsOffered)
{
    auto controller = make();
    awaitTask(controller->load());
    EXPECT_EQ(controller->filteredVoices().size(), 5);
    EXPECT_EQ(controller->selectableTiers().size(), 3);
    EXPECT_EQ(controller->preferences().globalVoiceId(), QStringLiteral("en-a"));
}

TEST_F(CatalogControllerTest, AnEmptyCatalogClearsTheVoiceAndUnforcedLoadsStop)
{
    catalog.voices.clear();
    auto controller = make(withLanguage("en", "en-a"));
    awaitTask(controller->load());
    EXPECT_EQ(controller->status(), TtsVoiceCatalogStatus::empty);
    EXPECT_EQ(controller->preferences().globalVoiceId(), std::nullopt);
    EXPECT_EQ(stored().globalLanguageCode(), QStringLiteral("en"));
    EXPECT_EQ(stored().globalVoiceId(), std::nullopt);
    // An empty result counts as a finished load: a plain call stops there, and a forced one
    // fetches again.
    awaitTask(controller->load());
    EXPECT_EQ(fetches, 1);
    awaitTask(controller->load(true));
    EXPECT_EQ(fetches, 2);
}

TEST_F(CatalogControllerTest, AFailedLoadKeepsThePreviousVoicesAndConcurrentLoadsShareOne)
{
    auto controller = make();
    awaitTask(controller->load());
    failure = QStringLiteral("Standard TTS failed.");
    gate = Completion();
    QCoro::Task<void> first = controller->load(true);
    // Joins the load already running even though it is forced, so the count below is 2: the first
    // load and one shared fetch.
    QCoro::Task<void> second = controller->load(true);
    EXPECT_EQ(controller->status(), TtsVoiceCatalogStatus::loading);
    gate->complete();
    awaitTask(std::move(first));
    awaitTask(std::move(second));
    EXPECT_EQ(fetches, 2);
    EXPECT_EQ(controller->status(), TtsVoiceCatalogStatus::error);
    EXPECT_EQ(controller->errorText(), QStringLiteral("Standard TTS failed."));
    EXPECT_EQ(controller->voices().size(), 5);
    // From error any load runs again.
    failure.reset();
    gate.reset();
    awaitTask(controller->load());
    EXPECT_EQ(controller->status(), TtsVoiceCatalogStatus::loaded);
    EXPECT_EQ(controller->errorText(), std::nullopt);
}

TEST_F(CatalogControllerTest, ChangesStoreNotifyAndIgnoreWhatIsNotOffered)
{
    auto controller = make(withLanguage("en", "en-a"));
    awaitTask(controller->load());
    QSignalSpy changed(controller.get(), &TtsVoiceCatalogController::changed);

    awaitTask(controller->selectVoice(QStringLiteral("ru-a"))); // another language
    awaitTask(controller->selectVoice(QStringLiteral("en-a"))); // the same
    awaitTask(controller->selectTier(QStringLiteral("studio"))); // nothing in en
    awaitTask(controller->selectProvider(QStringLiteral("azure")));
    awaitTask(controller->selectWindowsVoice(QStringLiteral("sapi:David")));
    EXPECT_EQ(changed.size(), 0);

    awaitTask(controller->selectTier(QStringLiteral("premium")));
    EXPECT_EQ(controller->preferences().globalVoiceId(), QStringLiteral("en-p"));
    // 9 is clamped to 5, so choosing 5 afterwards changes nothing and stays silent.
    awaitTask(controller->selectWindowsRate(9));
    EXPECT_EQ(controller->preferences().windowsRate(), 5);
    awaitTask(controller->selectWindowsRate(5));
    awaitTask(controller->selectWindowsVoice(QStringLiteral("windows:David")));
    awaitTask(controller->markMainTtsSetupPromptShown());
    awaitTask(controller->markMainTtsSetupPromptShown());
    // Tier, rate, Windows voice and the first prompt mark; the repeated rate and mark add none.
    EXPECT_EQ(changed.size(), 4);
    const TtsProviderPreferences onDisk = stored();
    EXPECT_EQ(onDisk.globalVoiceId(), QStringLiteral("en-p"));
    EXPECT_EQ(onDisk.windowsRate(), 5);
    EXPECT_EQ(onDisk.windowsVoiceId(), QStringLiteral("windows:David"));
    EXPECT_TRUE(onDisk.mainTtsSetupPromptShown());
}

TEST_F(CatalogControllerTest, SelectingTheStoredButImplicitProviderMakesItExplicit)
{
    auto controller = make(); // "windows", not explicit
    QSignalSpy changed(controller.get(), &TtsVoiceCatalogController::changed);
    // The provider stays the same but the flag turns true, which counts as a change. The repeat
    // finds both as wanted and does nothing.
    awaitTask(controller->selectProvider(QStringLiteral("windows")));
    EXPECT_TRUE(controller->preferences().providerSelectionExplicit());
    EXPECT_TRUE(stored().providerSelectionExplicit());
    awaitTask(controller->selectProvider(QStringLiteral("windows")));
    EXPECT_EQ(changed.size(), 1);
}

TEST_F(CatalogControllerTest, LanguagesAreComparedAfterNormalization)
{
    auto controller = make();
    awaitTask(controller->load());
    awaitTask(controller->selectLanguage(QStringLiteral("en-GB")));
    EXPECT_EQ(stored().globalLanguageCode(), QStringLiteral("en"));
    QSignalSpy changed(controller.get(), &TtsVoiceCatalogController::changed);
    // Cut to "en", which is already stored, so nothing changes.
    awaitTask(controller->selectLanguage(QStringLiteral("en_US")));
    // A blank language is ignored; it does not clear the choice.
    awaitTask(controller->selectLanguage(QStringLiteral("  ")));
    EXPECT_EQ(changed.size(), 0);
    awaitTask(controller->selectLanguage(QStringLiteral("ru")));
    // en-a is not offered in Russian, so ru-a from the same basic tier takes over.
    EXPECT_EQ(controller->preferences().globalVoiceId(), QStringLiteral("ru-a"));
    EXPECT_EQ(stored().globalVoiceId(), QStringLiteral("ru-a"));

    // "en-us" read from the file is not equal to "en" as stored: selecting en stores en.
    auto fromFile = make(withLanguage("en-us"));
    QSignalSpy fileChanged(fromFile.get(), &TtsVoiceCatalogController::changed);
    awaitTask(fromFile->selectLanguage(QStringLiteral("en")));
    EXPECT_EQ(fileChanged.size(), 1);
    EXPECT_EQ(stored().globalLanguageCode(), QStringLiteral("en"));
}

TEST_F(CatalogControllerTest, TheEffectiveVoiceIsTheOfferedOverrideElseTheGlobalVoice)
{
    auto controller = make(withLanguage("en", "en-a"));
    // Not even the global voice en-a is returned, since it is not yet known to be offered.
    EXPECT_EQ(controller->resolveEffectiveVoice(QStringLiteral("en-p")), std::nullopt); // nothing loaded yet
    awaitTask(controller->load());
    EXPECT_EQ(controller->resolveEffectiveVoice(QStringLiteral(" en-p ")), QStringLiteral("en-p"));
    // ru-a is in the catalog but not offered in English, so the global voice answers.
    EXPECT_EQ(controller->resolveEffectiveVoice(QStringLiteral("ru-a")), QStringLiteral("en-a"));
    EXPECT_EQ(controller->resolveEffectiveVoice(std::nullopt), QStringLiteral("en-a"));
    EXPECT_EQ(controller->voiceById(QStringLiteral("ru-a"))->name(), QStringLiteral("ru-a")); // any language
    EXPECT_EQ(controller->tierById(QStringLiteral("studio"))->label, QStringLiteral("Studio"));
}

TEST_F(CatalogControllerTest, AFailedWriteFailsTheChangeButKeepsTheValue)
{
    // A regular file stands where the store expects its directory, so its writes fail.
    QFile blocker(dir.filePath(QStringLiteral("blocked")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    TtsProviderPreferencesStore broken([path = dir.filePath(QStringLiteral("blocked"))] { return path; });
    TtsVoiceCatalogController controller([this] { return fetch(); }, TtsProviderPreferences(), broken);
    QSignalSpy changed(&controller, &TtsVoiceCatalogController::changed);
    EXPECT_THROW(awaitTask(controller.selectWindowsRate(2)), LumoraException);
    // The new value is kept and announced although the write failed; nothing is rolled back.
    EXPECT_EQ(controller.preferences().windowsRate(), 2);
    EXPECT_EQ(changed.size(), 1);
    // The corrected voice cannot be written during a load: the load ends in error.
    awaitTask(controller.load());
    EXPECT_EQ(controller.status(), TtsVoiceCatalogStatus::error);
    ASSERT_TRUE(controller.errorText());
    EXPECT_TRUE(controller.errorText()->contains(QStringLiteral("blocked")));
}

TEST_F(CatalogControllerTest, AfterDisposeNothingIsAnnounced)
{
    auto controller = make();
    QSignalSpy changed(controller.get(), &TtsVoiceCatalogController::changed);
    controller->dispose();
    // Calls after dispose still run to their end without an error; they just emit nothing.
    awaitTask(controller->load());
    awaitTask(controller->selectWindowsRate(1));
    EXPECT_EQ(changed.size(), 0);
}

TEST(TtsProviderPreferencesFile, MissingFileGivesWindowsAndAStoredObjectRoundTrips)
{
    QTemporaryDir dir;
    // Neither directory level exists, so the write has to create both.
    TtsProviderPreferencesStore store([path = dir.filePath(QStringLiteral("nested/support"))] { return path; });
    const TtsProviderPreferences missing = awaitTask(store.read());
    EXPECT_EQ(missing.globalProviderId(), QStringLiteral("windows"));
    EXPECT_FALSE(missing.providerSelectionExplicit());
    const TtsProviderPreferences prefs = TtsProviderPreferences().copyWith(
        {.globalProviderId = QStringLiteral("gemini"), .providerSelectionExplicit = true,
         .globalLanguageCode = std::optional<QString>(QStringLiteral("de")), .windowsRate = -2});
    awaitTask(store.write(prefs));
    EXPECT_EQ(awaitTask(store.read()), prefs);
    // The file name is spelled out, so renaming the file in the store would make the last check
    // fail.
    QFile file(QDir(dir.filePath(QStringLiteral("nested/support"))).filePath(QStringLiteral("tts_provider_preferences.json")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("[1,2]");
    file.close();
    // An array is treated like a missing file and gives "windows", unlike the empty object, which
    // is read as "lumora-standard".
    EXPECT_EQ(awaitTask(store.read()).globalProviderId(), QStringLiteral("windows"));
}

} // namespace
