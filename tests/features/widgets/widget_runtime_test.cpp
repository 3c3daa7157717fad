/*
 * Exercises widget storage and the services built on it. Tests insert raw JSON rows into the
 * fixture's store, read them back through the instance repository, and hand the same repository to
 * the runtime core, the session state runtime and the management controller. Rows that fail to
 * decode still come back, marked with a load error, so one bad row does not hide the others. The
 * last two tests need no store: they cover how theme catalogs are merged and the form of random
 * keys and asset ids.
 */
#include "features/widgets/application/widget_alert_queue_runtime.h"
#include "features/widgets/application/widget_management_controller.h"
#include "features/widgets/application/widget_runtime_core.h"
#include "features/widgets/application/widget_runtime_test_data_factory.h"
#include "features/widgets/application/widget_session_state_runtime.h"
#include "features/widgets/data/player_widget_alert_audio_output.h"
#include "features/widgets/data/widget_access_key_generator.h"
#include "features/widgets/data/widget_theme_catalogs.h"
#include "features/widgets/domain/spotify_queue_widget_settings.h"

#include "core/events/application/unified_event_bus.h"
#include "core/events/domain/payloads/chat_message_payload.h"
#include "core/policy/application/identity_resolver.h"

#include "support/fake_http_server.h"
#include "support/failure_text.h"
#include "support/fake_tts_audio_player.h"
#include "support/in_memory_user_override_repository.h"
#include "widget_test_support.h"

#include <QRegularExpression>
#include <QSignalSpy>

#include <chrono>

class WidgetRepositoryTest : public WidgetStoreFixture {};

TEST_F(WidgetRepositoryTest, RowsThatCannotBeReadKeepTheirSettingsWithALoadError)
{
    // The final argument fixes the creation order, 10 to 60 here, and the repository lists by it,
    // so the indexes used below match the order of these calls.
    insertInstance(QStringLiteral("ok"), QStringLiteral("spotifyQueue"), R"({"visibleCount":5,"showRequester":false})", 1,
                   R"({"themeId":"lumora.default","themeApiVersion":1,"cssVariables":{}})", 10);
    insertInstance(QStringLiteral("unknown"), QStringLiteral("poll"), R"({"question":"?"})", 1,
                   R"({"themeId":"lumora.default"})", 20);
    // Version 5 is refused before the settings are decoded: an empty object would also fail as
    // chat settings, yet the expected error speaks of the version alone.
    insertInstance(QStringLiteral("version"), QStringLiteral("chat"), R"({})", 5, R"({"themeId":"lumora.default"})", 30);
    // The JSON is well formed but 50 is above the highest visible count, so this row gets as far
    // as the settings decoder and fails there.
    insertInstance(QStringLiteral("music"), QStringLiteral("spotifyQueue"), R"({"visibleCount":50,"showRequester":true})",
                   1, R"({"themeId":"lumora.default"})", 40);
    // The theme is a list instead of an object while the settings are valid, which keeps the theme
    // failure apart from the settings failures above.
    insertInstance(QStringLiteral("theme"), QStringLiteral("ticker"), R"({"text":"hi"})", 1, R"([1])", 50);
    insertInstance(QStringLiteral("api"), QStringLiteral("ticker"), R"({"text":"hi"})", 1,
                   R"({"themeId":"lumora.default","themeApiVersion":2,"cssVariables":{}})", 60);

    // Six rows in, six rows out: a row that cannot be decoded is neither dropped nor allowed to
    // make the whole read throw.
    const QList<WidgetInstance> all = awaitTask(instances->all());
    ASSERT_EQ(all.size(), 6);
    EXPECT_TRUE(all[0].isAvailable());
    const WidgetSettingsPtr &music = all[0].settings();
    ASSERT_NE(settingsAs<SpotifyQueueWidgetSettings>(music), nullptr);
    EXPECT_EQ(settingsAs<SpotifyQueueWidgetSettings>(music)->visibleCount(), 5);
    EXPECT_EQ(all[1].loadError(), QStringLiteral("Unknown widget type \"poll\"."));
    // Settings of an unknown type are handed back as the stored JSON, so nothing the row held is
    // lost.
    EXPECT_EQ(all[1].settings()->toJson(), parseJson(std::string_view(R"({"question":"?"})")));
    EXPECT_EQ(all[2].loadError(), QStringLiteral("Unsupported widget settings version 5; expected 6."));
    EXPECT_EQ(all[3].loadError(), QStringLiteral("Invalid widget settings: Invalid Music Queue settings."));
    EXPECT_TRUE(diagnostics.contains(QStringLiteral("Widget settings load failed for instance music.")));
    EXPECT_TRUE(all[4].loadError()->startsWith(QStringLiteral("Invalid theme configuration: ")));
    // An unreadable theme falls back to the default theme, so a caller has a usable theme id even
    // when a load error is set.
    EXPECT_EQ(all[4].theme().themeId(), QStringLiteral("lumora.default"));
    EXPECT_TRUE(diagnostics.contains(QStringLiteral("Widget theme load failed for instance theme.")));
    EXPECT_EQ(all[5].loadError(), QStringLiteral("Theme API 2 is unsupported; expected 1."));

    EXPECT_FALSE(awaitTask(instances->findById(QStringLiteral("nope"))).has_value());
    EXPECT_EQ(awaitTask(instances->findById(QStringLiteral("ok")))->name(), QStringLiteral("Widget ok"));
}

TEST_F(WidgetRepositoryTest, AccessKeysLiveOnlyInTheSecureStoreUnderTheirInstance)
{
    // The key is written through the key store and read through the repository, so both must
    // derive the same credential name: the fixed prefix followed by the instance id.
    awaitTask(keyStore.write(QStringLiteral("widget-1"), QStringLiteral("secret-key")));
    EXPECT_EQ(credentials.value(QStringLiteral("lumora.widgets.access_key.widget-1")), QStringLiteral("secret-key"));
    EXPECT_EQ(awaitTask(instances->accessKeyFor(QStringLiteral("widget-1"))), QStringLiteral("secret-key"));
    EXPECT_FALSE(awaitTask(instances->accessKeyFor(QStringLiteral("widget-2"))).has_value());
    // Disposal is final: a later read fails with a state error, which comes out when the task is
    // awaited.
    awaitTask(instances->dispose());
    EXPECT_THROW(awaitTask(instances->all()), StateError);
}

// Adds a runtime core and its sample data factory to the store fixture, for services that need
// more than the repository.
class WidgetRuntimeServicesTest : public WidgetStoreFixture {
protected:
    void SetUp() override
    {
        // The base set-up has to come first, because raw pointers to the fixture's members are
        // passed to the core below.
        WidgetStoreFixture::SetUp();
        testData = std::make_unique<WidgetRuntimeTestDataFactory>(clock, nullptr);
        WidgetRuntimeCoreCollaborators collaborators;
        collaborators.bus = &bus;
        collaborators.instances = instances.get();
        collaborators.registry = &registry;
        collaborators.testData = testData.get();
        collaborators.clock = &clock;
        collaborators.diagnostic = [this](const QString &line) { diagnostics.append(line); };
        core = std::make_unique<WidgetRuntimeCore>(collaborators);
    }

    // Members are destroyed in reverse order, so the core goes before the bus and the test data it
    // was given pointers to. Keep the core last.
    UnifiedEventBus bus;
    std::unique_ptr<WidgetRuntimeTestDataFactory> testData;
    std::unique_ptr<WidgetRuntimeCore> core;
};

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
    // The provider is optional per entry: the first queued track names one, while the second
    // leaves the key out instead of writing null.
    EXPECT_FALSE(state["queue"][1].contains("provider"));
    EXPECT_EQ(state["history"][1]["actionBy"], "Streamer");
    EXPECT_EQ(state["queueLength"], 3);
    // The instance is a music queue, so pairing it with the chat definition must be refused rather
    // than yield samples of the wrong kind.
    EXPECT_EQ(failureTextOf([&] {
                  awaitTask(testData->create(std::nullopt, registry.resolve(QStringLiteral("chat")), *instance));
              }),
              QStringLiteral("Invalid argument(s): Widget definition does not match the instance."));
}

TEST_F(WidgetRuntimeServicesTest, MusicStateChangesReachTheMusicQueueWidgets)
{
    // The ticker is there as a counterexample: a music change must not produce a state for it.
    insertInstance(QStringLiteral("queue"), QStringLiteral("spotifyQueue"), R"({"visibleCount":3,"showRequester":false})");
    insertInstance(QStringLiteral("ticker"), QStringLiteral("ticker"), R"({"text":"hi"})");
    int providerCalls = 0;
    std::function<void()> musicChanged;
    WidgetSessionStateInputs inputs;
    inputs.activeSessionId = [] { return std::optional<QString>(QStringLiteral("s1")); };
    inputs.instances = instances.get();
    // The instance is taken by value, so it lives in the coroutine frame together with the
    // reference to its settings.
    inputs.widgetState = [&](WidgetInstance instance) -> QCoro::Task<std::optional<WidgetStateSnapshot>> {
        const WidgetSettingsPtr &settingsPtr = instance.settings();
        const auto *settings = settingsAs<SpotifyQueueWidgetSettings>(settingsPtr);
        if (!settings)
            co_return std::nullopt;
        // Counted after the type check, so a call made for the ticker would not show up in this
        // number.
        ++providerCalls;
        co_return WidgetStateSnapshot{QStringLiteral("spotifyQueue"), 1, Json{{"limit", settings->visibleCount()}}};
    };
    // The listener is kept so the test can fire it by hand. The returned connection is empty, so
    // disconnecting it cannot silence the listener; after disposal the runtime itself has to
    // ignore the call.
    inputs.subscribeMusicStateChanges = [&](QObject *, std::function<void()> listener) {
        musicChanged = std::move(listener);
        return QMetaObject::Connection();
    };
    // The constructor must already subscribe, since the test calls the stored listener next and
    // calling an empty function object would throw.
    WidgetSessionStateRuntime runtime(inputs);
    QList<WidgetSessionStateChange> states;
    QObject::connect(&runtime, &WidgetSessionStateRuntime::changed, &runtime,
                     [&](const WidgetSessionStateChange &change) { states.append(change); });

    musicChanged();
    // The refresh reads the store asynchronously, so its result has to be waited for.
    ASSERT_TRUE(waitUntil([&] { return states.size() == 1; }));
    EXPECT_EQ(states[0].instanceId, QStringLiteral("queue"));
    EXPECT_EQ(states[0].snapshot.state["limit"], 3);
    EXPECT_EQ(providerCalls, 1);
    const std::optional<WidgetInstance> queue = awaitTask(instances->findById(QStringLiteral("queue")));
    EXPECT_EQ(awaitTask(runtime.snapshotFor(*queue))->state["limit"], 3);

    awaitTask(runtime.dispose());
    // Taken after disposal, because the direct snapshot above may have raised the count; only
    // calls from here on matter.
    const int callsBefore = providerCalls;
    musicChanged();
    // A refresh would read the instances first; a read queued after it ends after it.
    EXPECT_TRUE(awaitTask(instances->findById(QStringLiteral("queue"))).has_value());
    EXPECT_EQ(providerCalls, callsBefore);
    EXPECT_EQ(states.size(), 1);
}

TEST_F(WidgetRuntimeServicesTest, ManagementFacadeListsInstancesInCreationOrderAndStopsAtShutdown)
{
    // Inserted newest first, 200 before 100, so the expected "a" at the front can come only from
    // sorting by creation, not from insertion order.
    insertInstance(QStringLiteral("b"), QStringLiteral("ticker"), R"({"text":"b"})", 1,
                   R"({"themeId":"lumora.default","themeApiVersion":1,"cssVariables":{}})", 200);
    insertInstance(QStringLiteral("a"), QStringLiteral("ticker"), R"({"text":"a"})", 1,
                   R"({"themeId":"lumora.default","themeApiVersion":1,"cssVariables":{}})", 100);
    WidgetManagementCollaborators collaborators;
    collaborators.instances = instances.get();
    collaborators.registry = &registry;
    collaborators.runtimeStatus = [] { return WidgetRuntimeStatus{false, QStringLiteral("127.0.0.1"), 17816, QStringLiteral("portUnavailable"), std::nullopt, {}, std::nullopt, {}}; };
    // Forwarded to the real core, so the active flag checked later reflects what the core did and
    // not a canned answer.
    collaborators.showTestData = [this](QString id, std::optional<AlertEventKind> kind,
                                        std::optional<AlertRuleSettings> rule) {
        return core->showTestData(std::move(id), kind, std::move(rule));
    };
    collaborators.isTestDataActive = [this](const QString &id) { return core->isTestDataActive(id); };
    WidgetManagementController management(collaborators);
    // Attached before initialization so that the first signal is counted: one after initializing,
    // two after showing test data, and still two after shutdown.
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
    // Initializing after shutdown completes quietly without effect: no exception, no signal and no
    // initialized state.
    awaitTask(management.initialize());
    EXPECT_FALSE(management.isInitialized());
    EXPECT_EQ(changes.count(), 2);
}

TEST(WidgetThemeCatalogs, OfferTheBuiltInThemeFirstAndInstalledPackagesOfTheirKindsOnly)
{
    QTemporaryDir themes;
    const WidgetDefinitionRegistry registry = WidgetDefinitionRegistry::standard();
    VirtualClock clock;
    FakeHttpServer site(&clock); // answers 404: no hosted themes
    EmbeddedWidgetThemeCatalog embedded;
    HostedWidgetThemeCatalog hosted(site.url(QStringLiteral("/app/bootstrap.html")), clock);
    ImportedWidgetThemeCatalog imported(themes.filePath(QStringLiteral("widget_themes")), registry);
    // The order of the pointers is the order of the merged list, which puts the built-in theme
    // first. The catalogs are declared earlier and so outlive the composite.
    CompositeWidgetThemeCatalog composite({&embedded, &hosted, &imported});
    EXPECT_EQ(hosted.baseAddress(), site.url(QStringLiteral("/app/")));
    EXPECT_TRUE(awaitTask(imported.themesFor(QStringLiteral("chat"))).isEmpty()); // no folder yet

    // An exported template is itself a valid package, so exporting and importing it gives a real
    // installed theme without a stored test archive.
    const QString archive = themes.filePath(QStringLiteral("chat.zip"));
    awaitTask(imported.exportTemplate(archive, QStringLiteral("chat")));
    const WidgetThemeDescriptor installed = awaitTask(imported.importPackage(archive));
    // Folders that are not whole packages are passed over.
    ASSERT_TRUE(QDir(imported.folder()).mkpath(QStringLiteral("chat/neon")));
    ASSERT_TRUE(QDir(imported.folder()).mkpath(QStringLiteral("lumora.user.0000000000000000")));

    // Two entries are the built-in theme and the import. The failed hosted lookup adds nothing and
    // does not break the merged list.
    const QList<WidgetThemeDescriptor> chat = awaitTask(composite.themesFor(QStringLiteral("chat")));
    ASSERT_EQ(chat.size(), 2);
    EXPECT_EQ(chat[0].id, QStringLiteral("lumora.default"));
    EXPECT_EQ(chat[0].source, QStringLiteral("embedded"));
    EXPECT_EQ(chat[1].id, installed.id);
    EXPECT_EQ(chat[1].source, QStringLiteral("imported"));
    EXPECT_TRUE(awaitTask(imported.themesFor(QStringLiteral("poll"))).isEmpty());
    // The package was made for chat, so it must not be offered to another kind.
    EXPECT_TRUE(awaitTask(imported.themesFor(QStringLiteral("ticker"))).isEmpty());
}

TEST(WidgetRandomIds, AccessKeysAndAssetIdsAreLongRandomAndUrlSafe)
{
    const WidgetAccessKeyGenerator generator;
    const QString key = generator.next();
    // Base64 carries 6 bits per character, so 256 bits need 43 characters once padding is left
    // off.
    EXPECT_EQ(key.size(), 43); // 32 bytes
    EXPECT_NE(key, generator.next());
    const QString asset = WidgetMediaLibraryService::newAssetId();
    // By the same count, 128 bits need 22 characters.
    EXPECT_EQ(asset.size(), 22); // 16 bytes
    EXPECT_NE(asset, WidgetMediaLibraryService::newAssetId());
    // The allowed set leaves out "+", "/" and "=", which ordinary base64 may contain and a URL may
    // have to escape.
    for (const QString &id : {key, asset})
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^[A-Za-z0-9_-]+$")).match(id).hasMatch()) << id.toStdString();
}
