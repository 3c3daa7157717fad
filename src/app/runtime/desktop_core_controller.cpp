#include "app/runtime/desktop_core_controller.h"

#include "app/runtime/desktop_core_parts.h"
#include "core/sessions/domain/platform_stream.h"
#include "app/runtime/workspace_recovery_snapshot.h"
#include "features/widgets/domain/widget_runtime_status.h"
#include "features/moderation/data/moderation_relay_api.h"
#include "features/moderation/application/moderator_live_projection.h"
#include "app/runtime/moderator_platform_state.h"
#include "core/sessions/data/sqlite_session_repository.h"
#include "ui/localization/translator.h"
#include "app/runtime/desktop_core_moderation_target.h"
#include "app/runtime/moderation_relay_command_handler.h"
#include "features/stream/domain/stream_events_panel_projection.h"
#include "features/hotkeys/data/lumora_hotkey_preferences_store.h"
#include "features/apple_music/data/apple_music_api.h"
#include "features/music_links/data/music_link_api.h"
#include "features/music/data/spotify_prototype_api.h"
#include "app/runtime/kick_runtime_controller.h"
#include "app/runtime/live_workspace_projection.h"
#include "app/runtime/lumora_api_platform_media_url_resolver.h"
#include "app/runtime/platform_connections_coordinator.h"
#include "app/runtime/revision_notifier.h"
#include "app/runtime/routing_tts_provider.h"
#include "app/runtime/serialized_tts_playback.h"
#include "app/runtime/summary_chat_feed.h"
#include "app/runtime/summary_voice_controller.h"
#include "app/runtime/tiktok_runtime_controller.h"
#include "app/runtime/twitch_runtime_controller.h"
#include "app/runtime/widget_stack.h"
#include "app/runtime/workspace_recovery.h"
#include "app/runtime/youtube_runtime_controller.h"
#include "core/auth/application/auth_controller.h"
#include "core/common/clock.h"
#include "core/common/lumora_exception.h"
#include "core/common/well_formed_unicode.h"
#include "core/events/application/event_processor.h"
#include "core/events/application/unified_event_bus.h"
#include "core/events/data/sqlite_event_repository.h"
#include "core/events/domain/payloads/chat_message_payload.h"
#include "core/events/domain/payloads/moderation_payload.h"
#include "core/live/application/message_importance_controller.h"
#include "core/live/application/message_moderation_controller.h"
#include "core/live/application/pinned_message_controller.h"
#include "core/platform/application/platform_connection_manager.h"
#include "core/policy/application/identity_resolver.h"
#include "core/policy/application/policy_engine.h"
#include "core/policy/data/blacklist_store.h"
#include "core/policy/domain/blacklist_rule.h"
#include "core/runtime/lumora_core_runtime.h"
#include "core/sessions/application/session_manager.h"
#include "core/storage/database/lumora_database.h"
#include "features/ai_summary/application/summary_controller.h"
#include "features/ai_summary/data/summary_settings_store.h"
#include "features/hotkeys/application/lumora_hotkey_controller.h"
#include "features/moderation/application/moderation_management_controller.h"
#include "features/moderation/application/moderation_relay_controller.h"
#include "features/music_links/application/music_link_request_controller.h"
#include "features/music/application/music_request_coordinator.h"
#include "features/music/application/spotify_song_request_controller.h"
#include "features/notes/application/lumora_notes_controller.h"
#include "features/settings/data/chat_behavior_settings_store.h"
#include "features/stream/domain/stream_workspace_side_placement.h"
#include "features/stream_markers/application/stream_marker_service.h"
#include "features/stream_markers/domain/stream_marker.h"
#include "features/tiktok/application/tiktok_platform_connector.h"
#include "features/tts/application/tts_audio_output_controller.h"
#include "features/tts/application/tts_controller.h"
#include "features/tts/application/tts_voice_catalog_controller.h"
#include "features/tts/data/gateway_tts_provider.h"
#include "features/tts/data/gemini_tts_provider.h"
#include "features/tts/data/platform_system_voice_backend.h"
#include "features/tts/domain/gemini_voice_catalog_cache_policy.h"
#include "features/tts/data/tts_text_settings_store.h"
#include "features/tts/data/windows_sapi_tts_provider.h"
#include "features/twitch/application/twitch_platform_connector.h"
#include "features/widgets/application/widget_management_controller.h"
#include "features/widgets/application/widget_runtime_core.h"

#include <QDebug>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {

constexpr double controllerWidthTolerance = 0.1;
constexpr int historyEventPageSize = 100;

double clampPanelWidth(double width)
{
    if (!std::isfinite(width))
        return DesktopCoreController::minimumPanelWidth;
    return std::clamp(width, DesktopCoreController::minimumPanelWidth, DesktopCoreController::maximumPanelWidth);
}

double clampPanelHeight(double height)
{
    if (!std::isfinite(height))
        return DesktopCoreController::minimumPanelHeight;
    return std::clamp(height, DesktopCoreController::minimumPanelHeight, DesktopCoreController::maximumPanelHeight);
}

} // namespace

// The private state the controller keeps beside the parts of `create`: the
// objects its constructor builds.
struct DesktopCoreController::Wiring {
    std::unique_ptr<TwitchRuntimeController> twitchRuntime;
    std::unique_ptr<YouTubeRuntimeController> youtubeRuntime;
    std::unique_ptr<TikTokRuntimeController> tiktokRuntime;
    std::unique_ptr<KickRuntimeController> kickRuntime;
    std::unique_ptr<PlatformConnectionsCoordinator> platforms;
    std::unique_ptr<GeminiTtsProvider> geminiChatProvider;
    std::unique_ptr<GeminiTtsProvider> geminiSummaryProvider;
    std::unique_ptr<WindowsSapiTtsProvider> windowsProvider;
    std::unique_ptr<TtsVoiceCatalogController> voiceCatalog;
    std::unique_ptr<TtsPlayback> voicePreviewPlayback;
    std::unique_ptr<TtsPlaybackCoordinator> playbackCoordinator;
    std::unique_ptr<RoutingTtsProvider> chatRouting;
    std::unique_ptr<TtsPlayback> chatPlayback;
    std::unique_ptr<TtsController> speech;
    std::unique_ptr<RoutingTtsProvider> summaryRouting;
    std::unique_ptr<TtsPlayback> summaryPlayback;
    std::unique_ptr<SummaryVoiceController> summaryVoice;
    std::unique_ptr<LumoraHotkeyController> hotkeys;
    std::unique_ptr<ModerationRelayController> moderationRelay;
    std::optional<TtsCancellationToken> voicePreviewToken;
    QList<StreamMarker> workspaceMarkers;
    SummarySettings summarySettingsSnapshot;
};

DesktopCoreController::DesktopCoreController(DesktopCoreEnvironment environment, AuthController &auth,
                                             std::unique_ptr<DesktopCoreParts> parts)
    : _environment(std::move(environment)), _auth(auth), _parts(std::move(parts)), _wiring(std::make_unique<Wiring>())
{
    DesktopCoreParts &p = *_parts;
    Clock &clock = *_environment.clock;

    // 1. Defaults, the Gemini write queue (its failures are reported by the
    //    members that write), the seven revision notifiers.
    _geminiSettingsWrites = std::make_unique<AsyncWriteQueue>();
    _ttsSettingsRevision = std::make_unique<RevisionNotifier>();
    _ttsQueueRevision = std::make_unique<RevisionNotifier>();
    _summarySettingsRevision = std::make_unique<RevisionNotifier>();
    _summaryRuntimeRevision = std::make_unique<RevisionNotifier>();
    _workspaceSettingsRevision = std::make_unique<RevisionNotifier>();
    _hotkeysRevision = std::make_unique<RevisionNotifier>();
    _demoDataRevision = std::make_unique<RevisionNotifier>();

    // 2. The stored settings become the controller's.
    _chatBehaviorSettings = p.chatBehaviorSettings;

    // 3. Music changes move the workspace settings revision.
    connect(p.musicRequests.get(), &MusicRequestCoordinator::changed, this, [this] {
        if (_disposed)
            return;
        bump(*_workspaceSettingsRevision);
        notify();
    });

    // 4-5. Gemini and Windows speech providers.
    _geminiApiKey = p.geminiApiKey;
    _geminiSettings = p.geminiSettings;
    _geminiVoices = _geminiApiKey ? builtInGeminiVoices() : QList<GeminiVoice>();
    auto key = [this] { return _geminiApiKey; };
    _wiring->geminiChatProvider = makeGeminiEngine(key, [this] { return _geminiSettings.chatStyle(); });
    _wiring->geminiSummaryProvider = makeGeminiEngine(key, [this] { return _geminiSettings.summaryStyle(); });
    _wiring->windowsProvider = std::make_unique<WindowsSapiTtsProvider>(
        [this] { return _wiring->voiceCatalog ? _wiring->voiceCatalog->preferences().windowsRate() : 0; },
        _environment.systemVoices ? _environment.systemVoices() : createPlatformSystemVoiceBackend(), clock);

    // 6. The audio output's changes move the speech settings revision.
    connect(p.speechOutput.get(), &TtsAudioOutputController::changed, this, [this] {
        if (_disposed)
            return;
        bump(*_ttsSettingsRevision);
        notify();
    });

    // 7. The voice catalog.
    _wiring->voiceCatalog = std::make_unique<TtsVoiceCatalogController>(*p.speechGateway, p.speechProviderPreferences,
                                                                        *p.speechProviderStore);
    connect(_wiring->voiceCatalog.get(), &TtsVoiceCatalogController::changed, this, [this] { handleCatalogChanged(); });

    // 8. The hosted gateway's reports.
    p.speechGateway->onDiagnostics = [this](const GatewayTtsDiagnostics &) { notifyUnlessShutDown(); };
    p.speechGateway->onVoiceUnavailable = [this] {
        if (!_disposed)
            startDetached(_wiring->voiceCatalog->load(true));
    };
    p.speechGateway->onTemporarilyUnavailable = [this](const TtsGatewayException &) {
        handleTtsTemporarilyUnavailable();
    };

    // 9. The voice preview plays outside the gate; everything else through it.
    _wiring->voicePreviewPlayback = p.speechOutput->createPlayback();
    _wiring->playbackCoordinator = std::make_unique<TtsPlaybackCoordinator>();

    // 10. The platform runtime controllers and their coordinator.
    auto onActionError = [this](const std::exception_ptr &error) { handlePlatformActionError(exceptionText(error)); };
    _wiring->tiktokRuntime = std::make_unique<TikTokRuntimeController>(
        *p.tiktok, onActionError, [this] { initializeTikTokPanelVisibilityIfNeeded(); });
    _wiring->kickRuntime = std::make_unique<KickRuntimeController>(*p.kick, onActionError);
    _wiring->twitchRuntime = std::make_unique<TwitchRuntimeController>(*p.twitch, onActionError);
    _wiring->youtubeRuntime = std::make_unique<YouTubeRuntimeController>(*p.youtube, onActionError);
    _wiring->platforms = std::make_unique<PlatformConnectionsCoordinator>(
        p.runtime->connectionManager(),
        PlatformConnectionsCoordinator::Runtimes{*_wiring->twitchRuntime, *_wiring->youtubeRuntime,
                                                 *_wiring->tiktokRuntime, *_wiring->kickRuntime},
        p.tiktokAutomationSettings, *p.tiktokAutomationStore, clock,
        PlatformConnectionsCoordinator::Hooks{
            [this](const QString &text) { handlePlatformActionError(text); },
            [this]() -> std::optional<QList<PlatformConnection>> {
                if (_demoData)
                    return _demoData->connections;
                return std::nullopt;
            },
            {}});

    // 11. The settings write queues report their failures on the status line
    //     (the recovery row's queue is the workspace recovery's, the TikTok
    //     automation file's the platform coordinator's).
    auto onWriteError = [this](const std::exception_ptr &error) { handlePlatformActionError(exceptionText(error)); };
    _ttsSettingsWrites = std::make_unique<AsyncWriteQueue>(onWriteError);
    _chatSettingsWrites = std::make_unique<AsyncWriteQueue>(onWriteError);

    // 12. Chat speech.
    _wiring->chatRouting = std::make_unique<RoutingTtsProvider>(*p.speechGateway, *_wiring->geminiChatProvider,
                                                                *_wiring->windowsProvider);
    _wiring->chatPlayback = _wiring->playbackCoordinator->wrap(p.speechOutput->createPlayback());
    IdentityResolver &identities = p.runtime->identityResolver();
    _wiring->speech = std::make_unique<TtsController>(
        p.runtime->eventBus(), _chatBehaviorSettings.speakModerationEvents(), p.speechTextSettings,
        [this](const QString &text) { return isTtsMusicCommand(text); },
        [this](const PlatformUser &user) { return isTtsEnabledFor(user); }, *_wiring->chatPlayback,
        *_wiring->chatRouting, [&identities](const PlatformUser &user) { return identities.resolve(user); },
        [this](const PlatformUser &user) { return voiceFor(user); });
    _wiring->speech->start();

    // 13. The settings states the revisions compare against.
    _ttsSettingsUiSnapshot = captureTtsSettingsUiState();
    _wiring->summarySettingsSnapshot = p.summary->settings();

    // 14. The summary voice, on the same gate as chat speech.
    _wiring->summaryRouting = std::make_unique<RoutingTtsProvider>(*p.speechGateway, *_wiring->geminiSummaryProvider,
                                                                   *_wiring->windowsProvider);
    _wiring->summaryPlayback = _wiring->playbackCoordinator->wrap(p.speechOutput->createPlayback());
    _wiring->summaryVoice = std::make_unique<SummaryVoiceController>(
        *_wiring->summaryRouting, *_wiring->summaryPlayback,
        [this] { return _parts->summary->settings().voiceEnabled(); },
        [this] { return _parts->summary->settings().voiceId(); },
        [this] { return _parts->summary->settings().assistantName(); },
        [this] { return _wiring->speech->textSettings(); });
    connect(_wiring->summaryVoice.get(), &SummaryVoiceController::changed, this, [this] {
        if (_disposed)
            return;
        relayUpdate();
        bump(*_summaryRuntimeRevision);
        notify();
    });

    // 15. The installed voices are listed in the background.
    startDetached(refreshWindowsTtsVoices());

    // 16. Live subscriptions of the message state and the summary.
    _subscriptions << connect(&p.runtime->messageModerationController(), &MessageModerationController::changed, this,
                              [this] { notifyUnlessShutDown(); });
    _subscriptions << connect(&p.runtime->messageImportanceController(), &MessageImportanceController::changed, this,
                              [this] { notifyUnlessShutDown(); });
    _subscriptions << connect(p.summary.get(), &SummaryController::snapshotChanged, this,
                              [this] { handleSummarySnapshot(); });
    p.summary->start();

    // 17. Global hotkeys.
    wireHotkeys();

    // 18. The first catalog load.
    startDetached(_wiring->voiceCatalog->load());
}

DesktopCoreController::~DesktopCoreController()
{
    if (_errorTarget)
        *_errorTarget = nullptr;
    _lifetime.dispose();
}

// --- Collaborators ----------------------------------------------------------

LumoraCoreRuntime &DesktopCoreController::runtime() const { return *_parts->runtime; }
LumoraDatabase &DesktopCoreController::database() const { return *_parts->database; }
SummaryController &DesktopCoreController::summary() const { return *_parts->summary; }
LumoraNotesController &DesktopCoreController::notes() const { return *_parts->notes; }
WidgetManagementController &DesktopCoreController::widgetManagement() const
{
    return _parts->widgets->management();
}
ModerationManagementController &DesktopCoreController::moderationManagement() const
{
    return *_parts->moderationManagement;
}
SpotifySongRequestController &DesktopCoreController::spotifyRequests() const { return *_parts->spotifyRequests; }
MusicRequestCoordinator &DesktopCoreController::musicRequests() const { return *_parts->musicRequests; }
MusicLinkRequestController &DesktopCoreController::musicLinkRequests() const { return *_parts->musicLinkRequests; }
StreamMarkerService &DesktopCoreController::streamMarkers() const { return *_parts->markers; }
LumoraHotkeyController &DesktopCoreController::hotkeys() const { return *_wiring->hotkeys; }
TwitchRuntimeController &DesktopCoreController::twitchRuntime() const { return *_wiring->twitchRuntime; }
YouTubeRuntimeController &DesktopCoreController::youtubeRuntime() const { return *_wiring->youtubeRuntime; }
TikTokRuntimeController &DesktopCoreController::tiktokRuntime() const { return *_wiring->tiktokRuntime; }
KickRuntimeController &DesktopCoreController::kickRuntime() const { return *_wiring->kickRuntime; }
PlatformConnectionsCoordinator &DesktopCoreController::platforms() const { return *_wiring->platforms; }
TikTokAutomationSettings DesktopCoreController::tiktokAutomationSettings() const
{
    return _wiring->platforms->tiktokAutomationSettings();
}
PlatformScreenFacade *DesktopCoreController::platformScreen() const { return _wiring->platforms.get(); }

// --- Lifecycle and status ---------------------------------------------------

void DesktopCoreController::notify() { Q_EMIT changed(); }

void DesktopCoreController::notifyUnlessShutDown()
{
    if (!_disposed)
        Q_EMIT changed();
}

void DesktopCoreController::bump(RevisionNotifier &notifier)
{
    if (!_disposed)
        notifier.bump();
}

void DesktopCoreController::clearStatusMessage()
{
    if (!_statusMessage)
        return;
    _statusMessage.reset();
    notify();
}

QCoro::Task<void> DesktopCoreController::runAction(std::function<QCoro::Task<void>()> action)
{
    const LifetimeToken alive = _lifetime.token();
    _statusMessage.reset();
    notify();
    try {
        co_await action();
    } catch (...) {
        if (!alive)
            co_return;
        _statusMessage = exceptionText(std::current_exception());
        notify();
    }
}

void DesktopCoreController::handleCoreError(const CoreRuntimeError &error)
{
    _statusMessage = error.toString();
    notifyUnlessShutDown();
}

void DesktopCoreController::handlePlatformActionError(const QString &text)
{
    _statusMessage = text;
    notifyUnlessShutDown();
}

void DesktopCoreController::relayUpdate()
{
    if (_wiring->moderationRelay)
        _wiring->moderationRelay->updateRuntimeState(moderatorRuntimeState());
}

QCoro::Task<void> DesktopCoreController::initialize()
{
    const LifetimeToken alive = _lifetime.token();
    DesktopCoreParts &p = *_parts;
    LumoraCoreRuntime &core = *p.runtime;

    // 1. The runtime controllers, and the Twitch user media.
    connect(_wiring->platforms.get(), &PlatformConnectionsCoordinator::changed, this,
            [this] { handlePlatformRuntimeChange(); });
    _subscriptions << connect(p.twitch.data(), &TwitchPlatformConnector::userMediaChanged, this,
                              [this](const TwitchUserMediaChange &change) {
                                  if (_disposed)
                                      return;
                                  if (change.userId && !change.userId->isEmpty() && change.avatarUrl &&
                                      !change.avatarUrl->isEmpty())
                                      _parts->widgets->runtimeCore().updateTwitchUserAvatar(*change.userId,
                                                                                            QUrl(*change.avatarUrl));
                                  ++_twitchMediaRevision;
                                  notify();
                              });

    // 2-3. The TikTok panels' first default (the coordinator took the
    //      connections as they stand when it was built).
    initializeTikTokPanelVisibilityIfNeeded();

    // 4-6. The projection starts with the active session, else the one the
    //      recovery row names.
    _projection = std::make_unique<LiveWorkspaceProjection>(
        *p.eventRepository,
        LiveWorkspaceProjectionHooks{
            [this] { return _disposed; },
            [this](StreamPlatform platform) { return realConnectionFor(platform); },
            [this] {
                _wiring->workspaceMarkers.clear();
                forgetSummaryChat();
            },
            [this] {
                relayUpdate();
                notifyUnlessShutDown();
            },
            [this](QString sessionId) { return restoreWorkspaceMarkers(std::move(sessionId)); },
            [this](std::exception_ptr error) {
                if (!_disposed)
                    handlePlatformActionError(exceptionText(error));
            }});
    _recovery = std::make_unique<WorkspaceRecovery>(
        *p.database, *_environment.clock, *p.sessionRepository,
        WorkspaceRecoveryHooks{
            [this] { return _disposed; },
            [this] { return latestConnections(); },
            [this] { return _projection->activeSession(); },
            [this] { return _projection->projectedSessionId(); },
            [this] { return _parts->runtime->sessionManager().pendingResumeSessionId(); },
            [this](QString text) { handlePlatformActionError(text); },
            [this] { notifyUnlessShutDown(); },
            [this](StreamPlatform platform) { return _parts->runtime->connectionManager().connect(platform); },
            [this]() -> QCoro::Task<void> { return waitForAudioOutput(); }});

    const std::optional<LumoraSession> active = core.sessionManager().activeSession();
    _projection->setActiveSession(active);
    std::optional<LumoraSession> restored;
    if (active) {
        _recovery->skipRestore();
    } else {
        restored = co_await _recovery->restoreAtStart();
        if (!alive)
            co_return;
    }
    // 7. Not waited for.
    _projection->startReplace(active ? active : restored);

    // 8. The live subscriptions.
    _subscriptions << connect(_wiring->platforms.get(), &PlatformConnectionsCoordinator::connectionsChanged, this,
                              [this] { handleConnectionsChanged(); });
    _subscriptions << connect(&core.sessionManager(), &SessionManager::activeSessionChanged, this,
                              [this](const std::optional<LumoraSession> &session) {
                                  _projection->handleActiveSessionChange(session,
                                                                         _parts->runtime->sessionManager().sessions());
                              });
    _subscriptions << connect(_wiring->speech.get(), &TtsController::changed, this, [this] { handleSpeechChanged(); });
    _subscriptions << connect(&core.pinnedMessageController(), &PinnedMessageController::changed, this, [this] {
        if (_disposed)
            return;
        relayUpdate();
        notify();
    });
    _subscriptions << connect(&core.eventBus(), &UnifiedEventBus::eventPublished, this,
                              [this](const UnifiedEvent &event) { _projection->handleEvent(event); });
}

void DesktopCoreController::handleConnectionsChanged()
{
    // The coordinator has taken the new list already.
    initializeTikTokPanelVisibilityIfNeeded();
    if (_recovery)
        _recovery->sync();
    if (_disposed)
        return;
    relayUpdate();
    notify();
}

void DesktopCoreController::handleSpeechChanged()
{
    if (_disposed)
        return;
    bump(*_ttsQueueRevision);
    const TtsSettingsUiState captured = captureTtsSettingsUiState();
    if (!(captured == _ttsSettingsUiSnapshot)) {
        _ttsSettingsUiSnapshot = captured;
        bump(*_ttsSettingsRevision);
    }
    relayUpdate();
    notify();
}

void DesktopCoreController::handleSummarySnapshot()
{
    if (_disposed)
        return;
    const SummarySettings &settings = _parts->summary->settings();
    if (!(settings == _wiring->summarySettingsSnapshot)) {
        _wiring->summarySettingsSnapshot = settings;
        bump(*_summarySettingsRevision);
    }
    bump(*_summaryRuntimeRevision);
    handleSummaryChange();
    relayUpdate();
    notify();
}

void DesktopCoreController::handleSummaryChange()
{
    const QList<UnifiedEvent> live = _projection ? _projection->events() : QList<UnifiedEvent>();
    const std::optional<SummaryVoiceRequest> speak = _summaryChat.handleSnapshot(
        _parts->summary->snapshot(), _parts->summary->settings(), live.isEmpty() ? 0 : live.last().sequence());
    if (speak)
        _wiring->summaryVoice->enqueue(speak->requestId, speak->text);
}

void DesktopCoreController::forgetSummaryChat() { _summaryChat.reset(); }

void DesktopCoreController::handlePlatformRuntimeChange()
{
    initializeTikTokPanelVisibilityIfNeeded();
    notifyUnlessShutDown();
}

void DesktopCoreController::startBackgroundServices()
{
    if (_backgroundServicesStarted || _disposed)
        return;
    _backgroundServicesStarted = true;
    _ttsAudioOutputReady = std::make_shared<Completion>();
    startDetached(initializeAudioOutput(_ttsAudioOutputReady));
    if (_widgetHostStarter)
        startDetached(_widgetHostStarter());
    startDetached(initializeWidgetManagement());
    startDetached(initializeHotkeys());
    startDetached(initializePlatformLinksInBackground());
    startDetached(pruneOldHistory());
}

QCoro::Task<void> DesktopCoreController::initializeAudioOutput(std::shared_ptr<Completion> ready)
{
    try {
        co_await _parts->speechOutput->initialize();
        ready->complete();
    } catch (...) {
        ready->fail(std::current_exception());
    }
}

QCoro::Task<void> DesktopCoreController::waitForAudioOutput()
{
    if (!_ttsAudioOutputReady)
        co_return;
    const std::shared_ptr<Completion> ready = _ttsAudioOutputReady;
    try {
        co_await ready->wait();
    } catch (...) {
    }
}

QCoro::Task<void> DesktopCoreController::initializeWidgetManagement()
{
    const LifetimeToken alive = _lifetime.token();
    try {
        co_await _parts->widgets->management().initialize();
    } catch (...) {
        if (alive && !_disposed)
            handleCoreError(CoreRuntimeError(CoreRuntimeErrorSource::widgetRuntime, std::nullopt,
                                             std::current_exception()));
    }
}

QCoro::Task<void> DesktopCoreController::initializeHotkeys()
{
    try {
        co_await _wiring->hotkeys->initialize();
    } catch (...) {
        // The hotkey controller reports its own errors.
    }
}

QCoro::Task<void> DesktopCoreController::initializePlatformLinksInBackground()
{
    const LifetimeToken alive = _lifetime.token();
    // Named: a capturing lambda must not be a temporary of a co_await.
    const WorkspaceRecovery::InitializeLink initializeLink = [this](StreamPlatform platform) {
        return initializePlatformLink(platform);
    };
    try {
        co_await _recovery->reconnectInBackground(initializeLink);
    } catch (...) {
        // Each platform's link initialisation reports its own failures.
    }
}

QCoro::Task<void> DesktopCoreController::initializePlatformLink(StreamPlatform platform)
{
    const LifetimeToken alive = _lifetime.token();
    try {
        co_await _wiring->platforms->initializePlatformLink(platform);
    } catch (...) {
    }
    if (alive && platform == StreamPlatform::tiktok)
        initializeTikTokPanelVisibilityIfNeeded();
}

QCoro::Task<void> DesktopCoreController::pruneOldHistory()
{
    const LifetimeToken alive = _lifetime.token();
    try {
        co_await _parts->runtime->sessionManager().pruneOldHistory();
    } catch (...) {
        if (alive && !_disposed)
            handleCoreError(CoreRuntimeError(CoreRuntimeErrorSource::sessionPersistence, std::nullopt,
                                             std::current_exception()));
    }
}

void DesktopCoreController::dispose()
{
    startDetached(shutdown());
}

namespace {

QCoro::Task<void> runQuietly(QCoro::Task<void> task)
{
    try {
        co_await std::move(task);
    } catch (...) {
        qWarning().noquote() << "Lumora: a background task failed:" << exceptionText(std::current_exception());
    }
}

} // namespace

void DesktopCoreController::startDetached(QCoro::Task<void> task)
{
    QCoro::Task<void> detached = runQuietly(std::move(task));
}

// Runs one step of the shutdown. A failure is kept (the first one is thrown
// once every step has run) so that the writes still queued are drained, the
// database is closed and the loopback port is released whatever failed.
class ShutdownSteps {
public:
    template <typename Step>
    QCoro::Task<void> run(const char *name, Step step)
    {
        try {
            co_await step();
        } catch (...) {
            qWarning().noquote() << "Lumora: shutdown step" << name << "failed:"
                                 << exceptionText(std::current_exception());
            if (!_firstFailure)
                _firstFailure = std::current_exception();
        }
    }
    void runNow(const char *name, const std::function<void()> &step)
    {
        try {
            step();
        } catch (...) {
            qWarning().noquote() << "Lumora: shutdown step" << name << "failed:"
                                 << exceptionText(std::current_exception());
            if (!_firstFailure)
                _firstFailure = std::current_exception();
        }
    }
    void rethrowFirst() const
    {
        if (_firstFailure)
            std::rethrow_exception(_firstFailure);
    }

private:
    std::exception_ptr _firstFailure;
};

QCoro::Task<void> DesktopCoreController::shutdown()
{
    // 1. Once.
    if (_shutdownStarted)
        co_return;
    _shutdownStarted = true;
    DesktopCoreParts &p = *_parts;
    Wiring &w = *_wiring;
    ShutdownSteps steps;

    // 2-3. The last workspace state is queued; from here nothing notifies.
    steps.runNow("recovery", [&] {
        if (_recovery)
            _recovery->sync();
    });
    _disposed = true;

    // 4. The moderation relay (it owns the moderator projection from here).
    if (std::unique_ptr<ModerationRelayController> relay = std::move(w.moderationRelay)) {
        disconnect(relay.get(), nullptr, this, nullptr);
        co_await steps.run("moderation relay", [&] { return relay->shutdown(); });
        steps.runNow("moderation relay dispose", [&] { relay->dispose(); });
        p.moderatorProjection.release(); // disposed by the relay
    } else if (p.moderatorProjection) {
        steps.runNow("moderator projection", [&] { p.moderatorProjection->dispose(); });
    }

    // 5-6. Subscriptions and listeners.
    for (const QMetaObject::Connection &subscription : std::as_const(_subscriptions))
        disconnect(subscription);
    _subscriptions.clear();
    disconnect(w.platforms.get(), nullptr, this, nullptr);
    disconnect(p.musicRequests.get(), nullptr, this, nullptr);
    disconnect(w.voiceCatalog.get(), nullptr, this, nullptr);
    disconnect(p.speechOutput.get(), nullptr, this, nullptr);
    if (w.hotkeys)
        disconnect(w.hotkeys.get(), nullptr, this, nullptr);

    // 7. The platform runtime controllers.
    steps.runNow("platform runtimes", [&] {
        w.platforms->shutdown();
        w.tiktokRuntime->dispose();
        w.twitchRuntime->dispose();
        w.kickRuntime->dispose();
        w.youtubeRuntime->dispose();
    });

    // 8. Music.
    steps.runNow("music", [&] {
        p.appleMusicApi->dispose();
        p.musicRequests->dispose();
        p.musicLinkRequests->dispose();
        p.musicLinkApi->dispose();
        p.spotifyRequests->dispose();
        p.spotifyApi->dispose();
    });

    // 9-11. Every queued settings write, then the notes.
    co_await steps.run("recovery writes", [&]() -> QCoro::Task<void> {
        if (_recovery)
            co_await _recovery->pendingWrites();
    });
    co_await steps.run("speech settings writes", [&] { return _ttsSettingsWrites->idle(); });
    co_await steps.run("Gemini settings writes", [&] { return _geminiSettingsWrites->idle(); });
    co_await steps.run("chat settings writes", [&] { return _chatSettingsWrites->idle(); });
    // The notes' failed flush is only logged: the notes keep their last file.
    ShutdownSteps notesFlush;
    co_await notesFlush.run("notes", [&] { return p.notes->shutdown(); });
    co_await steps.run("TikTok automation writes", [&] { return w.platforms->automationWritesIdle(); });

    // 12. The voice preview.
    steps.runNow("voice preview", [&] {
        if (w.voicePreviewToken) {
            w.voicePreviewToken->cancel();
            w.voicePreviewToken.reset();
        }
    });
    co_await steps.run("voice preview playback", [&] { return w.voicePreviewPlayback->dispose(); });

    // 13. Hotkeys.
    if (w.hotkeys) {
        co_await steps.run("hotkeys", [&] { return w.hotkeys->shutdown(); });
        steps.runNow("hotkeys dispose", [&] { w.hotkeys->dispose(); });
    }

    // 14. Chat speech and the speech providers.
    co_await steps.run("chat speech", [&] { return w.speech->dispose(); });
    co_await steps.run("Gemini chat voice", [&] { return w.geminiChatProvider->dispose(); });
    co_await steps.run("Gemini summary voice", [&] { return w.geminiSummaryProvider->dispose(); });
    co_await steps.run("installed voices", [&] { return w.windowsProvider->dispose(); });
    co_await steps.run("hosted voices", [&] { return p.speechGateway->dispose(); });

    // 15. The summary voice, then the summary.
    co_await steps.run("summary voice", [&] { return w.summaryVoice->shutdown(); });
    disconnect(w.summaryVoice.get(), nullptr, this, nullptr);
    steps.runNow("summary voice dispose", [&] { w.summaryVoice->dispose(); });
    co_await steps.run("summary", [&] { return p.summary->dispose(); });

    // 16. The voice catalog.
    steps.runNow("voice catalog", [&] { w.voiceCatalog->dispose(); });

    // 17. The audio output, once its initialisation has ended.
    co_await waitForAudioOutput();
    co_await steps.run("audio output", [&] { return p.speechOutput->shutdown(); });
    steps.runNow("audio output dispose", [&] { p.speechOutput->dispose(); });

    // 18-19. Widgets and moderation management.
    co_await steps.run("widgets", [&] { return p.widgets->shutdown(); });
    steps.runNow("moderation management", [&] { p.moderationManagement->dispose(); });

    // 20. The core runtime disconnects every connector and drains its queues.
    co_await steps.run("core runtime", [&] { return p.runtime->dispose(); });

    // 21. The revision notifiers.
    for (RevisionNotifier *notifier :
         {_ttsSettingsRevision.get(), _ttsQueueRevision.get(), _summarySettingsRevision.get(),
          _summaryRuntimeRevision.get(), _workspaceSettingsRevision.get(), _hotkeysRevision.get(),
          _demoDataRevision.get()})
        notifier->dispose();

    // 22. The database, last.
    co_await steps.run("database", [&] { return p.database->close(); });
    steps.rethrowFirst();
}

// --- Live workspace ----------------------------------------------------------

QList<UnifiedEvent> DesktopCoreController::events() const
{
    if (_demoData)
        return _demoData->events;
    return _projection ? _projection->events() : QList<UnifiedEvent>();
}

QCoro::Task<QList<UnifiedEvent>> DesktopCoreController::olderLiveEvents(qint64 beforeSequence)
{
    if (_demoData || !_projection)
        co_return QList<UnifiedEvent>();
    co_return co_await _projection->olderLiveEvents(beforeSequence);
}

bool DesktopCoreController::shouldShowEventInStreamWorkspace(const UnifiedEvent &event) const
{
    if (_chatBehaviorSettings.showTwitchSharedChatMessages() || event.platform() != StreamPlatform::twitch ||
        event.type() != UnifiedEventType::chatMessage)
        return true;
    const auto *chat = dynamic_cast<const ChatMessagePayload *>(event.payload().get());
    return !(chat && chat->sharedSource());
}

QList<SummaryChatEntry> DesktopCoreController::summaryChatEntries() const
{
    return _demoData ? QList<SummaryChatEntry>() : _summaryChat.entries();
}

std::optional<LumoraSession> DesktopCoreController::workspaceSession() const
{
    if (_demoData || !_projection)
        return std::nullopt;
    return _projection->projectedSession();
}

std::optional<LumoraSession> DesktopCoreController::activeSession() const
{
    return _projection ? _projection->activeSession() : std::nullopt;
}

// The platform coordinator keeps the connection list; it answers the demo
// connections while demo data is loaded.
QList<PlatformConnection> DesktopCoreController::connections() const { return _wiring->platforms->connections(); }

std::optional<PlatformConnection> DesktopCoreController::connectionFor(StreamPlatform platform) const
{
    return _wiring->platforms->connectionFor(platform);
}

const QList<PlatformConnection> &DesktopCoreController::latestConnections() const
{
    return _wiring->platforms->latestConnections();
}

std::optional<PlatformConnection> DesktopCoreController::realConnectionFor(StreamPlatform platform) const
{
    return PlatformConnectionsCoordinator::connectionFrom(latestConnections(), platform);
}

QCoro::Task<void> DesktopCoreController::connectAll()
{
    co_await runAction([this] { return _parts->runtime->connectionManager().connectAll(); });
}

QCoro::Task<void> DesktopCoreController::connectPlatform(StreamPlatform platform)
{
    co_await runAction([this, platform] { return _parts->runtime->connectionManager().connect(platform); });
}

QList<StreamTopLikerEntry> DesktopCoreController::topLikers() const
{
    if (_demoData)
        return _demoData->topLikers;
    return _projection ? _projection->topLikers() : QList<StreamTopLikerEntry>();
}

QList<StreamTopDonatorEntry> DesktopCoreController::topDonators() const
{
    if (_demoData)
        return _demoData->topDonators;
    return _projection ? _projection->topDonators() : QList<StreamTopDonatorEntry>();
}

QList<PlatformUser> DesktopCoreController::tiktokLiveViewers() const
{
    if (_demoData)
        return _demoData->liveViewers;
    return _wiring->tiktokRuntime->liveViewers();
}

QList<WorkspaceOnlineModerator> DesktopCoreController::onlineModerators() const
{
    QList<WorkspaceOnlineModerator> moderators;
    if (!_wiring->moderationRelay)
        return moderators;
    for (const OnlineModerator &moderator : _wiring->moderationRelay->onlineModerators())
        moderators << WorkspaceOnlineModerator{moderator.id, moderator.name, moderator.avatarUrl};
    return moderators;
}

const QList<StreamMarker> &DesktopCoreController::workspaceMarkers() const { return _wiring->workspaceMarkers; }

QCoro::Task<void> DesktopCoreController::restoreWorkspaceMarkers(QString sessionId)
{
    const LifetimeToken alive = _lifetime.token();
    const qint64 generation = _projection->generation();
    QList<StreamMarker> markers = co_await _parts->markers->forSession(sessionId);
    if (!alive || !_projection->isCurrent(generation, sessionId))
        co_return;
    _wiring->workspaceMarkers = std::move(markers);
}

bool DesktopCoreController::canStartNewSession() const
{
    return activeSession() && !_sessionActionInProgress && !_demoData && !_disposed;
}

QCoro::Task<void> DesktopCoreController::startNewWorkspaceSession()
{
    if (!canStartNewSession())
        co_return;
    const LifetimeToken alive = _lifetime.token();
    const QString sessionId = activeSession()->sessionId();
    _sessionActionInProgress = true;
    _statusMessage.reset();
    notify();
    try {
        LumoraCoreRuntime &core = *_parts->runtime;
        const std::function<QCoro::Task<bool>()> section = [this, sessionId]() -> QCoro::Task<bool> {
            const bool ended = co_await _parts->runtime->sessionManager().startNewSession(sessionId);
            if (!ended)
                co_return false;
            co_await clearTtsQueue();
            _parts->summary->resetWorkspace();
            forgetSummaryChat();
            co_await _wiring->summaryVoice->clear();
            co_return true;
        };
        const bool started = co_await core.eventProcessor().runExclusive<bool>(section);
        if (!alive)
            co_return;
        if (started) {
            const std::optional<LumoraSession> next = _parts->runtime->sessionManager().activeSession();
            co_await _projection->replace(next);
            if (!alive)
                co_return;
            _recovery->sync();
            co_await _recovery->pendingWrites();
            if (!alive)
                co_return;
        }
        _sessionActionInProgress = false;
        notifyUnlessShutDown();
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        if (alive) {
            _statusMessage = QStringLiteral("Could not start a new session: ") + exceptionText(error);
            _sessionActionInProgress = false;
            notifyUnlessShutDown();
        }
        std::rethrow_exception(error);
    }
}

bool DesktopCoreController::canClearWorkspace() const
{
    return !_demoData && _projection && _projection->projectedSession() && !activeSession() &&
           !_sessionActionInProgress && !_disposed;
}

QCoro::Task<void> DesktopCoreController::clearWorkspace()
{
    if (!canClearWorkspace())
        co_return;
    const QString sessionId = _projection->projectedSession()->sessionId();
    if (sessionId.isEmpty())
        co_return;
    const LifetimeToken alive = _lifetime.token();
    LumoraCoreRuntime &core = *_parts->runtime;
    core.sessionManager().cancelPreparedResume(sessionId);
    co_await core.messageImportanceController().clear();
    if (!alive)
        co_return;
    const std::optional<LumoraSession> cleared;
    co_await _projection->replace(cleared);
    if (!alive)
        co_return;
    _parts->summary->resetWorkspace();
    forgetSummaryChat();
    startDetached(_wiring->summaryVoice->clear());
    _recovery->sync();
    co_await _recovery->pendingWrites();
    if (!alive)
        co_return;
    if (const std::optional<LumoraSession> active = core.sessionManager().activeSession();
        active && !_projection->projectedSession()) {
        co_await _projection->replace(active);
        if (!alive)
            co_return;
        _recovery->sync();
        co_await _recovery->pendingWrites();
    }
}

// --- Layout and chat options ---------------------------------------------------

void DesktopCoreController::updateChatBehaviorSettings(const ChatBehaviorSettings::Changes &changes)
{
    _chatBehaviorSettings = _chatBehaviorSettings.copyWith(changes);
    const ChatBehaviorSettings settings = _chatBehaviorSettings;
    ChatBehaviorSettingsStore *store = _parts->chatBehaviorStore.get();
    _chatSettingsWrites->add([store, settings]() { return store->write(settings); });
    bump(*_workspaceSettingsRevision);
    notify();
}

int DesktopCoreController::workspaceSettingsRevision() const { return _workspaceSettingsRevision->value(); }

double DesktopCoreController::streamRankingsWidth() const
{
    return clampPanelWidth(_chatBehaviorSettings.streamRankingsWidth());
}
double DesktopCoreController::streamLiveColumnWidth() const
{
    return clampPanelWidth(_chatBehaviorSettings.streamLiveColumnWidth());
}
double DesktopCoreController::streamNotesWidth() const
{
    return clampPanelWidth(_chatBehaviorSettings.streamNotesWidth());
}
double DesktopCoreController::streamMusicWidth() const
{
    return clampPanelWidth(_chatBehaviorSettings.streamMusicWidth());
}
double DesktopCoreController::streamImportantWidth() const
{
    return clampPanelWidth(_chatBehaviorSettings.streamImportantWidth());
}

void DesktopCoreController::storeWidth(double stored, double width,
                                       std::optional<double> ChatBehaviorSettings::Changes::*field)
{
    const double clamped = clampPanelWidth(width);
    if (std::isfinite(stored) && std::abs(clamped - stored) < controllerWidthTolerance)
        return;
    ChatBehaviorSettings::Changes changes;
    changes.*field = clamped;
    updateChatBehaviorSettings(changes);
}

void DesktopCoreController::setStreamRankingsWidth(double width)
{
    storeWidth(_chatBehaviorSettings.streamRankingsWidth(), width, &ChatBehaviorSettings::Changes::streamRankingsWidth);
}
void DesktopCoreController::setStreamLiveColumnWidth(double width)
{
    storeWidth(_chatBehaviorSettings.streamLiveColumnWidth(), width,
               &ChatBehaviorSettings::Changes::streamLiveColumnWidth);
}
void DesktopCoreController::setStreamNotesWidth(double width)
{
    storeWidth(_chatBehaviorSettings.streamNotesWidth(), width, &ChatBehaviorSettings::Changes::streamNotesWidth);
}
void DesktopCoreController::setStreamMusicWidth(double width)
{
    storeWidth(_chatBehaviorSettings.streamMusicWidth(), width, &ChatBehaviorSettings::Changes::streamMusicWidth);
}
void DesktopCoreController::setStreamImportantWidth(double width)
{
    storeWidth(_chatBehaviorSettings.streamImportantWidth(), width,
               &ChatBehaviorSettings::Changes::streamImportantWidth);
}

std::optional<double> DesktopCoreController::streamLeftColumnTopHeight() const
{
    return _chatBehaviorSettings.streamTopLikersHeight();
}
std::optional<double> DesktopCoreController::streamRightColumnTopHeight() const
{
    return _chatBehaviorSettings.streamLiveViewersHeight();
}

void DesktopCoreController::setStreamLeftColumnTopHeight(double height)
{
    const double clamped = clampPanelHeight(height);
    if (_chatBehaviorSettings.streamTopLikersHeight().value_or(-1) == clamped)
        return;
    updateChatBehaviorSettings({.streamTopLikersHeight = clamped});
}

void DesktopCoreController::setStreamRightColumnTopHeight(double height)
{
    const double clamped = clampPanelHeight(height);
    if (_chatBehaviorSettings.streamLiveViewersHeight().value_or(-1) == clamped)
        return;
    updateChatBehaviorSettings({.streamLiveViewersHeight = clamped});
}

void DesktopCoreController::setShowNotesPanel(bool show)
{
    if (_chatBehaviorSettings.showNotesPanel() != show)
        updateChatBehaviorSettings({.showNotesPanel = show});
}
void DesktopCoreController::setShowEventsPanel(bool show)
{
    if (_chatBehaviorSettings.showEventsPanel() != show)
        updateChatBehaviorSettings({.showEventsPanel = show});
}
void DesktopCoreController::setShowTwitchSharedChatMessages(bool show)
{
    if (_chatBehaviorSettings.showTwitchSharedChatMessages() != show)
        updateChatBehaviorSettings({.showTwitchSharedChatMessages = show});
}
void DesktopCoreController::setShowModerationEventsInChat(bool show)
{
    if (_chatBehaviorSettings.showModerationEventsInChat() != show)
        updateChatBehaviorSettings({.showModerationEventsInChat = show});
}
void DesktopCoreController::setShowPlatformBadgesInChat(bool show)
{
    if (_chatBehaviorSettings.showPlatformBadgesInChat() != show)
        updateChatBehaviorSettings({.showPlatformBadgesInChat = show});
}

bool DesktopCoreController::canConfigureTikTokPanels() const
{
    const TikTokRuntimeController &tiktok = *_wiring->tiktokRuntime;
    return (tiktok.linkState().linked() && !tiktok.linkState().reauthorizationRequired()) ||
           tiktok.testTarget().has_value();
}

bool DesktopCoreController::showTopLikersPanel() const
{
    return (canConfigureTikTokPanels() || _demoData) && _chatBehaviorSettings.showTopLikersPanel();
}
bool DesktopCoreController::showTopDonatorsPanel() const
{
    return (canConfigureTikTokPanels() || _demoData) && _chatBehaviorSettings.showTopDonatorsPanel();
}
bool DesktopCoreController::showLiveViewersPanel() const
{
    return (canConfigureTikTokPanels() || _demoData) && _chatBehaviorSettings.showLiveViewersPanel();
}
bool DesktopCoreController::shouldShowTopLikersPanel() const { return showTopLikersPanel(); }
bool DesktopCoreController::shouldShowTopDonatorsPanel() const { return showTopDonatorsPanel(); }
bool DesktopCoreController::shouldShowLiveViewersPanel() const { return showLiveViewersPanel(); }

void DesktopCoreController::setTikTokPanelShown(bool show, bool current,
                                                std::optional<bool> ChatBehaviorSettings::Changes::*field)
{
    if (show && !canConfigureTikTokPanels() && !_demoData)
        return;
    if (current == show && _chatBehaviorSettings.tiktokPanelVisibilityConfigured())
        return;
    ChatBehaviorSettings::Changes changes;
    changes.*field = show;
    changes.tiktokPanelVisibilityConfigured = true;
    updateChatBehaviorSettings(changes);
}

void DesktopCoreController::setShowTopLikersPanel(bool show)
{
    setTikTokPanelShown(show, _chatBehaviorSettings.showTopLikersPanel(),
                        &ChatBehaviorSettings::Changes::showTopLikersPanel);
}
void DesktopCoreController::setShowTopDonatorsPanel(bool show)
{
    setTikTokPanelShown(show, _chatBehaviorSettings.showTopDonatorsPanel(),
                        &ChatBehaviorSettings::Changes::showTopDonatorsPanel);
}
void DesktopCoreController::setShowLiveViewersPanel(bool show)
{
    setTikTokPanelShown(show, _chatBehaviorSettings.showLiveViewersPanel(),
                        &ChatBehaviorSettings::Changes::showLiveViewersPanel);
}

void DesktopCoreController::initializeTikTokPanelVisibilityIfNeeded()
{
    if (_disposed || !canConfigureTikTokPanels() || _chatBehaviorSettings.tiktokPanelVisibilityConfigured())
        return;
    ChatBehaviorSettings::Changes changes{.tiktokPanelVisibilityConfigured = true};
    if (!_chatBehaviorSettings.showTopLikersPanel() && !_chatBehaviorSettings.showTopDonatorsPanel() &&
        !_chatBehaviorSettings.showLiveViewersPanel()) {
        changes.showTopLikersPanel = true;
        changes.showTopDonatorsPanel = true;
        changes.showLiveViewersPanel = true;
    }
    updateChatBehaviorSettings(changes);
}

StreamPanelOrder DesktopCoreController::streamWorkspacePanelOrder() const
{
    return _chatBehaviorSettings.streamWorkspacePanelOrder();
}

void DesktopCoreController::swapStreamWorkspacePanels(StreamWorkspacePanel first, StreamWorkspacePanel second)
{
    StreamPanelOrder order = _chatBehaviorSettings.streamWorkspacePanelOrder();
    const qsizetype a = order.indexOf(first);
    const qsizetype b = order.indexOf(second);
    if (first == second || a < 0 || b < 0)
        return;
    order.swapItemsAt(a, b);
    updateChatBehaviorSettings({.streamWorkspacePanelOrder = order});
}

void DesktopCoreController::moveStreamWorkspacePanel(StreamWorkspacePanel dragged, StreamWorkspacePanel target,
                                                     StreamPanelDropZone zone)
{
    if (zone == StreamPanelDropZone::swap) {
        swapStreamWorkspacePanels(dragged, target);
        return;
    }
    const StreamPanelOrder current = _chatBehaviorSettings.streamWorkspacePanelOrder();
    const qsizetype from = current.indexOf(dragged);
    const qsizetype to = current.indexOf(target);
    if (from < 0 || to < 0 || current.size() != 4)
        return;
    StreamPanelOrder order = current;
    if (zone == StreamPanelDropZone::left || zone == StreamPanelDropZone::right) {
        QSet<StreamWorkspacePanel> visible;
        if (shouldShowTopLikersPanel())
            visible << StreamWorkspacePanel::topLikers;
        if (shouldShowTopDonatorsPanel())
            visible << StreamWorkspacePanel::topDonators;
        if (shouldShowLiveViewersPanel())
            visible << StreamWorkspacePanel::liveViewers;
        if (showEventsPanel())
            visible << StreamWorkspacePanel::events;
        order = StreamWorkspaceSidePlacement::move(current, dragged, target, visible, zone);
    } else {
        const qsizetype targetColumn = to / 2;
        const qsizetype destination = targetColumn * 2 + (zone == StreamPanelDropZone::above ? 0 : 1);
        if (from == destination)
            return;
        const qsizetype draggedColumn = from / 2;
        if (draggedColumn == targetColumn) {
            order.swapItemsAt(from, destination);
        } else {
            const StreamWorkspacePanel targetTop = current[targetColumn * 2];
            const StreamWorkspacePanel targetBottom = current[targetColumn * 2 + 1];
            const StreamWorkspacePanel partner = current[draggedColumn * 2 + (from % 2 == 0 ? 1 : 0)];
            if (zone == StreamPanelDropZone::above) {
                order[targetColumn * 2] = dragged;
                order[targetColumn * 2 + 1] = targetTop;
            } else {
                order[targetColumn * 2] = targetTop;
                order[targetColumn * 2 + 1] = dragged;
            }
            order[draggedColumn * 2] = partner;
            order[draggedColumn * 2 + 1] = targetBottom;
        }
    }
    if (order == current)
        return;
    updateChatBehaviorSettings({.streamWorkspacePanelOrder = order});
}

bool DesktopCoreController::showMusicWorkspacePanel() const
{
    return _parts->musicRequests->settings().showWorkspacePanel();
}

QCoro::Task<void> DesktopCoreController::setShowMusicWorkspacePanel(bool show)
{
    MusicRequestSettings::Changes changes;
    changes.showWorkspacePanel = show;
    co_await _parts->musicRequests->updateSettings(_parts->musicRequests->settings().copyWith(changes));
}

void DesktopCoreController::setStreamerImportantMessagesVisible(bool visible)
{
    if (_streamerImportantMessagesVisible == visible)
        return;
    _streamerImportantMessagesVisible = visible;
    relayUpdate();
    notifyUnlessShutDown();
}

// --- Viewers and messages ----------------------------------------------------------

PlatformUser DesktopCoreController::resolveUser(const PlatformUser &user) const
{
    PlatformUser base = user;
    if (user.platform() == StreamPlatform::twitch && _parts->twitch)
        base = _parts->twitch->resolveCachedUser(user);
    const ResolvedPlatformUser resolved = _parts->runtime->identityResolver().resolve(base);
    return PlatformUser(base.platform(), base.platformUserId(), resolved.displayName(), base.avatarUrl(), base.roles(),
                        base.badges());
}

QString DesktopCoreController::eventSummary(const UnifiedEvent &event) const
{
    if (!event.payload())
        return QString();
    if (const auto *moderation = dynamic_cast<const ModerationPayload *>(event.payload().get());
        moderation && moderation->targetUser()) {
        const PlatformUser &target = *moderation->targetUser();
        const ResolvedPlatformUser resolved = _parts->runtime->identityResolver().resolve(target);
        QString name = resolved.displayName();
        if (resolved.displayName() != target.displayName())
            name += QStringLiteral(" (") + target.displayName() + QStringLiteral(")");
        return moderation->summaryForTarget(name);
    }
    return event.payload()->summary();
}

QString DesktopCoreController::resolvePlatformMediaUrl(const QString &url) const
{
    return _parts->mediaUrlResolver->resolve(url);
}

bool DesktopCoreController::isMessageImportant(const UnifiedEvent &event) const
{
    if (_demoData)
        return _demoImportantIds.contains(event.eventId());
    return _parts->runtime->messageImportanceController().isImportant(event.eventId());
}

QCoro::Task<void> DesktopCoreController::setMessageImportant(QString eventId, bool important)
{
    if (_demoData && eventId.startsWith(QStringLiteral("demo-"))) {
        if (important)
            _demoImportantIds.insert(eventId);
        else
            _demoImportantIds.remove(eventId);
        notifyUnlessShutDown();
        co_return;
    }
    co_await _parts->runtime->messageImportanceController().setImportant(eventId, important);
}

QList<UnifiedEvent> DesktopCoreController::importantMessagesForWorkspace() const
{
    QList<UnifiedEvent> important;
    if (_demoData) {
        for (const UnifiedEvent &event : _demoData->events)
            if (_demoImportantIds.contains(event.eventId()) && shouldShowEventInStreamWorkspace(event))
                important << event;
        std::sort(important.begin(), important.end(),
                  [](const UnifiedEvent &a, const UnifiedEvent &b) { return a.sequence() > b.sequence(); });
        return important;
    }
    for (const UnifiedEvent &event : _parts->runtime->messageImportanceController().importantEvents())
        if (shouldShowEventInStreamWorkspace(event))
            important << event;
    return important;
}

MessageModerationDisposition DesktopCoreController::messageModerationFor(const UnifiedEvent &event) const
{
    return _parts->runtime->messageModerationController().dispositionFor(event.eventId());
}

bool DesktopCoreController::isSpoilerRevealedForStreamer(const UnifiedEvent &event) const
{
    return _parts->runtime->messageModerationController().isSpoilerRevealedForStreamer(event.eventId());
}

void DesktopCoreController::revealSpoilerForStreamer(const QString &eventId)
{
    _parts->runtime->messageModerationController().revealSpoilerForStreamer(eventId);
}

QCoro::Task<void> DesktopCoreController::setDisposition(QString eventId, MessageModerationDisposition disposition)
{
    const LifetimeToken alive = _lifetime.token();
    co_await _parts->runtime->messageModerationController().setDisposition(eventId, disposition);
    if (!alive || disposition == MessageModerationDisposition::visible)
        co_return;
    co_await _wiring->speech->suppressEvent(eventId);
}

QCoro::Task<void> DesktopCoreController::hideMessage(QString eventId)
{
    co_await setDisposition(std::move(eventId), MessageModerationDisposition::hidden);
}

QCoro::Task<void> DesktopCoreController::markMessageAsSpoiler(QString eventId)
{
    co_await setDisposition(std::move(eventId), MessageModerationDisposition::spoiler);
}

QCoro::Task<void> DesktopCoreController::restoreMessage(QString eventId)
{
    co_await setDisposition(std::move(eventId), MessageModerationDisposition::visible);
}

std::optional<PinnedMessageState> DesktopCoreController::pinnedMessage() const
{
    if (_demoData)
        return std::nullopt;
    return _parts->runtime->pinnedMessageController().current();
}

QCoro::Task<void> DesktopCoreController::setPinnedMessage(QString text, std::chrono::milliseconds duration)
{
    _parts->runtime->pinnedMessageController().set(text, std::chrono::duration_cast<Clock::Duration>(duration));
    co_return;
}

QCoro::Task<void> DesktopCoreController::clearPinnedMessage()
{
    _parts->runtime->pinnedMessageController().clear();
    co_return;
}

std::optional<UserOverride> DesktopCoreController::userOverrideFor(const PlatformUser &user) const
{
    return _parts->runtime->identityResolver().overrideFor(user);
}

bool DesktopCoreController::isTtsEnabledFor(const PlatformUser &user) const
{
    const std::optional<UserOverride> found = userOverrideFor(user);
    return !found || found->ttsEnabled().value_or(true);
}

bool DesktopCoreController::isWidgetMessagesEnabledFor(const PlatformUser &user) const
{
    const std::optional<UserOverride> found = userOverrideFor(user);
    return !found || found->widgetMessagesEnabled().value_or(true);
}

bool DesktopCoreController::isMusicRequestsEnabledFor(const PlatformUser &user) const
{
    const std::optional<UserOverride> found = userOverrideFor(user);
    return !found || found->musicRequestsEnabled().value_or(true);
}

std::optional<QString> DesktopCoreController::ttsVoiceOverrideFor(const PlatformUser &user) const
{
    const std::optional<UserOverride> found = userOverrideFor(user);
    if (!found || !found->voiceOverride())
        return std::nullopt;
    const QString voice = found->voiceOverride()->trimmed();
    return voice.isEmpty() ? std::nullopt : std::optional<QString>(voice);
}

UserOverride DesktopCoreController::overrideSeed(const PlatformUser &user) const
{
    if (std::optional<UserOverride> existing = userOverrideFor(user))
        return *existing;
    return UserOverride(user.platform(), user.platformUserId());
}

void DesktopCoreController::commitUserOverride(const UserOverride &override)
{
    IdentityResolver &identities = _parts->runtime->identityResolver();
    if (!override.customName() && !override.ttsEnabled() && !override.widgetMessagesEnabled() &&
        !override.musicRequestsEnabled() && !override.voiceOverride())
        identities.removeOverride(override.key());
    else
        identities.upsertOverride(override);
}

QCoro::Task<void> DesktopCoreController::saveUserPreferences(PlatformUser user, std::optional<QString> customName,
                                                             bool ttsEnabled, bool widgetMessagesEnabled,
                                                             bool musicRequestsEnabled)
{
    saveUserPreferencesNow(user, std::move(customName), ttsEnabled, widgetMessagesEnabled, musicRequestsEnabled);
    co_return;
}

void DesktopCoreController::saveUserPreferencesNow(const PlatformUser &user, std::optional<QString> customName,
                                                   bool ttsEnabled, bool widgetMessagesEnabled,
                                                   std::optional<bool> musicRequestsEnabled)
{
    const QString nameBefore = resolveUser(user).displayName();
    const bool speechBefore = isTtsEnabledFor(user);
    const bool musicBefore = isMusicRequestsEnabledFor(user);
    if (customName) {
        const QString name = ensureWellFormedUnicode(*customName).trimmed();
        customName = name.isEmpty() ? std::nullopt : std::optional<QString>(name);
    }
    const auto falseOrNone = [](bool value) { return value ? std::nullopt : std::optional<bool>(false); };
    commitUserOverride(overrideSeed(user).copyWith({
        .customName = customName,
        .ttsEnabled = falseOrNone(ttsEnabled),
        .widgetMessagesEnabled = falseOrNone(widgetMessagesEnabled),
        .musicRequestsEnabled = falseOrNone(musicRequestsEnabled.value_or(musicBefore)),
    }));
    if (resolveUser(user).displayName() != nameBefore || isTtsEnabledFor(user) != speechBefore)
        _wiring->speech->refreshUser(user);
    notifyUnlessShutDown();
}

QCoro::Task<void> DesktopCoreController::setUserTtsVoiceOverride(PlatformUser user, std::optional<QString> voiceId)
{
    if (voiceId) {
        const QString trimmed = voiceId->trimmed();
        voiceId = trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
    }
    if (voiceId == ttsVoiceOverrideFor(user))
        co_return;
    commitUserOverride(overrideSeed(user).copyWith({.voiceOverride = voiceId}));
    _wiring->speech->refreshUser(user);
    notifyUnlessShutDown();
}

QStringList DesktopCoreController::blacklistWords() const
{
    QStringList words = _parts->runtime->policyEngine().blacklist();
    words.sort();
    return words;
}

void DesktopCoreController::publishBlacklistChange()
{
    relayUpdate();
    notifyUnlessShutDown();
}

QCoro::Task<void> DesktopCoreController::addBlacklistWord(QString word)
{
    const QString normalized = BlacklistRule::normalize(word);
    PolicyEngine &policy = _parts->runtime->policyEngine();
    if (policy.blacklist().contains(normalized))
        co_return;
    const LifetimeToken alive = _lifetime.token();
    co_await _parts->blacklistStore->add(normalized);
    if (!alive)
        co_return;
    policy.addBlacklistWord(normalized);
    publishBlacklistChange();
}

QCoro::Task<void> DesktopCoreController::updateBlacklistWord(QString oldWord, QString newWord)
{
    const QString previous = BlacklistRule::normalize(oldWord);
    const QString next = BlacklistRule::normalize(newWord);
    if (previous == next)
        co_return;
    PolicyEngine &policy = _parts->runtime->policyEngine();
    if (!policy.blacklist().contains(previous))
        throw StateError(QStringLiteral("Blacklist word does not exist."));
    const LifetimeToken alive = _lifetime.token();
    co_await _parts->blacklistStore->replace(previous, next);
    if (!alive)
        co_return;
    policy.removeBlacklistWord(previous);
    policy.addBlacklistWord(next);
    publishBlacklistChange();
}

QCoro::Task<void> DesktopCoreController::removeBlacklistWord(QString word)
{
    const QString normalized = BlacklistRule::normalize(word);
    PolicyEngine &policy = _parts->runtime->policyEngine();
    if (!policy.blacklist().contains(normalized))
        co_return;
    const LifetimeToken alive = _lifetime.token();
    co_await _parts->blacklistStore->remove(normalized);
    if (!alive)
        co_return;
    policy.removeBlacklistWord(normalized);
    publishBlacklistChange();
}

// --- Speech --------------------------------------------------------------------

bool DesktopCoreController::TtsSettingsUiState::operator==(const TtsSettingsUiState &other) const
{
    return enabled == other.enabled && speakModerationEvents == other.speakModerationEvents &&
           textSettings == other.textSettings;
}

DesktopCoreController::TtsSettingsUiState DesktopCoreController::captureTtsSettingsUiState() const
{
    return {_wiring->speech ? _wiring->speech->snapshot().enabled : false,
            _wiring->speech ? _wiring->speech->speakModerationEvents() : false,
            _wiring->speech ? _wiring->speech->textSettings() : TtsTextSettings()};
}

TtsController &DesktopCoreController::ttsController() const { return *_wiring->speech; }
TtsVoiceCatalogController &DesktopCoreController::ttsVoiceCatalog() const { return *_wiring->voiceCatalog; }

TtsSnapshot DesktopCoreController::ttsSnapshot() const { return _wiring->speech->snapshot(); }

QString DesktopCoreController::globalTtsProviderId() const
{
    const TtsProviderPreferences &preferences = _wiring->voiceCatalog->preferences();
    return preferences.providerSelectionExplicit() ? preferences.globalProviderId()
                                                   : QStringLiteral("lumora-standard");
}

bool DesktopCoreController::shouldPromptForMainTtsSetup() const
{
    return !_wiring->voiceCatalog->preferences().mainTtsSetupPromptShown();
}

QCoro::Task<void> DesktopCoreController::markMainTtsSetupPromptShown()
{
    co_await _wiring->voiceCatalog->markMainTtsSetupPromptShown();
}

QCoro::Task<void> DesktopCoreController::appendToNote(QString noteId, QString text)
{
    _parts->notes->append(noteId, text);
    co_return;
}

bool DesktopCoreController::isTtsMusicCommand(const QString &text) const
{
    if (_parts->musicRequests && _parts->musicRequests->isMusicCommandText(text))
        return true;
    const QString normalized = text.trimmed().toLower();
    const SpotifyRequestSettings &spotify = _parts->spotifyRequests->settings();
    for (const QString &command : QStringList{spotify.requestCommand(), spotify.revokeCommand(), spotify.skipCommand()}) {
        const QString prefix = command.trimmed().toLower();
        if (prefix.isEmpty())
            continue;
        if (normalized == prefix || (normalized.startsWith(prefix) && normalized.size() > prefix.size() &&
                                     normalized.at(prefix.size()).isSpace()))
            return true;
    }
    return false;
}

QString DesktopCoreController::speechLanguagePrimary() const
{
    const QString code = _wiring->voiceCatalog->preferences().globalLanguageCode().value_or(QStringLiteral("en"));
    return code.split(QRegularExpression(QStringLiteral("[-_]"))).value(0).toLower();
}

QList<WindowsSapiVoice> DesktopCoreController::windowsTtsVoicesForLanguage() const
{
    const QString language = speechLanguagePrimary();
    QList<WindowsSapiVoice> voices;
    for (const WindowsSapiVoice &voice : _windowsVoices)
        if (voice.locale.split(QRegularExpression(QStringLiteral("[-_]"))).value(0).toLower() == language)
            voices << voice;
    return voices;
}

std::optional<QString> DesktopCoreController::resolveWindowsTtsVoice(const std::optional<QString> &requested) const
{
    const QList<WindowsSapiVoice> voices = windowsTtsVoicesForLanguage();
    if (voices.isEmpty())
        return std::nullopt;
    const auto baseName = [](QString name) {
        name = name.trimmed();
        if (name.endsWith(QStringLiteral(" Desktop"), Qt::CaseInsensitive))
            name.chop(8);
        return name.toLower();
    };
    for (const std::optional<QString> &candidate : {requested, _wiring->voiceCatalog->preferences().windowsVoiceId()}) {
        if (!candidate || candidate->trimmed().isEmpty())
            continue;
        for (const WindowsSapiVoice &voice : voices)
            if (voice.id == *candidate)
                return voice.id;
        if (candidate->startsWith(QStringLiteral("windows:"))) {
            const QString wanted = baseName(candidate->mid(8));
            for (const WindowsSapiVoice &voice : voices)
                if (baseName(voice.name) == wanted)
                    return voice.id;
        }
    }
    return voices.first().id;
}

std::optional<QString> DesktopCoreController::voiceFor(const PlatformUser &user) const
{
    const QString provider = globalTtsProviderId();
    if (provider == QStringLiteral("gemini"))
        return _geminiSettings.chatVoiceId();
    if (provider == QStringLiteral("windows"))
        return resolveWindowsTtsVoice(ttsVoiceOverrideFor(user));
    return _wiring->voiceCatalog->resolveEffectiveVoice(ttsVoiceOverrideFor(user));
}

QCoro::Task<void> DesktopCoreController::refreshWindowsTtsVoices()
{
    const LifetimeToken alive = _lifetime.token();
    _windowsTtsVoicesLoading = true;
    try {
        QList<WindowsSapiVoice> voices = co_await _wiring->windowsProvider->listVoices();
        if (!alive)
            co_return;
        _windowsVoices = std::move(voices);
        _windowsTtsError.reset();
    } catch (...) {
        if (!alive)
            co_return;
        _windowsTtsError = exceptionText(std::current_exception());
    }
    _windowsTtsVoicesLoading = false;
    if (_disposed)
        co_return;
    _wiring->speech->refreshPreparedRequests();
    bump(*_ttsSettingsRevision);
    notify();
}

void DesktopCoreController::handleCatalogChanged()
{
    if (_disposed)
        return;
    _wiring->speech->refreshPreparedRequests();
    startDetached(ensureValidSummaryVoice());
    relayUpdate();
    bump(*_ttsSettingsRevision);
    bump(*_summaryRuntimeRevision);
    notify();
}

void DesktopCoreController::handleTtsTemporarilyUnavailable()
{
    if (_disposed)
        return;
    const QString text = QStringLiteral("Standard TTS is temporarily unavailable. Please try again later.");
    _statusMessage = text;
    if (globalTtsProviderId() == QStringLiteral("lumora-standard") && _wiring->speech->snapshot().enabled)
        startDetached(_wiring->speech->setEnabled(false));
    bump(*_ttsSettingsRevision);
    notify();
}

QCoro::Task<void> DesktopCoreController::setTtsEnabled(bool enabled)
{
    if (enabled && globalTtsProviderId() == QStringLiteral("gemini") && !_geminiApiKey) {
        _statusMessage = QStringLiteral("Connect Gemini in TTS settings before enabling chat speech.");
        notify();
        co_return;
    }
    co_await _wiring->speech->setEnabled(enabled);
}

QCoro::Task<void> DesktopCoreController::clearTtsQueue()
{
    const LifetimeToken alive = _lifetime.token();
    co_await _wiring->summaryVoice->clear();
    if (!alive)
        co_return;
    co_await _wiring->speech->clear();
}

QCoro::Task<void> DesktopCoreController::skipCurrentTts()
{
    if (speechSkipTakesSummary(_wiring->speech->snapshot(), _wiring->summaryVoice->isSpeaking())) {
        co_await _wiring->summaryVoice->skipCurrent();
        co_return;
    }
    co_await _wiring->speech->skipCurrent();
}

QList<std::pair<QString, QString>> DesktopCoreController::ttsVoiceOptions() const
{
    QList<std::pair<QString, QString>> options;
    if (globalTtsProviderId() == QStringLiteral("windows")) {
        for (const WindowsSapiVoice &voice : windowsTtsVoicesForLanguage())
            options.append({voice.id, voice.name});
        return options;
    }
    const TtsVoiceCatalogController &catalog = *_wiring->voiceCatalog;
    const bool severalTiers = catalog.selectableTiers().size() > 1;
    const QList<VoiceDescriptor> voices = catalog.filteredVoices();
    QHash<QString, int> shortNameCounts;
    for (const VoiceDescriptor &voice : voices)
        ++shortNameCounts[voice.shortName()];
    for (const VoiceDescriptor &voice : voices) {
        // The short name; its region when the name is shared ("GB" reads
        // "UK"); the tier when there is a choice of tiers.
        QString label = voice.shortName();
        const std::optional<QString> region = voice.regionCode();
        if (shortNameCounts.value(voice.shortName()) > 1 && region && !region->isEmpty())
            label += QStringLiteral(" · ") + (*region == QStringLiteral("GB") ? QStringLiteral("UK") : *region);
        if (severalTiers) {
            const std::optional<TtsVoiceTier> tier = catalog.tierById(voice.tierId());
            label += QStringLiteral(" · ") + (tier ? tier->label : voice.tierId());
        }
        options.append({voice.id(), label});
    }
    return options;
}

QString DesktopCoreController::ttsVoiceLabel(const QString &voiceId) const
{
    for (const WindowsSapiVoice &voice : _windowsVoices)
        if (voice.id == voiceId)
            return voice.name;
    for (const auto &[id, label] : ttsVoiceOptions())
        if (id == voiceId)
            return label;
    const std::optional<VoiceDescriptor> known = _wiring->voiceCatalog->voiceById(voiceId);
    return (known ? known->shortName() : voiceId) + QStringLiteral(" (unavailable)");
}

std::optional<QString> DesktopCoreController::globalTtsVoiceId() const
{
    if (globalTtsProviderId() == QStringLiteral("windows"))
        return resolveWindowsTtsVoice(std::nullopt);
    return _wiring->voiceCatalog->preferences().globalVoiceId();
}

// --- Summary -------------------------------------------------------------------

bool DesktopCoreController::summaryEnabled() const { return _parts->summary->settings().enabled(); }

QString DesktopCoreController::summaryTriggerModeId() const
{
    return _parts->summary->settings().triggerMode() == SummaryTriggerMode::interval ? QStringLiteral("interval")
                                                                                     : QStringLiteral("message_count");
}

QString DesktopCoreController::summaryGenerationState() const
{
    return toName(_parts->summary->snapshot().state);
}

int DesktopCoreController::summaryMessageThreshold() const { return _parts->summary->settings().messageThreshold(); }
int DesktopCoreController::summaryIntervalMinutes() const { return _parts->summary->settings().intervalMinutes(); }
int DesktopCoreController::summaryCollectedMessages() const { return _parts->summary->snapshot().pendingCount; }

double DesktopCoreController::summaryProgress() const
{
    const SummarySettings &settings = _parts->summary->settings();
    if (settings.triggerMode() != SummaryTriggerMode::messageCount || settings.messageThreshold() <= 0)
        return 0;
    return std::clamp(double(summaryCollectedMessages()) / settings.messageThreshold(), 0.0, 1.0);
}

std::optional<QString> DesktopCoreController::summaryError() const { return _parts->summary->snapshot().lastError; }

QCoro::Task<void> DesktopCoreController::generateSummaryNow() { co_await _parts->summary->generateNow(); }

QCoro::Task<void> DesktopCoreController::setSummaryEnabled(bool enabled)
{
    co_await _parts->summary->updateSettings(_parts->summary->settings().copyWith({.enabled = enabled}));
}

// --- Demo data -------------------------------------------------------------------

QCoro::Task<void> DesktopCoreController::loadDemoData()
{
    const LifetimeToken alive = _lifetime.token();
    co_await clearTtsQueue();
    if (!alive)
        co_return;
    co_await setTtsEnabled(false);
    if (!alive)
        co_return;
    co_await setSummaryEnabled(false);
    if (!alive)
        co_return;
    MusicRequestCoordinator &music = *_parts->musicRequests;
    if (!music.demoSnapshot() && music.hasManagedPlayback() && !music.playbackPaused()) {
        co_await music.togglePlaybackPause();
        if (!alive)
            co_return;
    }
    _demoData = DemoWorkspaceData::build(_environment.clock->now());
    const QStringList important = DemoWorkspaceData::initialImportantIds();
    _demoImportantIds = QSet<QString>(important.begin(), important.end());
    music.setDemoSnapshot(_demoData->music);
    _statusMessage.reset();
    relayUpdate();
    bump(*_demoDataRevision);
    notifyUnlessShutDown();
}

void DesktopCoreController::clearDemoData()
{
    if (!_demoData)
        return;
    _demoData.reset();
    _demoImportantIds.clear();
    _parts->musicRequests->clearDemoSnapshot();
    relayUpdate();
    bump(*_demoDataRevision);
    notifyUnlessShutDown();
}

// --- Hotkeys ---------------------------------------------------------------------

void DesktopCoreController::wireHotkeys()
{
    LumoraHotkeyController::Handlers handlers;
    handlers[LumoraHotkeyAction::toggleTts] = [this] { return setTtsEnabled(!_wiring->speech->snapshot().enabled); };
    handlers[LumoraHotkeyAction::skipTts] = [this] { return skipCurrentTts(); };
    handlers[LumoraHotkeyAction::clearTtsQueue] = [this] { return clearTtsQueue(); };
    handlers[LumoraHotkeyAction::addStreamMarker] = [this]() -> QCoro::Task<void> {
        requestQuickStreamMarker();
        co_return;
    };
    handlers[LumoraHotkeyAction::toggleOverlay] = [this]() -> QCoro::Task<void> {
        if (std::function<QCoro::Task<void>()> hook = toggleOverlayHook)
            co_await hook();
    };
    LumoraHotkeyPreferencesStore *store = _parts->hotkeyStore.get();
    _wiring->hotkeys = std::make_unique<LumoraHotkeyController>(
        _parts->hotkeyBackend, std::move(handlers), *_parts->hotkeyPreferences,
        [store](LumoraHotkeyPreferences preferences) { return store->write(std::move(preferences)); },
        *_environment.clock, *_environment.translator);
    connect(_wiring->hotkeys.get(), &LumoraHotkeyController::changed, this, [this] {
        if (_disposed)
            return;
        bump(*_hotkeysRevision);
        notify();
    });
}

void DesktopCoreController::requestQuickStreamMarker()
{
    const std::optional<LumoraSession> active = activeSession();
    if (!active) {
        _statusMessage = QStringLiteral("Start or connect to a live stream before adding a marker.");
    } else {
        const qint64 sequence = ++_quickStreamMarkerSequence;
        _quickStreamMarkerRequest =
            StreamMarkerQuickAddRequest{sequence, active->sessionId(), _environment.clock->now()};
    }
    notifyUnlessShutDown();
}

// --- Overlay widgets and moderators ------------------------------------------------

QList<UnifiedEvent> DesktopCoreController::liveEventsForWidgets() const
{
    return _projection ? _projection->events() : QList<UnifiedEvent>();
}

WidgetRuntimeStatus DesktopCoreController::widgetRuntimeStatus() const { return _parts->widgets->runtimeStatus(); }

void DesktopCoreController::installWidgetHostStarter()
{
    _widgetHostStarter = [this]() -> QCoro::Task<void> {
        const LifetimeToken alive = _lifetime.token();
        try {
            co_await _parts->widgets->startHost();
        } catch (...) {
            if (alive && !_disposed)
                handleCoreError(CoreRuntimeError(CoreRuntimeErrorSource::widgetRuntime, std::nullopt,
                                                 std::current_exception()));
        }
        if (!alive || _disposed)
            co_return;
        relayUpdate();
        notify();
    };
}

QCoro::Task<void> DesktopCoreController::initializeModeratorProjection()
{
    LumoraCoreRuntime &core = *_parts->runtime;
    SessionManager *sessions = &core.sessionManager();
    Clock &clock = *_environment.clock;
    auto projection = std::make_unique<ModeratorLiveProjection>(
        [sessions] { return sessions->activeSessionId(); },
        [this](const UnifiedEvent &event) {
            return LiveWorkspaceEventProjectionPolicy::allows(realConnectionFor(event.platform()), event,
                                                              _projection ? _projection->projectedSessionId()
                                                                          : std::nullopt);
        },
        core.eventBus(),
        [this, &clock]() {
            const StreamEventsPanelProjectionResult result =
                StreamEventsPanelProjection::project(liveEventsForWidgets(), clock.now());
            return ModeratorEventsPanel{result.events, result.nextDeadline};
        },
        core.eventRepository(), core.identityResolver(), [this] { return liveEventsForWidgets(); },
        core.messageImportanceController(), core.messageModerationController(),
        [sessions](QObject *context, std::function<void(const std::optional<QString> &)> listener) {
            return QObject::connect(sessions, &SessionManager::activeSessionChanged, context,
                                    [listener](const std::optional<LumoraSession> &session) {
                                        listener(session ? std::optional<QString>(session->sessionId())
                                                         : std::nullopt);
                                    });
        },
        clock);
    ModeratorLiveProjection &built = *projection;
    _parts->moderatorProjection = std::move(projection);
    co_await built.initialize();
}

void DesktopCoreController::startModerationRelay()
{
    _moderationTarget = std::make_unique<DesktopCoreModerationTarget>(*this);
    _relayCommands = std::make_unique<ModerationRelayCommandHandler>(*_moderationTarget);
    ModerationRelayCommandHandler *handler = _relayCommands.get();
    const Translator *translator = _environment.translator;
    _wiring->moderationRelay = std::make_unique<ModerationRelayController>(
        std::make_unique<ModerationRelayApi>(_environment.apiBaseUrl, _auth.accessTokenProvider(), *_environment.clock),
        [handler](ModerationRelayCommand command) { return handler->handle(std::move(command)); },
        moderatorRuntimeState(), std::move(_parts->moderatorProjection), *_environment.clock,
        [translator](const QString &key) { return translator ? translator->text(key) : key; });
    connect(_wiring->moderationRelay.get(), &ModerationRelayController::changed, this,
            [this] { notifyUnlessShutDown(); });
    _wiring->moderationRelay->start();
}

QCoro::Task<void> DesktopCoreController::refreshGeminiVoices(bool force)
{
    if (!_geminiApiKey)
        co_return;
    if (_geminiVoicesInFlight) {
        co_await _geminiVoicesInFlight->wait();
        co_return;
    }
    if (!GeminiVoiceCatalogCachePolicy::needsFetch(force, !_geminiVoices.isEmpty(), _geminiVoicesFetchedAt,
                                                   _environment.clock->now()))
        co_return;
    const LifetimeToken alive = _lifetime.token();
    const std::optional<QString> keyInUse = _geminiApiKey;
    auto inFlight = std::make_shared<Completion>();
    _geminiVoicesInFlight = inFlight;
    bool keyChanged = false;
    try {
        QList<GeminiVoice> voices = co_await _wiring->geminiChatProvider->listVoices();
        if (!alive)
            co_return;
        // A result for a key that was disconnected or replaced meanwhile is dropped.
        keyChanged = _geminiApiKey != keyInUse;
        if (!keyChanged) {
            adoptGeminiVoices(std::move(voices));
            // A Gemini summary voice that is no longer listed becomes the first one.
            const std::optional<QString> summaryVoice = _parts->summary->settings().voiceId();
            if (summaryVoice && summaryVoice->startsWith(QStringLiteral("gemini:")) && !_geminiVoices.isEmpty() &&
                std::none_of(_geminiVoices.begin(), _geminiVoices.end(),
                             [&](const GeminiVoice &voice) { return voice.id == *summaryVoice; })) {
                const QString first = _geminiVoices.first().id;
                co_await setSummaryVoice(first);
                if (!alive)
                    co_return;
            }
        }
    } catch (...) {
        if (!alive)
            co_return;
        keyChanged = _geminiApiKey != keyInUse;
        if (!keyChanged)
            _geminiVoicesError = exceptionText(std::current_exception());
    }
    _geminiVoicesInFlight.reset();
    inFlight->complete();
    if (_disposed || keyChanged)
        co_return;
    bump(*_summarySettingsRevision);
    bump(*_ttsSettingsRevision);
    notify();
}

// --- Stream markers and history ---------------------------------------------------

void DesktopCoreController::upsertWorkspaceMarker(const StreamMarker &marker)
{
    QList<StreamMarker> &markers = _wiring->workspaceMarkers;
    bool replaced = false;
    for (StreamMarker &existing : markers)
        if (existing.markerId() == marker.markerId()) {
            existing = marker;
            replaced = true;
        }
    if (!replaced)
        markers << marker;
    std::stable_sort(markers.begin(), markers.end(),
                     [](const StreamMarker &a, const StreamMarker &b) { return a.markedAt() < b.markedAt(); });
}

QCoro::Task<StreamMarker> DesktopCoreController::createStreamMarker(std::chrono::microseconds adjustment,
                                                                    UtcTime capturedAt,
                                                                    std::optional<QString> description,
                                                                    QString sessionId, StreamMarkerAuthor createdBy)
{
    const LifetimeToken alive = _lifetime.token();
    const std::optional<LumoraSession> session = co_await historySession(sessionId);
    if (!session)
        throw StateError(QStringLiteral("Lumora Session no longer exists."));
    StreamMarker marker =
        co_await _parts->markers->create(adjustment, capturedAt, std::move(createdBy), std::move(description), *session);
    if (alive && _projection && _projection->projectedSessionId() == sessionId) {
        upsertWorkspaceMarker(marker);
        relayUpdate();
        notifyUnlessShutDown();
    }
    co_return marker;
}

QCoro::Task<StreamMarker> DesktopCoreController::updateStreamMarker(std::chrono::microseconds adjustment,
                                                                    std::optional<QString> description,
                                                                    StreamMarker marker)
{
    const LifetimeToken alive = _lifetime.token();
    const std::optional<LumoraSession> session = co_await historySession(marker.sessionId());
    if (!session)
        throw StateError(QStringLiteral("Lumora Session no longer exists."));
    StreamMarker updated =
        co_await _parts->markers->update(adjustment, std::move(description), std::move(marker), *session);
    if (alive && _projection && _projection->projectedSessionId() == updated.sessionId()) {
        upsertWorkspaceMarker(updated);
        relayUpdate();
        notifyUnlessShutDown();
    }
    co_return updated;
}

QCoro::Task<void> DesktopCoreController::deleteStreamMarker(StreamMarker marker)
{
    const LifetimeToken alive = _lifetime.token();
    co_await _parts->markers->remove(marker.markerId());
    if (!alive || !_projection || _projection->projectedSessionId() != marker.sessionId())
        co_return;
    _wiring->workspaceMarkers.removeIf(
        [&marker](const StreamMarker &existing) { return existing.markerId() == marker.markerId(); });
    relayUpdate();
    notifyUnlessShutDown();
}

QCoro::Task<QList<StreamMarker>> DesktopCoreController::streamMarkersForSession(QString sessionId)
{
    co_return co_await _parts->markers->forSession(std::move(sessionId));
}

QList<StreamMarkerPlatformTimestamp>
DesktopCoreController::previewStreamMarkerTimestampsForSession(std::chrono::microseconds adjustment,
                                                               UtcTime capturedAt, const LumoraSession &session) const
{
    return _parts->markers->previewTimestamps(adjustment, capturedAt, session);
}

QCoro::Task<QList<LumoraSession>> DesktopCoreController::historySessions(std::optional<qint64> startedBeforeUs,
                                                                         int limit)
{
    co_await _parts->runtime->sessionManager().pendingWrites();
    co_return co_await _parts->sessionRepository->page(limit, startedBeforeUs);
}

QCoro::Task<std::optional<LumoraSession>> DesktopCoreController::historySession(QString sessionId)
{
    co_await _parts->runtime->sessionManager().pendingWrites();
    co_return co_await _parts->sessionRepository->findById(std::move(sessionId));
}

QCoro::Task<QList<UnifiedEvent>> DesktopCoreController::historyEvents(QString sessionId,
                                                                     QList<UnifiedEventType> types,
                                                                     std::optional<qint64> beforeSequence)
{
    const std::optional<QList<UnifiedEventType>> wanted = types;
    co_return co_await _parts->eventRepository->pageForSession(std::move(sessionId), historyEventPageSize,
                                                              beforeSequence, wanted);
}

QCoro::Task<SessionEventStatistics> DesktopCoreController::historyStatistics(QString sessionId)
{
    co_return co_await _parts->eventRepository->statisticsForSession(std::move(sessionId));
}

QCoro::Task<LumoraSession> DesktopCoreController::mergeHistorySessions(QString sourceSessionId,
                                                                       QString targetSessionId)
{
    const LifetimeToken alive = _lifetime.token();
    LumoraCoreRuntime &core = *_parts->runtime;
    const std::function<QCoro::Task<LumoraSession>()> section = [&core, sourceSessionId,
                                                                  targetSessionId]() -> QCoro::Task<LumoraSession> {
        co_return co_await core.sessionManager().mergeClosedSessions(sourceSessionId, targetSessionId);
    };
    const LumoraSession merged = co_await core.eventProcessor().runExclusive<LumoraSession>(section);
    if (!alive)
        co_return merged;
    const std::optional<QString> projected = _projection->projectedSessionId();
    if (projected == sourceSessionId || projected == targetSessionId) {
        co_await _projection->replace(merged, true);
        if (!alive)
            co_return merged;
        _recovery->sync();
    }
    co_return merged;
}

QCoro::Task<void> DesktopCoreController::deleteHistorySession(QString sessionId)
{
    const LifetimeToken alive = _lifetime.token();
    LumoraCoreRuntime &core = *_parts->runtime;
    const std::function<QCoro::Task<>()> section = [&core, sessionId]() -> QCoro::Task<> {
        co_await core.sessionManager().deleteClosedSession(sessionId);
    };
    co_await core.eventProcessor().runExclusive(section);
    if (!alive || _projection->projectedSessionId() != sessionId)
        co_return;
    co_await _projection->replace(std::nullopt);
    if (alive)
        _recovery->sync();
}

QCoro::Task<void> DesktopCoreController::resumeHistorySession(QString sessionId)
{
    const LifetimeToken alive = _lifetime.token();
    _statusMessage.reset();
    try {
        LumoraCoreRuntime &core = *_parts->runtime;
        const std::function<QCoro::Task<LumoraSession>()> section = [&core,
                                                                      sessionId]() -> QCoro::Task<LumoraSession> {
            co_return co_await core.sessionManager().prepareClosedSessionResume(sessionId);
        };
        const LumoraSession resumed = co_await core.eventProcessor().runExclusive<LumoraSession>(section);
        if (!alive)
            co_return;
        const std::optional<LumoraSession> active = core.sessionManager().activeSession();
        _projection->setActiveSession(active);
        QList<StreamPlatform> platforms;
        for (const PlatformStream &stream : resumed.platformStreams())
            platforms << stream.platform();
        if (!platforms.isEmpty())
            _recovery->queue(WorkspaceRecoverySnapshot(resumed.sessionId(), platforms, true));
        const std::optional<LumoraSession> shown = active ? active : std::optional<LumoraSession>(resumed);
        co_await _projection->replace(shown);
        if (!alive)
            co_return;
        notifyUnlessShutDown();
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        if (alive) {
            _statusMessage = exceptionText(error);
            notifyUnlessShutDown();
        }
        std::rethrow_exception(error);
    }
}

// --- Moderators' view ----------------------------------------------------------------

ModeratorRuntimeState DesktopCoreController::moderatorRuntimeState() const
{
    ModeratorRuntimeState state;
    const TtsSnapshot speech = _wiring->speech->snapshot();
    const SummaryVoiceController &summaryVoice = *_wiring->summaryVoice;
    for (const TtsQueueItem &item : speech.items) {
        if (item.state() != TtsQueueItemState::playing)
            continue;
        const ResolvedPlatformUser speaker = _parts->runtime->identityResolver().resolve(item.user());
        state.tts = {true, item.eventId(), speaker.displayName(), speaker.platformDisplayName(), item.processedText()};
        break;
    }
    if (!state.tts.playing && summaryVoice.isSpeaking())
        state.tts = {true, summaryVoice.currentRequestId(), summaryVoice.currentSpeaker(), summaryVoice.currentSpeaker(),
                     summaryVoice.currentText()};
    state.queueDepth = int(speech.items.size()) + summaryVoice.totalQueueLength();
    if (const std::optional<PinnedMessageState> &pin = _parts->runtime->pinnedMessageController().current())
        state.pin = ModeratorPinnedMessage{pin->id(), pin->text(), pin->expiresAt()};
    for (const VoiceDescriptor &voice : _wiring->voiceCatalog->filteredVoices())
        state.voices << ModeratorVoice{voice.id(), voice.name(), voice.languageCodes()};
    state.globalVoiceId = _wiring->voiceCatalog->preferences().globalVoiceId();
    const std::optional<LumoraSession> active = activeSession();
    const std::optional<LumoraSession> projected = _projection ? _projection->projectedSession() : std::nullopt;
    for (const PlatformConnection &connection : latestConnections())
        state.platforms << moderatorPlatformRuntimeState(connection, active, projected);
    const SummarySettings &settings = _parts->summary->settings();
    const SummarySnapshot snapshot = _parts->summary->snapshot();
    state.summary = {settings.enabled(),
                     summaryTriggerModeId(),
                     snapshot.pendingCount,
                     settings.messageThreshold(),
                     settings.intervalMinutes(),
                     toName(snapshot.state),
                     snapshot.lastError.has_value()};
    state.streamerImportantMessagesVisible = _streamerImportantMessagesVisible;
    state.blacklistWords = blacklistWords();
    if (active)
        state.activeSessionId = active->sessionId();
    state.canAddStreamMarker = active.has_value();
    for (const StreamMarker &marker : _wiring->workspaceMarkers) {
        ModeratorStreamMarker entry{marker.markerId(),
                                    marker.sessionId(),
                                    marker.capturedAt(),
                                    marker.markedAt(),
                                    marker.description(),
                                    marker.createdAt(),
                                    marker.updatedAt(),
                                    toName(marker.createdBy().role()),
                                    marker.createdBy().displayName(),
                                    marker.createdBy().moderatorUserId(),
                                    {}};
        for (const StreamMarkerPlatformTimestamp &timestamp : marker.platformTimestamps())
            entry.platformTimestamps << ModeratorStreamMarkerTimestamp{
                timestamp.platform, timestamp.streamId, timestamp.liveSessionId,
                std::chrono::duration<double>(timestamp.offset).count()};
        state.streamMarkers << entry;
    }
    return state;
}

// --- Speech settings, Gemini, summary settings and hotkeys: wiring they reach ---

SummaryVoiceController &DesktopCoreController::summaryVoiceController() const { return *_wiring->summaryVoice; }

#include "moc_desktop_core_controller.cpp"
