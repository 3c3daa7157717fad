#include "app/presentation/debug/debug_overlay_host.h"
#include "app/presentation/debug/dev_tools_visibility.h"
#include "app/presentation/home/home_screen.h"
#include "app/presentation/root_gate.h"
#include "app/windowing/compact_overlay_client.h"
#include "app/windowing/compact_overlay_controller.h"
#include "app/windowing/compact_overlay_lists.h"
#include "app/windowing/compact_overlay_sections.h"
#include "app/windowing/compact_overlay_surface.h"
#include "app/windowing/compact_overlay_window_app.h"
#include "app/windowing/in_process_window_service.h"
#include "compact_overlay_steps.h"
#include "composed_home_fixture.h"
#include "core/events/domain/payloads/follow_payload.h"
#include "core/events/domain/payloads/generic_event_payload.h"
#include "core/events/domain/payloads/like_batch_payload.h"
#include "core/events/domain/payloads/moderation_payload.h"
#include "core/events/domain/payloads/subscription_payload.h"
#include "features/settings/presentation/settings_section.h"
#include "shell_fixture.h"
#include "support/fake_desktop_core.h"
#include "support/untranslated_texts.h"

#include <map>

// Every text the streamer reads goes through the translation tables: with
// the interface in Russian, the pages the account's core builds here (the
// stream workspace with its events feed and every settings section), every
// dialog, confirmation and menu they open, the compact overlay's window, and
// all of it again after a change to Japanese while the program runs (the
// overlay kept open across the change) show no English word. The connections
// page is scanned with its own fixture (connection cards tests).

namespace {

// The compact overlay's texts: its window title, the edit bar's title, mode
// and tips, the events block's title and its events, and the kit's texts.
QStringList compactOverlayTexts(CompactOverlayApp &app)
{
    CompactOverlaySurface *surface = app.surface();
    QStringList texts = shownTexts(surface);
    texts.append(surface->window()->windowTitle());
    if (CompactOverlayEditToolbar *toolbar = surface->toolbar())
        for (const CompactOverlayTitleLine *line : toolbar->titleLines())
            texts.append(line->text());
    CompactOverlayEventsSection *events = surface->sections()->events();
    if (events->isVisibleTo(surface)) {
        texts.append(events->card()->title());
        for (const CompactOverlayEventRow *row : events->rows())
            texts.append(row->entry().title);
    }
    if (surface->sections()->emptyMessage()->isVisibleTo(surface))
        texts.append(surface->sections()->emptyMessage()->text());
    return texts;
}

class UntranslatedTextScanTest : public ShellTest {
protected:
    void SetUp() override
    {
        makeUpdates();
        restoreSignedIn();
        // The home screen opens the compact overlay as a window of its own.
        context.supportDirectory = temp.filePath(QStringLiteral("support"));
        // Developer tools on: the data and diagnostics section (demo data) shows too.
        context.devTools = &devTools;
        devTools.setEnabled(true);
        // The real core words its hotkey rows in the interface language.
        gate = std::make_unique<RootGate>(
            context, auth, window, *updates,
            fakeCoreInLanguage(localization, [](FakeDesktopCore &core) {
                // A live session: the header offers a new one (after its confirmation).
                core.active = LumoraSession(QStringLiteral("session-1"), UtcTime::fromMicros(1'750'000'000'000'000),
                                            std::nullopt, false, {});
                core.session = core.active;
                core.newSessionAllowed = true;
                // Two past sessions for the history and its confirmations.
                for (int i = 0; i < 2; ++i) {
                    const UtcTime start = UtcTime::fromMicros(1'741'000'000'000'000 + i * 7'200'000'000LL);
                    const UtcTime end = UtcTime::fromMicros(start.micros() + 3'600'000'000LL);
                    core.historyStore.append(LumoraSession(
                        QStringLiteral("session-past-%1").arg(i), start, end, true,
                        {PlatformStream(QStringLiteral("ps-%1").arg(i), StreamPlatform::twitch, std::nullopt, start, start, end)}));
                }
                // The events feed: an event the connector words itself.
                core.liveEvents.append(UnifiedEvent(
                    QStringLiteral("event-online"), 1, UnifiedEventType::streamOnline, StreamPlatform::youtube,
                    std::nullopt, std::nullopt, QStringLiteral("session-1"), UtcTime::fromMicros(1), UtcTime::fromMicros(1),
                    1, PlatformUser(StreamPlatform::youtube, QStringLiteral("channel"), QStringLiteral("Ada")),
                    std::make_shared<GenericEventPayload>(QStringLiteral("YouTube stream online"), SharedJson(), 1), {}));
                // And the events viewers make, summed up by the program.
                const EventPayloadPtr viewerEvents[] = {
                    FollowPayload::instance(), std::make_shared<SubscriptionPayload>(QStringLiteral("Tier 1")),
                    std::make_shared<LikeBatchPayload>(50),
                    std::make_shared<ModerationPayload>(QStringLiteral("Banned"),
                                                        PlatformUser(StreamPlatform::twitch, QStringLiteral("7"),
                                                                     QStringLiteral("Ada")),
                                                        std::nullopt, true)};
                const UnifiedEventType viewerEventTypes[] = {UnifiedEventType::follow, UnifiedEventType::subscription,
                                                             UnifiedEventType::likeBatch, UnifiedEventType::userBan};
                for (int i = 0; i < 4; ++i) {
                    core.liveEvents.append(UnifiedEvent(
                        QStringLiteral("event-viewer-%1").arg(i), 2 + i, viewerEventTypes[i], StreamPlatform::twitch,
                        std::nullopt, std::nullopt, QStringLiteral("session-1"), UtcTime::fromMicros(2 + i),
                        UtcTime::fromMicros(2 + i), 1, PlatformUser(StreamPlatform::twitch, QStringLiteral("ada"), QStringLiteral("Ada")),
                        viewerEvents[i], {}));
                }
            }),
            [this] { return localization.languageCode(); });
        gate->resize(1280, 720);
        gate->show();
        ASSERT_TRUE(waitUntil([&] { return gate->home() && gate->home()->core(); }));
        ASSERT_TRUE(localization.setLanguage(QStringLiteral("ru")));
        settle();
    }

    // Adds the English-looking texts of what the gate shows now, by page.
    void scan(const QString &page)
    {
        settle();
        const QStringList texts = shownTexts(gate.get());
        // The scan must see the page, not an empty frame.
        EXPECT_GE(texts.size(), 5) << page.toStdString() << " shows almost no text";
        for (const QString &text : texts) {
            const QStringList words = englishWordsIn(text);
            if (!words.isEmpty())
                faults[text] = page + QStringLiteral(": \"") + text.simplified().left(140) + QStringLiteral("\" (")
                               + words.join(QStringLiteral(", ")) + QLatin1Char(')');
        }
    }

    // Adds the English-looking texts of every dialog the page shown now opens.
    void scanDialogs(const QString &page)
    {
        settle();
        QWidget *topLevel = gate->window();
        const int scanned = openEveryDialogUnder(
            gate.get(), topLevel,
            [&](QWidget *overlay, const QString &opener) {
                openers.append(page + QStringLiteral(" > ") + opener);
                for (const QString &text : shownTexts(overlay)) {
                    const QStringList words = englishWordsIn(text);
                    if (!words.isEmpty())
                        faults[text] = page + QStringLiteral(" > ") + opener + QStringLiteral(": \"")
                                       + text.simplified().left(140) + QStringLiteral("\" (")
                                       + words.join(QStringLiteral(", ")) + QLatin1Char(')');
                }
            },
            [] { settle(); });
        dialogs += scanned;
        // The walk pressed the developer tools' launcher too: its panel is
        // scanned with the overlay's own tests, not over the next page.
        gate->overlayHost()->closePanel();
        settle();
    }

    // Opens the compact overlay (or brings the open one up) and adds the
    // English-looking texts of its window; returns its application.
    CompactOverlayApp *scanCompactOverlay(const QString &page)
    {
        CompactOverlayController *overlay = gate->home()->overlay();
        EXPECT_NE(overlay, nullptr);
        if (!overlay)
            return nullptr;
        CompactOverlayApp *shown =
            showCompactOverlay(*overlay, clock, static_cast<InProcessWindowService &>(*window.secondaryWindows()));
        if (!shown)
            return nullptr;
        const int generation = overlay->generation();
        EXPECT_TRUE(waitUntil(
            [&] { return shown->client().snapshot() && shown->client().snapshot()->generation >= generation; }, 30'000));
        settle();
        const QStringList texts = compactOverlayTexts(*shown);
        EXPECT_GE(texts.size(), 5) << page.toStdString() << ": the overlay shows almost no text";
        for (const QString &text : texts) {
            const QStringList words = englishWordsIn(text);
            if (!words.isEmpty())
                faults[text] = page + QStringLiteral(": \"") + text.simplified().left(140) + QStringLiteral("\" (")
                               + words.join(QStringLiteral(", ")) + QLatin1Char(')');
        }
        return shown;
    }

    QString report() const
    {
        QStringList lines;
        for (const auto &[text, fault] : faults)
            lines.append(fault);
        return lines.join(QLatin1Char('\n'));
    }

    DevToolsVisibility devTools;
    std::unique_ptr<RootGate> gate;
    std::map<QString, QString> faults;
    int dialogs = 0;
    QStringList openers;
};

TEST(UntranslatedTextScan, TheScanFindsEnglishWordsAndLetsNamesAndDataPass)
{
    struct Row {
        const char *text;
        QStringList words;
    };
    const Row rows[] = {
        {"Not linked", {QStringLiteral("Not"), QStringLiteral("linked")}},
        {"Every 20 messages", {QStringLiteral("Every"), QStringLiteral("messages")}},
        {"Подключить Kick", {}},
        {"Стрим в эфире · YouTube", {}},
        {"lumora.example/ada", {}},
        {"Переменные: {name}  {message}  {platform}", {}},
        {"Bad state: Не найдено", {QStringLiteral("Bad"), QStringLiteral("state")}},
        {"TikTok LIVE", {}},
        {"Alt + Shift + N", {}},
        {"ui.toggleTTS_a2fabf", {QStringLiteral("ui.toggleTTS_a2fabf")}},
    };
    for (const Row &row : rows)
        EXPECT_EQ(englishWordsIn(QString::fromUtf8(row.text)), row.words) << row.text;
}

TEST_F(UntranslatedTextScanTest, TheWorkspaceAndEverySettingsSectionShowNoEnglishInRussian)
{
    gate->home()->selectSection(HomeSection::stream);
    scan(QStringLiteral("stream"));
    for (SettingsSection section : enumValues<SettingsSection>()) {
        gate->home()->openSettings(section);
        scan(QStringLiteral("settings/") + toName(section));
    }
    QStringList report;
    for (const auto &[text, fault] : faults)
        report.append(fault);
    EXPECT_TRUE(report.isEmpty()) << report.size() << " texts bypass the translation tables:\n"
                                  << report.join(QLatin1Char('\n')).toStdString();
}

// Every confirmation and dialog the workspace and the settings open (the
// sign-out and demo-data confirmations, the history with its own, the menus),
// in Russian and then, without a restart, in Japanese: the pages and the
// language-dependent settings follow the change at once.
TEST_F(UntranslatedTextScanTest, EveryDialogThePagesOpenShowsNoEnglishBeforeAndAfterALiveLanguageChange)
{
    QPointer<CompactOverlayApp> overlay;
    for (const QString &language : {QStringLiteral("ru"), QStringLiteral("ja")}) {
        ASSERT_TRUE(localization.languageCode() == language || localization.setLanguage(language));
        settle();
        gate->home()->selectSection(HomeSection::stream);
        scan(language + QStringLiteral("/stream"));
        // The feeds word the events they show again, in the new language.
        const QString follow = localization.text(QStringLiteral("ui.eventSummaryFollowed"));
        EXPECT_TRUE(shownTexts(gate.get()).contains(follow)) << language.toStdString() << ": " << follow.toStdString();
        scanDialogs(language + QStringLiteral("/stream"));
        gate->home()->selectSection(HomeSection::stream);
        for (SettingsSection section : enumValues<SettingsSection>()) {
            gate->home()->openSettings(section);
            scan(language + QStringLiteral("/settings/") + toName(section));
            scanDialogs(language + QStringLiteral("/settings/") + toName(section));
            gate->home()->openSettings(section);
        }
        EXPECT_EQ(gate->home()->core()->summaryInterfaceLanguageCode(), language)
            << "the summary's \"interface language\" follows the change";
        // The compact overlay: opened in Russian, still the same window in Japanese.
        CompactOverlayApp *shown = scanCompactOverlay(language + QStringLiteral("/compact overlay"));
        ASSERT_NE(shown, nullptr);
        if (overlay) {
            EXPECT_EQ(shown, overlay.data()) << "the overlay open before the change";
        }
        overlay = shown;
    }
    EXPECT_GE(dialogs, 10) << "the walk opened the pages' dialogs:\n" << openers.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(faults.empty()) << faults.size() << " texts bypass the translation tables:\n" << report().toStdString();
}

// The core words its status line (with its connectors' errors) in English,
// as the log keeps it; the streamer reads it in their language on the
// workspace's toast. The connection cards' errors are scanned with the
// connections page.
TEST_F(UntranslatedTextScanTest, TheCoresStatusLineReachesTheStreamerInRussian)
{
    auto *core = dynamic_cast<FakeDesktopCore *>(gate->home()->core());
    ASSERT_NE(core, nullptr);
    const QString statusTexts[] = {
        QStringLiteral("Start or connect to a live stream before adding a marker."),
        QStringLiteral("YouTube: YouTube live chat transport closed unexpectedly."),
        QStringLiteral("YouTube: YouTube live chat transport failed: Not found"),
        QStringLiteral("Could not start a new session: Service Unavailable"),
        QStringLiteral("A song request link could not be added: Service Unavailable"),
        QStringLiteral("Connect Gemini in TTS settings before enabling chat speech."),
        QStringLiteral("Standard TTS is temporarily unavailable. Please try again later."),
        QStringLiteral("YouTube is temporarily unavailable (503). Lumora will retry the live chat connection. "
                       "Automatic reconnect attempts were exhausted."),
    };
    for (const QString &status : statusTexts) {
        core->status = status;
        core->notify();
        settle();
        ASSERT_FALSE(toasts.entries().isEmpty()) << status.toStdString();
        const QString shown = toasts.entries().last().message;
        EXPECT_EQ(englishWordsIn(shown), QStringList()) << status.toStdString() << " shows as " << shown.toStdString();
        EXPECT_FALSE(core->status) << "the toast took the status line";
    }
}

} // namespace
