/*
 * Checks which voices can be chosen for summaries and how a chosen voice is kept, replaced or
 * cleared. The summary language is first reduced to its primary code. That code and the voice
 * sources give a list of labelled options, and that list is what choosing, switching provider and
 * repairing work on. SummaryVoiceSelection also remembers one voice per provider, so that
 * switching away and back returns to it. Its results tell the caller what to store, and an empty
 * result often means that the stored voice should stay as it is.
 */
#include "app/runtime/summary_voice_selection.h"

#include <gtest/gtest.h>

namespace {

// The name starts with a language and region code, as in "en-GB-Nova"; labels use the short part
// after it. The codes decide which languages the voice is offered for.
VoiceDescriptor hostedVoice(const char *id, const char *name, QStringList codes, const char *tier = "basic")
{
    return VoiceDescriptor(QString::fromUtf8(id), QString::fromUtf8(name), std::move(codes), QString::fromUtf8(tier));
}

// An English catalog with a repeated short name in two regions, a French
// voice, and two tiers (one voice names a tier the catalog lacks).
SummaryVoiceSources summaryVoiceCatalog(bool geminiKey, bool twoTiers = true)
{
    SummaryVoiceSources sources;
    // The two Nova voices share a short name and so need a region in their labels. The last voice
    // carries "en-US" in its name but is matched by its codes: " EN_au" has a leading blank,
    // capitals and an underscore, and must still count as English.
    sources.hostedVoices = {
        hostedVoice("v-nova-gb", "en-GB-Nova", {QStringLiteral("en-GB")}),
        hostedVoice("v-nova-us", "en-US-Nova", {QStringLiteral("en-US")}, "premium"),
        hostedVoice("v-amelie", "fr-FR-Amelie", {QStringLiteral("fr-FR")}),
        hostedVoice("v-sky", "en-US-Sky", {QStringLiteral("de-DE"), QStringLiteral(" EN_au")}, "studio"),
    };
    sources.hostedTiers = {TtsVoiceTier{QStringLiteral("basic"), QStringLiteral("Standard")}};
    if (twoTiers)
        sources.hostedTiers.append(TtsVoiceTier{QStringLiteral("premium"), QStringLiteral("Premium")});
    // The Gemini voices are in the sources with or without a key, so leaving them out when no key
    // is stored is the work of summaryVoiceOptions.
    sources.geminiKeyStored = geminiKey;
    sources.geminiVoices = {GeminiVoice{QStringLiteral("gemini:Kore"), QStringLiteral("Kore · Firm")},
                            GeminiVoice{QStringLiteral("gemini:Puck"), QStringLiteral("Puck · Upbeat")}};
    return sources;
}

// One row of the table below. The name becomes part of the generated test name, so it must be
// unique and made of letters and digits.
struct SummaryLanguageCase {
    const char *name;
    const char *summaryLanguage;
    const char *applicationLanguage;
    const char *expected;
};

class EffectiveSummaryLanguage : public ::testing::TestWithParam<SummaryLanguageCase> {};

} // namespace

TEST_P(EffectiveSummaryLanguage, TakesThePrimaryPartOfTheChosenOrApplicationLanguage)
{
    // Blanks and letter case are ignored and the region is cut off: " AUTO " with " ja_JP " first
    // becomes the application's language and then "ja". A blank choice is not treated as "auto"
    // and gives a blank code.
    const SummaryLanguageCase &row = GetParam();
    EXPECT_EQ(effectiveSummaryLanguageCode(QString::fromUtf8(row.summaryLanguage),
                                           QString::fromUtf8(row.applicationLanguage)),
              QString::fromUtf8(row.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Codes, EffectiveSummaryLanguage,
    ::testing::Values(SummaryLanguageCase{"AutoTakesTheApplications", "auto", "en-US", "en"},
                      SummaryLanguageCase{"AutoInCapitalsWithBlanks", " AUTO ", " ja_JP ", "ja"},
                      SummaryLanguageCase{"DashRegion", "pt-BR", "en", "pt"},
                      SummaryLanguageCase{"UnderscoreRegion", " PT_br ", "en", "pt"},
                      SummaryLanguageCase{"PlainCode", "de", "en", "de"},
                      SummaryLanguageCase{"BlankStaysBlank", "", "en", ""}),
    [](const ::testing::TestParamInfo<SummaryLanguageCase> &paramInfo) { return std::string(paramInfo.param.name); });

TEST(SummaryVoiceOptions, OffersHostedVoicesOfTheLanguageThenGeminiVoicesWithTheirLabels)
{
    // The French voice is left out. The hosted voices keep their catalog order, and the Gemini
    // voices come after them whatever the language, since they carry no language codes.
    const QList<SummaryVoiceOption> options = summaryVoiceOptions(QStringLiteral("en"), summaryVoiceCatalog(true));
    const QList<SummaryVoiceOption> expected{
        {QStringLiteral("v-nova-gb"), QStringLiteral("Nova · UK · Standard")},
        {QStringLiteral("v-nova-us"), QStringLiteral("Nova · US · Premium")},
        // Any of its codes may match; a tier the catalog lacks shows its id;
        // a unique short name shows no region.
        {QStringLiteral("v-sky"), QStringLiteral("Sky · studio")},
        {QStringLiteral("gemini:Kore"), QStringLiteral("Gemini · Kore · Firm")},
        {QStringLiteral("gemini:Puck"), QStringLiteral("Gemini · Puck · Upbeat")},
    };
    EXPECT_EQ(options, expected);
}

TEST(SummaryVoiceOptions, OneTierNamesNoTierAndNoKeyOffersNoGeminiVoice)
{
    // With a single tier in the catalog the label drops the tier for every voice, including v-sky,
    // whose own tier "studio" is not in the catalog. The region stays for the two Nova voices
    // because it still tells them apart.
    const QList<SummaryVoiceOption> options =
        summaryVoiceOptions(QStringLiteral("en"), summaryVoiceCatalog(false, false));
    const QList<SummaryVoiceOption> expected{
        {QStringLiteral("v-nova-gb"), QStringLiteral("Nova · UK")},
        {QStringLiteral("v-nova-us"), QStringLiteral("Nova · US")},
        {QStringLiteral("v-sky"), QStringLiteral("Sky")},
    };
    EXPECT_EQ(options, expected);
    // No hosted voice speaks Italian and no key is stored, so nothing is left to offer.
    EXPECT_TRUE(summaryVoiceOptions(QStringLiteral("it"), summaryVoiceCatalog(false)).isEmpty());
}

TEST(SummaryVoiceLabel, NamesOfferedUnavailableAndUnknownVoices)
{
    const SummaryVoiceSources sources = summaryVoiceCatalog(false);
    const QList<SummaryVoiceOption> options = summaryVoiceOptions(QStringLiteral("en"), sources);
    EXPECT_EQ(summaryVoiceLabel(QStringLiteral("v-nova-us"), options, sources.hostedVoices),
              QStringLiteral("Nova · US · Premium"));
    // Three steps: an offered voice shows its option label; one that is in the catalog but not
    // offered shows its short name with the language as the reason; an id found in neither is
    // shown as it is.
    EXPECT_EQ(summaryVoiceLabel(QStringLiteral("v-amelie"), options, sources.hostedVoices),
              QStringLiteral("Amelie (unavailable for language)"));
    EXPECT_EQ(summaryVoiceLabel(QStringLiteral("gemini:Kore"), options, sources.hostedVoices),
              QStringLiteral("gemini:Kore (unavailable)"));
}

TEST(SummaryVoiceProvider, IsGeminiOnlyForGeminiVoiceIds)
{
    EXPECT_EQ(summaryVoiceProviderIdFor(QStringLiteral("gemini:Kore")), QStringLiteral("gemini"));
    EXPECT_EQ(summaryVoiceProviderIdFor(QStringLiteral("v-sky")), QStringLiteral("lumora-standard"));
    // No voice at all counts as the hosted provider.
    EXPECT_EQ(summaryVoiceProviderIdFor(std::nullopt), QStringLiteral("lumora-standard"));
}

namespace {

// One row: the offered ids, the state of the catalog and the stored voice, with the voice that
// should remain. An empty expected value means that no voice is kept.
struct SummaryVoiceSelectionCase {
    const char *name;
    QStringList offered;
    TtsVoiceCatalogStatus status;
    std::optional<QString> current;
    std::optional<QString> expected;
};

class ResolveSummaryVoiceSelection : public ::testing::TestWithParam<SummaryVoiceSelectionCase> {};

} // namespace

TEST_P(ResolveSummaryVoiceSelection, KeepsReplacesOrClearsTheVoice)
{
    const SummaryVoiceSelectionCase &row = GetParam();
    // A missing voice is judged only when the catalog has an answer. While it is idle, loading or
    // failed, the stored voice is kept, with blanks trimmed. Once loaded, a voice that is offered
    // stays, and otherwise the first offered id that is not blank takes its place: {" ", " a "}
    // gives "a". An empty catalog clears the voice.
    EXPECT_EQ(resolveSummaryVoiceSelection(row.offered, row.status, row.current), row.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, ResolveSummaryVoiceSelection,
    ::testing::Values(
        SummaryVoiceSelectionCase{"LoadingKeepsAnUnofferedVoice", {QStringLiteral("a")}, TtsVoiceCatalogStatus::loading,
                      QStringLiteral(" gone "), QStringLiteral("gone")},
        SummaryVoiceSelectionCase{"FailedCatalogKeepsTheVoice", {}, TtsVoiceCatalogStatus::error, QStringLiteral("gone"),
                      QStringLiteral("gone")},
        SummaryVoiceSelectionCase{"IdleKeepsNone", {QStringLiteral("a")}, TtsVoiceCatalogStatus::idle, std::nullopt, std::nullopt},
        SummaryVoiceSelectionCase{"LoadedKeepsAnOfferedVoice", {QStringLiteral("a"), QStringLiteral(" b ")},
                      TtsVoiceCatalogStatus::loaded, QStringLiteral("b"), QStringLiteral("b")},
        SummaryVoiceSelectionCase{"LoadedReplacesWithTheFirstOffered", {QStringLiteral(" "), QStringLiteral(" a ")},
                      TtsVoiceCatalogStatus::loaded, QStringLiteral("gone"), QStringLiteral("a")},
        SummaryVoiceSelectionCase{"LoadedChoosesForABlankVoice", {QStringLiteral("a")}, TtsVoiceCatalogStatus::loaded,
                      QStringLiteral("  "), QStringLiteral("a")},
        SummaryVoiceSelectionCase{"EmptyCatalogClears", {}, TtsVoiceCatalogStatus::empty, QStringLiteral("gone"), std::nullopt}),
    [](const ::testing::TestParamInfo<SummaryVoiceSelectionCase> &paramInfo) { return std::string(paramInfo.param.name); });

TEST(SummaryVoiceSelection, ChoosesOnlyOfferedVoicesAndRemembersThemPerProvider)
{
    SummaryVoiceSelection selection;
    const QList<SummaryVoiceOption> options = summaryVoiceOptions(QStringLiteral("en"), summaryVoiceCatalog(true));
    // A blank id and a voice of another language are both refused, and a refused choice is not
    // remembered for its provider.
    EXPECT_FALSE(selection.chooseVoice(QStringLiteral("  "), options));
    EXPECT_FALSE(selection.chooseVoice(QStringLiteral("v-amelie"), options));
    EXPECT_TRUE(selection.summaryVoiceByProvider().isEmpty());

    // The id is trimmed before it is compared and returned. Each choice is filed under its own
    // provider, so choosing Puck leaves v-sky in place for the hosted one.
    EXPECT_EQ(selection.chooseVoice(QStringLiteral(" v-sky "), options), QStringLiteral("v-sky"));
    EXPECT_EQ(selection.chooseVoice(QStringLiteral("gemini:Puck"), options), QStringLiteral("gemini:Puck"));
    EXPECT_EQ(selection.summaryVoiceByProvider().value(QStringLiteral("lumora-standard")), QStringLiteral("v-sky"));
    EXPECT_EQ(selection.summaryVoiceByProvider().value(QStringLiteral("gemini")), QStringLiteral("gemini:Puck"));
}

TEST(SummaryVoiceSelection, SwitchingHostedToGeminiAndBackRestoresTheVoices)
{
    SummaryVoiceSelection selection;
    const QList<SummaryVoiceOption> options = summaryVoiceOptions(QStringLiteral("en"), summaryVoiceCatalog(true));

    // No voice was chosen through this object before, so v-sky is remembered by the switch itself:
    // the current voice is filed under the provider being left. That is what makes the way back
    // work.
    const auto toGemini = selection.switchProvider(QStringLiteral("gemini"), QStringLiteral("v-sky"), options, true);
    EXPECT_EQ(toGemini.voiceToStore, QStringLiteral("gemini:Kore")) << "nothing remembered: the first Gemini voice";
    // The Gemini voices are to be fetched again on a switch to Gemini; the switch back to hosted
    // voices below does not ask for it.
    EXPECT_TRUE(toGemini.refreshGeminiVoices);
    ASSERT_TRUE(selection.chooseVoice(QStringLiteral("gemini:Puck"), options));

    const auto back = selection.switchProvider(QStringLiteral("lumora-standard"), QStringLiteral("gemini:Puck"),
                                               options, true);
    EXPECT_EQ(back.voiceToStore, QStringLiteral("v-sky"));
    EXPECT_FALSE(back.refreshGeminiVoices);

    const auto again = selection.switchProvider(QStringLiteral("gemini"), QStringLiteral("v-sky"), options, true);
    // Puck was chosen before the switch back and now wins over Kore, the first Gemini voice in the
    // list.
    EXPECT_EQ(again.voiceToStore, QStringLiteral("gemini:Puck"));
}

TEST(SummaryVoiceSelection, RefusedOrEmptySwitchesChangeNothing)
{
    SummaryVoiceSelection selection;
    const QList<SummaryVoiceOption> withGemini = summaryVoiceOptions(QStringLiteral("en"), summaryVoiceCatalog(true));
    const QList<SummaryVoiceOption> hostedOnly = summaryVoiceOptions(QStringLiteral("en"), summaryVoiceCatalog(false));

    // Three ways for a switch to fail: a provider id that is not supported, no key although Gemini
    // voices are in the list, and a key but no Gemini voice in the list. In none of them is a
    // voice stored or a refresh asked for.
    const auto unknown = selection.switchProvider(QStringLiteral("windows"), QStringLiteral("v-sky"), withGemini, true);
    EXPECT_FALSE(unknown.voiceToStore || unknown.refreshGeminiVoices);
    const auto noKey = selection.switchProvider(QStringLiteral("gemini"), QStringLiteral("v-sky"), withGemini, false);
    EXPECT_FALSE(noKey.voiceToStore || noKey.refreshGeminiVoices);
    const auto noGeminiOption =
        selection.switchProvider(QStringLiteral("gemini"), QStringLiteral("v-sky"), hostedOnly, true);
    EXPECT_FALSE(noGeminiOption.voiceToStore || noGeminiOption.refreshGeminiVoices);
    // A missing entry reads as an empty string, so this shows that no voice was filed for Gemini
    // by the failed switches.
    EXPECT_TRUE(selection.summaryVoiceByProvider().value(QStringLiteral("gemini")).isEmpty());

    // Picking the provider already in use leaves the voice alone but still refreshes the Gemini
    // voices.
    const auto same = selection.switchProvider(QStringLiteral("gemini"), QStringLiteral("gemini:Kore"), withGemini, true);
    EXPECT_FALSE(same.voiceToStore);
    EXPECT_TRUE(same.refreshGeminiVoices);
}

// The result has two levels. An empty outer value means that the stored voice stays untouched; a
// filled one holds the new voice to store, which may itself be empty and then clears it.
TEST(SummaryVoiceSelection, RepairKeepsAGeminiVoiceOnlyWhileAKeyIsStored)
{
    const QList<SummaryVoiceOption> withKey = summaryVoiceOptions(QStringLiteral("en"), summaryVoiceCatalog(true));
    const QList<SummaryVoiceOption> withoutKey = summaryVoiceOptions(QStringLiteral("en"), summaryVoiceCatalog(false));
    const QList<SummaryVoiceOption> nothing;
    const auto loaded = TtsVoiceCatalogStatus::loaded;
    using Repair = std::optional<std::optional<QString>>;

    // Zephyr is not among the offered voices, yet it is kept because a key is stored. Without a
    // key, Kore in the next check gives way to the first offered hosted voice.
    EXPECT_EQ(SummaryVoiceSelection::repairedVoice(QStringLiteral("gemini:Zephyr"), withKey, loaded, true), Repair());
    EXPECT_EQ(SummaryVoiceSelection::repairedVoice(QStringLiteral("gemini:Kore"), withoutKey, loaded, false),
              Repair(QStringLiteral("v-nova-gb")));
    EXPECT_EQ(SummaryVoiceSelection::repairedVoice(QStringLiteral("v-sky"), withoutKey, loaded, false), Repair());
    // The French voice is not offered for English, but the catalog is still loading, so nothing is
    // replaced yet.
    EXPECT_EQ(SummaryVoiceSelection::repairedVoice(QStringLiteral("v-amelie"), withoutKey,
                                                   TtsVoiceCatalogStatus::loading, false),
              Repair());
    // An empty catalog leaves no replacement, so the repair is a filled outer value around an
    // empty voice: clear what is stored.
    EXPECT_EQ(SummaryVoiceSelection::repairedVoice(QStringLiteral("v-amelie"), nothing, TtsVoiceCatalogStatus::empty,
                                                   false),
              Repair(std::optional<QString>()));
    // No voice is stored and none is offered, so there is nothing to change, and no needless
    // clearing is reported.
    EXPECT_EQ(SummaryVoiceSelection::repairedVoice(std::nullopt, nothing, loaded, false), Repair());
}
