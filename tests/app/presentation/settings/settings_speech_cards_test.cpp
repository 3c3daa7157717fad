/*
 * Drives the speech settings widgets against a fake desktop core and checks both directions: what
 * a panel shows for a given core state, and what the core holds after a click, a choice or typed
 * text. A test sets fields on the fake, places a panel built on the speech adapter, acts through
 * the fixture's helpers and then reads the widget and the fake again. Fields written behind a
 * panel's back need a bump of the settings revision and a settle before the panel is read. Work
 * that finishes later, such as connecting or removing Gemini, has to be awaited first. The last
 * suite renders the assembled card to images in both themes.
 */
#include "settings_speech_fixture.h"

#include "features/settings/presentation/cards/gemini_tts_settings_panel.h"
#include "features/settings/presentation/cards/tts_chat_voice_configuration_panel.h"
#include "features/settings/presentation/cards/tts_general_settings_panel.h"
#include "features/settings/presentation/cards/tts_message_format_panel.h"
#include "features/settings/presentation/cards/tts_provider_row.h"
#include "features/settings/presentation/cards/tts_providers_panel.h"
#include "features/settings/presentation/cards/tts_read_events_panel.h"
#include "features/settings/presentation/cards/tts_settings_card.h"
#include "features/settings/presentation/cards/tts_settings_formatters.h"
#include "features/settings/presentation/cards/tts_speech_processing_panel.h"
#include "features/settings/presentation/cards/tts_voice_preview_panel.h"
#include "features/settings/presentation/cards/tts_voice_selector.h"
#include "features/settings/presentation/cards/tts_voice_settings_panel.h"
#include "features/settings/presentation/cards/windows_tts_settings_panel.h"
#include "features/settings/presentation/rows/settings_notice.h"
#include "features/settings/presentation/rows/settings_number_select_row.h"
#include "features/settings/presentation/rows/settings_selectable_text.h"
#include "features/settings/presentation/rows/settings_slider_row.h"
#include "features/settings/presentation/rows/settings_toggle_row.h"
#include "features/settings/presentation/settings_text_draft.h"
#include "ui/design_system/controls/lumora_chip.h"
#include "ui/design_system/controls/lumora_slider.h"
#include "ui/design_system/controls/lumora_switch.h"
#include "ui/design_system/controls/lumora_text.h"

namespace {

using SpeechCardsTest = SettingsSpeechCardsTest;

// Two tiers of hosted voices in English: "basic" with Ava and Nova,
// "premium" with Orion.
void offerHostedVoices(FakeDesktopCore &core)
{
    core.voiceTiers = {{QStringLiteral("basic"), QStringLiteral("Basic")}, {QStringLiteral("premium"), QStringLiteral("Premium")}};
    // The same voice ids appear here by tier and in voiceOptions as one flat list. Both have to
    // agree: the selector is expected to list a tier's voices, while the status chip counts the
    // flat list, 2 + 1 = 3.
    core.tierVoices = {{QStringLiteral("basic"), {{QStringLiteral("en-ava"), QStringLiteral("Ava")}, {QStringLiteral("en-nova"), QStringLiteral("Nova")}}},
                       {QStringLiteral("premium"), {{QStringLiteral("en-orion"), QStringLiteral("Orion")}}}};
    core.voiceOptions = {{QStringLiteral("en-ava"), QStringLiteral("Ava · Basic")},
                         {QStringLiteral("en-nova"), QStringLiteral("Nova · Basic")},
                         {QStringLiteral("en-orion"), QStringLiteral("Orion · Premium")}};
    // Ava belongs to the basic tier, so the starting choice is one the chosen tier offers. The
    // preview tests rely on this, since a voice outside the tier leaves the play button disabled.
    core.voiceTier = QStringLiteral("basic");
    core.globalVoice = QStringLiteral("en-ava");
}

// Starts from an awkward stored state: the chosen output is missing from the device list and the
// last save failed. One choice of another output has to clear both messages, after which the
// switch, the volume and the device watch are checked in turn.
TEST_F(SpeechCardsTest, GeneralPanelShowsTheOutputAndStoresEachChange)
{
    core.audioOutputs.append({QStringLiteral("speakers"), QStringLiteral("Speakers")});
    core.audioOutputDevice = QStringLiteral("headset");
    core.audioOutputLabel = QStringLiteral("Headset");
    core.audioOutputFailure = QStringLiteral("Could not save audio output preference: disk full");
    // 0.125 is 12.5 percent, a value on the rounding edge, and is expected to read 13%.
    core.chatVolume = 0.125;
    auto &panel = place(new TtsGeneralSettingsPanel(context, speech));

    // The unplugged device stays selectable and is named by the warning.
    ASSERT_NE(panel.deviceSelect(), nullptr);
    EXPECT_EQ(panel.deviceSelect()->shownText(), QStringLiteral("Headset (unavailable)"));
    ASSERT_NE(panel.fallbackChip(), nullptr);
    EXPECT_EQ(panel.fallbackChip()->label(),
              text("ui.deviceUnavailableUsingWindowsDefault_edc46e", {{"device", "Headset"}}));
    ASSERT_NE(panel.errorLine(), nullptr);
    EXPECT_EQ(panel.errorLine()->text(), *core.audioOutputFailure);
    EXPECT_EQ(panel.volumeRow()->valueText()->text(), QStringLiteral("13%"));

    // Index 0 is the automatic output, stored as "auto". Choosing it is a new save that succeeds,
    // so the error line has to go along with the warning chip.
    choose(panel.deviceSelect(), 0);
    EXPECT_EQ(core.audioOutputDevice, QStringLiteral("auto"));
    EXPECT_EQ(panel.fallbackChip(), nullptr) << "choosing auto removes the warning";
    // The default output is the system's, whatever label the stored choice carries.
    EXPECT_EQ(panel.deviceSelect()->shownText(), QStringLiteral("Default system output"));
    EXPECT_EQ(panel.errorLine(), nullptr);

    click(panel.enableRow()->toggle());
    EXPECT_TRUE(core.ttsSnapshot().enabled);
    EXPECT_TRUE(panel.enableRow()->toggle()->value()) << "the switch shows the controller's flag";

    // Every movement of the slider is passed on; the controller clamps.
    Q_EMIT panel.volumeRow()->slider()->changed(0.5);
    settle();
    EXPECT_DOUBLE_EQ(core.chatVolume, 0.5);
    EXPECT_EQ(panel.volumeRow()->valueText()->text(), QStringLiteral("50%"));
    // 0.285 is the delicate case. Its nearest double lies just below it, so a plain multiplication
    // by 100 gives slightly less than 28.5 and would round to 28, yet the panel must read 29%.
    for (const auto &[volume, percent] : {std::pair{0.0, "0%"}, std::pair{1.0, "100%"}, std::pair{0.285, "29%"}}) {
        core.chatVolume = volume;
        // Assigning a field of the fake tells nobody. The bump announces the change and settle
        // lets the panel read it before the text is compared.
        core.ttsSettingsRevision().bump();
        settle();
        EXPECT_EQ(panel.volumeRow()->valueText()->text(), QString::fromLatin1(percent)) << volume;
    }

    // The devices are read only while the panel is on screen.
    EXPECT_EQ(*core.audioDeviceWatches, 1);
    panel.hide();
    EXPECT_EQ(*core.audioDeviceWatches, 0);
    panel.show();
    EXPECT_EQ(*core.audioDeviceWatches, 1);
}

// The click is refused by the core, not by a disabled switch. The switch therefore has to fall
// back to the core's flag instead of keeping the position it was clicked to, and the reason
// arrives as the status message.
TEST_F(SpeechCardsTest, SwitchingSpeechOnWithGeminiButNoKeyStaysOff)
{
    core.ttsProvider = QStringLiteral("gemini");
    auto &panel = place(new TtsGeneralSettingsPanel(context, speech));
    click(panel.enableRow()->toggle());
    EXPECT_FALSE(core.ttsSnapshot().enabled);
    EXPECT_FALSE(panel.enableRow()->toggle()->value());
    EXPECT_EQ(core.statusMessage(), QStringLiteral("Connect Gemini in TTS settings before enabling chat speech."));
}

// Follows Gemini through its whole life in one panel: not added, added without a key, connected,
// then removed while the chat is using it. The steps build on each other, so their order matters.
// Two rows are there from the start, and Gemini's is the third, at index 2.
TEST_F(SpeechCardsTest, GeminiIsAddedConnectedAndRemovedThroughItsRow)
{
    auto &panel = place(new TtsProvidersPanel(context, speech));
    ASSERT_EQ(panel.rows().size(), 2);
    ASSERT_NE(panel.notAddedHint(), nullptr);
    EXPECT_TRUE(panel.addButton()->isEnabled());

    // Dismissing the dialog adds nothing; its Gemini row adds like its button.
    click(panel.addButton());
    ASSERT_TRUE(dialogOpen());
    click(dialogButton("cancel"));
    EXPECT_FALSE(core.geminiProviderAdded());
    click(panel.addButton());
    // value(0) yields a null pointer when no overlay is open, and the cast passes null on, so a
    // dialog that failed to open ends the test at the assertion instead of crashing it.
    auto *route = qobject_cast<LumoraDialogRoute *>(LumoraOverlay::openOverlays(&window).value(0));
    ASSERT_NE(route, nullptr);
    // The row inside the dialog is found by its object name, "gemini". Renaming that object breaks
    // this lookup although nothing changes on screen.
    auto *offered = route->findChild<TtsProviderRow *>(QStringLiteral("gemini"));
    ASSERT_NE(offered, nullptr);
    // The click goes to a point near the header's left edge; without a position QTest would aim at
    // the centre.
    QTest::mouseClick(offered->header(), Qt::LeftButton, {}, QPoint(20, 10));
    settle();
    EXPECT_TRUE(core.geminiProviderAdded());
    ASSERT_EQ(panel.rows().size(), 3);
    EXPECT_EQ(panel.rows()[2]->badge()->label(), text("ui.setupNeeded_1a8112"));
    EXPECT_EQ(panel.rows()[2]->badge()->tone(), LumoraChipTone::warning);
    EXPECT_FALSE(panel.addButton()->isEnabled());
    EXPECT_EQ(panel.notAddedHint(), nullptr);

    // The key: blanks keep Save off; a key with blanks around it goes trimmed.
    GeminiTtsConnectionPanel *connection = panel.connectionPanel();
    ASSERT_NE(connection, nullptr);
    EXPECT_EQ(connection->keyButton()->label(), text("ui.addAPIKey_725d99"));
    click(connection->keyButton());
    ASSERT_NE(connection->keyField(), nullptr);
    EXPECT_EQ(connection->keyField()->label()->text(), text("ui.geminiAPIKey_ef66ea"));
    // The type helper appends to what the field holds. After the second call below the field
    // therefore contains three blanks, the key and one more blank, and the stored key must have
    // lost the blanks on both sides.
    type(connection->keyField(), QStringLiteral("   "));
    EXPECT_FALSE(connection->saveButton()->isEnabled());
    submit(connection->keyField());
    // Enter takes another path than the Save button, so the disabled button alone would not stop
    // it. Counting the calls shows that nothing reached the core.
    EXPECT_EQ(callsOf(QStringLiteral("connectGeminiTts")), 0) << "Enter does nothing without a key";
    type(connection->keyField(), QStringLiteral("secret-key "));
    EXPECT_TRUE(connection->saveButton()->isEnabled());
    click(connection->saveButton());
    // Connecting finishes later than the click, so the test waits for the key to arrive in the
    // core. The settle after it gives the widgets time to follow before their state is read.
    EXPECT_TRUE(waitUntil([&] { return core.hasGeminiApiKey(); }));
    settle();
    EXPECT_EQ(core.geminiKey, QStringLiteral("secret-key"));
    // The pointer taken before saving is used for the rest of the connected steps. If the panel
    // rebuilt this content on success, the pointer would be stale and the field's focus would be
    // lost as well.
    EXPECT_EQ(panel.connectionPanel(), connection) << "the row's content keeps its identity";
    EXPECT_FALSE(connection->isEditing());
    EXPECT_EQ(connection->keyField(), nullptr);
    EXPECT_EQ(panel.rows()[2]->badge()->label(), text("ui.connected_c2f9b7"));
    EXPECT_EQ(panel.rows()[2]->descriptionText()->text(), text("ui.apiKeySavedSecurelySharedByChat_5195c1"));
    ASSERT_NE(connection->modelSelect(), nullptr);
    ASSERT_NE(connection->refreshButton(), nullptr);
    EXPECT_EQ(connection->keyButton()->label(), text("ui.replaceAPIKey_027a4b"));
    choose(connection->modelSelect(), 1);
    EXPECT_EQ(core.geminiTtsModel(), QStringLiteral("gemini-3.8-flash-tts"));
    click(connection->refreshButton());
    EXPECT_EQ(callsOf(QStringLiteral("refreshGeminiVoices")), 1);

    // Cancelling the removal keeps Gemini; confirming moves the chat back.
    awaitTask(core.setGlobalTtsProvider(QStringLiteral("gemini")));
    settle();
    click(panel.removeButton());
    click(dialogButton("cancel"));
    EXPECT_TRUE(core.geminiProviderAdded());
    click(panel.removeButton());
    click(dialogButton("confirm"));
    EXPECT_TRUE(waitUntil([&] { return !core.geminiProviderAdded(); }));
    settle();
    EXPECT_EQ(core.globalTtsProviderId(), QStringLiteral("lumora-standard"));
    EXPECT_EQ(panel.rows().size(), 2);
    EXPECT_NE(panel.notAddedHint(), nullptr);
    EXPECT_EQ(panel.connectionPanel(), nullptr);
}

// Covers three ways a form can go on: a refused key leaves it open with its text, Cancel closes it
// with its error, and collapsing the row closes it and also clears the kept draft.
TEST_F(SpeechCardsTest, ARejectedKeyKeepsTheFormAndCollapsingDropsIt)
{
    core.addGeminiProvider();
    auto &panel = place(new TtsProvidersPanel(programContext, speech));
    GeminiTtsConnectionPanel *connection = panel.connectionPanel();
    ASSERT_NE(connection, nullptr);
    click(connection->keyButton());
    type(connection->keyField(), QStringLiteral("wrong"));
    // The failure is registered under the call's name and has to be in place before the form is
    // submitted. Its text differs from the line the panel is expected to show, which is what makes
    // the check on the fixed wording meaningful.
    core.failNext.insert(QStringLiteral("connectGeminiTts"), QStringLiteral("Gemini API key is invalid or lacks TTS access."));
    submit(connection->keyField());
    // Waits for the attempt to end, not for a key, because a refused key never makes
    // hasGeminiApiKey true.
    EXPECT_TRUE(waitUntil([&] { return !connection->isSaving(); }));
    settle();
    EXPECT_FALSE(core.hasGeminiApiKey());
    ASSERT_NE(connection->keyField(), nullptr) << "the form stays open";
    EXPECT_EQ(connection->keyField()->input()->text(), QStringLiteral("wrong"));
    ASSERT_NE(connection->errorLine(), nullptr);
    EXPECT_EQ(connection->errorLine()->text(), text("ui.couldNotSaveTheAPIKeyPlease_cc4c1f"))
        << "one fixed line, not the failure's own text";

    click(connection->cancelButton());
    EXPECT_EQ(connection->keyField(), nullptr);
    EXPECT_EQ(connection->errorLine(), nullptr);

    // Collapsing the row discards an open form with its typed key, also
    // the copy the page keeps for its rebuilds.
    click(connection->keyButton());
    type(connection->keyField(), QStringLiteral("typed"));
    // Without this check the isEmpty below would prove nothing, as the drafts could have been
    // empty all along.
    ASSERT_FALSE(drafts.isEmpty()) << "the typed key is kept for a rebuild of the page";
    panel.rows()[2]->tap();
    settle();
    EXPECT_FALSE(core.geminiProviderExpanded());
    EXPECT_EQ(panel.connectionPanel(), nullptr);
    EXPECT_TRUE(drafts.isEmpty());
    // The second tap expands the row again. From here the panel is asked for connectionPanel()
    // each time, because the collapse took the old content away and the earlier pointer must not
    // be used.
    panel.rows()[2]->tap();
    settle();
    ASSERT_NE(panel.connectionPanel(), nullptr);
    EXPECT_FALSE(panel.connectionPanel()->isEditing());
    EXPECT_EQ(panel.connectionPanel()->keyField(), nullptr);
    click(panel.connectionPanel()->keyButton());
    ASSERT_NE(panel.connectionPanel()->keyField(), nullptr);
    EXPECT_EQ(panel.connectionPanel()->keyField()->input()->text(), QString()) << "the form opens empty";
}

// The counterpart of the collapse case: a key typed into a form outlives the widget that held it,
// since the copy is kept outside the panel. It must still disappear with the provider it was meant
// for.
TEST_F(SpeechCardsTest, ATypedKeySurvivesARebuildOfThePageButNotARemovalOfTheProvider)
{
    core.addGeminiProvider();
    auto *panel = new TtsProvidersPanel(programContext, speech);
    place(panel);
    click(panel->connectionPanel()->keyButton());
    type(panel->connectionPanel()->keyField(), QStringLiteral("typed"));
    // Deleting the panel and building another stands for a rebuild of the page. Nothing is handed
    // over between the two directly, so the reopened form and its text can come only from what was
    // kept outside.
    delete panel;
    panel = new TtsProvidersPanel(programContext, speech);
    place(panel);
    ASSERT_NE(panel->connectionPanel(), nullptr);
    ASSERT_NE(panel->connectionPanel()->keyField(), nullptr) << "a new page reopens the form";
    EXPECT_EQ(panel->connectionPanel()->keyField()->input()->text(), QStringLiteral("typed"));

    // The removal goes straight to the core, without the panel's dialog. The draft must be dropped
    // on this route too, or the typed key would linger after the provider is gone.
    awaitTask(core.removeGeminiProvider());
    settle();
    EXPECT_EQ(panel->connectionPanel(), nullptr);
    EXPECT_TRUE(drafts.isEmpty());
}

// The list of providers grows from two entries to three once a key is connected, with Gemini last,
// so indexes 0 and 1 keep their meaning. The type of providerPanel() shows which settings are
// mounted for the current choice.
TEST_F(SpeechCardsTest, ProviderChoiceOffersGeminiOnlyWithAKeyAndSwapsTheVoiceSettings)
{
    offerHostedVoices(core);
    auto &panel = place(new TtsChatVoiceConfigurationPanel(context, speech));
    // The installed voices are the system's (espeak-ng here), named without another desktop's name.
    EXPECT_EQ(panel.providerSelect()->labels(), (QStringList{QStringLiteral("System voices"), QStringLiteral("Lumora Standard")}));
    EXPECT_NE(qobject_cast<TtsVoiceSettingsPanel *>(panel.providerPanel()), nullptr);

    choose(panel.providerSelect(), 0);
    EXPECT_EQ(core.globalTtsProviderId(), QStringLiteral("windows"));
    EXPECT_NE(qobject_cast<WindowsTtsSettingsPanel *>(panel.providerPanel()), nullptr);

    awaitTask(core.connectGeminiTts(QStringLiteral("key")));
    settle();
    EXPECT_EQ(panel.providerSelect()->labels().value(2), QStringLiteral("Google Gemini"));
    choose(panel.providerSelect(), 2);
    auto *gemini = qobject_cast<GeminiChatVoicePanel *>(panel.providerPanel());
    ASSERT_NE(gemini, nullptr);

    // The style is stored at every edit and the field survives the rebuilds.
    LumoraTextField *style = gemini->styleField();
    type(style, QStringLiteral("calm"));
    EXPECT_EQ(core.geminiChatStyle(), QStringLiteral("calm"));
    EXPECT_EQ(gemini->styleField(), style);
    EXPECT_EQ(panel.providerPanel(), gemini);
    EXPECT_EQ(style->input()->text(), QStringLiteral("calm"));
    // The text is appended to "calm", so 4 + 420 = 424 characters are offered and 400 are kept in
    // the core.
    type(style, QString(420, QLatin1Char('x')));
    EXPECT_EQ(core.geminiChatStyle().size(), 400) << "at most 400 characters";

    ASSERT_NE(gemini->voiceSelect(), nullptr);
    EXPECT_EQ(gemini->voiceSelect()->value(), QStringLiteral("gemini:Kore"));
    // The first voice is shown before anything is chosen here, so picking index 1 is a real change
    // and has to reach the core.
    choose(gemini->voiceSelect(), 1);
    EXPECT_EQ(core.geminiChatVoiceId(), QStringLiteral("gemini:Puck"));
}

// The stored language "de" is not offered, so the selector has to fall back to English for
// display. Tier and voice are then changed step by step, each choice narrowing or replacing what
// the voice list offers.
TEST_F(SpeechCardsTest, HostedVoicesFollowTheTierAndLanguage)
{
    offerHostedVoices(core);
    core.ttsLanguage = QStringLiteral("de");
    auto &panel = place(new TtsVoiceSettingsPanel(context, speech));
    EXPECT_EQ(panel.languageSelect()->shownText(), QStringLiteral("English")) << "a language outside the five";
    ASSERT_NE(panel.tierSelect(), nullptr);
    EXPECT_EQ(panel.tierSelect()->value(), QStringLiteral("basic"));
    ASSERT_NE(panel.voiceSelector()->select(), nullptr);
    EXPECT_EQ(panel.voiceSelector()->select()->items(), (QList<QString>{QStringLiteral("en-ava"), QStringLiteral("en-nova")}))
        << "the tier's voices";
    // The voice list above holds two entries for the basic tier, while the chip says 3 because it
    // also counts the premium voice.
    EXPECT_EQ(panel.statusChip()->label(), text("ui.ttsVoiceCountAvailable", {{"count", "3"}}))
        << "counted over every voice of the language";
    EXPECT_EQ(panel.statusChip()->tone(), LumoraChipTone::success);

    choose(panel.voiceSelector()->select(), 1);
    EXPECT_EQ(core.globalVoice, QStringLiteral("en-nova"));
    // Changing the tier replaces the voice list: Ava and Nova go and Orion is the single entry
    // left.
    choose(panel.tierSelect(), 1);
    EXPECT_EQ(core.voiceTier, QStringLiteral("premium"));
    EXPECT_EQ(panel.voiceSelector()->select()->items(), QList<QString>{QStringLiteral("en-orion")});
    choose(panel.languageSelect(), 1);
    EXPECT_EQ(core.ttsLanguage, QStringLiteral("ru"));
}

TEST_F(SpeechCardsTest, VoiceSelectorFollowsTheCatalog)
{
    // One row per catalog state. An empty notice means that a spinner is expected in its place,
    // and the loading row expects it even though a voice is already there.
    struct Case {
        const char *status;
        std::optional<QString> error;
        bool voices;
        LumoraChipTone noticeTone;
        QString notice;
    };
    const QList<Case> cases{
        {"loading", std::nullopt, true, LumoraChipTone::neutral, {}},
        {"empty", std::nullopt, false, LumoraChipTone::neutral, text("ui.noStandardTTSVoicesAreCurrentlyAvailable_014eaf")},
        // The catalog's own words, or the general line without any; a retry beside.
        {"error", std::nullopt, false, LumoraChipTone::danger, text("ui.couldNotLoadStandardVoices_7904aa")},
        {"error", QStringLiteral("Standard TTS failed."), false, LumoraChipTone::danger,
         QStringLiteral("Standard TTS failed.")},
        {"loaded", std::nullopt, false, LumoraChipTone::neutral, text("ui.ttsNoStandardVoicesLanguage", {{"language", text("ui.japanese_9239c2")}})},
    };
    for (const Case &row : cases) {
        core.catalogStatus = QString::fromLatin1(row.status);
        core.catalogError = row.error;
        // The catalog's state is set before the selector is built, so what is checked is what a
        // fresh selector shows. Each round has its own selector, and nothing carries over from the
        // state before.
        TtsVoiceSelector selector(context, speech, row.voices ? QStringList{QStringLiteral("en-ava")} : QStringList(),
                                  std::nullopt, QStringLiteral("ja"));
        if (row.notice.isEmpty()) {
            EXPECT_TRUE(selector.showsSpinner()) << row.status;
            continue;
        }
        ASSERT_NE(selector.notice(), nullptr) << row.status;
        EXPECT_EQ(selector.notice()->text(), row.notice) << row.status;
        EXPECT_EQ(selector.notice()->tone(), row.noticeTone) << row.status;
        // Both sides are compared as booleans, so the row checks the absence of the retry button
        // in the other states as well as its presence on an error. QByteArray makes this a
        // comparison of the text and not of two pointers.
        EXPECT_EQ(selector.findChild<QWidget *>(QStringLiteral("retryVoiceCatalog")) != nullptr,
                  QByteArray(row.status) == "error")
            << row.status;
    }

    // The catalog's words in the streamer's language where the tables know
    // them; any others as they stand.
    ASSERT_TRUE(localization.setLanguage(QStringLiteral("ru")));
    core.catalogStatus = QStringLiteral("error");
    const QString unavailable = QStringLiteral("Standard TTS is temporarily unavailable. Please try again later.");
    // If both texts were equal, the first case below would pass even for a notice that was never
    // translated.
    ASSERT_NE(text("ui.coreStandardTtsUnavailable"), unavailable) << "the message has words of its own in Russian";
    for (const auto &[error, expected] : {std::pair{unavailable, text("ui.coreStandardTtsUnavailable")},
                                       std::pair{QStringLiteral("Standard TTS failed."), QStringLiteral("Standard TTS failed.")}}) {
        core.catalogError = error;
        TtsVoiceSelector selector(context, speech, QStringList(), std::nullopt, QStringLiteral("ja"));
        ASSERT_NE(selector.notice(), nullptr);
        EXPECT_EQ(selector.notice()->text(), expected);
    }
}

// Walks one panel through scanning, no voices with an error, and a filled list. The panel stays
// the same throughout, so each state also has to remove what the one before it showed.
TEST_F(SpeechCardsTest, InstalledVoicesPanelScansListsAndPointsToTheSystemSettings)
{
    core.ttsProvider = QStringLiteral("windows");
    core.windowsVoicesLoading = true;
    auto &panel = place(new WindowsTtsSettingsPanel(context, speech));
    ASSERT_NE(panel.scanningText(), nullptr);
    EXPECT_FALSE(panel.refreshButton()->isEnabled());
    EXPECT_EQ(panel.refreshButton()->label(), text("ui.windowsTtsScanning"));

    core.windowsVoicesLoading = false;
    core.windowsError = QStringLiteral("Could not open Windows speech settings: not available on this system.");
    core.ttsSettingsRevision().bump();
    settle();
    ASSERT_NE(panel.noVoicesNotice(), nullptr);
    EXPECT_EQ(panel.noVoicesNotice()->text(), *core.windowsError);
    click(panel.settingsButton());
    EXPECT_EQ(core.windowsSettingsOpened, 1);

    // Two English voices with different regions are offered and none has been chosen, which leaves
    // the panel to pick one to show. The error is cleared along with this, as it belongs to the
    // state without voices.
    core.windowsVoices = {{QStringLiteral("windows:espeak:en"), QStringLiteral("English (espeak)"), QStringLiteral("en-GB")},
                          {QStringLiteral("windows:espeak:en-us"), QStringLiteral("American (espeak)"), QStringLiteral("en-US")}};
    core.windowsError.reset();
    core.ttsSettingsRevision().bump();
    settle();
    ASSERT_NE(panel.voiceSelect(), nullptr);
    EXPECT_EQ(panel.voiceSelect()->value(), QStringLiteral("windows:espeak:en")) << "the first voice of the language";
    choose(panel.voiceSelect(), 1);
    EXPECT_EQ(core.windowsVoice, QStringLiteral("windows:espeak:en-us"));

    // The rate moves in whole steps and reads with its sign.
    for (const auto &[position, stored, rateText] :
         {std::tuple{2.6, 3, "+3"}, std::tuple{-1.5, -2, "-2"}, std::tuple{0.4, 0, "0"}}) {
        Q_EMIT panel.rateRow()->slider()->changed(position);
        settle();
        EXPECT_EQ(core.windowsRate, stored) << position;
        EXPECT_EQ(panel.rateRow()->valueText()->text(), QString::fromLatin1(rateText)) << position;
    }
}

TEST_F(SpeechCardsTest, WhatIsReadAndTheMessageFormat)
{
    auto &events = place(new TtsReadEventsPanel(context, speech));
    // The starting values are read, not assumed, so the checks hold whatever the defaults are. The
    // moderation flag is used again at the end of the test.
    const bool shared = core.ttsSpeakTwitchSharedChatMessages();
    const bool moderation = core.chatBehaviorSettings().speakModerationEvents();
    click(events.rows()[0]->toggle());
    click(events.rows()[1]->toggle());
    EXPECT_EQ(core.ttsSpeakTwitchSharedChatMessages(), !shared);
    EXPECT_EQ(core.chatBehaviorSettings().speakModerationEvents(), !moderation);
    // The first panel is taken down before the next is placed, so the events reference must not be
    // used after this.
    delete shown;

    // The draft lives outside the panel and starts equal to the saved template, which is why the
    // button begins disabled and reads as saved.
    SettingsTextDraft draft(core.ttsTemplate());
    auto &format = place(new TtsMessageFormatPanel(context, speech, draft));
    EXPECT_EQ(format.applyButton()->label(), text("ui.templateSaved_aa1dc3"));
    EXPECT_FALSE(format.applyButton()->isEnabled());

    // A blank draft stands for the default, which is saved.
    format.templateField()->input()->setText(QString());
    draft.setText(QStringLiteral("   "));
    settle();
    EXPECT_FALSE(format.applyButton()->isEnabled());
    // The field holds the three blanks set through the draft, and the typed text begins with one
    // more, which gives the four leading blanks expected next. This also shows that a change of
    // the draft reaches the field.
    type(format.templateField(), QStringLiteral(" {name} says {message} "));
    EXPECT_EQ(draft.text(), QStringLiteral("    {name} says {message} "));
    EXPECT_EQ(format.applyButton()->label(), text("ui.applyTemplate_01f240"));
    submit(format.templateField());
    EXPECT_EQ(core.ttsTemplate(), QStringLiteral("    {name} says {message} ")) << "saved with its blanks";
    EXPECT_FALSE(format.applyButton()->isEnabled());

    // Switched off first so that the reset has something to restore besides the template. The
    // moderation flag changed earlier must stay as it is, which marks the limit of what the reset
    // touches.
    core.setTtsCollapseRepeatedLetters(false);
    click(format.resetButton());
    EXPECT_EQ(core.ttsTemplate(), QStringLiteral("{name}: {message}"));
    EXPECT_TRUE(core.ttsCollapseRepeatedLetters());
    EXPECT_EQ(draft.text(), QStringLiteral("{name}: {message}"));
    EXPECT_EQ(format.templateField()->input()->text(), QStringLiteral("{name}: {message}"));
    EXPECT_EQ(core.chatBehaviorSettings().speakModerationEvents(), !moderation) << "not a text setting";
}

// Rows are addressed by position: 3 depends on 2, rows 5 to 7 on 4, and 9 on 8. The casts to row
// types are unchecked, so a row that is inserted or moved in the panel means adjusting the indexes
// here.
TEST_F(SpeechCardsTest, SpeechProcessingRowsDependOnEachOther)
{
    auto &panel = place(new TtsSpeechProcessingPanel(context, speech));
    ASSERT_EQ(panel.rows().size(), 10);
    ASSERT_EQ(panel.groups().size(), 3);
    // Reads the rows anew at each call, so the same lambda serves before and after a toggle.
    const auto enabledRows = [&] {
        QList<bool> enabled;
        for (SettingsLabeledRow *row : panel.rows())
            enabled << row->isRowEnabled();
        return enabled;
    };
    // Defaults: strict clean-up on disables punctuation and emoji.
    EXPECT_EQ(enabledRows(), (QList<bool>{true, true, true, true, true, false, false, false, true, true}));

    // Each toggle stores its field; dependent rows follow.
    click(static_cast<SettingsToggleRow *>(panel.rows()[4])->toggle());
    EXPECT_FALSE(core.ttsRemoveSpecialCharacters());
    EXPECT_EQ(enabledRows(), (QList<bool>{true, true, true, true, true, true, true, true, true, true}));
    click(static_cast<SettingsToggleRow *>(panel.rows()[2])->toggle());
    EXPECT_FALSE(core.ttsCollapseRepeatedLetters());
    auto *letters = static_cast<SettingsNumberSelectRow *>(panel.rows()[3]);
    EXPECT_FALSE(letters->isRowEnabled());
    EXPECT_EQ(letters->select()->shownText(), QStringLiteral("3")) << "a disabled row keeps its value";
    click(static_cast<SettingsToggleRow *>(panel.rows()[8])->toggle());
    EXPECT_FALSE(core.ttsSpeakPlatformEmotes());
    EXPECT_FALSE(panel.rows()[9]->isRowEnabled());
    click(static_cast<SettingsToggleRow *>(panel.rows()[8])->toggle());
    EXPECT_TRUE(panel.rows()[9]->isRowEnabled());

    auto *marks = static_cast<SettingsNumberSelectRow *>(panel.rows()[6]);
    // Index 3 is the fourth option and stores 4. Row 6 can be used here because strict clean-up
    // was switched off above.
    choose(marks->select(), 3);
    EXPECT_EQ(core.ttsMaxPunctuationRunLength(), 4);
    const QStringList toggles{QStringLiteral("setTtsSkipMusicCommands"), QStringLiteral("setTtsSkipTemplateForConsecutiveUser"),
                              QStringLiteral("setTtsSpeakEmoji"), QStringLiteral("setTtsSpeakOnlyFirstPlatformEmote")};
    // Rows 7 and 9 accept a click only because of the earlier steps: row 4 is off and row 8 is on
    // again. The check counts one call per setter; it does not show which row made which call.
    for (const int row : {0, 1, 7, 9})
        click(static_cast<SettingsToggleRow *>(panel.rows()[row])->toggle());
    for (const QString &call : toggles)
        EXPECT_EQ(callsOf(call), 1) << call.toStdString();
}

// The draft and the message are passed in from outside, and the panel renders them together. The
// line on screen and the line sent to the core are both compared with the same expected wording,
// so what is heard matches what is shown.
TEST_F(SpeechCardsTest, PreviewSpeaksTheRenderedLineAndStops)
{
    offerHostedVoices(core);
    SettingsTextDraft draft(QStringLiteral("{name} says {message}"));
    SettingsTextDraft message(QStringLiteral("hello there"));
    auto &panel = place(new TtsVoicePreviewPanel(context, speech, draft, message));
    const QString viewer = text("ui.lumoraPreview_7e0a7b");
    EXPECT_EQ(panel.previewLine()->text(), viewer + QStringLiteral(" says hello there"))
        << "the unapplied draft is used";
    EXPECT_EQ(panel.hint()->text(), text("ui.voiceTestsUseTheRealLumoraGateway_bc92e5"));
    ASSERT_TRUE(panel.playButton()->isEnabled());

    type(panel.messageField(), QStringLiteral(" again"));
    EXPECT_EQ(message.text(), QStringLiteral("hello there again"));
    // One button plays and stops. Its label follows the core's state, and the second click below
    // must send a stop, not another preview.
    click(panel.playButton());
    EXPECT_EQ(core.calls.last(), QStringLiteral("previewGlobalTtsVoice ") + viewer + QStringLiteral(" says hello there again"));
    EXPECT_EQ(panel.playButton()->label(), text("ui.stopTest_cbdba7"));
    EXPECT_TRUE(panel.refreshButton()->isEnabled()) << "the voice list can be reloaded during a test";
    click(panel.refreshButton());
    EXPECT_EQ(core.catalogRetries, 1);
    click(panel.playButton());
    EXPECT_EQ(core.calls.last(), QStringLiteral("stopTtsVoicePreview"));
    EXPECT_EQ(panel.playButton()->label(), text("ui.testVoice_24e8f7"));
    EXPECT_EQ(panel.errorLine(), nullptr);

    // The refusal is set after a successful run, so the error line can come only from this last
    // click. It carries the core's own words, unlike the fixed line for a rejected key.
    core.previewRefusal = QStringLiteral("Select an available TTS voice for the chosen language first.");
    click(panel.playButton());
    ASSERT_NE(panel.errorLine(), nullptr);
    EXPECT_EQ(panel.errorLine()->text(), *core.previewRefusal);
}

// Each case starts from a ready hosted voice and changes one thing, so the button's state can be
// traced to that change. Orion exists in the catalog but belongs to the premium tier, which is not
// enough while basic is chosen.
TEST_F(SpeechCardsTest, PreviewTestNeedsAVoiceThatIsReady)
{
    struct Case {
        const char *name;
        std::function<void(FakeDesktopCore &)> arrange;
        QString message;
        bool enabled;
    };
    const QList<Case> cases{
        {"hosted voice offered", [](FakeDesktopCore &) {}, QStringLiteral("hi"), true},
        {"empty message", [](FakeDesktopCore &) {}, QString(), false},
        {"hosted voice outside the tier", [](FakeDesktopCore &fake) { fake.globalVoice = QStringLiteral("en-orion"); },
         QStringLiteral("hi"), false},
        {"no hosted voice", [](FakeDesktopCore &fake) { fake.globalVoice.reset(); }, QStringLiteral("hi"), false},
        {"gemini without a key", [](FakeDesktopCore &fake) { fake.ttsProvider = QStringLiteral("gemini"); },
         QStringLiteral("hi"), false},
        {"gemini with a listed voice",
         [](FakeDesktopCore &fake) {
             awaitTask(fake.connectGeminiTts(QStringLiteral("key")));
             fake.ttsProvider = QStringLiteral("gemini");
         },
         QStringLiteral("hi"), true},
        {"windows voice", [](FakeDesktopCore &fake) { fake.ttsProvider = QStringLiteral("windows"); },
         QStringLiteral("hi"), true},
    };
    for (const Case &row : cases) {
        FakeDesktopCore fake;
        offerHostedVoices(fake);
        // The case is arranged before the panel exists, so no bump or settle is needed. The panel
        // is declared last and thus destroyed first, while the adapter, the drafts and the fake it
        // was built on are still alive.
        row.arrange(fake);
        SettingsSpeechAdapter port(fake);
        SettingsTextDraft draft(fake.ttsTemplate());
        SettingsTextDraft message(row.message);
        TtsVoicePreviewPanel panel(context, port, draft, message);
        EXPECT_EQ(panel.playButton()->isEnabled(), row.enabled) << row.name;
        // With no message there is nothing to read out, and the preview line shows a placeholder
        // instead of the template filled with an empty message.
        if (row.message.isEmpty()) {
            EXPECT_EQ(panel.previewLine()->text(), QStringLiteral("— filtered / empty —")) << row.name;
        }
    }
}

// The card owns its template draft, so an unsaved edit ends with the card. This differs from the
// typed Gemini key, which is kept for a rebuild.
TEST_F(SpeechCardsTest, ANewCardStartsFromTheSavedTemplate)
{
    auto *card = new TtsSettingsCard(context, speech);
    place(card);
    type(card->messageFormatPanel()->templateField(), QStringLiteral(" unsaved"));
    EXPECT_NE(card->templateDraft().text(), core.ttsTemplate());
    // The edit was made in the format panel and appears in the preview panel, which shows that
    // both work on the same draft.
    EXPECT_TRUE(card->previewPanel()->previewLine()->text().contains(QStringLiteral("unsaved")));
    delete shown;
    auto &again = place(new TtsSettingsCard(context, speech));
    EXPECT_EQ(again.templateDraft().text(), core.ttsTemplate());
    EXPECT_EQ(again.testMessage().text(), text("ui.helloFromLumoraThisIsAVoice_755670"));
}

// Plain functions, tested without the fixture. A template of blanks becomes the default, but any
// other keeps its outer blanks, whereas a language code is trimmed and lowercased: " UK " gives
// "uk". An error in the catalog is a warning here, though the voice selector shows its notice as
// danger.
TEST(TtsSettingsFormattersTest, DraftsRatesAndCatalogStates)
{
    EXPECT_EQ(effectiveTtsTemplateDraft(QStringLiteral(" \t ")), QStringLiteral("{name}: {message}"));
    EXPECT_EQ(effectiveTtsTemplateDraft(QStringLiteral(" {message} ")), QStringLiteral(" {message} "));
    EXPECT_EQ(ttsWindowsRateText(3), QStringLiteral("+3"));
    EXPECT_EQ(ttsWindowsRateText(0), QStringLiteral("0"));
    EXPECT_EQ(ttsWindowsRateText(-2), QStringLiteral("-2"));
    EXPECT_EQ(ttsShownSpeechLanguage(std::nullopt), QStringLiteral("en"));
    EXPECT_EQ(ttsShownSpeechLanguage(QStringLiteral(" UK ")), QStringLiteral("uk"));
    EXPECT_EQ(ttsCatalogStatusTone(QStringLiteral("error")), LumoraChipTone::warning);
    EXPECT_EQ(ttsCatalogStatusTone(QStringLiteral("idle")), LumoraChipTone::info);
}

// The parameter selects the theme: true is dark, false is light.
class SpeechCardScreenshotTest : public SettingsSpeechCardsTest, public ::testing::WithParamInterface<bool> {};

// Produces images for people to look at and asserts nothing about their appearance. The state is
// chosen to fill the card: hosted voices, two kinds of output, a connected key with its form open,
// and a preview error.
TEST_P(SpeechCardScreenshotTest, WritesTheSpeechCard)
{
    const bool dark = GetParam();
    const QColor accent(0xA7, 0x8B, 0xFA);
    // The theme is set before the card is built, so the first rendering already uses it. Both
    // themes share one accent, which keeps the two images comparable.
    scope.setTheme(dark ? LumoraTheme::dark(accent) : LumoraTheme::light(accent));
    offerHostedVoices(core);
    core.audioOutputs.append({QStringLiteral("speakers"), QStringLiteral("Speakers (USB)")});
    awaitTask(core.connectGeminiTts(QStringLiteral("key")));
    core.previewError = QStringLiteral("Standard TTS is temporarily unavailable. Please try again later.");
    auto &card = place(new TtsSettingsCard(context, speech), 960);
    click(card.providersPanel()->connectionPanel()->keyButton());
    writeScreenshot(&card, QStringLiteral("speech_card_%1").arg(dark ? "dark" : "light"));

    // The installed voices and the Gemini chat voice, each on its own.
    for (const QString &provider : {QStringLiteral("windows"), QStringLiteral("gemini")}) {
        // The chat voice panel swaps its content with the provider. The settle has to come before
        // the picture, or it could still show the previous provider's settings.
        awaitTask(core.setGlobalTtsProvider(provider));
        settle();
        writeScreenshot(card.chatVoicePanel(),
                        QStringLiteral("speech_chat_voice_%1_%2").arg(provider, dark ? "dark" : "light"));
    }
}

// Bool() supplies false and true, and the lambda names the runs "light" and "dark" instead of by
// number. The image names contain the same words, so one run does not overwrite the other's files.
INSTANTIATE_TEST_SUITE_P(Themes, SpeechCardScreenshotTest, ::testing::Bool(),
                         [](const auto &row) { return std::string(row.param ? "dark" : "light"); });

} // namespace
