/*
 * Pins down what callers of DesktopCoreFacade can rely on: which values are clamped, trimmed,
 * replaced or ignored, and which revision counters move. Each test gives onBoth a lambda that runs
 * first on a new fake and then on a newly built controller, so state builds up between the steps
 * of one run but does not pass to the other. A typical step reads a revision, calls a setter,
 * awaits it where it returns a task, and then compares the getter and the revision.
 */
#include "desktop_core_fixture.h"

#include "app/runtime/revision_notifier.h"
#include "features/hotkeys/domain/lumora_hotkey_binding.h"
#include "support/fake_desktop_core.h"

#include <cmath>
#include <functional>

namespace {

// The screens are tested against FakeDesktopCore and run against
// DesktopCoreController: each check here goes through DesktopCoreFacade and
// runs on both, so the fake cannot drift from what the controller does.
class DesktopCoreFacadeTest : public DesktopCoreTest {
protected:
    // A failed ASSERT inside check only leaves the lambda. The controller is therefore still tried
    // after the fake fails, and its shutdown still runs after its own failure.
    void onBoth(const std::function<void(DesktopCoreFacade &)> &check)
    {
        {
            // Adds the implementation's name to failure messages, which would otherwise look the
            // same for both runs; the block ends the trace before the next one begins.
            SCOPED_TRACE("FakeDesktopCore");
            FakeDesktopCore fake;
            check(fake);
        }
        {
            SCOPED_TRACE("DesktopCoreController");
            std::unique_ptr<DesktopCoreController> core = create();
            check(*core);
            // Must finish before the block ends, where the unique_ptr destroys the core.
            awaitTask(core->shutdown());
        }
    }
};

} // namespace

TEST_F(DesktopCoreFacadeTest, SpeechTextRulesAndVolumeAreClampedAndAppliedOnce)
{
    onBoth([](DesktopCoreFacade &facade) {
        RevisionNotifier &revision = facade.ttsSettingsRevision();
        // Compared by growth and not by an exact step, so an implementation may raise the revision
        // by more than one for a change.
        int before = revision.value();
        // Above the upper limit: 50 is stored as 10.
        facade.setTtsMaxRepeatedLetters(50);
        EXPECT_EQ(facade.ttsMaxRepeatedLetters(), 10);
        EXPECT_GT(revision.value(), before);
        before = revision.value();
        // The stored value is already 10 after clamping, so this is no change and the revision
        // must stay where it is.
        facade.setTtsMaxRepeatedLetters(10);
        EXPECT_EQ(revision.value(), before);

        // The lower limit: 0 is raised to 1.
        facade.setTtsMaxPunctuationRunLength(0);
        EXPECT_EQ(facade.ttsMaxPunctuationRunLength(), 1);
        facade.setTtsSpeakEmoji(false);
        EXPECT_FALSE(facade.ttsSpeakEmoji());
        // A blank template is replaced by the default one, not stored as it is.
        facade.setTtsTemplate(QStringLiteral("   "));
        EXPECT_EQ(facade.ttsTemplate(), QStringLiteral("{name}: {message}"));
        facade.setTtsTemplate(QStringLiteral("{name} says {message}"));
        // The name is trimmed and put into the template, so " Ada " gives "Ada says hello there",
        // while plainText keeps the message without the template.
        const TtsTextPreview preview = facade.previewTtsText(StreamPlatform::twitch, QStringLiteral("hello there"),
                                                             facade.ttsTemplate(), QStringLiteral(" Ada "));
        EXPECT_EQ(preview.firstUtterance, QStringLiteral("Ada says hello there"));
        EXPECT_EQ(preview.plainText, QStringLiteral("hello there"));
        // Has to undo both changes made above, the template and the emoji switch.
        facade.resetTtsTextSettings();
        EXPECT_EQ(facade.ttsTemplate(), QStringLiteral("{name}: {message}"));
        EXPECT_TRUE(facade.ttsSpeakEmoji());

        awaitTask(facade.setTtsChatVolume(2.5));
        EXPECT_EQ(facade.ttsChatVolume(), 1.0);
        // A value in range is kept. It also moves the volume away from 1.0, so the next check
        // cannot pass on a leftover value.
        awaitTask(facade.setTtsChatVolume(0.25));
        EXPECT_EQ(facade.ttsChatVolume(), 0.25);
        // NaN compares false with every number, so a plain range check can let it through; here it
        // has to end as full volume.
        awaitTask(facade.setTtsChatVolume(std::nan("")));
        EXPECT_EQ(facade.ttsChatVolume(), 1.0);
        EXPECT_EQ(facade.selectedTtsAudioOutputDeviceId(), QStringLiteral("auto"));
        EXPECT_FALSE(facade.ttsAudioOutputFallbackActive());
    });
}

// Runs without an API key throughout, showing which panel choices work before a key exists and
// which are refused.
TEST_F(DesktopCoreFacadeTest, GeminiPanelChoicesAreSavedAndMoveBothRevisions)
{
    onBoth([](DesktopCoreFacade &facade) {
        EXPECT_FALSE(facade.hasGeminiApiKey());
        EXPECT_FALSE(facade.geminiProviderAdded());
        // Both counters are read because adding the provider must be noticed by the speech
        // settings and by the summary settings.
        const int speech = facade.ttsSettingsRevision().value();
        const int summary = facade.summarySettingsRevision().value();
        facade.addGeminiProvider();
        EXPECT_TRUE(facade.geminiProviderAdded());
        EXPECT_TRUE(facade.geminiProviderExpanded());
        EXPECT_GT(facade.ttsSettingsRevision().value(), speech);
        EXPECT_GT(facade.summarySettingsRevision().value(), summary);

        facade.setGeminiProviderExpanded(false);
        EXPECT_FALSE(facade.geminiProviderExpanded());
        // The style keeps its outer spaces, unlike the summary texts in the next test, which are
        // trimmed.
        facade.setGeminiChatStyle(QStringLiteral(" calm "));
        EXPECT_EQ(facade.geminiChatStyle(), QStringLiteral(" calm "));
        EXPECT_EQ(facade.geminiSettings().chatStyle(), QStringLiteral(" calm "));
        const QString model = facade.geminiTtsModel();
        // An unknown model id is ignored without an error: the getter still returns the id read
        // just before.
        facade.setGeminiTtsModel(QStringLiteral("gemini-0-unknown"));
        EXPECT_EQ(facade.geminiTtsModel(), model);
        facade.setGeminiTtsModel(QStringLiteral("gemini-3.8-flash-tts"));
        EXPECT_EQ(facade.geminiTtsModel(), QStringLiteral("gemini-3.8-flash-tts"));
        // Without a key no voice is listed, so no chat voice can be chosen.
        const QString chatVoice = facade.geminiChatVoiceId();
        facade.setGeminiChatVoice(QStringLiteral("gemini:Puck"));
        EXPECT_EQ(facade.geminiChatVoiceId(), chatVoice);
        // A label needs no listed voice: the name is found for "gemini:Zephyr" even though there
        // is no key.
        EXPECT_EQ(facade.geminiVoiceLabel(QStringLiteral("gemini:Zephyr")), QStringLiteral("Zephyr"));
        // The awaited call is wrapped as a whole, so the refusal counts whether the call itself or
        // its task throws.
        EXPECT_THROW(awaitTask(facade.connectGeminiTts(QStringLiteral("  "))), StateError);
    });
}

TEST_F(DesktopCoreFacadeTest, SummarySettersNormaliseWhatTheyStore)
{
    onBoth([](DesktopCoreFacade &facade) {
        const int before = facade.summarySettingsRevision().value();
        // The order is assistant, game, streamer. A blank assistant name falls back to "Lumora";
        // the other two are only trimmed.
        awaitTask(facade.setSummaryContext({QStringLiteral("  "), QStringLiteral(" Quest "), QStringLiteral(" Ada ")}));
        EXPECT_EQ(facade.summaryAssistantName(), QStringLiteral("Lumora"));
        EXPECT_EQ(facade.summaryGameTitle(), QStringLiteral("Quest"));
        EXPECT_EQ(facade.summaryStreamerName(), QStringLiteral("Ada"));
        EXPECT_GT(facade.summarySettingsRevision().value(), before);

        // Two spaces and 250 letters must become 200 letters, which fixes the order of steps: trim
        // first, then cut. Cutting first would leave 198 letters.
        awaitTask(facade.setSummaryCustomInstruction(QStringLiteral("  ") + QString(250, QLatin1Char('a'))));
        EXPECT_EQ(facade.summaryCustomInstruction(), QString(200, QLatin1Char('a')));
        // An unknown personality becomes "none"; the known id set next shows that valid ones are
        // not swept away too.
        awaitTask(facade.setSummaryPersonality(QStringLiteral("pirate")));
        EXPECT_EQ(facade.summaryPersonalityId(), QStringLiteral("none"));
        awaitTask(facade.setSummaryPersonality(QStringLiteral("poet")));
        EXPECT_EQ(facade.summaryPersonalityId(), QStringLiteral("poet"));
        // Moves the mode away from "message_count" first, so that the fallback checked next is a
        // visible change.
        awaitTask(facade.setSummaryTriggerMode(QStringLiteral("interval")));
        EXPECT_EQ(facade.summaryTriggerModeId(), QStringLiteral("interval"));
        // An unknown mode overwrites the stored one with the default, whereas an unknown Gemini
        // model leaves the stored one alone.
        awaitTask(facade.setSummaryTriggerMode(QStringLiteral("whatever")));
        EXPECT_EQ(facade.summaryTriggerModeId(), QStringLiteral("message_count"));
        awaitTask(facade.setSummaryAddResultToChat(true));
        EXPECT_TRUE(facade.summaryAddResultToChat());
    });
}

TEST_F(DesktopCoreFacadeTest, ChatSettingsAreStoredInTheChatBehaviourSettings)
{
    onBoth([](DesktopCoreFacade &facade) {
        RevisionNotifier &revision = facade.workspaceSettingsRevisionNotifier();
        const int before = revision.value();
        // Flips whatever is stored, so the call is a real change whatever the default may be.
        facade.setShowPlatformBadgesInChat(!facade.showPlatformBadgesInChat());
        EXPECT_GT(revision.value(), before);
        EXPECT_EQ(facade.chatBehaviorSettings().showPlatformBadgesInChat(), facade.showPlatformBadgesInChat());

        facade.setSpeakModerationEvents(true);
        EXPECT_TRUE(facade.chatBehaviorSettings().speakModerationEvents());

        const StreamPanelOrder order = facade.streamWorkspacePanelOrder();
        // Checked before indexing; a shorter list would make order[2] invalid.
        ASSERT_EQ(order.size(), 4);
        // Panels are passed by identity and not by position. An order A, B, C, D has to become C,
        // B, A, D, with the other two left in place.
        facade.swapStreamWorkspacePanels(order[0], order[2]);
        StreamPanelOrder swapped = order;
        swapped.swapItemsAt(0, 2);
        EXPECT_EQ(facade.streamWorkspacePanelOrder(), swapped);
        EXPECT_EQ(facade.chatBehaviorSettings().streamWorkspacePanelOrder(), swapped);
    });
}

TEST_F(DesktopCoreFacadeTest, DemoDataReplacesTheWorkspaceUntilCleared)
{
    onBoth([](DesktopCoreFacade &facade) {
        // Unlike the settings tests, exact steps are expected here: one for loading and one for
        // clearing.
        const int before = facade.demoDataRevision().value();
        awaitTask(facade.loadDemoData());
        // Both this and the next check stop the lambda on failure, because the lines after them
        // dereference demoData() and call first().
        ASSERT_NE(facade.demoData(), nullptr);
        ASSERT_FALSE(facade.events().isEmpty());
        EXPECT_EQ(facade.events().size(), facade.demoData()->events.size());
        EXPECT_EQ(facade.events().first().eventId(), facade.demoData()->events.first().eventId());
        // Speech and the summary must both read as off while demo data is loaded.
        EXPECT_FALSE(facade.ttsSnapshot().enabled);
        EXPECT_FALSE(facade.summaryEnabled());
        EXPECT_EQ(facade.demoDataRevision().value(), before + 1);
        facade.clearDemoData();
        EXPECT_EQ(facade.demoData(), nullptr);
        EXPECT_EQ(facade.demoDataRevision().value(), before + 2);
        // Nothing is left to clear, so the second call must not move the revision beyond before +
        // 2.
        facade.clearDemoData();
        EXPECT_EQ(facade.demoDataRevision().value(), before + 2);
    });
}

// A session id that is not stored gives empty results, a nullopt or zero totals, and not an error.
TEST_F(DesktopCoreFacadeTest, HistoryOfAnAccountWithoutSessions)
{
    onBoth([](DesktopCoreFacade &facade) {
        EXPECT_TRUE(awaitTask(facade.historySessions(std::nullopt, 25)).isEmpty());
        EXPECT_EQ(awaitTask(facade.historySession(QStringLiteral("session-1-1"))), std::nullopt);
        EXPECT_TRUE(awaitTask(facade.historyEvents(QStringLiteral("session-1-1"), {})).isEmpty());
        EXPECT_EQ(awaitTask(facade.historyStatistics(QStringLiteral("session-1-1"))).totalEvents, 0);
        // Built by hand and not stored. The time passed below is 60 seconds after this start, so
        // an offset of -5 seconds still falls 55 seconds into the session, and the empty result is
        // not caused by a time before it began.
        const LumoraSession session(QStringLiteral("session-1-1"), UtcTime::fromMillis(1'700'000'000'000));
        EXPECT_TRUE(facade.previewStreamMarkerTimestampsForSession(std::chrono::seconds(-5),
                                                                   UtcTime::fromMillis(1'700'000'060'000), session)
                        .isEmpty());
    });
}

TEST_F(DesktopCoreFacadeTest, GlobalHotkeyRowsAndBindings)
{
    onBoth([this](DesktopCoreFacade &facade) {
        facade.startBackgroundServices();
        // The controller registers its keys with the fixture's hotkey backend some time after
        // services start. The fake core is not given that backend, so waiting for it there would
        // only time out.
        if (dynamic_cast<DesktopCoreController *>(&facade)) {
            ASSERT_TRUE(waitUntil([&] { return hotkeys->holds(LumoraHotkeyAction::toggleTts); }));
        }
        QStringList ids;
        for (const DesktopCoreFacade::GlobalHotkeyRow &row : facade.globalHotkeys())
            ids << row.id;
        // The order is part of the check, and later lines depend on it: first() is toggle_tts and
        // last() is toggle_overlay.
        EXPECT_EQ(ids, (QStringList{"toggle_tts", "skip_tts", "clear_tts_queue", "add_stream_marker", "toggle_overlay"}));
        // The label is a translation key because the fixture's translator returns keys unchanged.
        EXPECT_EQ(facade.globalHotkeys().first().label, QStringLiteral("ui.toggleTTS_a2fabf"));

        // A refusal comes back as a message and not as an exception; nullopt, as in the next call,
        // means the shortcut was accepted.
        EXPECT_EQ(awaitTask(facade.setGlobalHotkey(QStringLiteral("nope"), {})),
                  std::optional<QString>(QStringLiteral("Unknown hotkey action.")));
        const int before = facade.hotkeysRevision().value();
        const std::int64_t letterK = 0x7000E;
        EXPECT_EQ(awaitTask(facade.setGlobalHotkey(QStringLiteral("toggle_overlay"),
                                                   {.alt = true, .control = true, .keyCode = letterK, .keyLabel = "K"})),
                  std::nullopt);
        EXPECT_GT(facade.hotkeysRevision().value(), before);
        // The expected text comes from the binding's own displayLabel(), so the test does not fix
        // how a shortcut is spelled.
        const LumoraHotkeyBinding expected(letterK, QStringLiteral("K"),
                                           {LumoraHotkeyModifier::control, LumoraHotkeyModifier::alt});
        EXPECT_EQ(facade.globalHotkeys().last().shortcut, expected.displayLabel());

        awaitTask(facade.beginGlobalHotkeyRecording(QStringLiteral("skip_tts")));
        EXPECT_EQ(facade.recordingGlobalHotkeyActionId(), std::optional<QString>(QStringLiteral("skip_tts")));
        // Cancelling has to clear the recorded action id, otherwise the row would still read as
        // waiting for a key.
        awaitTask(facade.cancelGlobalHotkeyRecording());
        EXPECT_EQ(facade.recordingGlobalHotkeyActionId(), std::nullopt);
        awaitTask(facade.resetGlobalHotkeys());
        // Only the disappearance of the custom shortcut is checked, so the default binding can
        // change without breaking this test.
        EXPECT_NE(facade.globalHotkeys().last().shortcut, expected.displayLabel());
    });
}
