/*
 * Checks the AI summary card and its parts against the fake core: what they show for a given
 * state, and what they store when used. A test either sets the fake's fields and then builds the
 * widget, which reads them at once, or changes fields under a living widget, bumps a revision and
 * calls settle() so that it refreshes. Input travels from the control through the summary adapter
 * to the core, where the test reads the stored value. Expected words mostly come from text(), so
 * they follow the current language.
 */
#include "settings_speech_fixture.h"

#include "features/settings/presentation/cards/summary_fact_tile.h"
#include "features/settings/presentation/cards/summary_last_result_panel.h"
#include "features/settings/presentation/cards/summary_panel_grid.h"
#include "features/settings/presentation/cards/summary_settings_card.h"
#include "features/settings/presentation/cards/summary_settings_formatters.h"
#include "features/settings/presentation/cards/summary_voice_selector.h"
#include "features/settings/presentation/rows/settings_selectable_text.h"
#include "features/settings/presentation/rows/settings_toggle_row.h"
#include "ui/design_system/controls/lumora_chip.h"
#include "ui/design_system/controls/lumora_progress_bar.h"
#include "ui/design_system/controls/lumora_section_title.h"
#include "ui/design_system/controls/lumora_segmented_control.h"
#include "ui/design_system/controls/lumora_switch.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/controls/lumora_workspace_panel.h"
#include "ui/design_system/theme/lumora_palette.h"

#include <QHash>
#include <QSet>

namespace {

using SummaryCardTest = SettingsSpeechCardsTest;

// A hosted voice and two Gemini voices for the summary.
void offerSummaryVoices(FakeDesktopCore &core)
{
    core.summaryVoices = {{QStringLiteral("en-ava"), QStringLiteral("Ava")},
                          {QStringLiteral("gemini:Kore"), QStringLiteral("Gemini · Kore")},
                          {QStringLiteral("gemini:Puck"), QStringLiteral("Gemini · Puck")}};
    // The hosted voice is the stored one at first, so a test that moves to Gemini makes a real
    // change.
    core.summaryVoice = QStringLiteral("en-ava");
}

TEST_F(SummaryCardTest, HeroShowsTheStateAndSwitchesSummariesOn)
{
    struct Case {
        bool on;
        const char *state;
        const char *chip;
        LumoraChipTone tone;
    };
    // Off wins over the state in the status chip: the first row is generating, yet its chip says
    // off. The separate generating chip looks at the state alone, so it is there in that row too.
    for (const Case &row : {Case{false, "generating", "ui.off_e3de5a", LumoraChipTone::neutral},
                            Case{true, "generating", "ui.generating_8d6873", LumoraChipTone::accent},
                            Case{true, "error", "ui.failed_09fef5", LumoraChipTone::danger},
                            Case{true, "idle", "ui.ready_20c7c5", LumoraChipTone::success}}) {
        core.summaryOn = row.on;
        core.summaryState = QString::fromLatin1(row.state);
        // A new card for each row reads the state as it is built, so no revision has to be bumped.
        SummarySettingsCard card(context, summary);
        EXPECT_EQ(card.statusChip()->label(), text(row.chip)) << row.chip;
        EXPECT_EQ(card.statusChip()->tone(), row.tone) << row.chip;
        // Only the colour is compared below, since rgb() leaves out the opacity: the accent when
        // summaries are on, the divider when off.
        const LumoraWorkspacePalette workspace = LumoraWorkspacePalette::resolve(scope.theme());
        // The panel draws its border at the theme's card border opacity.
        EXPECT_EQ(card.hero()->borderColor().rgb(), (row.on ? scope.theme().accent() : workspace.divider).rgb())
            << row.chip;
        EXPECT_EQ(card.generatingChip() != nullptr, QString::fromLatin1(row.state) == QLatin1String("generating"));
    }

    // The state is still "idle" from the last row, which is why the chip reads ready once the
    // switch is on.
    core.summaryOn = false;
    auto &card = place(new SummarySettingsCard(context, summary));
    click(card.enabledSwitch());
    EXPECT_TRUE(core.summaryEnabled());
    EXPECT_TRUE(card.enabledSwitch()->value());
    EXPECT_EQ(card.statusChip()->label(), text("ui.ready_20c7c5"));
}

TEST_F(SummaryCardTest, FactsReadTheTriggerTheWaitingMessagesAndTheOutput)
{
    struct Case {
        QString mode;
        int threshold;
        int minutes;
        bool chat;
        bool voice;
        QString trigger;
        const char *output;
        const char *icon;
    };
    // Each row also sets the value its mode does not use, such as 20 messages in interval mode,
    // and that value must not show. One minute has words of its own. The voice icon stands
    // whenever the result is spoken, with or without chat; otherwise it is the sparkle.
    const QList<Case> cases{
        {QStringLiteral("message_count"), 25, 5, true, true, QStringLiteral("Every 25 messages"), "ui.chatVoice_ea3611",
         "assets/svg/voice.svg"},
        {QStringLiteral("interval"), 20, 1, true, false, text("ui.everyMinute_5005f7"), "ui.chatOnly_8fde9e",
         "assets/svg/sparkle.svg"},
        {QStringLiteral("interval"), 20, 15, false, true, text("ui.everyMinutesMin_61c93d", {{"minutes", "15"}}),
         "ui.voiceOnly_167190", "assets/svg/voice.svg"},
        {QStringLiteral("message_count"), 5, 5, false, false, QStringLiteral("Every 5 messages"), "ui.silent_aa9330",
         "assets/svg/sparkle.svg"},
    };
    core.summaryCollected = 7;
    for (const Case &row : cases) {
        core.summaryMode = row.mode;
        core.summaryThreshold = row.threshold;
        core.summaryInterval = row.minutes;
        core.summaryAddToChat = row.chat;
        core.summaryVoiceOn = row.voice;
        SummarySettingsCard card(context, summary);
        // The list is indexed below, so a wrong count has to end the test here.
        ASSERT_EQ(card.facts().size(), 3);
        // The fact gives the stored number itself: 25 messages stays 25, though the schedule
        // select has no such option.
        EXPECT_EQ(card.facts()[0]->valueText()->text(), row.trigger);
        EXPECT_EQ(card.facts()[1]->valueText()->text(), QStringLiteral("7 messages"));
        EXPECT_EQ(card.facts()[2]->valueText()->text(), text(row.output));
        EXPECT_EQ(card.facts()[2]->icon(), QString::fromLatin1(row.icon));
    }
}

TEST(SummaryFormattersTest, NearestOptionWinsAndTheEarlierOnATie)
{
    const QList<int> thresholds = SummarySettingsCard::thresholdOptions();
    const QList<int> intervals = SummarySettingsCard::intervalOptions();
    // 25 is 5 away from both 20 and 30, so the earlier option, 20, wins. Values beyond either end
    // go to the end option: 2 gives 5 and 200 gives 100 messages, and 120 gives 30 minutes.
    const QList<std::tuple<int, QList<int>, int>> cases{
        {25, thresholds, 20}, {2, thresholds, 5},  {200, thresholds, 100}, {30, thresholds, 30},
        {3, intervals, 2},    {4, intervals, 5},   {120, intervals, 30},   {1, intervals, 1},
    };
    for (const auto &[value, options, shown] : cases)
        EXPECT_EQ(normalizedSummaryOption(value, options), shown) << value;
    // A missing provider reads "unknown". A model of blanks counts as none and leaves the provider
    // alone; any other is trimmed before it is joined on.
    EXPECT_EQ(summaryProviderLabel(std::nullopt, std::nullopt), QStringLiteral("unknown"));
    EXPECT_EQ(summaryProviderLabel(QStringLiteral("openai"), QStringLiteral("  ")), QStringLiteral("openai"));
    EXPECT_EQ(summaryProviderLabel(QStringLiteral("openai"), QStringLiteral(" gpt-x ")), QStringLiteral("openai · gpt-x"));
}

TEST_F(SummaryCardTest, AutomationStoresTheScheduleAndRetriesOnlyWhenAGenerationMayStart)
{
    core.summaryOn = true;
    core.summaryThreshold = 25;
    core.summaryCollected = 5;
    auto &card = place(new SummarySettingsCard(context, summary));
    // 25 is not offered, so the select shows the nearest option, 20. Showing it must not write it
    // back: the core keeps 25, and the progress text and the bar still count towards 25, 5 of 25
    // being 0.2.
    EXPECT_EQ(card.scheduleSelect()->value(), 20) << "shown only";
    EXPECT_EQ(core.summaryMessageThreshold(), 25);
    EXPECT_EQ(card.progressText()->text(), text("ui.countOfTargetMessagesCollected_7ab743", {{"count", "5"}, {"target", "25"}}));
    ASSERT_NE(card.progressBar(), nullptr);
    EXPECT_DOUBLE_EQ(core.summaryProgress(), 0.2);
    // Index 4 is the fifth threshold, 50. Only this choice by the user changes the stored 25.
    choose(card.scheduleSelect(), 4);
    EXPECT_EQ(core.summaryMessageThreshold(), 50);

    // The control's signal is sent directly instead of clicking a segment, so this checks what the
    // card does with the new mode, not the control's own mouse handling.
    Q_EMIT card.triggerControl()->changed(QStringLiteral("interval"));
    settle();
    EXPECT_EQ(core.summaryTriggerModeId(), QStringLiteral("interval"));
    EXPECT_EQ(card.progressBar(), nullptr) << "no bar in interval mode";
    // One select serves both modes. In interval mode its options are minutes, from 1 at index 0 to
    // 30 at index 5.
    EXPECT_EQ(card.scheduleSelect()->labels().value(0), text("ui.1Minute_62957e"));
    choose(card.scheduleSelect(), 5);
    EXPECT_EQ(core.summaryIntervalMinutes(), 30);

    struct Case {
        bool on;
        int waiting;
        const char *state;
        bool retry;
    };
    // The card takes the part after the colon, "disk full", and sets it as the detail of a
    // translated sentence, so the core's English opening is not shown as it stands.
    core.summaryFailure = QStringLiteral("Could not save AI Summary settings: disk full");
    // Retry needs all three: summaries on, at least one message waiting and no generation running.
    // The first row meets them, and each of the others breaks just one.
    for (const Case &row : {Case{true, 3, "error", true}, Case{false, 3, "error", false}, Case{true, 0, "error", false},
                            Case{true, 3, "generating", false}}) {
        core.summaryOn = row.on;
        core.summaryCollected = row.waiting;
        core.summaryState = QString::fromLatin1(row.state);
        // The same card lives through all the rows, so it has to be told that the fields have
        // changed.
        core.summaryRuntimeRevision().bump();
        settle();
        ASSERT_NE(card.errorText(), nullptr);
        EXPECT_EQ(card.errorText()->text(),
                  text("ui.couldNotSaveAISummarySettings_d17b3a", {{"detail", "disk full"}}));
        EXPECT_EQ(card.retryButton()->isEnabled(), row.retry) << row.on << row.waiting << row.state;
    }
    // The loop ended in "generating", which disables the button. Back in "error", with the three
    // messages still waiting, it can be clicked.
    core.summaryState = QStringLiteral("error");
    core.summaryOn = true;
    core.summaryRuntimeRevision().bump();
    settle();
    click(card.retryButton());
    // Exactly one call also shows that none of the refreshes above started a generation by itself.
    EXPECT_EQ(callsOf(QStringLiteral("generateSummaryNow")), 1);
}

// A failed summary is kept in the core's words (its code and the service's
// English); the card says it in the streamer's language, also after the
// language changes.
TEST_F(SummaryCardTest, AFailedSummaryReadsInTheStreamersLanguage)
{
    core.summaryOn = true;
    core.summaryCollected = 3;
    core.summaryState = QStringLiteral("error");
    auto &card = place(new SummarySettingsCard(context, summary));
    struct Case {
        const char *failure;
        const char *key;
    };
    // A failure with a code gets the words for that code. An unknown code falls back to the words
    // for a failed request, and the service's own sentence is dropped. The last row has no code or
    // wrapper and still has a translation.
    const Case cases[] = {
        {"SummaryGenerationException(AI_SUMMARY_REQUEST_FAILED): Lumora AI Summary request failed.",
         "ui.lumoraAISummaryRequestFailed_3c1e7a"},
        {"SummaryGenerationException(AI_SUMMARY_PROVIDER_RATE_LIMITED): OpenAI is temporarily rate limited. Try again "
         "later.",
         "ui.openAIIsTemporarilyRateLimited_8e41c2"},
        {"SummaryGenerationException(AI_SUMMARY_TIMEOUT): AI Summary took too long to respond.",
         "ui.aiSummaryTookTooLongToRespond_829fd7"},
        {"SummaryGenerationException(SOMETHING_NEW): Whatever the service said.", "ui.lumoraAISummaryRequestFailed_3c1e7a"},
        {"AI Summary generation failed.", "ui.aiSummaryGenerationFailed_64c0e9"},
    };
    for (const char *language : {"en", "ru"}) {
        // The localization already starts in English, so the result of setting it again does not
        // matter; the change to Russian has to succeed.
        ASSERT_TRUE(localization.setLanguage(QString::fromLatin1(language)) || QByteArray(language) == "en");
        for (const Case &c : cases) {
            core.summaryFailure = QString::fromUtf8(c.failure);
            core.summaryRuntimeRevision().bump();
            settle();
            ASSERT_NE(card.errorText(), nullptr);
            EXPECT_EQ(card.errorText()->text(), text(c.key)) << language << " " << c.failure;
            EXPECT_FALSE(card.errorText()->text().contains(QStringLiteral("Exception"))) << c.failure;
        }
    }
    // The expected words come from the same tables as the card's. If the Russian round were still
    // reading English, both sides would agree and the loop would pass, so the words are compared
    // with the English once more.
    EXPECT_NE(text("ui.lumoraAISummaryRequestFailed_3c1e7a"), QStringLiteral("Lumora AI Summary request failed."))
        << "the last rows were read in Russian";
}

TEST_F(SummaryCardTest, TextsAreSavedOnlyByTheirButtonsAndSurviveRebuilds)
{
    core.summaryStreamer = QStringLiteral("Ada");
    core.summaryFallbackName = QStringLiteral("Ada Lovelace");
    core.applicationLanguage = QStringLiteral("ko");
    auto &card = place(new SummarySettingsCard(context, summary));
    EXPECT_EQ(card.streamerNameField()->input()->text(), QStringLiteral("Ada"));
    EXPECT_EQ(card.streamerNameField()->input()->placeholder(), QStringLiteral("Ada Lovelace"));
    EXPECT_EQ(card.languageSelect()->shownText(),
              text("ui.aiInterfaceLanguage", {{"language", text("ui.english_649df0")}}))
        << "Korean has no name of its own here";

    // The pointer is kept to show later that a refresh leaves this very field in place.
    LumoraTextField *assistant = card.assistantNameField();
    // type() adds to the text, so the present name is cleared first. What is then saved is two
    // spaces, which count as no name.
    assistant->input()->setText(QString());
    type(assistant, QStringLiteral("  "));
    type(card.gameTitleField(), QStringLiteral(" Chess "));
    EXPECT_EQ(core.summaryGameTitle(), QString()) << "typing stores nothing";
    // A refresh from the core arrives while both fields hold unsaved text. It must neither replace
    // the fields nor put the stored values back into them.
    core.summaryRuntimeRevision().bump();
    settle();
    EXPECT_EQ(card.assistantNameField(), assistant);
    EXPECT_EQ(card.gameTitleField()->input()->text(), QStringLiteral(" Chess "));
    click(card.saveProfileButton());
    // A blank assistant name is stored as "Lumora", and the game title loses the spaces around it.
    // The same button covers the streamer's name, which was not edited and stays "Ada".
    EXPECT_EQ(core.summaryAssistantName(), QStringLiteral("Lumora"));
    EXPECT_EQ(core.summaryGameTitle(), QStringLiteral("Chess"));
    EXPECT_EQ(core.summaryStreamerName(), QStringLiteral("Ada"));

    type(card.instructionField(), QString(250, QLatin1Char('a')));
    click(card.saveDirectionButton());
    // Of the 250 characters typed, 200 are stored.
    EXPECT_EQ(core.summaryCustomInstruction().size(), 200);
    // The two selects store their choice at once; only the texts wait for a button.
    choose(card.personalitySelect(), 2);
    EXPECT_EQ(core.summaryPersonalityId(), QStringLiteral("bandit"));
    choose(card.languageSelect(), 4);
    EXPECT_EQ(core.summaryLanguageCode(), QStringLiteral("ja"));

    // The present values are read first, so the checks ask for a flip and do not depend on the
    // fake's defaults.
    const bool spoilers = core.summarySpoilerProtectionEnabled();
    const bool excluded = core.summaryExcludeWidgetDisabledUsers();
    click(card.spoilerRow()->toggle());
    click(card.audienceRow()->toggle());
    EXPECT_EQ(core.summarySpoilerProtectionEnabled(), !spoilers);
    EXPECT_EQ(core.summaryExcludeWidgetDisabledUsers(), !excluded);
}

// Every panel's subtitle says what that panel holds: none carries another
// panel's or another section's words.
TEST_F(SummaryCardTest, EachPanelHasASubtitleOfItsOwn)
{
    SummarySettingsCard card(context, summary);
    QHash<QString, QString> subtitleByTitle;
    for (const LumoraSectionTitle *heading : card.findChildren<LumoraSectionTitle *>()) {
        const auto *title = heading->findChild<LumoraText *>(QStringLiteral("title"));
        const auto *subtitle = heading->findChild<LumoraText *>(QStringLiteral("subtitle"));
        // A heading without both parts is passed over, as it has no pair to compare.
        if (title && subtitle)
            subtitleByTitle.insert(title->text(), subtitle->text());
    }
    const std::pair<const char *, const char *> panels[] = {
        {"ui.whenToSummarize_64100c", "ui.chooseWhetherASummaryIsMade_b7c3a0"},
        {"ui.whoIsTheAssistant_5230ea", "ui.giveSummariesTheContextTheyNeedTo_6d817f"},
        {"ui.toneSafety_093b59", "ui.chooseTheSummarysCharacterAddYour_88251e"},
        {"ui.whereTheResultGoes_973baa", "ui.showTheSummaryInLumoraSpeakIt_d286aa"},
        {"ui.audienceFilters_da620e", "ui.ttsMutedViewersAreAlwaysIgnoredAdditional_580d50"}};
    // A panel title that was not found gives an empty string here and so does not match its
    // subtitle.
    for (const auto &[title, subtitle] : panels)
        EXPECT_EQ(subtitleByTitle.value(text(title)), text(subtitle)) << title;
    const QList<QString> subtitles = subtitleByTitle.values();
    // A set drops repeats, so equal sizes mean that no two subtitles collected are the same, also
    // among headings not listed above.
    EXPECT_EQ(QSet<QString>(subtitles.begin(), subtitles.end()).size(), subtitles.size());
    EXPECT_FALSE(subtitles.contains(text("ui.chooseHowLumoraDecidesThatANew_2e0de9"))) << "a session setting's words";
}

TEST_F(SummaryCardTest, PanelsStandInTwoColumnsFrom880Pixels)
{
    // 879 and 880 stand on either side of the limit, so a shift by one pixel fails.
    for (const auto &[width, two] : {std::pair{879, false}, std::pair{880, true}, std::pair{1200, true}}) {
        SummarySettingsCard card(context, summary);
        card.resize(width, 2000);
        card.show();
        settle();
        // The limit applies to the grid's width. If the card put a margin around the grid, the
        // widths above would no longer test the limit itself.
        ASSERT_EQ(card.grid()->width(), width);
        EXPECT_EQ(card.grid()->isTwoColumns(), two) << width;
    }
}

TEST_F(SummaryCardTest, DeliveryChoosesWhereTheResultGoesAndItsVoice)
{
    offerSummaryVoices(core);
    auto &card = place(new SummarySettingsCard(context, summary));
    EXPECT_EQ(card.voiceSelector(), nullptr) << "speaking off: only the two toggles";
    // Row 0 sends the result to chat and row 1 speaks it; the voice selector exists only while row
    // 1 is on.
    click(card.deliveryRows()[0]->toggle());
    EXPECT_TRUE(core.summaryAddResultToChat());
    click(card.deliveryRows()[1]->toggle());
    EXPECT_TRUE(core.summaryVoiceEnabled());
    // This pointer is used until speaking is switched off, so the refreshes in between have to
    // keep the same selector and change only what is inside it.
    SummaryVoiceSelector *selector = card.voiceSelector();
    ASSERT_NE(selector, nullptr);
    EXPECT_EQ(selector->providerSelect()->labels(), QStringList{QStringLiteral("Lumora Standard")}) << "no Gemini key";
    ASSERT_NE(selector->voiceSelect(), nullptr);
    EXPECT_EQ(selector->voiceSelect()->items(), QList<QString>{QStringLiteral("en-ava")});

    // Gemini voice stored without a key: Gemini is shown with the way to connect it.
    core.summaryVoice = QStringLiteral("gemini:Kore");
    // The stored voice is a setting, so the settings revision is bumped; the speaking state
    // further down goes with the runtime revision.
    core.summarySettingsRevision().bump();
    settle();
    EXPECT_EQ(selector->providerSelect()->labels(),
              (QStringList{QStringLiteral("Lumora Standard"), QStringLiteral("Google Gemini")}));
    EXPECT_EQ(selector->providerSelect()->value(), QStringLiteral("gemini"));
    ASSERT_NE(selector->voiceMessage(), nullptr);
    EXPECT_EQ(selector->voiceMessage()->text(), text("ui.addAndConnectGoogleGeminiInSettings_a214fa"));
    // Without a key there is a message in place of the speaking style, which is offered only once
    // Gemini is connected.
    EXPECT_EQ(selector->styleEditor(), nullptr);
    choose(selector->providerSelect(), 0);
    EXPECT_TRUE(core.calls.contains(QStringLiteral("setSummaryVoiceProvider lumora-standard")));
    // Changing the provider also changes the voice, since "gemini:Kore" does not belong to the
    // hosted one.
    EXPECT_EQ(core.summaryVoiceId(), QStringLiteral("en-ava"));

    // With a key, Gemini's voices and the summary's speaking style.
    awaitTask(core.connectGeminiTts(QStringLiteral("key")));
    settle();
    choose(selector->providerSelect(), 1);
    EXPECT_EQ(core.summaryVoiceProviderId(), QStringLiteral("gemini"));
    ASSERT_NE(selector->voiceSelect(), nullptr);
    // The list holds the chosen provider's voices only, so "en-ava" is gone from it.
    EXPECT_EQ(selector->voiceSelect()->items(), (QList<QString>{QStringLiteral("gemini:Kore"), QStringLiteral("gemini:Puck")}));
    ASSERT_NE(selector->styleEditor(), nullptr);
    // The style needs no button: typing alone stores it. The field must still hold the whole text
    // afterwards, undisturbed by any refresh that storing brings.
    type(selector->styleEditor()->field(), QStringLiteral("dry wit"));
    EXPECT_EQ(core.geminiSummaryStyle(), QStringLiteral("dry wit"));
    EXPECT_EQ(selector->styleEditor()->field()->input()->text(), QStringLiteral("dry wit"));

    core.summarySpeaking = true;
    core.summaryWaiting = 2;
    core.summaryVoiceFailure = QStringLiteral("Set a Gemini API key in TTS settings.");
    core.summaryRuntimeRevision().bump();
    settle();
    ASSERT_NE(card.speakingText(), nullptr);
    EXPECT_EQ(card.speakingText()->text(), text("ui.speakingNowCountWaiting_556b14", {{"count", "2"}}));
    ASSERT_NE(card.voiceErrorText(), nullptr);
    // This failure is shown in the core's own words.
    EXPECT_EQ(card.voiceErrorText()->text(), *core.summaryVoiceFailure);

    // Speaking off and on again starts the selector afresh.
    click(card.deliveryRows()[1]->toggle());
    EXPECT_EQ(card.voiceSelector(), nullptr);
}

TEST_F(SummaryCardTest, SummaryVoiceListFollowsTheCatalog)
{
    offerSummaryVoices(core);
    core.summaryVoiceOn = true;
    struct Case {
        const char *status;
        std::optional<QString> error;
        bool spinner;
        QString message;
    };
    // While the catalog loads there is a spinner with its message. After a failure the catalog's
    // error is shown, and a missing or blank one gives way to general words.
    for (const Case &row : {Case{"loading", std::nullopt, true, text("ui.loadingStandardVoices_d20d4c")},
                            Case{"error", std::nullopt, false, text("ui.standardVoicesLoadFailed")},
                            Case{"error", QStringLiteral("  "), false, text("ui.standardVoicesLoadFailed")},
                            Case{"error", QStringLiteral("Standard TTS failed."), false,
                                 QStringLiteral("Standard TTS failed.")}}) {
        core.catalogStatus = QString::fromLatin1(row.status);
        core.catalogError = row.error;
        SummaryVoiceSelector selector(context, summary);
        EXPECT_EQ(selector.showsSpinner(), row.spinner) << row.status;
        ASSERT_NE(selector.voiceMessage(), nullptr) << row.status;
        EXPECT_EQ(selector.voiceMessage()->text(), row.message) << row.status;
    }
    // The catalog's words in the streamer's language where the tables know
    // them; any others as they stand.
    ASSERT_TRUE(localization.setLanguage(QStringLiteral("ru")));
    core.catalogStatus = QStringLiteral("error");
    const QString unavailable = QStringLiteral("Standard TTS is temporarily unavailable. Please try again later.");
    // If both were the same, the first row below would pass even with the English sentence left
    // untranslated.
    ASSERT_NE(text("ui.coreStandardTtsUnavailable"), unavailable) << "the message has words of its own in Russian";
    for (const auto &[error, expected] : {std::pair{unavailable, text("ui.coreStandardTtsUnavailable")},
                                       std::pair{QStringLiteral("Standard TTS failed."), QStringLiteral("Standard TTS failed.")}}) {
        core.catalogError = error;
        SummaryVoiceSelector selector(context, summary);
        ASSERT_NE(selector.voiceMessage(), nullptr);
        EXPECT_EQ(selector.voiceMessage()->text(), expected);
    }
    ASSERT_TRUE(localization.setLanguage(QStringLiteral("en")));
    core.catalogStatus = QStringLiteral("loaded");
    // This id is not among the offered voices. The select then shows its placeholder and does not
    // pass off another voice as the stored one.
    core.summaryVoice = QStringLiteral("en-retired");
    SummaryVoiceSelector selector(context, summary);
    ASSERT_NE(selector.voiceSelect(), nullptr);
    EXPECT_TRUE(selector.voiceSelect()->showsPlaceholder()) << "a stored voice that is not offered";
}

TEST_F(SummaryCardTest, LastResultShowsTheSummaryWithItsProvider)
{
    // The panel is built with no summary, then the same one is used below to show that it appears
    // by itself when the first summary arrives.
    SummaryLastResultPanel empty(context, summary);
    EXPECT_FALSE(empty.isShown());
    EXPECT_EQ(empty.sizeHint().height(), 0) << "takes no space";

    core.lastSummary = QStringLiteral("Chat cheered the boss fight.");
    core.lastSummaryProviderName = QStringLiteral("lumora");
    core.lastSummaryModelName = QStringLiteral("flash");
    core.summaryRuntimeRevision().bump();
    settle();
    ASSERT_TRUE(empty.isShown());
    EXPECT_EQ(empty.summaryText()->text(), *core.lastSummary);
    // The chip joins the provider and the model with the same separator as summaryProviderLabel().
    EXPECT_EQ(empty.providerChip()->label(), QStringLiteral("lumora · flash"));
}

// The parameter chooses the theme: true is dark, false is light.
class SummaryCardScreenshotTest : public SettingsSpeechCardsTest, public ::testing::WithParamInterface<bool> {};

TEST_P(SummaryCardScreenshotTest, WritesTheAiAssistantCard)
{
    const bool dark = GetParam();
    const QColor accent(0xA7, 0x8B, 0xFA);
    // The theme is set before a card is built, so the card is made in the colours it is drawn in.
    scope.setTheme(dark ? LumoraTheme::dark(accent) : LumoraTheme::light(accent));
    offerSummaryVoices(core);
    // With Gemini connected and one of its voices stored below, the picture includes the voice
    // list and the style editor in place of the message about a missing key.
    awaitTask(core.connectGeminiTts(QStringLiteral("key")));
    core.summaryOn = true;
    core.summaryCollected = 12;
    core.summaryVoiceOn = true;
    core.summaryVoice = QStringLiteral("gemini:Kore");
    core.summarySpeaking = true;
    core.summaryWaiting = 1;
    // A failure and a last summary are set together so that the error line and the result panel
    // are both in the picture.
    core.summaryFailure = QStringLiteral("Could not save AI Summary settings: disk full");
    core.lastSummary = QStringLiteral("Chat loved the speedrun attempt, asked twice about the keyboard and cheered "
                                      "the new personal best. A few viewers want a rematch tomorrow.");
    core.lastSummaryProviderName = QStringLiteral("lumora");
    core.lastSummaryModelName = QStringLiteral("flash");
    const QString theme = QLatin1String(dark ? "dark" : "light");
    // The widths lie on either side of the 880 pixel limit, so the panels are drawn in two columns
    // and in one. Width and theme are part of the file name, as in ai_assistant_card_720_dark, so
    // no picture overwrites another.
    for (const int width : {1100, 720}) {
        auto &card = place(new SummarySettingsCard(context, summary), width);
        writeScreenshot(&card, QStringLiteral("ai_assistant_card_%1_%2").arg(width).arg(theme));
        // place() remembers one card only, so this one is deleted before the next takes its place
        // in the window. `shown` turns null, which the fixture's destructor allows for.
        delete shown;
        settle();
    }
}

// The runs are named "dark" and "light" in place of the default index.
INSTANTIATE_TEST_SUITE_P(Themes, SummaryCardScreenshotTest, ::testing::Bool(),
                         [](const auto &row) { return std::string(row.param ? "dark" : "light"); });

} // namespace

