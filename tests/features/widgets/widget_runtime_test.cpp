#include "features/widgets/application/widget_alert_queue_runtime.h"
#include "features/widgets/application/widget_management_controller.h"
#include "features/widgets/application/widget_runtime_core.h"
#include "features/widgets/application/widget_runtime_test_data_factory.h"
#include "features/widgets/application/widget_session_state_runtime.h"
#include "features/widgets/data/player_widget_alert_audio_output.h"
#include "features/widgets/data/widget_theme_catalogs.h"
#include "features/widgets/domain/spotify_queue_widget_settings.h"

#include "core/events/application/unified_event_bus.h"
#include "core/events/domain/payloads/chat_message_payload.h"
#include "core/policy/application/identity_resolver.h"

#include "support/failure_text.h"
#include "support/fake_tts_audio_player.h"
#include "support/in_memory_user_override_repository.h"
#include "widget_test_support.h"

#include <QSignalSpy>

#include <chrono>

namespace {

UnifiedEvent widgetChatEvent(const QString &eventId, StreamPlatform platform, const QString &userId)
{
    return UnifiedEvent(eventId, 1, UnifiedEventType::chatMessage, platform, std::nullopt, std::nullopt, std::nullopt,
                        UtcTime::fromMicros(1), UtcTime::fromMicros(1), 1,
                        PlatformUser(platform, userId, QStringLiteral("Viewer")),
                        std::make_shared<ChatMessagePayload>(QStringLiteral("hi")), EventPolicyDecision{});
}

struct AvatarCase {
    const char *name;
    const char *userId;
    const char *url;
    QStringList expectedEventIds;
};

void PrintTo(const AvatarCase &avatarCase, std::ostream *out) { *out << avatarCase.name; }

class TwitchAvatarRule : public testing::TestWithParam<AvatarCase> {};

} // namespace

TEST_P(TwitchAvatarRule, AnnouncesOnlyAnHttpsAvatarOfARememberedTwitchViewer)
{
    UnifiedEventBus bus;
    WidgetRuntimeCoreCollaborators collaborators;
    collaborators.bus = &bus;
    WidgetRuntimeCore core(collaborators);
    bus.publish(widgetChatEvent(QStringLiteral("e1"), StreamPlatform::twitch, QStringLiteral("42")));
    bus.publish(widgetChatEvent(QStringLiteral("e2"), StreamPlatform::youtube, QStringLiteral("42")));
    bus.publish(widgetChatEvent(QStringLiteral("e3"), StreamPlatform::twitch, QStringLiteral("42")));
    QSignalSpy updates(&core, &WidgetRuntimeCore::twitchAvatarUpdated);

    core.updateTwitchUserAvatar(QString::fromUtf8(GetParam().userId), QUrl(QString::fromUtf8(GetParam().url)));

    if (GetParam().expectedEventIds.isEmpty()) {
        EXPECT_EQ(updates.count(), 0);
    } else {
        ASSERT_EQ(updates.count(), 1);
        EXPECT_EQ(updates.first().at(2).toStringList(), GetParam().expectedEventIds);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TwitchAvatarRule,
    testing::Values(AvatarCase{"HttpsForRememberedViewer", "42", "https://cdn.example/a.png",
                               {QStringLiteral("e1"), QStringLiteral("e3")}},
                    AvatarCase{"EmptyUserId", "", "https://cdn.example/a.png", {}},
                    AvatarCase{"HttpAddress", "42", "http://cdn.example/a.png", {}},
                    AvatarCase{"NoAddress", "42", "", {}},
                    AvatarCase{"NoRememberedChat", "7", "https://cdn.example/a.png", {}}),
    [](const testing::TestParamInfo<AvatarCase> &param) { return std::string(param.param.name); });

TEST(WidgetRuntimeCore, RemembersAtMostTheNewestChatMessages)
{
    UnifiedEventBus bus;
    WidgetRuntimeCoreCollaborators collaborators;
    collaborators.bus = &bus;
    WidgetRuntimeCore core(collaborators);
    for (int i = 0; i < WidgetRuntimeCore::rememberedChatLimit + 5; ++i)
        bus.publish(widgetChatEvent(QStringLiteral("e%1").arg(i), StreamPlatform::twitch, QStringLiteral("42")));
    QSignalSpy updates(&core, &WidgetRuntimeCore::twitchAvatarUpdated);
    core.updateTwitchUserAvatar(QStringLiteral("42"), QUrl(QStringLiteral("https://cdn.example/a.png")));
    ASSERT_EQ(updates.count(), 1);
    const QStringList ids = updates.first().at(2).toStringList();
    EXPECT_EQ(ids.size(), WidgetRuntimeCore::rememberedChatLimit);
    EXPECT_EQ(ids.first(), QStringLiteral("e5"));
}

class WidgetRepositoryTest : public WidgetStoreFixture {};

TEST_F(WidgetRepositoryTest, RowsThatCannotBeReadKeepTheirSettingsWithALoadError)
{
    insertInstance(QStringLiteral("ok"), QStringLiteral("spotifyQueue"), R"({"visibleCount":5,"showRequester":false})", 1,
                   R"({"themeId":"lumora.default","themeApiVersion":1})", 10);
    insertInstance(QStringLiteral("unknown"), QStringLiteral("poll"), R"({"question":"?"})", 1,
                   R"({"themeId":"lumora.default"})", 20);
    insertInstance(QStringLiteral("version"), QStringLiteral("chat"), R"({})", 5, R"({"themeId":"lumora.default"})", 30);
    insertInstance(QStringLiteral("music"), QStringLiteral("spotifyQueue"), R"({"visibleCount":50,"showRequester":true})",
                   1, R"({"themeId":"lumora.default"})", 40);
    insertInstance(QStringLiteral("theme"), QStringLiteral("ticker"), R"({"text":"hi"})", 1, R"([1])", 50);
    insertInstance(QStringLiteral("api"), QStringLiteral("ticker"), R"({"text":"hi"})", 1, R"({"themeApiVersion":2})", 60);

    const QList<WidgetInstance> all = awaitTask(instances->all());
    ASSERT_EQ(all.size(), 6);
    EXPECT_TRUE(all[0].isAvailable());
    EXPECT_EQ(SpotifyQueueWidgetSettings::fromJson(all[0].settings()).visibleCount(), 5);
    EXPECT_EQ(all[1].loadError(), QStringLiteral("Unknown widget type \"poll\"."));
    EXPECT_EQ(all[1].settings(), parseJson(std::string_view(R"({"question":"?"})")));
    EXPECT_EQ(all[2].loadError(), QStringLiteral("Unsupported widget settings version 5; expected 6."));
    EXPECT_EQ(all[3].loadError(), QStringLiteral("Invalid widget settings: Invalid Music Queue settings."));
    EXPECT_TRUE(diagnostics.contains(QStringLiteral("Widget settings load failed for instance music.")));
    EXPECT_TRUE(all[4].loadError()->startsWith(QStringLiteral("Invalid theme configuration: ")));
    EXPECT_EQ(all[4].theme(), WidgetInstance::defaultTheme());
    EXPECT_EQ(all[5].loadError(), QStringLiteral("Theme API 2 is unsupported; expected 1."));

    EXPECT_FALSE(awaitTask(instances->findById(QStringLiteral("nope"))).has_value());
    EXPECT_EQ(awaitTask(instances->findById(QStringLiteral("ok")))->name(), QStringLiteral("Widget ok"));
}

TEST_F(WidgetRepositoryTest, AccessKeysLiveOnlyInTheSecureStoreUnderTheirInstance)
{
    awaitTask(keyStore.write(QStringLiteral("widget-1"), QStringLiteral("secret-key")));
    EXPECT_EQ(credentials.value(QStringLiteral("lumora.widgets.access_key.widget-1")), QStringLiteral("secret-key"));
    EXPECT_EQ(awaitTask(instances->accessKeyFor(QStringLiteral("widget-1"))), QStringLiteral("secret-key"));
    EXPECT_FALSE(awaitTask(instances->accessKeyFor(QStringLiteral("widget-2"))).has_value());
    awaitTask(instances->dispose());
    EXPECT_THROW(awaitTask(instances->all()), StateError);
}

class WidgetRuntimeServicesTest : public WidgetStoreFixture {
protected:
    void SetUp() override
    {
        WidgetStoreFixture::SetUp();
        testData = std::make_unique<WidgetRuntimeTestDataFactory>(clock, nullptr);
        WidgetRuntimeCoreCollaborators collaborators;
        collaborators.bus = &bus;
        collaborators.instances = instances.get();
        collaborators.registry = &registry;
        collaborators.testData = testData.get();
        collaborators.diagnostic = [this](const QString &line) { diagnostics.append(line); };
        core = std::make_unique<WidgetRuntimeCore>(collaborators);
    }

    UnifiedEventBus bus;
    std::unique_ptr<WidgetRuntimeTestDataFactory> testData;
    std::unique_ptr<WidgetRuntimeCore> core;
};

TEST_F(WidgetRuntimeServicesTest, TestDataIsHeldAndSentUntilCleared)
{
    insertInstance(QStringLiteral("likers"), QStringLiteral("topLikers"), R"({"limit":5})");
    insertInstance(QStringLiteral("broken"), QStringLiteral("poll"), R"({})");
    QSignalSpy sent(core.get(), &WidgetRuntimeCore::rendererMessages);

    awaitTask(core->showTestData(QStringLiteral("likers"), std::nullopt, std::nullopt));
    EXPECT_TRUE(core->isTestDataActive(QStringLiteral("likers")));
    ASSERT_EQ(sent.count(), 1);
    const QList<Json> messages = sent.first().at(1).value<QList<Json>>();
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[0], WidgetRuntimeCore::resetMessage());
    EXPECT_EQ(messages[1]["type"], "widgetState");
    EXPECT_EQ(messages[1]["state"]["entries"].size(), 10u);
    EXPECT_EQ(messages[1]["state"]["entries"][0]["totalLikes"], 18420);
    EXPECT_TRUE(diagnostics.contains(QStringLiteral("Widget test data enabled for likers.")));

    EXPECT_EQ(failureTextOf([&] { awaitTask(core->showTestData(QStringLiteral("broken"), std::nullopt, std::nullopt)); }),
              QStringLiteral("Bad state: Widget instance is unavailable."));

    awaitTask(core->clearTestData(QStringLiteral("likers")));
    EXPECT_FALSE(core->isTestDataActive(QStringLiteral("likers")));
    EXPECT_EQ(sent.count(), 2);
    awaitTask(core->clearTestData(QStringLiteral("likers")));
    EXPECT_EQ(sent.count(), 2);
}

TEST_F(WidgetRuntimeServicesTest, MusicQueueSampleShowsOnePlayingThreeQueuedAndTwoEnded)
{
    insertInstance(QStringLiteral("queue"), QStringLiteral("spotifyQueue"), R"({"visibleCount":8,"showRequester":true})");
    const std::optional<WidgetInstance> instance = awaitTask(instances->findById(QStringLiteral("queue")));
    ASSERT_TRUE(instance.has_value());
    const QList<Json> messages =
        awaitTask(testData->create(std::nullopt, registry.resolve(QStringLiteral("spotifyQueue")), *instance));
    ASSERT_EQ(messages.size(), 1);
    const Json &state = messages[0]["state"];
    EXPECT_EQ(state["nowPlaying"]["id"], "preview-now");
    EXPECT_EQ(state["queue"].size(), 3u);
    EXPECT_EQ(state["queue"][0]["provider"], "youtube");
    EXPECT_FALSE(state["queue"][1].contains("provider"));
    EXPECT_EQ(state["history"][1]["actionBy"], "Streamer");
    EXPECT_EQ(state["queueLength"], 3);
    EXPECT_EQ(failureTextOf([&] {
                  awaitTask(testData->create(std::nullopt, registry.resolve(QStringLiteral("chat")), *instance));
              }),
              QStringLiteral("Invalid argument(s): Widget definition does not match the instance."));
}

TEST_F(WidgetRuntimeServicesTest, TestAlertsQueueForConfiguredKindsAndHideAfterTheirDuration)
{
    insertInstance(QStringLiteral("alerts"), QStringLiteral("alerts"), R"({"configuredKinds":["twitchCheer"]})");
    insertMedia(QStringLiteral("sound"), QStringLiteral("sound.wav"), "RIFF-sound");
    FakeTtsAudioPlayer *player = nullptr;
    PlayerWidgetAlertAudioOutput audio(
        [this](QString assetId) { return mediaLibrary->fileFor(std::move(assetId)); },
        [this](const QString &line) { diagnostics.append(line); },
        [&player] {
            auto made = std::make_unique<FakeTtsAudioPlayer>();
            player = made.get();
            return made;
        });
    InMemoryUserOverrideRepository overrides;
    IdentityResolver identity({}, overrides);
    WidgetAlertQueueRuntime queue(audio, bus, identity, *instances, {}, {}, registry, clock);
    awaitTask(queue.initialize());
    QSignalSpy shown(&queue, &WidgetAlertQueueRuntime::alertShown);
    QSignalSpy hidden(&queue, &WidgetAlertQueueRuntime::alertHidden);

    EXPECT_FALSE(awaitTask(queue.enqueueTestAlert(QStringLiteral("alerts"), AlertEventKind::tiktokGift, std::nullopt)));
    AlertRuleSettings disabled = AlertRuleSettings::defaultFor(AlertEventKind::twitchCheer);
    disabled.enabled = false;
    EXPECT_FALSE(awaitTask(queue.enqueueTestAlert(QStringLiteral("alerts"), AlertEventKind::twitchCheer, disabled)));
    EXPECT_FALSE(awaitTask(queue.enqueueTestAlert(QStringLiteral("missing"), AlertEventKind::twitchCheer, std::nullopt)));

    AlertRuleSettings loud = AlertRuleSettings::defaultFor(AlertEventKind::twitchCheer);
    loud.audioAssetId = QStringLiteral("sound");
    loud.durationSeconds = 4;
    ASSERT_TRUE(awaitTask(queue.enqueueTestAlert(QStringLiteral("alerts"), AlertEventKind::twitchCheer, loud)));
    ASSERT_TRUE(awaitTask(queue.enqueueTestAlert(QStringLiteral("alerts"), AlertEventKind::twitchCheer, std::nullopt)));
    ASSERT_EQ(shown.count(), 1);
    EXPECT_EQ(shown.first().at(1).value<Json>()["kind"], "twitchCheer");
    ASSERT_TRUE(waitUntil([&] { return player && !player->log.isEmpty(); }));
    EXPECT_DOUBLE_EQ(player->lastVolume, 85.0);

    clock.advance(std::chrono::seconds(3));
    EXPECT_EQ(hidden.count(), 0);
    clock.advance(std::chrono::seconds(1));
    EXPECT_EQ(hidden.count(), 1);
    EXPECT_EQ(shown.count(), 2);
    clock.advance(std::chrono::seconds(6));
    EXPECT_EQ(hidden.count(), 2);
    EXPECT_EQ(queue.pendingCount(), 0);

    awaitTask(queue.dispose());
    EXPECT_FALSE(awaitTask(queue.enqueueTestAlert(QStringLiteral("alerts"), AlertEventKind::twitchCheer, std::nullopt)));
    awaitTask(audio.dispose());
}

TEST_F(WidgetRuntimeServicesTest, MusicStateChangesReachTheMusicQueueWidgets)
{
    insertInstance(QStringLiteral("queue"), QStringLiteral("spotifyQueue"), R"({"visibleCount":3,"showRequester":false})");
    insertInstance(QStringLiteral("ticker"), QStringLiteral("ticker"), R"({"text":"hi"})");
    QObject musicSource;
    int providerCalls = 0;
    std::function<void()> musicChanged;
    std::function<void(const std::optional<QString> &)> sessionChanged;
    WidgetSessionStateInputs inputs;
    inputs.activeSessionId = [] { return std::optional<QString>(QStringLiteral("s1")); };
    inputs.instances = instances.get();
    inputs.widgetState = [&](WidgetInstance instance) -> QCoro::Task<std::optional<WidgetStateSnapshot>> {
        ++providerCalls;
        const SpotifyQueueWidgetSettings settings = SpotifyQueueWidgetSettings::fromJson(instance.settings());
        co_return WidgetStateSnapshot{QStringLiteral("spotifyQueue"), 1, Json{{"limit", settings.visibleCount()}}};
    };
    inputs.subscribeMusicStateChanges = [&](QObject *, std::function<void()> listener) {
        musicChanged = std::move(listener);
        return QMetaObject::Connection();
    };
    inputs.subscribeSessionIds = [&](QObject *, std::function<void(const std::optional<QString> &)> listener) {
        sessionChanged = std::move(listener);
        return QMetaObject::Connection();
    };
    WidgetSessionStateRuntime runtime(inputs);
    EXPECT_EQ(runtime.sessionId(), QStringLiteral("s1"));
    QSignalSpy states(&runtime, &WidgetSessionStateRuntime::stateChanged);

    musicChanged();
    ASSERT_TRUE(waitUntil([&] { return states.count() == 1; }));
    EXPECT_EQ(states.first().at(0).toString(), QStringLiteral("queue"));
    EXPECT_EQ(states.first().at(1).value<WidgetStateSnapshot>().state["limit"], 3);
    EXPECT_EQ(providerCalls, 1);

    sessionChanged(QStringLiteral("s2"));
    EXPECT_EQ(runtime.sessionId(), QStringLiteral("s2"));
    ASSERT_TRUE(waitUntil([&] { return states.count() == 2; }));

    awaitTask(runtime.dispose());
    musicChanged();
    sessionChanged(QStringLiteral("s3"));
    QCoreApplication::processEvents();
    EXPECT_EQ(states.count(), 2);
    EXPECT_EQ(runtime.sessionId(), QStringLiteral("s2"));
}

TEST_F(WidgetRuntimeServicesTest, ManagementFacadeListsInstancesInCreationOrderAndStopsAtShutdown)
{
    insertInstance(QStringLiteral("b"), QStringLiteral("ticker"), R"({"text":"b"})", 1,
                   R"({"themeId":"lumora.default","themeApiVersion":1})", 200);
    insertInstance(QStringLiteral("a"), QStringLiteral("ticker"), R"({"text":"a"})", 1,
                   R"({"themeId":"lumora.default","themeApiVersion":1})", 100);
    WidgetManagementCollaborators collaborators;
    collaborators.instances = instances.get();
    collaborators.registry = &registry;
    collaborators.runtimeStatus = [] { return WidgetRuntimeStatus{false, QStringLiteral("127.0.0.1"), 17816, QStringLiteral("portUnavailable")}; };
    collaborators.showTestData = [this](QString id, std::optional<AlertEventKind> kind,
                                        std::optional<AlertRuleSettings> rule) {
        return core->showTestData(std::move(id), kind, std::move(rule));
    };
    collaborators.isTestDataActive = [this](const QString &id) { return core->isTestDataActive(id); };
    WidgetManagementController management(collaborators);
    QSignalSpy changes(&management, &WidgetManagementController::changed);

    awaitTask(management.initialize());
    ASSERT_EQ(management.instances().size(), 2);
    EXPECT_EQ(management.instances()[0].id(), QStringLiteral("a"));
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(management.runtimeStatus().error, QStringLiteral("portUnavailable"));
    EXPECT_EQ(management.definitions().size(), 6);
    EXPECT_EQ(failureTextOf([&] { awaitTask(management.themesFor(QStringLiteral("zzz"))); }),
              QStringLiteral("Bad state: Widget instance not found."));

    awaitTask(management.showRuntimeTestData(QStringLiteral("a")));
    EXPECT_TRUE(management.isRuntimeTestDataActive(QStringLiteral("a")));
    EXPECT_EQ(changes.count(), 2);

    awaitTask(management.shutdown());
    EXPECT_TRUE(management.isDisposed());
    awaitTask(management.initialize());
    EXPECT_FALSE(management.isInitialized());
    EXPECT_EQ(changes.count(), 2);
}

TEST(WidgetThemeCatalogs, OfferTheBuiltInThemeFirstAndInstalledPackagesOfKnownKindsOnly)
{
    QTemporaryDir themes;
    ASSERT_TRUE(QDir(themes.path()).mkpath(QStringLiteral("chat/neon")));
    ASSERT_TRUE(QDir(themes.path()).mkpath(QStringLiteral("chat/lumora.default")));
    ASSERT_TRUE(QDir(themes.path()).mkpath(QStringLiteral("poll/stolen")));
    const WidgetDefinitionRegistry registry = WidgetDefinitionRegistry::standard();
    EmbeddedWidgetThemeCatalog embedded;
    HostedWidgetThemeCatalog hosted(QUrl(QStringLiteral("https://widgets.example/app/bootstrap.html")));
    ImportedWidgetThemeCatalog imported(themes.path(), registry);
    CompositeWidgetThemeCatalog composite({&embedded, &hosted, &imported});
    EXPECT_EQ(hosted.baseAddress(), QUrl(QStringLiteral("https://widgets.example/app/")));

    const QList<WidgetThemeDescriptor> chat = awaitTask(composite.themesFor(QStringLiteral("chat")));
    ASSERT_EQ(chat.size(), 2);
    EXPECT_EQ(chat[0].id, QStringLiteral("lumora.default"));
    EXPECT_EQ(chat[0].source, QStringLiteral("embedded"));
    EXPECT_EQ(chat[1].id, QStringLiteral("neon"));
    EXPECT_EQ(chat[1].source, QStringLiteral("imported"));
    // A kind that is not registered never becomes a folder to look into.
    EXPECT_TRUE(awaitTask(imported.themesFor(QStringLiteral("poll"))).isEmpty());
    EXPECT_TRUE(awaitTask(imported.themesFor(QStringLiteral("../chat"))).isEmpty());
}
