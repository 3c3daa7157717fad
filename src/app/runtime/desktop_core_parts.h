/*
 * Holds the building blocks of the controller in one bundle: settings stores beside the values of
 * their settings, speech output, platform connectors, repositories, and the features built on top.
 * Declaration order matters, because C++ destroys members in reverse: later members go first, the
 * database goes after everything declared below it, and ownSaves goes last. The platform
 * connectors are watched rather than owned. A failed creation is unwound by awaiting release(),
 * since a destructor cannot await. The feature classes are forward declared, so including this
 * header does not pull in their definitions.
 */
#pragma once

#include "features/ai_summary/domain/summary_settings.h"
#include "features/settings/domain/chat_behavior_settings.h"
#include "features/tiktok/domain/tiktok_automation.h"
#include "features/tts/domain/gemini_tts_settings.h"
#include "features/tts/domain/tts_provider_preferences.h"
#include "features/tts/domain/tts_text_settings.h"

#include <QPointer>
#include <QStringList>

#include <QCoroTask>

#include <memory>
#include <optional>

class AppleMusicApi;
class FileSaves;
class YandexMusicClient;
class YandexMusicConnectionController;
class MusicLinkYandexAccount;
class YandexMusicStreamLink;
class BlacklistStore;
class ChatBehaviorSettingsStore;
class GatewayTtsProvider;
class GeminiTtsSettingsStore;
class GlobalHotkeyBackend;
class KickPlatformConnector;
class LocalWidgetHost;
class LumoraApiPlatformMediaUrlResolver;
class LumoraCoreRuntime;
class LumoraDatabase;
class LumoraHotkeyPreferencesStore;
class LumoraNotesController;
class ModerationManagementController;
class ModeratorLiveProjection;
class MusicLinkApi;
class MusicLinkRequestController;
class MusicRequestCoordinator;
class PlayerTtsAudioOutputBackend;
class ProcessWavePlayerLauncher;
class SpotifyDesktopMediaController;
class SpotifyPrototypeApi;
class SpotifySongRequestController;
class SqliteEventRepository;
class SqliteMessageImportanceRepository;
class SqliteMessageModerationRepository;
class SqliteSessionRepository;
class SqliteStreamMarkerRepository;
class SqliteUserOverrideRepository;
class StreamMarkerService;
class SummaryController;
class SummarySettingsStore;
class TikTokAutomationSettingsStore;
class TikTokPlatformConnector;
class TikTokTestTargetStore;
class TtsAudioOutputController;
class TtsAudioOutputPreferencesStore;
class TtsProviderPreferencesStore;
class TtsTextSettingsStore;
class TwitchPlatformConnector;
class WidgetStack;
class YouTubeLiveChatCursorStore;
class YouTubeEventNormalizer;
class YouTubePlatformConnector;
class YouTubeTemporaryDiagnostics;
class MonotonicIdGenerator;
// Declared but not defined here, so it can be held through a pointer and not by value, unlike the
// settings types whose headers are included above.
struct LumoraHotkeyPreferences;

// Everything `DesktopCoreController::create` builds before the controller
// exists, handed to the controller in one piece. When a creation step
// fails, `release` takes down what was built so far, in a fixed order, and
// closes the database last.
class DesktopCoreParts {
public:
    // Constructor and destructor are defined out of line: destroying the unique_ptr members needs
    // complete types, and this header merely declares them.
    DesktopCoreParts();
    ~DesktopCoreParts();
    // Deleting the copy operations also suppresses the implicit moves, so the bundle stays at one
    // address and is handed on through a pointer.
    DesktopCoreParts(const DesktopCoreParts &) = delete;
    DesktopCoreParts &operator=(const DesktopCoreParts &) = delete;

    // The unwind of a failed creation. Every step runs even when an earlier
    // one fails (the failures are logged), and the database closes last.
    QCoro::Task<void> release();

    // The FileSaves of a core whose environment brought none; first, so it
    // outlives every store.
    std::unique_ptr<FileSaves> ownSaves;
    // The FileSaves in use. This pointer deletes nothing, whether the object is the one in
    // ownSaves or one the environment brought.
    FileSaves *saves = nullptr;
    std::unique_ptr<LumoraDatabase> database;

    // Queued writes of the text settings capture this store's raw address, so it must stay alive
    // until those writes have finished.
    std::unique_ptr<TtsTextSettingsStore> speechTextStore;
    TtsTextSettings speechTextSettings;
    std::unique_ptr<ChatBehaviorSettingsStore> chatBehaviorStore;
    ChatBehaviorSettings chatBehaviorSettings;
    std::unique_ptr<LumoraNotesController> notes;
    std::unique_ptr<TikTokAutomationSettingsStore> tiktokAutomationStore;
    TikTokAutomationSettings tiktokAutomationSettings;
    std::unique_ptr<SummarySettingsStore> summarySettingsStore;
    SummarySettings summarySettings;
    std::unique_ptr<TtsProviderPreferencesStore> speechProviderStore;
    TtsProviderPreferences speechProviderPreferences;
    // As with the text settings, queued saves hold the raw address of this store and must be done
    // before it goes.
    std::unique_ptr<GeminiTtsSettingsStore> geminiStore;
    GeminiTtsSettings geminiSettings;
    // An optional, so that having no key is a state of its own.
    std::optional<QString> geminiApiKey;
    std::unique_ptr<LumoraHotkeyPreferencesStore> hotkeyStore;
    std::unique_ptr<LumoraHotkeyPreferences> hotkeyPreferences;
    // Shared ownership: the backend lives until its last holder lets go, which may be later than
    // the end of this bundle.
    std::shared_ptr<GlobalHotkeyBackend> hotkeyBackend;
    std::unique_ptr<GatewayTtsProvider> speechGateway;
    std::unique_ptr<TtsAudioOutputPreferencesStore> speechOutputStore;
    std::unique_ptr<ProcessWavePlayerLauncher> waveLauncher;
    std::unique_ptr<PlayerTtsAudioOutputBackend> speechOutputBackend;
    // Declared after the launcher and the backend, so implicit destruction takes it down before
    // them.
    std::unique_ptr<TtsAudioOutputController> speechOutput;
    std::unique_ptr<LumoraApiPlatformMediaUrlResolver> mediaUrlResolver;

    std::unique_ptr<TikTokTestTargetStore> tiktokTestTargets;
    // A QPointer does not own its object and becomes null by itself once the connector is
    // destroyed, so test it before use. The connector's lifetime has to be managed elsewhere.
    QPointer<TikTokPlatformConnector> tiktok;
    QPointer<TwitchPlatformConnector> twitch;
    QPointer<KickPlatformConnector> kick;
    std::unique_ptr<YouTubeTemporaryDiagnostics> youtubeDiagnostics;
    std::unique_ptr<YouTubeLiveChatCursorStore> youtubeCursors;
    std::unique_ptr<YouTubeEventNormalizer> youtubeNormalizer;
    // Because this pointer does not own, its place in the list says nothing about when the
    // connector ends, unlike the unique_ptr members around it.
    QPointer<YouTubePlatformConnector> youtube;
    std::unique_ptr<SpotifyPrototypeApi> spotifyApi;
    std::unique_ptr<SpotifyDesktopMediaController> spotifyDesktop;

    std::unique_ptr<SqliteEventRepository> eventRepository;
    std::unique_ptr<SqliteSessionRepository> sessionRepository;
    std::unique_ptr<SqliteUserOverrideRepository> userOverrideRepository;
    std::unique_ptr<SqliteMessageModerationRepository> moderationRepository;
    std::unique_ptr<SqliteMessageImportanceRepository> importanceRepository;
    std::unique_ptr<SqliteStreamMarkerRepository> markerRepository;
    std::unique_ptr<MonotonicIdGenerator> markerIds;
    std::unique_ptr<StreamMarkerService> markers;
    std::unique_ptr<BlacklistStore> blacklistStore;
    QStringList blacklistWords;
    // Comes after the repositories and the blacklist store, so it is destroyed before them.
    std::unique_ptr<LumoraCoreRuntime> runtime;

    std::unique_ptr<SpotifySongRequestController> spotifyRequests;
    std::unique_ptr<MusicLinkApi> musicLinkApi;
    std::unique_ptr<MusicLinkRequestController> musicLinkRequests;
    std::unique_ptr<MusicRequestCoordinator> musicRequests;
    std::unique_ptr<AppleMusicApi> appleMusicApi;
    // The streamer's Yandex Music account and its sign-in.
    std::unique_ptr<YandexMusicClient> yandexMusicClient;
    // The sign-in reaches the account through musicLinkApi.
    std::unique_ptr<MusicLinkYandexAccount> yandexMusicAccount;
    std::unique_ptr<YandexMusicConnectionController> yandexMusicConnection;
    // The link player's Yandex Music stream addresses (used by musicLinkApi,
    // which is disposed first at shutdown).
    std::unique_ptr<YandexMusicStreamLink> yandexStreamLink;
    std::unique_ptr<SummaryController> summary;
    std::unique_ptr<WidgetStack> widgets;
    std::unique_ptr<ModerationManagementController> moderationManagement;
    // Last declared, hence the first to go when the members are destroyed implicitly.
    std::unique_ptr<ModeratorLiveProjection> moderatorProjection;
};
