/*
 * Drives the speech providers panel with simulated clicks and keystrokes over a full controller,
 * then compares three places: the requests the fake API received, the secret store, and what the
 * panel shows. The fixture points the controller at the fake, adds the Gemini provider and shows
 * the panel. A test that saves must queue the fake's answer first, because save() waits until the
 * panel has finished with the reply.
 */
#include "../../runtime/desktop_core_fixture.h"

#include "app/presentation/settings/settings_speech_adapter.h"
#include "features/settings/presentation/cards/gemini_tts_settings_panel.h"
#include "features/settings/presentation/cards/tts_provider_row.h"
#include "features/settings/presentation/cards/tts_providers_panel.h"
#include "features/settings/presentation/settings_view_context.h"
#include "features/tts/data/gemini_tts_settings_store.h"
#include "support/fake_gemini_api.h"
#include "ui/design_system/controls/lumora_button.h"
#include "ui/design_system/controls/lumora_chip.h"
#include "ui/design_system/controls/lumora_input.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/controls/lumora_text_field.h"
#include "ui/design_system/fonts/lumora_fonts.h"
#include "ui/design_system/theme/lumora_theme.h"
#include "ui/design_system/theme/lumora_theme_scope.h"

#include <QTest>

namespace {

// The Gemini row of the speech providers over the real application
// controller, whose engines talk to the fake Gemini API on 127.0.0.1.
class GeminiConnectionProgramTest : public DesktopCoreTest {
protected:
    GeminiConnectionProgramTest()
    {
        loadLumoraFonts();
        scope.setAnimationsEnabled(false);
        DesktopCoreEnvironment env = environment();
        // Has to be set before create(), which takes the environment by move; later changes to env
        // would not reach the controller.
        env.geminiAddress = gemini.host();
        core = awaitTask(DesktopCoreController::create(std::move(env), auth, QStringLiteral("en")));
        speech = std::make_unique<SettingsSpeechAdapter>(*core);
        core->addGeminiProvider();
        panel = new TtsProvidersPanel(context, *speech, &window);
        panel->setGeometry(0, 0, 900, 900);
        window.resize(900, 900);
        window.show();
        settle();
    }
    ~GeminiConnectionProgramTest() override
    {
        // The panel goes first because it was built on the speech adapter, which in turn was built
        // on the core. Deleting it here also takes it out of window's children, so window does not
        // delete it a second time. The core is shut down last, while it still exists.
        delete panel;
        settle();
        awaitTask(core->shutdown());
    }

    GeminiTtsConnectionPanel &connection()
    {
        GeminiTtsConnectionPanel *shown = panel->connectionPanel();
        EXPECT_NE(shown, nullptr);
        return *shown;
    }
    void openFormAndType(const QString &key)
    {
        // The key button also closes an open form, so it is clicked only when the form is closed.
        if (!connection().isEditing()) {
            QTest::mouseClick(connection().keyButton(), Qt::LeftButton);
            settle();
        }
        ASSERT_NE(connection().keyField(), nullptr);
        QTest::keyClicks(connection().keyField()->input()->editor(), key);
        settle();
    }
    void save()
    {
        QTest::mouseClick(connection().saveButton(), Qt::LeftButton);
        settle();
        // The key check runs asynchronously, so the result is awaited; the settle() after it lets
        // the panel draw the outcome before a test reads it.
        ASSERT_TRUE(waitUntil([&] { return !connection().isSaving(); }));
        settle();
    }

    FakeGeminiApi gemini;
    LumoraThemeScope scope{clock, translator, LumoraTheme::dark(QColor(0xA7, 0x8B, 0xFA))};
    SettingsViewContext context{scope, translator, nullptr, nullptr, {}};
    // Declared before speech, which is built on it: members are destroyed in reverse order, so the
    // adapter goes before the core.
    std::unique_ptr<DesktopCoreController> core;
    std::unique_ptr<SettingsSpeechAdapter> speech;
    QWidget window;
    TtsProvidersPanel *panel = nullptr;
};

TEST_F(GeminiConnectionProgramTest, ABlankKeyCannotBeSent)
{
    openFormAndType(QStringLiteral("    "));
    EXPECT_FALSE(connection().saveButton()->isEnabled());
    // Return in the field is a second way to submit, which the disabled button alone does not
    // cover.
    QTest::keyClick(connection().keyField()->input()->editor(), Qt::Key_Return);
    settle();
    EXPECT_TRUE(gemini.voiceRequests().isEmpty());
    EXPECT_FALSE(core->hasGeminiApiKey());
}

TEST_F(GeminiConnectionProgramTest, ARejectedKeyIsNotStoredAndTheFormKeepsIt)
{
    gemini.enqueueVoicePage(FakeResponse::json(403, Json{{"error", {{"message", "denied"}}}}));
    openFormAndType(QStringLiteral("bad-key"));
    save();
    // Exactly one request: a refused key is not tried again. ASSERT also protects first() from an
    // empty list.
    ASSERT_EQ(gemini.voiceRequests().size(), 1);
    EXPECT_EQ(gemini.voiceRequests().first().header("x-goog-api-key"), "bad-key");
    EXPECT_FALSE(core->hasGeminiApiKey());
    // Looks in the store itself, so a key written there but not reported by the controller would
    // still be found.
    EXPECT_FALSE(store.contains(GeminiTtsSettingsStore::apiKeyName()));
    ASSERT_NE(connection().keyField(), nullptr);
    EXPECT_EQ(connection().keyField()->input()->text(), QStringLiteral("bad-key"));
    ASSERT_NE(connection().errorLine(), nullptr);
    EXPECT_EQ(connection().errorLine()->text(), QStringLiteral("ui.couldNotSaveTheAPIKeyPlease_cc4c1f"));
    EXPECT_EQ(panel->rows().value(2)->badge()->label(), QStringLiteral("ui.setupNeeded_1a8112"));
}

TEST_F(GeminiConnectionProgramTest, AGoodKeyIsStoredSecurelyAndNeverShown)
{
    gemini.enqueueVoicePage(FakeResponse::json(
        200, Json{{"voices", Json::array({Json{{"name", "Kore"}, {"description", "Firm"}}})}}));
    // The spaces around the key are deliberate: " good-key " has to reach both the request header
    // and the store as "good-key".
    openFormAndType(QStringLiteral(" good-key "));
    save();
    ASSERT_EQ(gemini.voiceRequests().size(), 1);
    EXPECT_EQ(gemini.voiceRequests().first().header("x-goog-api-key"), "good-key");
    EXPECT_TRUE(core->hasGeminiApiKey());
    EXPECT_EQ(store.value(GeminiTtsSettingsStore::apiKeyName()), std::optional<QString>(QStringLiteral("good-key")));
    EXPECT_FALSE(connection().isEditing());
    EXPECT_EQ(connection().errorLine(), nullptr);
    EXPECT_EQ(panel->rows().value(2)->badge()->label(), QStringLiteral("ui.connected_c2f9b7"));
    ASSERT_NE(connection().modelSelect(), nullptr);

    // Replacing: the form opens empty, never with the stored key.
    QTest::mouseClick(connection().keyButton(), Qt::LeftButton);
    settle();
    ASSERT_NE(connection().keyField(), nullptr);
    EXPECT_EQ(connection().keyField()->input()->text(), QString());
    EXPECT_EQ(connection().keyField()->label()->text(), QStringLiteral("ui.replacementAPIKey_b55077"));
}

} // namespace
