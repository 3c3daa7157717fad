// Every section of the settings screen, light and dark, written to
// build/artifacts/settings/settings_<section>_<light|dark>.png. The screen is
// built as the home screen builds it: the speech and AI assistant sections
// over the controller's fake through the application's adapters, the history
// section as the application's history page over stored sessions.

#include "app/presentation/history/history_screen_dialog.h"
#include "app/presentation/settings/settings_speech_adapter.h"
#include "app/presentation/settings/settings_summary_adapter.h"
#include "app/presentation/shell_context.h"
#include "core/common/enum_names.h"
#include "core/events/domain/payloads/chat_message_payload.h"
#include "features/settings/presentation/cards/gemini_tts_settings_panel.h"
#include "features/settings/presentation/cards/summary_settings_card.h"
#include "features/settings/presentation/cards/tts_message_format_panel.h"
#include "features/settings/presentation/cards/tts_providers_panel.h"
#include "features/settings/presentation/cards/tts_settings_card.h"
#include "features/settings/presentation/cards/tts_voice_selector.h"
#include "features/settings/presentation/rows/settings_notice.h"
#include "ui/design_system/controls/lumora_text.h"
#include "features/settings/presentation/settings_draft_store.h"
#include "features/settings/presentation/settings_screen.h"
#include "features/settings/presentation/settings_text_draft.h"
#include "ui/design_system/controls/lumora_input.h"
#include "ui/design_system/controls/lumora_text_field.h"
#include "features/settings/settings_test_support.h"
#include "features/youtube/data/youtube_temporary_diagnostics.h"
#include "support/fake_desktop_core.h"
#include "support/recording_system_browser.h"
#include "ui/design_system/theme/lumora_theme_controller.h"
#include "ui/design_system/theme/lumora_theme_preferences_store.h"
#include "support/widget_artifact.h"
#include "support/clickable_controls.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QScrollArea>
#include <QSet>
#include <QTest>

#include <functional>
#include <vector>

#include <gtest/gtest.h>

namespace {

// A fixed instant instead of the current time, so the dates in the history images are the same on
// each run.
const UtcTime shotBase = UtcTime::fromMicros(1'741'000'000'000'000);
// Microseconds in an hour: 3600 seconds times 1,000,000.
constexpr qint64 shotHourUs = 3'600'000'000LL;

// Builds a finished two-hour session with one stream over the same span. Starts lie 26 hours
// apart, so no two sessions begin on the same day: index 2 starts 52 hours after shotBase and ends
// at 54. The index also makes the ids, "session-2" and "ps-2".
LumoraSession shotSession(int index, StreamPlatform platform)
{
    const UtcTime start = UtcTime::fromMicros(shotBase.micros() + index * 26 * shotHourUs);
    const UtcTime end = UtcTime::fromMicros(start.micros() + 2 * shotHourUs);
    return LumoraSession(QStringLiteral("session-%1").arg(index), start, end, true,
                         {PlatformStream(QStringLiteral("ps-%1").arg(index), platform, std::nullopt, start, start, end)});
}

// Gives the settings screen a full set of fakes and holds the screen under test. The parameters
// are dark or light, the language and the section. Tests that use this fixture through TEST_F have
// no parameter, so they must not call GetParam().
class SettingsScreenshotTest : public SettingsUiFixture,
                               public ::testing::TestWithParam<std::tuple<bool, const char *, SettingsSection>> {
protected:
    // Puts the fakes into states that give the pages more to draw: a signed-in user, an optional
    // update, an open overlay and several error texts at once.
    SettingsScreenshotTest()
    {
        themes.initialize();
        account.signedIn = SettingsAccountPort::User{.bestName = QStringLiteral("Night Owl"),
                                                     .email = QStringLiteral("owl@example.com")};
        updates.state = SettingsUpdatePort::Status::optional;
        updates.latest = QStringLiteral("1.5.0");
        overlay.window = true;
        overlay.visible = true;
        overlay.connected = true;
        window.tray = false;
        window.error = QStringLiteral("Could not write the autostart entry.");
        settingsCore.hotkeyError = QStringLiteral("Shift+K is taken by another program.");
        overlay.error = QStringLiteral("Compact Overlay disconnected unexpectedly.");

        // The Kick session is last on purpose: the loop below takes its start time through
        // historyStore.last().
        core.historyStore = {shotSession(0, StreamPlatform::twitch), shotSession(1, StreamPlatform::youtube),
                             shotSession(2, StreamPlatform::kick)};
        SessionEventStatistics stats;
        stats.totalEvents = 4210;
        stats.messages = 3880;
        stats.uniqueChatters = 412;
        stats.follows = 37;
        // The key must equal the id that shotSession(2, ...) makes, or the statistics belong to no
        // stored session.
        core.historyStats.insert(QStringLiteral("session-2"), stats);
        const PlatformUser viewer(StreamPlatform::kick, QStringLiteral("k-kai"), QStringLiteral("Kai"));
        for (int i = 1; i <= 6; ++i) {
            // One message a minute from the start of the session: message 3 falls three minutes
            // in, and all six lie well inside its two hours.
            const UtcTime at = UtcTime::fromMicros(core.historyStore.last().startedAt().micros() + i * 60'000'000LL);
            core.historyEventStore.append(UnifiedEvent(
                QStringLiteral("event-%1").arg(i), 1, UnifiedEventType::chatMessage, StreamPlatform::kick,
                QStringLiteral("p-%1").arg(i), std::nullopt, QStringLiteral("session-2"), at, at, i, viewer,
                std::make_shared<ChatMessagePayload>(QStringLiteral("Message %1 from the chat").arg(i)),
                EventPolicyDecision()));
        }
    }
    ~SettingsScreenshotTest() override
    {
        // Destroys the screen while the fakes its services point to still exist, then lets pending
        // events run before the members go.
        screen.reset();
        settle();
    }

    // Collects plain pointers to the fixture's members; nothing is handed over, so a screen built
    // from them must not outlive the fixture.
    SettingsScreenServices services()
    {
        SettingsScreenServices made;
        made.themes = &themes;
        made.localization = &localization;
        made.core = &settingsCore;
        made.speech = &speech;
        made.summary = &summary;
        made.window = &window;
        made.updates = &updates;
        made.overlay = &overlay;
        made.account = &account;
        made.diagnostics = &diagnostics;
        // Captures the fixture and builds the page only when the screen asks for it, so it shows
        // whatever sessions core holds at that moment.
        made.buildHistoryPage = [this] { return HistoryScreenDialog::page(shell, core, [] {}); };
        return made;
    }

    // The screen drawn at twice its size over the page background, saved
    // as build/artifacts/settings/<name>.png.
    QImage saveScreenImage(const QString &name)
    {
        // What takes a click in it is a control to a screen reader.
        EXPECT_TRUE(everyClickableIsAControl(*screen->window())) << name.toStdString();
        QImage image = renderAtTwiceTheSize(*screen, scope.theme().scaffoldBackground());
        // Without TEST_ARTIFACTS the images go to a settings folder under the system's temporary
        // directory.
        const QString output = qEnvironmentVariable("TEST_ARTIFACTS", QDir::tempPath()) + QStringLiteral("/settings");
        // Creates missing parent folders as well, and is content when the folder already exists.
        QDir().mkpath(output);
        const QString file = QStringLiteral("%1/%2.png").arg(output, name);
        EXPECT_TRUE(image.save(file)) << file.toStdString();
        return image;
    }

    // Declared before themes and diagnostics, which are given its path, so the folder is removed
    // only after both are gone.
    QTemporaryDir folder;
    LumoraThemeController themes{LumoraThemePreferencesStore(folder.path())};
    FakeSettingsCore settingsCore;
    FakeSettingsWindow window;
    FakeSettingsUpdates updates;
    FakeSettingsOverlay overlay;
    FakeSettingsAccount account;
    YouTubeTemporaryDiagnostics diagnostics{folder.path(), clock};
    // Must precede the speech and summary adapters, which are built on it.
    FakeDesktopCore core;
    SettingsSpeechAdapter speech{core};
    SettingsSummaryAdapter summary{core};
    RecordingSystemBrowser browser;
    ShellContext shell{scope, localization, toasts, clock, browser, {}, nullptr};
    // Declared last and therefore destroyed first of these members, ahead of all that its services
    // point to.
    std::unique_ptr<SettingsScreen> screen;
};

TEST_P(SettingsScreenshotTest, WritesTheSection)
{
    const auto [dark, language, section] = GetParam();
    // A false result is accepted for "en" alone. For "ru" and "ja" it stops the test, which would
    // otherwise save images in the wrong language under their names.
    ASSERT_TRUE(localization.setLanguage(QString::fromLatin1(language)) || QByteArray(language) == "en");
    const QColor accent(0xA7, 0x8B, 0xFA);
    scope.setTheme(dark ? LumoraTheme::dark(accent) : LumoraTheme::light(accent));
    screen = std::make_unique<SettingsScreen>(context, services(), section, [](SettingsSection) {}, true);
    screen->resize(1180, 900);
    screen->show();
    settle();
    // The content's size hint is known only after a first layout, so the screen is shown at 900
    // and then enlarged to fit the whole page. The 260 leaves room around the scrolled content: a
    // hint of 1000 gives 1260, while 500 gives 760 and stays at 900. A section without a scroll
    // area keeps 900.
    QWidget *content = screen->scrollArea() ? screen->scrollArea()->widget() : nullptr;
    const int needed = content ? content->sizeHint().height() + 260 : 900;
    screen->resize(1180, std::max(900, needed));
    settle();

    const QImage image = saveScreenImage(QStringLiteral("settings_%1_%2_%3")
                                             .arg(toName(section), QLatin1String(language),
                                                  QLatin1String(dark ? "dark" : "light")));
    // Looks at every 17th pixel in both directions, which is enough to tell a drawn page from an
    // empty one without reading the whole image. An image 2360 pixels wide gives 139 samples a
    // row. At least 13 different colours must turn up.
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 17)
        for (int x = 0; x < image.width(); x += 17)
            colours.insert(image.pixel(x, y));
    EXPECT_GT(colours.size(), 12) << "the page looks blank";
}

// Runs each section six times: two themes times three languages. A section added to the enum is
// included here by itself if enumValues() lists it.
INSTANTIATE_TEST_SUITE_P(Themes, SettingsScreenshotTest,
                         ::testing::Combine(::testing::Bool(), ::testing::Values("en", "ru", "ja"),
                                            ::testing::ValuesIn(enumValues<SettingsSection>())),
                         [](const auto &row) {
                             // GoogleTest wants unique test names made of letters, digits and
                             // underscores, so all three parameters go into the name, for example
                             // "dark_ru_" followed by the section.
                             return (std::get<0>(row.param) ? std::string("dark_") : std::string("light_")) +
                                    std::get<1>(row.param) + "_" + toName(std::get<2>(row.param)).toStdString();
                         });

// A failed voice list on Voice and TTS at 1280 x 720: the notice shows the
// catalog's whole error text in every language; written to
// build/artifacts/settings/settings_voice_list_failure_<language>_<theme>.png.
class VoiceListFailureTest : public SettingsScreenshotTest {};

TEST_P(VoiceListFailureTest, TheNoticeShowsItsWholeText)
{
    const auto [dark, language, section] = GetParam();
    ASSERT_TRUE(localization.setLanguage(QString::fromLatin1(language)) || QByteArray(language) == "en");
    const QColor accent(0xA7, 0x8B, 0xFA);
    scope.setTheme(dark ? LumoraTheme::dark(accent) : LumoraTheme::light(accent));
    // Set before the screen is built, so the first page already shows the failure.
    core.catalogStatus = QStringLiteral("error");
    // The catalog's own words, as long as a service's answer gets.
    core.catalogError = QStringLiteral("Standard TTS voices could not be loaded (HTTP 503): the voice service is "
                                       "temporarily unavailable. Please try again in a few minutes.");
    screen = std::make_unique<SettingsScreen>(context, services(), section, [](SettingsSection) {}, false);
    screen->resize(1280, 720);
    screen->show();
    settle();
    auto *selector = screen->findChild<TtsVoiceSelector *>();
    ASSERT_NE(selector, nullptr);
    ASSERT_NE(selector->notice(), nullptr);
    LumoraText *text = selector->notice()->textView();
    ASSERT_EQ(text->text(), *core.catalogError);
    // Scrolls the selector into view with 120 pixels to spare above or below, so that the saved
    // image shows the notice.
    screen->scrollArea()->ensureWidgetVisible(selector, 0, 120);
    settle();
    // heightForWidth() is the height the wrapped text needs at its present width. If it needs 60
    // pixels and was given 40, its last lines are cut off.
    EXPECT_GE(text->height(), text->heightForWidth(text->width())) << "the text is cut at " << text->height() << " px";
    // The text's rectangle in the notice's own coordinates. The height check alone would pass a
    // text that is tall enough but runs out of its box.
    const QRect inNotice(text->mapTo(selector->notice(), QPoint()), text->size());
    EXPECT_TRUE(selector->notice()->rect().contains(inNotice)) << "the text stays inside its box";

    saveScreenImage(QStringLiteral("settings_voice_list_failure_%1_%2")
                        .arg(QLatin1String(language), QLatin1String(dark ? "dark" : "light")));
}

// The section is fixed here, so the names leave it out and still differ by theme and language.
INSTANTIATE_TEST_SUITE_P(Themes, VoiceListFailureTest,
                         ::testing::Combine(::testing::Bool(), ::testing::Values("en", "ru", "ja"),
                                            ::testing::Values(SettingsSection::voiceTts)),
                         [](const auto &row) {
                             return (std::get<0>(row.param) ? std::string("dark_") : std::string("light_")) +
                                    std::get<1>(row.param);
                         });

using SettingsDraftsTest = SettingsScreenshotTest;

// Types at the cursor without clearing the field, so text already there stays in front. A null
// field fails the check and ends only this helper.
void typeInto(LumoraTextField *field, const QString &text)
{
    ASSERT_NE(field, nullptr);
    field->input()->editor()->setFocus();
    QTest::keyClicks(field->input()->editor(), text);
    QCoreApplication::processEvents();
}

// The page is built anew on a language or developer-tools change; what the
// streamer typed and did not save yet is still in its fields afterwards.
TEST_F(SettingsDraftsTest, UnsavedTextsSurviveALanguageAndADeveloperToolsRebuild)
{
    SettingsDraftStore drafts;
    // Must be set before the screen is built from this context, or the page has no place to keep
    // drafts.
    context.drafts = &drafts;
    // A stored name to type after: the field must end up with "Ada" plus " Lovelace", which shows
    // that a draft holds the whole text and not just the added keys.
    core.summaryStreamer = QStringLiteral("Ada");
    screen = std::make_unique<SettingsScreen>(context, services(), SettingsSection::aiAssistant,
                                              [](SettingsSection) {}, false);
    screen->resize(1180, 900);
    screen->show();
    settle();
    // Searches on each call, because a rebuild replaces the card and a pointer from before it
    // would no longer be valid.
    const auto summaryCard = [this] { return screen->findChild<SummarySettingsCard *>(); };
    ASSERT_NE(summaryCard(), nullptr);
    typeInto(summaryCard()->gameTitleField(), QStringLiteral("Chess"));
    typeInto(summaryCard()->streamerNameField(), QStringLiteral(" Lovelace"));
    settle();
    // The baseline for counting rebuilds. Without the count, the texts could survive simply
    // because nothing had been rebuilt.
    const int builds = screen->buildCount();

    ASSERT_TRUE(localization.setLanguage(QStringLiteral("ru")));
    // The language switch and this call together account for one rebuild, the developer tools for
    // the other: builds + 2.
    screen->retranslate();
    settle();
    screen->setDeveloperToolsVisible(true);
    settle();
    ASSERT_EQ(screen->buildCount(), builds + 2) << "both changes build the page anew";
    ASSERT_NE(summaryCard(), nullptr);
    EXPECT_EQ(summaryCard()->gameTitleField()->input()->text(), QStringLiteral("Chess"));
    EXPECT_EQ(summaryCard()->streamerNameField()->input()->text(), QStringLiteral("Ada Lovelace"));
    EXPECT_EQ(core.summaryGameTitle(), QString()) << "a draft is not saved by a rebuild";

    // Saved, the draft is the stored text: the next page starts from the store.
    click(summaryCard()->saveProfileButton());
    EXPECT_EQ(core.summaryGameTitle(), QStringLiteral("Chess"));
    screen->retranslate();
    settle();
    EXPECT_EQ(summaryCard()->gameTitleField()->input()->text(), QStringLiteral("Chess"));
    // The field would read "Chess" from a leftover draft too; only this check shows that the text
    // now comes from the stored title.
    EXPECT_FALSE(drafts.value(QStringLiteral("summary.gameTitle")).has_value());

    // The speech template being edited, shared by two panels.
    screen->select(SettingsSection::voiceTts);
    settle();
    auto *tts = screen->findChild<TtsSettingsCard *>();
    ASSERT_NE(tts, nullptr);
    // Kept for comparison, so the test does not depend on which template the fake starts with.
    const QString saved = core.ttsTemplate();
    // Written straight into the draft object and not typed into a field, since the draft itself is
    // what has to survive.
    tts->templateDraft().setText(QStringLiteral("{name} says {message}"));
    screen->retranslate();
    settle();
    // The card from before the rebuild is gone, so it is looked up again before its draft is read.
    tts = screen->findChild<TtsSettingsCard *>();
    ASSERT_NE(tts, nullptr);
    EXPECT_EQ(tts->templateDraft().text(), QStringLiteral("{name} says {message}"));
    EXPECT_EQ(core.ttsTemplate(), saved);
}

// A Gemini key typed and not saved yet keeps its form open with the key
// through a change of language; closing the form forgets it.
TEST_F(SettingsDraftsTest, ATypedGeminiKeySurvivesALanguageChangeUntilTheFormCloses)
{
    SettingsDraftStore drafts;
    context.drafts = &drafts;
    // The connection panel is there only for a provider that has been added and expanded.
    core.gemini = core.gemini.copyWith({.providerAdded = true, .providerExpanded = true});
    screen = std::make_unique<SettingsScreen>(context, services(), SettingsSection::voiceTts, [](SettingsSection) {},
                                              false);
    screen->resize(1180, 900);
    screen->show();
    settle();
    // Gives null when either the providers panel or the connection panel is missing, so a test can
    // assert on it instead of crashing.
    const auto connection = [this]() -> GeminiTtsConnectionPanel * {
        auto *providers = screen->findChild<TtsProvidersPanel *>();
        return providers ? providers->connectionPanel() : nullptr;
    };
    ASSERT_NE(connection(), nullptr);
    click(connection()->keyButton());
    settle();
    typeInto(connection()->keyField(), QStringLiteral("AIza-typed-key"));
    settle();

    // Two changes in a row: the second shows that a form restored from a draft is itself kept for
    // the next rebuild.
    for (const char *language : {"ru", "ja"}) {
        ASSERT_TRUE(localization.setLanguage(QString::fromLatin1(language)));
        screen->retranslate();
        settle();
        ASSERT_NE(connection(), nullptr) << language;
        ASSERT_TRUE(connection()->isEditing()) << language << ": the form stays open";
        ASSERT_NE(connection()->keyField(), nullptr);
        EXPECT_EQ(connection()->keyField()->input()->text(), QStringLiteral("AIza-typed-key")) << language;
    }
    EXPECT_FALSE(core.geminiKey.has_value()) << "a draft is not saved by a rebuild";

    // The form is open now, so the same button closes it.
    click(connection()->keyButton());
    settle();
    EXPECT_FALSE(connection()->isEditing());
    EXPECT_FALSE(drafts.value(QStringLiteral("gemini.apiKey")).has_value()) << "a closed form forgets the key";
    // One more rebuild after closing: a draft left behind would open the form again here.
    screen->retranslate();
    settle();
    ASSERT_NE(connection(), nullptr);
    EXPECT_FALSE(connection()->isEditing());
}

// Leaving a section is leaving without saving: whether the streamer picks
// another section or the owner hands one in, each text typed there is
// forgotten, nothing is stored, and the section shows the stored values when
// the streamer comes back.
TEST_F(SettingsDraftsTest, LeavingTheSectionForgetsWhatWasTypedThere)
{
    core.gemini = core.gemini.copyWith({.providerAdded = true, .providerExpanded = true});
    // Takes the page as an argument because the table below stores functions that are run against
    // a new screen in each round.
    const auto gemini = [](SettingsScreen &page) -> GeminiTtsConnectionPanel * {
        auto *providers = page.findChild<TtsProvidersPanel *>();
        return providers ? providers->connectionPanel() : nullptr;
    };
    // One kind of unsaved text: where it is typed, how to reach its field, and how to read the
    // stored value it must not change.
    struct UnsavedText {
        const char *what;
        SettingsSection section;
        // The field the text is typed into (`open`: open its form first);
        // none while it is not shown.
        std::function<LumoraTextField *(SettingsScreen &, bool open)> field;
        std::function<QString()> stored;
        // The field belongs to a form that is closed when the section comes back.
        bool formCloses;
    };
    // The first two fields are part of their page and return with the stored text. The Gemini key
    // sits in a form that has to be closed on return.
    const std::vector<UnsavedText> texts{
        {"assistant name", SettingsSection::aiAssistant,
         [](SettingsScreen &page, bool) -> LumoraTextField * {
             auto *card = page.findChild<SummarySettingsCard *>();
             return card ? card->assistantNameField() : nullptr;
         },
         [this] { return core.summaryAssistantName(); }, false},
        {"speech template", SettingsSection::voiceTts,
         [](SettingsScreen &page, bool) -> LumoraTextField * {
             auto *card = page.findChild<TtsSettingsCard *>();
             return card ? card->messageFormatPanel()->templateField() : nullptr;
         },
         [this] { return core.ttsTemplate(); }, false},
        {"Gemini key", SettingsSection::voiceTts,
         [gemini](SettingsScreen &page, bool open) -> LumoraTextField * {
             GeminiTtsConnectionPanel *connection = gemini(page);
             if (!connection)
                 return nullptr;
             // Opens the form only on request. After coming back the test passes false, so it sees
             // the form as the screen left it and does not open it itself.
             if (open && !connection->isEditing())
                 click(connection->keyButton());
             return connection->keyField();
         },
         [this] { return core.geminiKey.value_or(QString()); }, true},
    };
    // Both ways of changing the section have to forget drafts alike, so each text is tried with
    // each of them.
    const std::vector<std::pair<const char *, std::function<void(SettingsScreen &, SettingsSection)>>> ways{
        {"picked in the navigation", [](SettingsScreen &page, SettingsSection to) { page.select(to); }},
        {"handed in by the owner", [](SettingsScreen &page, SettingsSection to) { page.setSection(to); }},
    };
    // Three texts times two ways make six rounds, each with its own draft store and screen, so
    // nothing carries over through the drafts.
    for (const UnsavedText &text : texts) {
        for (const auto &[way, go] : ways) {
            // Names the round in a failure message, for example "Gemini key, handed in by the
            // owner".
            SCOPED_TRACE(std::string(text.what) + ", " + way);
            SettingsDraftStore drafts;
            context.drafts = &drafts;
            screen = std::make_unique<SettingsScreen>(context, services(), text.section, [](SettingsSection) {},
                                                      false);
            screen->resize(1180, 900);
            screen->show();
            settle();
            // Read before typing. With no Gemini key stored this is an empty string, so the field
            // is expected to hold just "-typed".
            const QString stored = text.stored();
            LumoraTextField *field = text.field(*screen, true);
            ASSERT_NE(field, nullptr);
            typeInto(field, QStringLiteral("-typed"));
            ASSERT_EQ(field->input()->text(), stored + QStringLiteral("-typed"));
            // Needed for the later check to mean anything: a store that never received the text
            // would be empty after the visit as well.
            ASSERT_FALSE(drafts.isEmpty()) << "the typed text is kept for a rebuild";

            // None of the texts belongs to the hotkeys section, so going there leaves the section
            // being tested. The way back uses the same kind of change.
            go(*screen, SettingsSection::hotkeys);
            settle();
            go(*screen, text.section);
            settle();
            EXPECT_EQ(text.stored(), stored) << "nothing is stored";
            EXPECT_TRUE(drafts.isEmpty());
            LumoraTextField *back = text.field(*screen, false);
            if (text.formCloses) {
                EXPECT_EQ(back, nullptr) << "the form is closed";
                // A missing field alone could also mean that the whole panel is gone, so the panel
                // must be there with its form closed.
                ASSERT_NE(gemini(*screen), nullptr);
                EXPECT_FALSE(gemini(*screen)->isEditing());
            } else {
                ASSERT_NE(back, nullptr);
                EXPECT_EQ(back->input()->text(), stored);
            }
            // Ends the screen before this round's drafts, which context.drafts points to and which
            // are destroyed at the end of the loop body.
            screen.reset();
            settle();
        }
    }
}

} // namespace
