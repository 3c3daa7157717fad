// The application controller's construction, its wiring of the collaborators'
// change streams and its background services; the shutdown is in
// desktop_core_controller_shutdown.cpp. Each family of members lives in a
// file of its own, desktop_core_controller_<family>.cpp.

#include "app/runtime/desktop_core_controller.h"

#include "core/common/file_saves.h"

#include "features/widgets/application/managed_widget_studio_facade.h"
#include "features/widgets/application/widget_studio_engine_extensions.h"
#include "app/runtime/desktop_moderation_screen_source.h"
#include "app/runtime/desktop_music_screen_source.h"
#include "features/yandex_music/application/yandex_music_connection_controller.h"
#include "features/yandex_music/data/yandex_music_client.h"
#include "features/moderation/application/moderator_command_authorizer.h"
#include "app/runtime/music_queue_panel_adapter.h"

#include "app/runtime/desktop_core_parts.h"
#include "app/runtime/desktop_core_wiring.h"
#include "app/runtime/kick_runtime_controller.h"
#include "app/runtime/live_workspace_projection.h"
#include "app/runtime/platform_connections_coordinator.h"
#include "app/runtime/quiet_heap_trim.h"
#include "app/runtime/revision_notifier.h"
#include "app/runtime/routing_tts_provider.h"
#include "app/runtime/serialized_tts_playback.h"
#include "app/runtime/summary_voice_controller.h"
#include "app/runtime/tiktok_runtime_controller.h"
#include "app/runtime/tts_voice_preview.h"
#include "app/runtime/twitch_runtime_controller.h"
#include "app/runtime/widget_stack.h"
#include "app/runtime/workspace_recovery.h"
#include "app/runtime/youtube_runtime_controller.h"
// The runtime controllers are built on the connectors themselves.
#include "features/kick/application/kick_platform_connector.h"
#include "features/tiktok/application/tiktok_platform_connector.h"
#include "features/twitch/application/twitch_platform_connector.h"
#include "features/youtube/data/youtube_platform_connector.h"
#include "core/auth/application/auth_controller.h"
#include "core/common/clock.h"
#include "core/common/core_runtime_error.h"
#include "core/common/frame_timer.h"
#include "core/common/settled_heap_trim.h"
#include "features/tts/data/mpv_client_library.h"
#include "core/common/lumora_exception.h"
#include "core/events/application/unified_event_bus.h"
#include "core/events/data/sqlite_event_repository.h"
#include "core/live/application/message_importance_controller.h"
#include "core/live/application/message_moderation_controller.h"
#include "core/live/application/pinned_message_controller.h"
#include "core/platform/application/platform_connection_manager.h"
#include "core/policy/application/identity_resolver.h"
#include "core/runtime/lumora_core_runtime.h"
#include "core/sessions/application/session_manager.h"
#include "core/sessions/data/sqlite_session_repository.h"
#include "core/storage/database/lumora_database.h"
#include "features/ai_summary/application/summary_controller.h"
#include "features/apple_music/data/apple_music_api.h"
#include "features/hotkeys/application/lumora_hotkey_controller.h"
#include "features/moderation/application/moderation_management_controller.h"
#include "features/moderation/application/moderation_relay_controller.h"
#include "features/moderation/application/moderator_live_projection.h"
#include "features/music_links/application/music_link_request_controller.h"
#include "features/music/application/music_request_coordinator.h"
#include "features/music/application/spotify_song_request_controller.h"
#include "features/music_links/data/music_link_api.h"
#include "features/music/data/spotify_prototype_api.h"
#include "features/notes/application/lumora_notes_controller.h"
#include "features/stream_markers/application/stream_marker_service.h"
#include "features/tts/application/tts_audio_output_controller.h"
#include "features/tts/application/tts_controller.h"
#include "features/tts/application/tts_voice_catalog_controller.h"
#include "features/tts/data/gateway_tts_provider.h"
#include "features/tts/data/gemini_tts_provider.h"
#include "features/tts/data/platform_system_voice_backend.h"
#include "features/tts/data/windows_sapi_tts_provider.h"
#include "features/twitch/application/twitch_platform_connector.h"
#include "features/widgets/application/widget_management_controller.h"
#include "features/widgets/application/widget_runtime_core.h"

#include <QDebug>

#include <memory>
#include <utility>

// Builds the collaborators in dependency order and connects them. Many receive callbacks that
// capture this and run later, so a callback that may run before a later step has to cope with what
// that step has not built yet. Nothing is awaited here: long work is started detached.
DesktopCoreController::DesktopCoreController(DesktopCoreEnvironment environment, AuthController &auth,
                                             std::unique_ptr<DesktopCoreParts> parts)
    : _environment(std::move(environment)), _auth(auth), _parts(std::move(parts)), _wiring(std::make_unique<Wiring>())
{
    // Taken from the member because the parameter parts was moved from in the initializer list and
    // is null by now.
    DesktopCoreParts &p = *_parts;
    Clock &clock = *_environment.clock;

    // 1. Defaults, the seven revision notifiers.
    _ttsSettingsRevision = std::make_unique<RevisionNotifier>();
    _ttsQueueRevision = std::make_unique<RevisionNotifier>();
    // The trim hears of work through noteWork(), called for each published event and each speech
    // change; this callback does the actual releasing.
    _quietTrim = std::make_unique<QuietHeapTrim>(clock, [] {
        // The media libraries' pages the speech left resident, then the heap
        // (reading the mappings allocates and frees).
        MpvClientLibrary::releaseIdlePages();
        SettledHeapTrim::trimProcessHeap();
    });
    _summarySettingsRevision = std::make_unique<RevisionNotifier>();
    _summaryRuntimeRevision = std::make_unique<RevisionNotifier>();
    _workspaceSettingsRevision = std::make_unique<RevisionNotifier>();
    _hotkeysRevision = std::make_unique<RevisionNotifier>();
    _demoDataRevision = std::make_unique<RevisionNotifier>();

    // Receives the controller while it is half built, so its constructor must not call accessors
    // such as platforms(): the _wiring members behind them are still null at this point.
    _moderationScreen = std::make_unique<DesktopModerationScreenSource>(*this);
    // The first two are dereferenced and must exist. The other two go in as pointers, so null
    // reaches the screen source where a service is absent.
    _musicScreen = std::make_unique<DesktopMusicScreenSource>(*p.musicRequests, *p.musicLinkRequests,
                                                              p.yandexMusicConnection.get(), p.appleMusicApi.get());
    _widgetStudio = std::make_unique<ManagedWidgetStudioFacade>(p.widgets->management(),
                                                                widgetStudioEngineExtensions(p.widgets->management()));

    // 2. The stored settings become the controller's.
    _chatBehaviorSettings = p.chatBehaviorSettings;

    // 3. Music changes move the workspace settings revision; the workspace's
    // music panel reads the coordinator through its adapter.
    _musicQueuePanel = std::make_unique<MusicQueuePanelAdapter>(*p.musicRequests, *p.musicLinkRequests);
    followMusicRequests(*p.musicRequests);

    // 4-5. Gemini and Windows speech providers.
    _geminiApiKey = p.geminiApiKey;
    _geminiSettings = p.geminiSettings;
    // Without an API key the voice list stays empty, so no Gemini voice is offered that could not
    // speak.
    _geminiVoices = _geminiApiKey ? builtInGeminiVoices() : QList<GeminiVoice>();
    // The engines get getters instead of values: a key or style changed later is what the next
    // call returns, and the providers need not be built again.
    auto key = [this] { return _geminiApiKey; };
    _wiring->geminiChatProvider = makeGeminiEngine(key, [this] { return _geminiSettings.chatStyle(); });
    _wiring->geminiSummaryProvider = makeGeminiEngine(key, [this] { return _geminiSettings.summaryStyle(); });
    // The catalog is built only in step 7, so the rate getter checks for it and answers 0 until
    // then. The environment may supply its own source of system voices; otherwise the platform's
    // is created.
    _wiring->windowsProvider = std::make_unique<WindowsSapiTtsProvider>(
        [this] { return _wiring->voiceCatalog ? _wiring->voiceCatalog->preferences().windowsRate() : 0; },
        _environment.systemVoices ? _environment.systemVoices() : createPlatformSystemVoiceBackend(), clock);

    // 6. The audio output's changes move the speech settings revision.
    connect(p.speechOutput.get(), &TtsAudioOutputController::changed, this, [this] {
        if (_disposed)
            return;
        // The revision moves before the signal goes out, so a listener that compares revisions in
        // its handler already sees the new one. The other handlers here keep the same order.
        bump(*_ttsSettingsRevision);
        notify();
    });

    // 7. The voice catalog.
    _wiring->voiceCatalog = std::make_unique<TtsVoiceCatalogController>(*p.speechGateway, p.speechProviderPreferences,
                                                                        *p.speechProviderStore);
    connect(_wiring->voiceCatalog.get(), &TtsVoiceCatalogController::changed, this, [this] { handleCatalogChanged(); });

    // 8. The hosted gateway's reports.
    p.speechGateway->onDiagnostics = [this](const GatewayTtsDiagnostics &) { notifyUnlessShutDown(); };
    // The hook is a plain function and cannot await, so the reload runs detached. After shutdown
    // no new load is started.
    p.speechGateway->onVoiceUnavailable = [this] {
        if (!_disposed)
            startDetached(_wiring->voiceCatalog->load(true));
    };
    p.speechGateway->onTemporarilyUnavailable = [this](const TtsGatewayException &) {
        handleTtsTemporarilyUnavailable();
    };

    // 9. The voice preview plays outside the gate; everything else through it.
    _wiring->voicePreviewPlayback = p.speechOutput->createPlayback();
    // Chat speech and the summary voice each wrap their own player with this one coordinator in
    // steps 12 and 14. Separate coordinators would let the two talk over each other.
    _wiring->playbackCoordinator = std::make_unique<TtsPlaybackCoordinator>();

    // 10. The platform runtime controllers and their coordinator.
    auto onActionError = [this](const std::exception_ptr &error) { handlePlatformActionError(failureMessage(error)); };
    _wiring->tiktokRuntime = std::make_unique<TikTokRuntimeController>(
        *p.tiktok, onActionError, [this] { initializeTikTokPanelVisibilityIfNeeded(); });
    _wiring->kickRuntime = std::make_unique<KickRuntimeController>(*p.kick, onActionError);
    _wiring->twitchRuntime = std::make_unique<TwitchRuntimeController>(*p.twitch, onActionError);
    _wiring->youtubeRuntime = std::make_unique<YouTubeRuntimeController>(*p.youtube, onActionError);
    // Takes references to the four runtime controllers, so those have to be built first and must
    // outlive it.
    _wiring->platforms = std::make_unique<PlatformConnectionsCoordinator>(
        p.runtime->connectionManager(),
        PlatformConnectionsCoordinator::Runtimes{*_wiring->twitchRuntime, *_wiring->youtubeRuntime,
                                                 *_wiring->tiktokRuntime, *_wiring->kickRuntime},
        p.tiktokAutomationSettings, *p.tiktokAutomationStore, clock,
        PlatformConnectionsCoordinator::Hooks{
            [this](const QString &text) { handlePlatformActionError(text); },
            [this]() -> std::optional<QList<PlatformConnection>> {
                // With demo data loaded the coordinator is handed the sample connections; nullopt
                // tells it that there are none to use.
                if (_demoData)
                    return _demoData->connections;
                return std::nullopt;
            },
            {}});

    // 11. The settings write queues report their failures on the status line
    //     (the recovery row's queue is the workspace recovery's, the TikTok
    //     automation file's the platform coordinator's).
    //     Each write stores a file's whole last state: a failed one is
    //     written again once the disk has room (on the clock, with the next
    //     change of that file, or at shutdown), as the message promises.
    auto onWriteError = [this](const std::exception_ptr &error) { handlePlatformActionError(failureMessage(error)); };
    _ttsSettingsWrites = std::make_unique<AsyncWriteQueue>(onWriteError);
    _chatSettingsWrites = std::make_unique<AsyncWriteQueue>(onWriteError);
    _geminiSettingsWrites = std::make_unique<AsyncWriteQueue>(onWriteError);
    for (AsyncWriteQueue *writes : {_ttsSettingsWrites.get(), _chatSettingsWrites.get(), _geminiSettingsWrites.get()})
        writes->retryFailedWrites(clock);
    //     Every settings and queue file of the program tells a refused save
    //     on this status line while the account runs.
    if (p.saves) {
        // The earlier receiver is kept so that restoreSaveTell() can put it back. The separate
        // flag is needed because that receiver may itself be an empty function, which would look
        // the same as nothing installed.
        _previousSaveTell = p.saves->setTell([this](const QString &text) { handlePlatformActionError(text); });
        _saveTellInstalled = true;
    }

    // 12. Chat speech.
    _wiring->chatRouting = std::make_unique<RoutingTtsProvider>(*p.speechGateway, *_wiring->geminiChatProvider,
                                                                *_wiring->windowsProvider);
    _wiring->chatPlayback = _wiring->playbackCoordinator->wrap(p.speechOutput->createPlayback());
    IdentityResolver &identities = p.runtime->identityResolver();
    // The player and the routing provider are passed by reference, so both are built just before
    // and kept in _wiring beside the speech controller. The callbacks ask this controller at
    // speaking time which viewers may be read, in which voice, and which texts are music commands.
    _wiring->speech = std::make_unique<TtsController>(
        p.runtime->eventBus(), _chatBehaviorSettings.speakModerationEvents(), p.speechTextSettings,
        [this](const QString &text) { return isTtsMusicCommand(text); },
        [this](const PlatformUser &user) { return isTtsEnabledFor(user); }, *_wiring->chatPlayback,
        *_wiring->chatRouting, [&identities](const PlatformUser &user) { return identities.resolve(user); },
        [this](const PlatformUser &user) { return voiceFor(user); });
    // Speech runs from here on, but its changes reach handleSpeechChanged() only once initialize()
    // has connected the signal.
    _wiring->speech->start();

    // The voice preview: the chat engines, on its own player outside the gate.
    _wiring->voicePreview = std::make_unique<TtsVoicePreview>(*_wiring->chatRouting, *_wiring->voicePreviewPlayback,
                                                              [this] { return previewVoice(); });
    connect(_wiring->voicePreview.get(), &TtsVoicePreview::changed, this, [this] {
        if (_disposed)
            return;
        bump(*_ttsSettingsRevision);
        notify();
    });

    // 13. The settings states the revisions compare against.
    _ttsSettingsUiSnapshot = captureTtsSettingsUiState();
    _wiring->summarySettingsSnapshot = p.summary->settings();

    // 14. The summary voice, on the same gate as chat speech.
    _wiring->summaryRouting = std::make_unique<RoutingTtsProvider>(*p.speechGateway, *_wiring->geminiSummaryProvider,
                                                                   *_wiring->windowsProvider);
    _wiring->summaryPlayback = _wiring->playbackCoordinator->wrap(p.speechOutput->createPlayback());
    // The settings are read through getters on each use, so a new voice, name or switch counts
    // without building this again. The text rules come from chat speech, so both voices clean
    // their texts by the same settings.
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
    // Started after the connect above, so a snapshot published during the start is not missed.
    p.summary->start();

    // 17. Global hotkeys.
    wireHotkeys();

    // 18. The first catalog load.
    startDetached(_wiring->voiceCatalog->load());
}

DesktopCoreController::~DesktopCoreController()
{
    // The installed receiver captures this, so it has to be replaced while _parts still exists and
    // before the controller's memory goes.
    restoreSaveTell();
    // Clears the outside pointer to this controller, so that errors arriving later are not sent to
    // a destroyed object.
    if (_errorTarget)
        *_errorTarget = nullptr;
    // From here the lifetime tokens read false. A coroutine that resumes later sees this in its
    // own frame and returns without touching members.
    _lifetime.dispose();
}

// --- Collaborators ----------------------------------------------------------

LumoraCoreRuntime &DesktopCoreController::runtime() const { return *_parts->runtime; }
// Like its neighbours, this returns a reference into an object the controller owns, so a caller
// must not keep it longer than the controller.
LumoraDatabase &DesktopCoreController::database() const { return *_parts->database; }
// A pointer, because the diagnostics may be absent: callers have to check for null.
YouTubeTemporaryDiagnostics *DesktopCoreController::youtubeDiagnostics() const
{
    return _parts->youtubeDiagnostics.get();
}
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
// Asked of the coordinator, since the settings in _parts are just the values it was started with.
TikTokAutomationSettings DesktopCoreController::tiktokAutomationSettings() const
{
    return _wiring->platforms->tiktokAutomationSettings();
}
// The same object that platforms() returns, seen through the screen's interface.
PlatformScreenFacade *DesktopCoreController::platformScreen() const { return _wiring->platforms.get(); }
WidgetStudioFacade *DesktopCoreController::widgetStudio() const { return _widgetStudio.get(); }

// --- Lifecycle and status ---------------------------------------------------

void DesktopCoreController::notify() { Q_EMIT changed(); }

// For callbacks that can still fire during shutdown. notify() itself emits without looking at
// _disposed.
void DesktopCoreController::notifyUnlessShutDown()
{
    if (!_disposed)
        Q_EMIT changed();
}

// Does nothing after shutdown, so callers may bump without a check of their own.
void DesktopCoreController::bump(RevisionNotifier &notifier)
{
    if (!_disposed)
        notifier.bump();
}

// Emits only when there was a message to remove, so repeated calls do not redraw the screens for
// nothing.
void DesktopCoreController::clearStatusMessage()
{
    if (!_statusMessage)
        return;
    _statusMessage.reset();
    notify();
}

// Runs a user's action and turns an exception into the status line. The caller's task then
// completes normally, so whoever awaits it cannot tell failure from success except by the status.
QCoro::Task<void> DesktopCoreController::runAction(std::function<QCoro::Task<void>()> action)
{
    // Taken before the wait, since the controller may be destroyed while the action is suspended.
    // The token lives in the coroutine frame and stays readable then.
    const LifetimeToken alive = _lifetime.token();
    _statusMessage.reset();
    notify();
    try {
        // action was taken by value and so lives in this frame for as long as its task runs. With
        // a reference, the captures of a caller's temporary lambda would be gone at the first
        // suspension.
        co_await action();
    } catch (...) {
        // Only the failure path touches members after the wait, so the check is needed only here.
        if (!alive)
            co_return;
        _statusMessage = failureMessage(std::current_exception());
        notify();
    }
}

void DesktopCoreController::handleCoreError(const CoreRuntimeError &error)
{
    // The streamer reads which platform failed and the failure's words, the log toString(); one that
    // repeats (a full disk, with every chat message) is told once a minute.
    const QString text = error.toString();
    // The gate is asked with the full text and the monotonic clock, so setting the system time
    // does not upset the interval. An empty result means this repeat is swallowed; otherwise it is
    // the number of earlier repeats held back, which the log line mentions.
    const std::optional<int> heldBack = _wiring->coreErrors.pass(text, _environment.clock->monotonicNow());
    if (!heldBack)
        return;
    qWarning().noquote() << "Lumora: core error:" << text << RepeatGate::heldBackNote(*heldBack);
    // With a platform the line starts with its label and a colon; an error without one shows only
    // the failure's words.
    _statusMessage = (error.platform() ? displayLabel(*error.platform()) + QStringLiteral(": ") : QString())
                     + failureMessage(error.error());
    notifyUnlessShutDown();
}

void DesktopCoreController::restoreSaveTell()
{
    if (!_saveTellInstalled)
        return;
    // Cleared before the receiver is moved out, so a second call returns early and cannot install
    // the emptied function. The flag is set only when p.saves exists, which makes the dereference
    // below valid.
    _saveTellInstalled = false;
    _parts->saves->setTell(std::move(_previousSaveTell));
}

// The text is stored even after shutdown; only the signal is held back then.
void DesktopCoreController::handlePlatformActionError(const QString &text)
{
    _statusMessage = text;
    notifyUnlessShutDown();
}

void DesktopCoreController::relayUpdate()
{
    // The relay may not exist, so this is a plain no-op without one.
    if (_wiring->moderationRelay)
        _wiring->moderationRelay->runtimeStateMayHaveChanged();
}

// Builds the projection and the recovery, settles which session the workspace opens with, and only
// then follows the live streams. To be run once: a second run would connect each handler again and
// deliver every change twice.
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
                                  // The avatar is passed on only when both user id and address are
                                  // present and not empty.
                                  if (change.userId && !change.userId->isEmpty() && change.avatarUrl &&
                                      !change.avatarUrl->isEmpty())
                                      _parts->widgets->runtimeCore().updateTwitchUserAvatar(*change.userId,
                                                                                            QUrl(*change.avatarUrl));
                                  // Moves for every media change, also for one that carried no
                                  // avatar, so screens reading other media refresh too.
                                  ++_twitchMediaRevision;
                                  notify();
                              });

    // 2-3. The TikTok panels' first default (the coordinator took the
    //      connections as they stand when it was built).
    initializeTikTokPanelVisibilityIfNeeded();

    // 4-6. The projection starts with the active session, else the one the
    //      recovery row names.
    // Live events: the relay and the listeners hear of all the events that
    // arrived since the last display frame at once, in the next frame (a busy
    // chat stores and publishes them in groups): the views then change in the
    // frame the chat list animates in, rather than in frames of their own
    // once per message.
    const auto liveEventAdded = [this] { notifyOnNextFrame(); };
    // The hooks are filled by position. Several have the same shape, taking nothing and returning
    // nothing, so two of them swapped would compile without a warning.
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
                    handlePlatformActionError(failureMessage(error));
            },
            liveEventAdded});
    // Built after the projection because two of its hooks dereference _projection without a check.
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
        // A running session wins over a stored one, so the recovery is told not to restore
        // anything.
        _recovery->skipRestore();
    } else {
        restored = co_await _recovery->restoreAtStart();
        // The restore is the one place where initialize() waits. If the controller went away
        // meanwhile, the references p and core are dead as well, so it must leave before any
        // further use.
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
                              [this](const UnifiedEvent &event) {
                                  // Each event counts as work, which tells the heap trim that the
                                  // program is not idle.
                                  _quietTrim->noteWork();
                                  _projection->handleEvent(event);
                              });
}

void DesktopCoreController::handleConnectionsChanged()
{
    // The coordinator has taken the new list already.
    initializeTikTokPanelVisibilityIfNeeded();
    // Stands before the _disposed check on purpose of order: the recovery also hears of a change
    // that comes during shutdown and has its own hook to ask about _disposed. The null check
    // covers the time before initialize() has built it.
    if (_recovery)
        _recovery->sync();
    if (_disposed)
        return;
    relayUpdate();
    notify();
}

// Gathers any number of changes into one notification. A pending handle means the frame is already
// booked: forty messages between two frames book it once and lead to one relay update and one
// changed().
void DesktopCoreController::notifyOnNextFrame()
{
    if (_frameNotification)
        return;
    _frameNotification = callOnNextFrame(*_environment.clock, [this] {
        // Released first, so that a change raised by the work below can book the following frame.
        // Left set, it would turn every later call into a no-op and the screens would stop
        // updating.
        _frameNotification.reset();
        if (_disposed)
            return;
        // The flag is cleared before the work, not after it, so a change that arrives during the
        // work is kept for the next frame.
        if (std::exchange(_speechChangePending, false))
            publishSpeechChange();
        if (std::exchange(_summaryChangePending, false)) {
            bump(*_summaryRuntimeRevision);
            handleSummaryChange();
        }
        // Comes after the speech and summary parts, so the relay and the screens see the result of
        // both.
        relayUpdate();
        notify();
    });
}

void DesktopCoreController::handleSpeechChanged()
{
    // A chat burst changes the speech queue with every message: the screens
    // and the relay hear of it once a frame, with the live events.
    if (_disposed)
        return;
    _quietTrim->noteWork();
    // The switch and the text rules are settings: their panel follows at once.
    const TtsSettingsUiState captured = captureTtsSettingsUiState();
    // The speech signal does not say what changed, so the settings are captured and compared. A
    // queue change leaves them equal and moves no settings revision.
    if (!(captured == _ttsSettingsUiSnapshot)) {
        _ttsSettingsUiSnapshot = captured;
        bump(*_ttsSettingsRevision);
    }
    // A failing sound output fails every message fast; the streamer hears
    // nothing, so the first failure is told once where the workspace shows
    // its status, not only inside the speech queue dialog.
    if (const std::optional<QString> &failure = _wiring->speech->lastError(); failure && !_speechFailureTold) {
        _speechFailureTold = true;
        _statusMessage = *failure;
    } else if (!failure) {
        _speechFailureTold = false;
    }
    // Only marks the queue as changed; publishSpeechChange() moves its revision in the next frame.
    _speechChangePending = true;
    notifyOnNextFrame();
}

void DesktopCoreController::publishSpeechChange() { bump(*_ttsQueueRevision); }

void DesktopCoreController::handleSummarySnapshot()
{
    if (_disposed)
        return;
    const SummarySettings &settings = _parts->summary->settings();
    // One signal carries both settings changes and new chat, so the settings are compared with the
    // last copy. Their revision moves at once, while the rest waits for the frame.
    if (!(settings == _wiring->summarySettingsSnapshot)) {
        _wiring->summarySettingsSnapshot = settings;
        bump(*_summarySettingsRevision);
    }
    // Every chat message the summary takes is a new snapshot: like speech,
    // the screens, the summary's chat entries and the relay hear of it once
    // a frame, with the live events.
    _summaryChangePending = true;
    notifyOnNextFrame();
}

// Runs at most once per frame, from notifyOnNextFrame(). It gives the summary's chat entries the
// current state and speaks what they return.
void DesktopCoreController::handleSummaryChange()
{
    const QList<UnifiedEvent> live = _projection ? _projection->events() : QList<UnifiedEvent>();
    // The last live event's sequence tells where in the chat a new entry belongs: with events up
    // to 25 it passes 25, and with no projection or an empty list 0. No result means there is
    // nothing to say aloud.
    const std::optional<SummaryVoiceRequest> speak = _summaryChat.handleSnapshot(
        _parts->summary->snapshot(), _parts->summary->settings(), live.isEmpty() ? 0 : live.last().sequence());
    if (speak)
        _wiring->summaryVoice->enqueue(speak->requestId, speak->text);
}

// Also called by the projection's hook together with clearing the markers, so entries of one
// session do not carry over.
void DesktopCoreController::forgetSummaryChat() { _summaryChat.reset(); }

void DesktopCoreController::handlePlatformRuntimeChange()
{
    initializeTikTokPanelVisibilityIfNeeded();
    notifyUnlessShutDown();
}

// Starts the slow services side by side, once per controller and not after shutdown. initialize()
// has to be called before it, since the platform links go through _recovery, which is built there.
void DesktopCoreController::startBackgroundServices()
{
    if (_backgroundServicesStarted || _disposed)
        return;
    _backgroundServicesStarted = true;
    // Created before any task starts, because the recovery waits for the sound output through
    // waitForAudioOutput(). With no completion there, that wait would return at once and links
    // could start before sound is ready.
    _ttsAudioOutputReady = std::make_shared<Completion>();
    startDetached(initializeAudioOutput(_ttsAudioOutputReady));
    // The starter is optional; without one, no widget host is started here.
    if (_widgetHostStarter)
        startDetached(_widgetHostStarter());
    startDetached(initializeWidgetManagement());
    startDetached(initializeHotkeys());
    startDetached(initializePlatformLinksInBackground());
    startDetached(pruneOldHistory());
}

// Holds the completion by value, so it stays alive even if the controller goes first. After the
// wait only ready is touched, which is why no lifetime token is needed. A failure is handed to the
// waiters instead of leaving this task.
QCoro::Task<void> DesktopCoreController::initializeAudioOutput(std::shared_ptr<Completion> ready)
{
    try {
        co_await _parts->speechOutput->initialize();
        ready->complete();
    } catch (...) {
        ready->fail(std::current_exception());
    }
}

// Returns when the output is ready or has failed, and at once when the services were not started.
// The failure is dropped because a caller only needs to know that the attempt is over.
QCoro::Task<void> DesktopCoreController::waitForAudioOutput()
{
    if (!_ttsAudioOutputReady)
        co_return;
    // A local copy keeps the completion alive while this coroutine is suspended, even if the
    // member is gone by then.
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
        // The token has to be asked first: _disposed is a member, and reading it after the
        // controller was destroyed would touch freed memory.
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
        // Hands the link step to the recovery, which decides when to call it for which platform.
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
    // Reached after success and failure alike, since the catch above swallows the error. Only
    // TikTok has panels whose first visibility depends on its link.
    if (alive && platform == StreamPlatform::tiktok)
        initializeTikTokPanelVisibilityIfNeeded();
}

QCoro::Task<void> DesktopCoreController::pruneOldHistory()
{
    const LifetimeToken alive = _lifetime.token();
    try {
        co_await _parts->runtime->sessionManager().pruneOldHistory();
    } catch (...) {
        // A failed clean-up is reported as a session storage error and does not stop the session
        // from running.
        if (alive && !_disposed)
            handleCoreError(CoreRuntimeError(CoreRuntimeErrorSource::sessionPersistence, std::nullopt,
                                             std::current_exception()));
    }
}

namespace {

// Takes the task by value, so it lives in this frame until it ends. An exception is logged here
// because nobody awaits the result.
QCoro::Task<void> runQuietly(QCoro::Task<void> task)
{
    try {
        co_await std::move(task);
    } catch (...) {
        qWarning().noquote() << "Lumora: a background task failed:" << exceptionText(std::current_exception());
    }
}

} // namespace

// The coroutine starts at once and runs to its first suspension before this returns. Dropping the
// QCoro task does not cancel it, so it may outlive the controller: a task started here has to
// check a LifetimeToken before it uses members after a wait.
void DesktopCoreController::startDetached(QCoro::Task<void> task)
{
    QCoro::Task<void> detached = runQuietly(std::move(task));
}

#include "moc_desktop_core_controller.cpp"
