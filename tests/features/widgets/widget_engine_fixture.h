#pragma once

#include "widget_settings_json.h"

#include "core/events/data/sqlite_event_repository.h"
#include "core/live/data/sqlite_message_moderation_repository.h"
#include "core/policy/data/sqlite_user_override_repository.h"
#include "core/runtime/lumora_core_runtime.h"
#include "core/sessions/data/sqlite_session_repository.h"
#include "features/widgets/application/local_widget_host.h"
#include "features/widgets/application/widget_alert_audio_output.h"
#include "features/widgets/application/widget_alert_queue_runtime.h"
#include "features/widgets/application/widget_runtime_core.h"
#include "features/widgets/application/widget_runtime_test_data_factory.h"
#include "features/widgets/application/widget_session_state_runtime.h"
#include "features/widgets/data/hosted_widget_renderer_asset_provider.h"
#include "features/widgets/data/sqlite_widget_state_reset_repository.h"

#include "support/hang_limit.h"
#include "support/scripted_platform_connector.h"
#include "support/fake_widget_web_site.h"
#include "widget_test_support.h"

#include <QWebSocket>

#include <memory>

// An alert sound output that records what it was asked to do.
class RecordingAlertAudioOutput final : public WidgetAlertAudioOutput {
public:
    QCoro::Task<bool> play(QString assetId, double volume) override;
    QCoro::Task<void> stop() override;
    QCoro::Task<void> dispose() override;

    QStringList calls;
};

// One renderer page's side of the runtime WebSocket: every frame it
// received, and how the desktop closed it.
class RendererClient : public QObject {
    Q_OBJECT

public:
    // Opens "ws://127.0.0.1:<port>/widget-runtime"; an empty origin sends none.
    RendererClient(quint16 port, const QByteArray &origin = QByteArray(), const QByteArray &host = QByteArray());
    bool waitConnected();
    void sendHello(const QString &instanceId, const QString &accessKey, const Json &protocolVersion = 1);
    void sendText(const QString &text) { socket.sendTextMessage(text); }
    bool waitForFrames(int count, int timeoutMs = hangLimitMs);
    bool waitClosed(int timeoutMs = hangLimitMs);
    // Pings the runtime and waits for its pong, which it sends as it reads
    // the ping: everything sent before has been read by then.
    bool roundTrip();
    QStringList types() const;
    QList<Json> framesOf(const QString &type) const;

    QWebSocket socket;
    QList<Json> frames;
    bool closed = false;
    int pongs = 0;
    int closeCode = 0;
    QString closeReason;
};

// The whole overlay engine over a real database and core road, with fake
// Twitch and TikTok connectors, the fake widget web site and the loopback
// host on an ephemeral port. The clock is virtual.
class WidgetEngineFixture : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A stored instance with its access key "key-<id>" (none when `withKey` is false).
    void addInstance(const QString &id, const QString &type, const QByteArray &settingsJson, int schemaVersion = 1,
                     const QByteArray &themeJson = R"({"themeId":"lumora.default","themeApiVersion":1,"cssVariables":{}})",
                     qint64 createdAt = 100, bool withKey = true);
    static QString keyOf(const QString &id) { return QStringLiteral("key-") + id; }
    // Connects and says hello; waits for the welcome unless `expectRefusal`.
    std::unique_ptr<RendererClient> connectRenderer(const QString &id, bool expectWelcome = true);
    // A loopback host over this engine (the one in `host` is on an ephemeral port).
    std::unique_ptr<LocalWidgetHost> makeHost(LocalWidgetHostPorts ports);
    // Runs the road until every handed event has been stored and published.
    void settle();
    void emitChat(StreamPlatform platform, const QString &eventId, const QString &text, const QString &userId = QStringLiteral("u1"),
                  const QString &displayName = QStringLiteral("Viewer"));
    ScriptedPlatformConnector &connector(StreamPlatform platform);
    void startSession(const QString &liveSessionId = QStringLiteral("live-1"));

    QTemporaryDir folder;
    VirtualClock clock;
    std::unique_ptr<LumoraDatabase> database;
    std::unique_ptr<SqliteEventRepository> events;
    std::unique_ptr<SqliteSessionRepository> sessions;
    std::unique_ptr<SqliteUserOverrideRepository> overrides;
    std::unique_ptr<SqliteMessageModerationRepository> moderation;
    std::unique_ptr<ScriptedPlatformConnector> twitch;
    std::unique_ptr<ScriptedPlatformConnector> tiktok;
    std::unique_ptr<LumoraCoreRuntime> runtime;
    QList<CoreRuntimeError> coreErrors;

    WidgetDefinitionRegistry registry = WidgetDefinitionRegistry::standard();
    FakeCredentialStore credentials;
    std::unique_ptr<SecureWidgetAccessKeyStore> keyStore;
    std::unique_ptr<SqliteWidgetInstanceRepository> instanceRepository;
    std::unique_ptr<WidgetInstanceService> instances;
    std::unique_ptr<SqliteWidgetMediaAssetRepository> mediaRepository;
    std::unique_ptr<WidgetMediaLibraryService> mediaLibrary;
    RecordingAlertAudioOutput audio;
    std::unique_ptr<WidgetAlertQueueRuntime> alertQueue;
    std::unique_ptr<SqliteWidgetStateResetRepository> stateResets;
    std::unique_ptr<WidgetSessionStateRuntime> sessionState;
    std::unique_ptr<WidgetRuntimeTestDataFactory> testData;
    std::unique_ptr<FakeWidgetWebSite> site;
    std::unique_ptr<HostedWidgetRendererAssetProvider> assets;
    std::unique_ptr<WidgetRuntimeCore> core;
    std::unique_ptr<LocalWidgetHost> host;
    QList<UnifiedEvent> liveEvents;
    // Called whenever the core reads the live workspace's events.
    std::function<void()> onHistoryRead;
    QStringList log;
    quint16 port = 0;
};
