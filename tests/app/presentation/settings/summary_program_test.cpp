#include "../../runtime/desktop_core_fixture.h"

#include "app/presentation/settings/settings_summary_adapter.h"
#include "core/events/application/unified_event_bus.h"
#include "core/events/domain/payloads/chat_message_payload.h"
#include "core/runtime/lumora_core_runtime.h"
#include "features/settings/presentation/cards/summary_settings_card.h"
#include "features/settings/presentation/settings_view_context.h"
#include "support/fake_summary_service.h"
#include "support/fake_tts_gateway.h"
#include "ui/design_system/controls/lumora_text.h"
#include "ui/design_system/controls/lumora_text_field.h"
#include "ui/design_system/fonts/lumora_fonts.h"
#include "ui/design_system/theme/lumora_theme.h"
#include "ui/design_system/theme/lumora_theme_scope.h"
#include "ui/localization/lumora_localization.h"

#include <algorithm>

using namespace std::chrono_literals;

namespace {

UnifiedEvent burstChat(int index)
{
    EventPolicyDecision policy;
    policy.ttsAllowed = true;
    policy.summaryAllowed = true;
    return UnifiedEvent(QStringLiteral("evening-%1").arg(index), 1, UnifiedEventType::chatMessage,
                        StreamPlatform::twitch, std::nullopt, std::nullopt, std::nullopt, UtcTime::fromMicros(1),
                        UtcTime::fromMicros(2), 1000 + index,
                        PlatformUser(StreamPlatform::twitch, QStringLiteral("v%1").arg(index % 37),
                                     QStringLiteral("Viewer")),
                        std::make_shared<ChatMessagePayload>(QStringLiteral("gg number %1").arg(index)), policy);
}

// The account's real controller with its summary on the fake product
// service: summaries from the real summary client, spoken by the summary
// voice through the hosted speech (a second of silence each, played by a
// fake player that plays until told), and the AI assistant card over it.
class SummaryProgramTest : public DesktopCoreTest {
protected:
    SummaryProgramTest()
    {
        loadLumoraFonts();
        scope.setAnimationsEnabled(false);
        localization.initialize();
        server.route("GET", QStringLiteral("/api/v1/tts/voices"),
                     FakeResponse::json(200, Json{{"provider", "fake-engine"},
                                                  {"tiers", Json::array({Json{{"id", "basic"}, {"label", "Basic"}}})},
                                                  {"voices", Json::array({Json{{"id", "en-us-nova"},
                                                                               {"provider", "fake"},
                                                                               {"name", "en-US-Nova"},
                                                                               {"languageCodes", Json::array({"en-US"})},
                                                                               {"tierId", "basic"}}})}}));
        server.route("POST", QStringLiteral("/api/v1/tts/synthesize"), [](const RecordedRequest &request) {
            const QByteArray id = QByteArray::fromStdString(request.json().value("requestId", std::string()));
            return FakeResponse::text(200, FakeTtsGateway::wav(48000, 48000), "audio/wav")
                .withHeader("x-lumora-tts-request-id", id);
        });
        core = create();
        summary = std::make_unique<SettingsSummaryAdapter>(*core);
    }
    ~SummaryProgramTest() override
    {
        delete card;
        settle();
        awaitTask(core->shutdown());
    }

    // The texts the summary voice asked the hosted speech for, in order.
    QStringList spokenTexts() const
    {
        QStringList spoken;
        for (const RecordedRequest &request : server.requestsTo("POST", QStringLiteral("/api/v1/tts/synthesize")))
            spoken << QString::fromStdString(request.json().value("text", std::string()));
        return spoken;
    }
    // The player now playing a summary, if any.
    std::shared_ptr<FakeTtsAudioPlayer> playing() const
    {
        const auto found = std::find_if(players.begin(), players.end(), [](const auto &player) {
            return player->log.filter(QStringLiteral("open ")).size() > 0 && !player->completed();
        });
        return found == players.end() ? nullptr : *found;
    }
    // What the card's speaking line reads, as the streamer sees it.
    QString speakingLine()
    {
        settle();
        const LumoraText *line = card ? card->speakingText() : nullptr;
        return line ? line->text() : QStringLiteral("<no speaking line>");
    }
    QString waitingText(int count) const
    {
        return static_cast<const Translator &>(localization)
            .text(QStringLiteral("ui.speakingNowCountWaiting_556b14"), {{QStringLiteral("count"), QString::number(count)}});
    }

    FakeSummaryService service{server};
    QTemporaryDir texts;
    LumoraLocalization localization{texts.filePath(QStringLiteral("locale")), QStringLiteral("en")};
    LumoraThemeScope scope{clock, localization, LumoraTheme::dark(QColor(0xA7, 0x8B, 0xFA))};
    SettingsViewContext context{scope, localization, nullptr, nullptr, {}};
    std::unique_ptr<DesktopCoreController> core;
    std::unique_ptr<SettingsSummaryAdapter> summary;
    QWidget window;
    SummarySettingsCard *card = nullptr;
};

// An evening in message-count mode (every 20 messages) at 200 messages a
// second, with a service that answers each summary after 100 ms: a summary
// is asked for only once the one before has answered, and while the first
// is being read out only the newest three wait to be spoken; the card and
// the moderators' view say so, and the next summary read is the oldest of
// those three.
TEST_F(SummaryProgramTest, ABurstAsksOneSummaryAtATimeAndOnlyTheNewestWaitToBeSpoken)
{
    ASSERT_TRUE(waitUntil([&] { return core->summaryVoiceId() == std::optional<QString>(QStringLiteral("en-us-nova")); }));
    awaitTask(core->setSummaryMessageThreshold(20));
    awaitTask(core->setSummaryVoiceEnabled(true));
    awaitTask(core->setSummaryEnabled(true));
    card = new SummarySettingsCard(context, *summary, &window);
    card->resize(900, 1600);
    window.resize(900, 1600);
    window.show();
    settle();

    service.holdAnswers(true);
    service.numberAnswers(true);
    int released = 0;
    int mostInFlight = 0;
    QObject::connect(&server, &FakeHttpServer::requestReceived, core.get(), [&](const RecordedRequest &request) {
        if (request.path == QLatin1String(FakeSummaryService::path))
            mostInFlight = std::max(mostInFlight, int(service.requests().size()) - released);
    });
    std::optional<Clock::Duration> heldSince;
    const auto answerWhenDue = [&] {
        if (server.heldCount() == 0) {
            heldSince.reset();
            return;
        }
        if (!heldSince)
            heldSince = clock.monotonicNow();
        if (clock.monotonicNow() - *heldSince >= 100ms) {
            server.releaseHeld(1);
            ++released;
            heldSince.reset();
        }
    };
    constexpr int messages = 400;
    for (int i = 0; i < messages; ++i) {
        core->runtime().eventBus().publish(burstChat(i));
        clock.advance(5ms);
        QCoreApplication::processEvents();
        answerWhenDue();
    }
    // The quiet after the burst: the backlog is summarised, one at a time.
    ASSERT_TRUE(waitUntil([&] {
        clock.advance(5ms);
        settle();
        answerWhenDue();
        return released == messages / 20 && server.heldCount() == 0
               && core->summaryGenerationState() != QLatin1String("generating");
    })) << "answered " << released << " of " << service.requests().size();
    settle();
    EXPECT_EQ(service.requests().size(), messages / 20);
    EXPECT_EQ(mostInFlight, 1) << "a summary was asked for before the one before had answered";

    // The first summary is being read; of the nineteen after it the newest
    // three wait.
    ASSERT_TRUE(core->summaryVoiceSpeaking());
    EXPECT_EQ(core->summaryVoiceQueueLength(), 3);
    EXPECT_EQ(core->moderatorRuntimeState().queueDepth, 4) << "the one spoken and the three waiting";
    EXPECT_EQ(speakingLine(), waitingText(3));
    ASSERT_EQ(spokenTexts().size(), 1);
    EXPECT_TRUE(spokenTexts().last().endsWith(QStringLiteral("(1)"))) << spokenTexts().last().toStdString();

    std::shared_ptr<FakeTtsAudioPlayer> player = playing();
    ASSERT_NE(player, nullptr);
    player->finishMedia();
    ASSERT_TRUE(waitUntil([&] {
        clock.advance(50ms);
        settle();
        return spokenTexts().size() == 2;
    }));
    EXPECT_TRUE(spokenTexts().last().endsWith(QStringLiteral("(18)"))) << spokenTexts().last().toStdString();
    ASSERT_TRUE(waitUntil([&] { return core->summaryVoiceQueueLength() == 2; }));
    EXPECT_EQ(speakingLine(), waitingText(2));
}

} // namespace
