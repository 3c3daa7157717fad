#pragma once

#include "core/common/enum_names.h"
#include "core/config/app_environment.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <array>
#include <functional>
#include <memory>
#include <string_view>

class Clock;
class FileSaves;
class CredentialStore;
class GlobalHotkeyBackend;
class SpotifyDesktopMediaController;
class SystemBrowser;
class SystemVoiceBackend;
class Translator;
class TtsAudioPlayer;

// The creation steps of an account runtime, in the order they run. Tests
// hook into `DesktopCoreEnvironment::beforeStep` to fail one of them.
enum class DesktopCoreCreationStep {
    openDatabase,
    readSpeechTextSettings,
    readChatBehaviorSettings,
    loadNotes,
    readTikTokAutomationSettings,
    readSummarySettings,
    readSpeechProviderPreferences,
    readGeminiSettings,
    prepareHotkeys,
    makeSpeechGateway,
    makeSpeechAudioOutput,
    makeMediaUrlResolver,
    makeTikTokConnector,
    makeTwitchConnector,
    makeKickConnector,
    makeYouTubeConnector,
    makeSpotifyApi,
    makeRepositories,
    createCoreRuntime,
    loadBlacklist,
    initializeSpotifyRequests,
    initializeMusicLinks,
    initializeMusicRequests,
    makeAppleMusicApi,
    makeSummary,
    makeWidgets,
    makeModerationManagement,
    makeWorkspaceRecovery,
    construct,
    initializeModeratorProjection,
    startModerationRelay,
    refreshGeminiVoices,
    reportCreationErrors,
    installWidgetHostStarter,
};

template <>
struct EnumNames<DesktopCoreCreationStep> {
    static constexpr std::array<std::string_view, 34> names{
        "openDatabase",          "readSpeechTextSettings",    "readChatBehaviorSettings",
        "loadNotes",             "readTikTokAutomationSettings", "readSummarySettings",
        "readSpeechProviderPreferences", "readGeminiSettings", "prepareHotkeys",
        "makeSpeechGateway",     "makeSpeechAudioOutput",     "makeMediaUrlResolver",
        "makeTikTokConnector",   "makeTwitchConnector",       "makeKickConnector",
        "makeYouTubeConnector",  "makeSpotifyApi",            "makeRepositories",
        "createCoreRuntime",     "loadBlacklist",             "initializeSpotifyRequests",
        "initializeMusicLinks",  "initializeMusicRequests",   "makeAppleMusicApi",
        "makeSummary",           "makeWidgets",               "makeModerationManagement",
        "makeWorkspaceRecovery", "construct",                 "initializeModeratorProjection",
        "startModerationRelay",  "refreshGeminiVoices",       "reportCreationErrors",
        "installWidgetHostStarter",
    };
};

// Everything an account runtime takes from the process around it. The
// defaults are the production ones; tests point the addresses at local
// fakes and give a temporary database and folder.
struct DesktopCoreEnvironment {
    Clock *clock = nullptr;
    // Where the account's settings and queue files tell a refused save and
    // which wait for room (the program's one); none: the core keeps its own.
    FileSaves *saves = nullptr;
    SystemBrowser *browser = nullptr;
    CredentialStore *credentials = nullptr;
    const Translator *translator = nullptr;
    // The application support folder (settings files, notes).
    QString supportDirectory;
    // The database file; empty opens the default one.
    QString databasePath;
    // The deployment of the product service start-up chose; production()
    // takes apiBaseUrl and the widget addresses from it, the moderation
    // screen its moderator site.
    AppEnvironmentProfile server = AppEnvironmentProfile::production();
    // The product API's base address ("…/api/v1").
    QString apiBaseUrl;
    // Twitch's EventSub endpoint.
    QUrl twitchEventSubAddress;
    // The Gemini API's address; empty: Google's. Only tests point it at a
    // loopback fake, which is then allowed over plain http.
    QUrl geminiAddress;
    // The TikTok connector service's addresses may be local (tests).
    bool tiktokLocalAddressesAllowed = false;
    // The overlay widgets' web bootstrap address and the extra allowed origins.
    QUrl widgetBootstrapUrl;
    QStringList widgetAllowedOrigins;
    // The loopback widget server's port.
    quint16 widgetHostPort = 17816;
    // Makes the speech players; empty: mpv.
    std::function<std::shared_ptr<class TtsAudioPlayer>(const QString &title)> speechPlayers;
    // Makes the installed-voice backend; empty: this platform's one.
    std::function<std::unique_ptr<class SystemVoiceBackend>()> systemVoices;
    // Makes the global hotkey backend; empty: this platform's one.
    std::function<std::shared_ptr<class GlobalHotkeyBackend>()> hotkeyBackend;
    // Starts a program with its arguments and does not wait for it; throws
    // with the reason when it cannot start. Empty: QProcess.
    std::function<void(const QString &program, const QStringList &arguments)> startProcess;
    // Called before each creation step; a throw fails the creation there.
    std::function<void(DesktopCoreCreationStep)> beforeStep;
    // The process's developer-mode switch, read at each use: chat text that
    // is no link becomes a Spotify search request only while it is on.
    // Empty: always off.
    std::function<bool()> developerMode;
    // Makes the control of the Spotify desktop program; empty: this
    // platform's one (MPRIS on the session bus, or the Windows media keys).
    std::function<std::unique_ptr<class SpotifyDesktopMediaController>()> spotifyDesktop;
    // Settings files the process itself could not read at start, by the
    // names they were kept under; told to the streamer with the account's
    // own, once.
    QStringList settingsSetAside;

    // The environment of this build on the chosen deployment.
    static DesktopCoreEnvironment production(Clock &clock, SystemBrowser &browser, CredentialStore &credentials,
                                             const Translator &translator, const AppEnvironmentProfile &server);
};
