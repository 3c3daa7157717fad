// The composition of an account runtime: `DesktopCoreController::create`
// and the unwind of what it built when a step fails.

#include "app/runtime/desktop_core_controller.h"

#include "core/config/app_environment.h"
#include "app/runtime/desktop_core_parts.h"
#include "app/runtime/live_workspace_events.h"
#include "app/runtime/lumora_api_platform_media_url_resolver.h"
#include "core/common/data_folder_check.h"
#include "core/common/file_saves.h"
#include "core/common/private_files.h"
#include "app/runtime/widget_stack.h"
#include "ui/localization/translator.h"
#include "app/runtime/moderation_relay_command_handler.h"
#include "core/auth/application/auth_controller.h"
#include "core/common/clock.h"
#include "core/common/id_generator.h"
#include "core/common/lumora_exception.h"
#include "core/events/application/unified_event_bus.h"
#include "core/events/data/sqlite_event_repository.h"
#include "core/live/data/sqlite_message_importance_repository.h"
#include "core/live/data/sqlite_message_moderation_repository.h"
#include "core/policy/application/identity_resolver.h"
#include "core/policy/application/policy_engine.h"
#include "core/policy/data/blacklist_store.h"
#include "core/policy/data/sqlite_user_override_repository.h"
#include "core/policy/domain/blacklist_rule.h"
#include "core/runtime/lumora_core_runtime.h"
#include "core/sessions/application/session_manager.h"
#include "core/sessions/data/sqlite_session_repository.h"
#include "core/storage/database/lumora_database.h"
#include "features/yandex_music/application/yandex_music_connection_controller.h"
#include "features/yandex_music/data/yandex_music_client.h"
#include "app/runtime/yandex_music_stream_link.h"
#include "features/ai_summary/application/summary_controller.h"
#include "features/ai_summary/data/api_summary_generator.h"
#include "features/ai_summary/data/summary_api.h"
#include "features/ai_summary/data/summary_settings_store.h"
#include "features/apple_music/data/apple_music_api.h"
#include "features/hotkeys/domain/global_hotkey_backend.h"
#include "features/hotkeys/data/lumora_hotkey_preferences_store.h"
#include "features/hotkeys/data/system_global_hotkey_backend.h"
#include "features/kick/application/kick_platform_connector.h"
#include "features/kick/data/kick_api.h"
#include "features/moderation/application/moderation_management_controller.h"
#include "features/moderation/application/moderation_relay_controller.h"
#include "features/moderation/application/moderator_live_projection.h"
#include "features/moderation/data/moderation_management_api.h"
#include "features/moderation/data/moderation_relay_api.h"
#include "features/music_links/application/music_link_request_controller.h"
#include "features/music/application/music_request_coordinator.h"
#include "features/music/application/spotify_song_request_controller.h"
#include "features/music_links/data/music_link_api.h"
#include "features/music_links/data/music_link_request_store.h"
#include "features/music_links/data/music_link_yandex_account.h"
#include "features/music/data/music_request_settings_store.h"
#ifdef Q_OS_WIN
#include "features/music/data/windows_spotify_desktop_control.h"
#else
#include "features/music/data/mpris_spotify_desktop_control.h"
#endif
#include "features/music/data/spotify_prototype_api.h"
#include "features/music/data/spotify_request_store.h"
#include "features/notes/application/lumora_notes_controller.h"
#include "features/notes/data/lumora_notes_store.h"
#include "features/settings/data/chat_behavior_settings_store.h"
#include "features/stream/domain/stream_events_panel_projection.h"
#include "features/stream_markers/application/stream_marker_service.h"
#include "features/stream_markers/data/sqlite_stream_marker_repository.h"
#include "features/tiktok/application/tiktok_platform_connector.h"
#include "features/tiktok/data/tiktok_api.h"
#include "features/tiktok/data/tiktok_automation_settings_store.h"
#include "features/tiktok/data/tiktok_test_target_store.h"
#include "features/tiktok/domain/tiktok_connector_environment.h"
#include "features/tiktok/domain/tiktok_normalizers.h"
#include "features/tts/application/tts_audio_output_controller.h"
#include "features/tts/data/gateway_tts_provider.h"
#include "features/tts/data/gemini_tts_settings_store.h"
#include "features/tts/data/player_tts_audio_output_backend.h"
#include "features/tts/data/process_wave_player_launcher.h"
#include "features/tts/data/tts_audio_output_preferences_store.h"
#include "features/tts/data/tts_gateway_api.h"
#include "features/tts/data/tts_provider_preferences_store.h"
#include "features/tts/data/tts_text_settings_store.h"
#include "features/twitch/application/twitch_platform_connector.h"
#include "features/twitch/data/twitch_api.h"
#include "features/twitch/domain/twitch_endpoints.h"
#include "features/twitch/domain/twitch_event_normalizer.h"
#include "features/youtube/data/youtube_api.h"
#include "features/youtube/data/youtube_event_normalizer.h"
#include "features/youtube/data/youtube_live_chat_cursor_store.h"
#include "features/youtube/data/youtube_platform_connector.h"
#include "features/youtube/data/youtube_temporary_diagnostics.h"

#include <QDebug>
#include <QDir>
#include <QStandardPaths>
#include <QFileInfo>

namespace {

// The steps of a release: each runs even when an earlier one failed; the
// first failure is kept for the caller.
class ReleaseSteps {
public:
    // The step is taken by value, so its closure lives in this coroutine's frame until the awaited
    // work has finished. An exception is caught whether the step throws when called or while it is
    // awaited.
    template <typename Step>
    QCoro::Task<void> run(Step step)
    {
        try {
            co_await step();
        } catch (...) {
            // A later failure is often a result of an earlier one, so the first is kept and the
            // following ones are dropped.
            if (!_first)
                _first = std::current_exception();
        }
    }
    // The counterpart of run() for steps that do not wait. It shares the same record of the first
    // failure.
    void now(const std::function<void()> &step)
    {
        try {
            step();
        } catch (...) {
            if (!_first)
                _first = std::current_exception();
        }
    }
    std::exception_ptr first() const { return _first; }

private:
    std::exception_ptr _first;
};

// On a first run the link requests come on, each link provider off.
MusicLinkSettings firstRunLinkSettings(const MusicLinkSettings &current)
{
    // Changes start out empty, so fields not named here keep their current values. create() uses
    // this only when link requests are still off on a first run.
    MusicLinkSettings::Changes changes;
    changes.enabled = true;
    changes.allowYouTube = false;
    changes.allowVk = false;
    changes.allowYandex = false;
    return current.copyWith(changes);
}

// Accepts null, so release() can pass connectors that were never made. The connector is disposed
// before its deletion is requested.
QCoro::Task<void> disposeConnector(PlatformConnector *connector)
{
    if (!connector)
        co_return;
    co_await connector->dispose();
    // The deletion is left to the event loop, so the object is not destroyed in the middle of its
    // own signal or call.
    connector->deleteLater();
}


// The core runtime over the parts' connectors and repositories. Its
// errors go to the controller once it exists; until then they are kept.
QCoro::Task<std::unique_ptr<LumoraCoreRuntime>> createCoreRuntime(DesktopCoreParts &p, Clock &clock,
                                                                  std::shared_ptr<DesktopCoreController *> built,
                                                                  std::shared_ptr<QList<CoreRuntimeError>> errors)
{
    QList<PlatformConnector *> connectors{p.twitch.data(), p.youtube.data(), p.tiktok.data(), p.kick.data()};
    // The handler holds the shared slot instead of a controller, because the runtime is made
    // before the controller exists. While the slot is null, errors go to the list; once create()
    // fills it, they go straight to the controller.
    CoreRuntimeErrorHandler onError = [built, errors](const CoreRuntimeError &error) {
        if (*built)
            DesktopCoreController::reportCoreError(**built, error);
        else
            *errors << error;
    };
    return LumoraCoreRuntime::create(clock, std::move(connectors), *p.eventRepository, std::move(onError),
                                     *p.sessionRepository, *p.userOverrideRepository,
                                     MessageStateRepositories{p.moderationRepository.get(), p.importanceRepository.get()});
}

QCoro::Task<std::unique_ptr<WidgetStack>> createWidgetStack(DesktopCoreParts &p, const DesktopCoreEnvironment &environment,
                                                            Clock &clock, std::shared_ptr<DesktopCoreController *> built)
{
    // The guarded pointer turns null when the connector is deleted, so the user callback below can
    // outlive it.
    QPointer<TwitchPlatformConnector> twitch = p.twitch;
    // The values are given by position, so their order must follow the fields of the inputs. The
    // folder passed on is that of the database file, taken from its absolute path.
    WidgetStack::Inputs inputs{*p.database,
                               clock,
                               *environment.credentials,
                               *p.runtime,
                               *p.musicRequests,
                               QFileInfo(p.database->path()).absolutePath(),
                               environment.widgetBootstrapUrl,
                               environment.widgetAllowedOrigins,
                               environment.widgetHostPort,
                               [built]() -> QList<UnifiedEvent> {
                                   // Widgets can ask for events before the controller exists, and
                                   // again after a failed start has emptied the slot. Both times
                                   // they get an empty list.
                                   return *built ? (*built)->liveEventsForWidgets() : QList<UnifiedEvent>();
                               },
                               [twitch](const PlatformUser &user) {
                                   // Twitch users are completed from the connector's cache while
                                   // it exists. Users of other platforms are returned unchanged.
                                   if (user.platform() == StreamPlatform::twitch && twitch)
                                       return twitch->resolveCachedUser(user);
                                   return user;
                               }};
    inputs.saves = p.saves;
    return WidgetStack::create(std::move(inputs));
}

// What the streamer is told when the notes had to be recovered at start:
// which file was kept aside, and whether an older copy was loaded.
std::optional<QString> notesRecoveryMessage(const LumoraNotesController &notes, const Translator *translator)
{
    const std::optional<LumoraNotesStore::Recovery> &recovery = notes.loadRecovery();
    // No recovery record means the notes were read normally and there is nothing to tell.
    if (!recovery)
        return std::nullopt;
    const auto text = [translator](const QString &key, const QString &file) {
        // Without a translator the bare key is shown, so the streamer still learns that something
        // happened.
        return translator ? translator->text(key, {{QStringLiteral("file"), file}}) : key;
    };
    // A file that could not be moved is told first and alone, even when an older copy was loaded
    // as well.
    if (recovery->stuckFile)
        return text(QStringLiteral("ui.notesFileNotMovable"), *recovery->stuckFile);
    // Several kept files are joined into one text, so two files a and b are told as "a, b".
    const QString kept = recovery->setAside.join(QStringLiteral(", "));
    if (recovery->olderCopy)
        return text(QStringLiteral("ui.notesOlderCopyLoaded"), kept);
    return text(QStringLiteral("ui.notesFileSetAside"), kept);
}

// Settings files that could not be read start from their defaults; the
// streamer is told which, by the names the unreadable files were kept under.
std::optional<QString> settingsRecoveryMessage(const QStringList &setAside, const Translator *translator)
{
    if (setAside.isEmpty())
        return std::nullopt;
    const QString key = QStringLiteral("ui.settingsFilesSetAside");
    return translator ? translator->text(key, {{QStringLiteral("files"), setAside.join(QStringLiteral(", "))}}) : key;
}

// Stores answer with a name only when they kept an unreadable file aside. It has to be called
// after the store's read, which is when that is found out.
void noteSetAside(QStringList &setAside, const std::optional<QString> &name)
{
    if (name)
        setAside << *name;
}

} // namespace

// Constructor and destructor are defined in this file because the part types are complete here,
// which destroying a unique_ptr to them requires.
DesktopCoreParts::DesktopCoreParts() = default;
DesktopCoreParts::~DesktopCoreParts() = default;

// Takes down whatever was built, however far creation came: a part is tested for null before it is
// used. Users of a part go before the part itself, and the database goes last. Failures are
// logged, not thrown, so the error that stopped the start still reaches the caller.
QCoro::Task<void> DesktopCoreParts::release()
{
    ReleaseSteps steps;
    // The connectors belong to one side or the other. Once the runtime exists it disposes them
    // itself, and doing it here too would dispose them twice.
    if (runtime) {
        // The core runtime disconnects and disposes the connectors it was given.
        co_await steps.run([&] { return runtime->dispose(); });
    } else {
        co_await steps.run([&] { return disposeConnector(tiktok.data()); });
        co_await steps.run([&] { return disposeConnector(twitch.data()); });
        co_await steps.run([&] { return disposeConnector(youtube.data()); });
        co_await steps.run([&] { return disposeConnector(kick.data()); });
    }
    // The order follows the references between the parts: the music coordinator goes before the
    // link and Spotify controllers it uses, and each of those goes before its API.
    steps.now([&] {
        if (appleMusicApi)
            appleMusicApi->dispose();
        if (musicRequests)
            musicRequests->dispose();
        if (musicLinkRequests)
            musicLinkRequests->dispose();
        if (musicLinkApi)
            musicLinkApi->dispose();
        if (spotifyRequests)
            spotifyRequests->dispose();
        if (spotifyApi)
            spotifyApi->dispose();
    });
    if (speechOutput) {
        // The shutdown is awaited before the output is disposed, so playback has had its chance to
        // end.
        co_await steps.run([&] { return speechOutput->shutdown(); });
        steps.now([&] { speechOutput->dispose(); });
    }
    hotkeyBackend.reset();
    if (speechGateway)
        co_await steps.run([&] { return speechGateway->dispose(); });
    if (moderationManagement)
        steps.now([&] { moderationManagement->dispose(); });
    if (moderatorProjection)
        steps.now([&] { moderatorProjection->dispose(); });
    if (summary)
        co_await steps.run([&] { return summary->dispose(); });
    if (widgets)
        co_await steps.run([&] { return widgets->shutdown(); });
    if (notes)
        co_await steps.run([&] { return notes->shutdown(); });
    // The cursors are kept in the database, so they must be flushed before it is closed below.
    if (youtubeCursors)
        co_await steps.run([&] { return youtubeCursors->flush(); });
    // The repositories, the cursor store, the blacklist and the widget stack were all given this
    // database, which is why it closes after the steps above.
    if (database)
        co_await steps.run([&] { return database->close(); });
    // The failure ends in the log. Throwing it would hide the reason why the account runtime could
    // not be built.
    if (steps.first())
        qWarning().noquote() << "Lumora: releasing a half-built account runtime failed:"
                             << exceptionText(steps.first());
}

// Fills the environment for a normal start. It stores pointers to the arguments, so they must
// outlive the environment and the controller that receives it. Fields not set here, such as the
// database path and the factories for hotkeys, speech players and Spotify, make create() choose
// its own defaults.
DesktopCoreEnvironment DesktopCoreEnvironment::production(Clock &clock, SystemBrowser &browser,
                                                          CredentialStore &credentials, const Translator &translator,
                                                          const AppEnvironmentProfile &server)
{
    DesktopCoreEnvironment environment;
    environment.clock = &clock;
    environment.browser = &browser;
    environment.credentials = &credentials;
    environment.translator = &translator;
    environment.supportDirectory = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    environment.server = server;
    environment.apiBaseUrl = server.apiBaseUrl;
    environment.twitchEventSubAddress = TwitchEndpoints::eventSubWebSocket();
    try {
        environment.widgetBootstrapUrl = server.widgetWebBootstrapUri();
    } catch (...) {
        // An unusable widget web address leaves the overlays without their
        // hosted renderer; everything else still works.
    }
    environment.widgetAllowedOrigins = server.widgetWebAllowedOriginList();
    return environment;
}

QCoro::Task<std::unique_ptr<DesktopCoreController>> DesktopCoreController::create(DesktopCoreEnvironment environment,
                                                                                 AuthController &auth,
                                                                                 QString localeCode)
{
    // A reference is taken at once, so the clock stays reachable by name after the environment has
    // been moved into the controller.
    Clock &clock = *environment.clock;
    const QString support = environment.supportDirectory;
    const QString apiBase = environment.apiBaseUrl;
    // Kept apart: the environment moves into the controller half-way.
    const std::function<void(DesktopCoreCreationStep)> beforeStep = environment.beforeStep;
    // Runs the optional hook before the named step. The calls stand inside the try blocks below,
    // so a hook that throws takes the same way out as a failure of the step itself.
    const auto step = [&beforeStep](DesktopCoreCreationStep next) {
        if (beforeStep)
            beforeStep(next);
    };
    const AccessTokenProvider tokens = auth.accessTokenProvider();
    // Some stores ask for the folder through a function and others take the path itself. Both
    // forms lead to the same support folder.
    const auto directory = [support] { return support; };
    // This copy of the pointer is still needed near the end for the settings message, when the
    // environment has already been moved away.
    const Translator *texts = environment.translator;
    const auto translate = [translator = environment.translator](const QString &key) {
        return translator ? translator->text(key) : key;
    };

    auto parts = std::make_unique<DesktopCoreParts>();
    // The reference names the object, not the unique_ptr. It therefore still holds after the
    // pointer has been moved into the controller, for as long as the controller keeps the parts.
    DesktopCoreParts &p = *parts;
    // Every settings and queue file keeps a write the disk refused, tells it
    // on the status line and writes it again once there is room.
    if (!environment.saves)
        p.ownSaves = std::make_unique<FileSaves>(clock);
    // A save service given from outside is used as it is. Otherwise the one made above is used,
    // which the parts own, so that the stores can keep pointing to it.
    FileSaves *saves = environment.saves ? environment.saves : p.ownSaves.get();
    p.saves = saves;
    // The list is shared because the runtime's error handler keeps hold of it beyond this
    // coroutine.
    auto creationErrors = std::make_shared<QList<CoreRuntimeError>>();
    std::optional<QString> notesLoadError;
    // The list begins with the files already set aside before this start. Each store read below
    // adds its own, and one message at the end names them together.
    QStringList settingsSetAside = environment.settingsSetAside;
    // One slot is shared by the runtime's error handler, the widgets' event callback and the
    // controller. It holds null until the controller is constructed, and it is set back to null
    // when the start fails.
    std::shared_ptr<DesktopCoreController *> built = std::make_shared<DesktopCoreController *>(nullptr);

    // A start that fails because nothing can be written (a full disk, a
    // read-only data folder) says so and what to do, not SQLite's words.
    const QStringList dataFolders{support, environment.databasePath.isEmpty()
                                               ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
                                               : QFileInfo(environment.databasePath).absolutePath()};

    // Steps 1-10 fail without an unwind of their own: only the database can
    // be open, and it is closed here.
    std::exception_ptr early;
    try {
        step(DesktopCoreCreationStep::openDatabase);
        // An empty path selects the default database. With a path given, dataFolders above names
        // its folder, so /data/a/core.db leads to /data/a in the explanation of a failed start.
        if (environment.databasePath.isEmpty())
            p.database = co_await LumoraDatabase::openDefault();
        else
            p.database = co_await LumoraDatabase::openAt(environment.databasePath);

        step(DesktopCoreCreationStep::readSpeechTextSettings);
        p.speechTextStore = std::make_unique<TtsTextSettingsStore>(directory, saves);
        p.speechTextSettings = co_await p.speechTextStore->read();
        noteSetAside(settingsSetAside, p.speechTextStore->setAside());

        step(DesktopCoreCreationStep::readChatBehaviorSettings);
        p.chatBehaviorStore = std::make_unique<ChatBehaviorSettingsStore>(directory, saves);
        p.chatBehaviorSettings = co_await p.chatBehaviorStore->read();
        noteSetAside(settingsSetAside, p.chatBehaviorStore->setAside());

        step(DesktopCoreCreationStep::loadNotes);
        // The notes are kept per account, so the store is made with the id of the signed-in user.
        const QString userId = auth.user() ? auth.user()->id : QString();
        p.notes = co_await LumoraNotesController::load(LumoraNotesStore(userId, support), clock);
        // The notes get the save service only after loading, while the settings stores take it in
        // their constructors.
        p.notes->setFileSaves(saves);
        // The text is made now, while the record of the load is at hand, and is shown at the end
        // when there is a status line to put it on.
        notesLoadError = notesRecoveryMessage(*p.notes, texts);

        step(DesktopCoreCreationStep::readTikTokAutomationSettings);
        p.tiktokAutomationStore = std::make_unique<TikTokAutomationSettingsStore>(support, saves);
        p.tiktokAutomationSettings = co_await p.tiktokAutomationStore->read();
        noteSetAside(settingsSetAside, p.tiktokAutomationStore->setAside());

        step(DesktopCoreCreationStep::readSummarySettings);
        p.summarySettingsStore = std::make_unique<SummarySettingsStore>(support, saves);
        p.summarySettings = co_await p.summarySettingsStore->read();
        noteSetAside(settingsSetAside, p.summarySettingsStore->setAside());

        step(DesktopCoreCreationStep::readSpeechProviderPreferences);
        p.speechProviderStore = std::make_unique<TtsProviderPreferencesStore>(directory, saves);
        p.speechProviderPreferences = co_await p.speechProviderStore->read();
        noteSetAside(settingsSetAside, p.speechProviderStore->setAside());
        // With no speech language stored yet, it is taken from the interface locale, trimmed and
        // in lower case, so " RU " becomes "ru".
        if (!p.speechProviderPreferences.globalLanguageCode()) {
            p.speechProviderPreferences =
                p.speechProviderPreferences.copyWith({.globalLanguageCode = localeCode.trimmed().toLower()});
            // The language is written back at once. Later starts then find it stored, and a
            // changed interface locale does not replace it.
            co_await p.speechProviderStore->write(p.speechProviderPreferences);
        }

        step(DesktopCoreCreationStep::readGeminiSettings);
        p.geminiStore = std::make_unique<GeminiTtsSettingsStore>(directory, *environment.credentials, saves);
        p.geminiSettings = co_await p.geminiStore->readSettings();
        noteSetAside(settingsSetAside, p.geminiStore->setAside());
        // The key has a try block of its own because the outer one would give up the whole start.
        // A credential store that fails costs the Gemini key and nothing else.
        try {
            p.geminiApiKey = co_await p.geminiStore->readApiKey();
        } catch (...) {
            // The credential store could not be read: no key.
            p.geminiApiKey.reset();
        }

        step(DesktopCoreCreationStep::prepareHotkeys);
        p.hotkeyStore = std::make_unique<LumoraHotkeyPreferencesStore>(directory, saves);
        p.hotkeyPreferences = std::make_unique<LumoraHotkeyPreferences>(co_await p.hotkeyStore->read());
        noteSetAside(settingsSetAside, p.hotkeyStore->setAside());
        // A factory in the environment replaces the system's hotkeys; without one the backend for
        // this platform is made.
        p.hotkeyBackend = environment.hotkeyBackend ? environment.hotkeyBackend()
                                                    : SystemGlobalHotkeyBackend::forThisPlatform();

        step(DesktopCoreCreationStep::makeSpeechGateway);
        p.speechGateway = std::make_unique<GatewayTtsProvider>(
            std::make_unique<TtsGatewayApi>(tokens, apiBase, clock, translate), clock, translate);
    } catch (...) {
        // The exception is only stored here, because a coroutine may not wait inside a catch
        // handler and the release below has to be awaited.
        early = std::current_exception();
    }
    if (early) {
        // The parts are released before the error goes out, so the database is closed by the time
        // the caller can try again.
        co_await p.release();
        std::rethrow_exception(explainedStartFailure(early, dataFolders));
    }

    // Steps 11 on run under the unwind.
    std::exception_ptr failure;
    // Declared outside the try block, because the failure path has to see whether the controller
    // was made: that decides who takes the parts down.
    std::unique_ptr<DesktopCoreController> controller;
    try {
        step(DesktopCoreCreationStep::makeSpeechAudioOutput);
        p.speechOutputStore = std::make_unique<TtsAudioOutputPreferencesStore>(directory, saves);
        const TtsAudioOutputPreferences outputPreferences = co_await p.speechOutputStore->read();
        noteSetAside(settingsSetAside, p.speechOutputStore->setAside());
        p.waveLauncher = std::make_unique<ProcessWavePlayerLauncher>();
        // The backend keeps to the launcher made just above, so that one has to exist first. The
        // speech folder is passed as a function, which is asked when the folder is needed.
        p.speechOutputBackend = std::make_unique<PlayerTtsAudioOutputBackend>(
            clock,
            environment.speechPlayers ? environment.speechPlayers : PlayerTtsAudioOutputBackend::mpvPlayers(),
            *p.waveLauncher, [] { return QDir(userTemporaryDirectory()).filePath(QStringLiteral("speech")); });
        // The callback below captures the store itself. The store sits behind a pointer in the
        // parts, so its address does not change when the parts move into the controller.
        TtsAudioOutputPreferencesStore *outputStore = p.speechOutputStore.get();
        p.speechOutput = std::make_unique<TtsAudioOutputController>(
            *p.speechOutputBackend, outputPreferences,
            [outputStore](TtsAudioOutputPreferences preferences) { return outputStore->write(preferences); });

        step(DesktopCoreCreationStep::makeMediaUrlResolver);
        p.mediaUrlResolver = std::make_unique<LumoraApiPlatformMediaUrlResolver>(apiBase);
        // One resolver serves TikTok, Twitch and YouTube, and their parts hold plain pointers to
        // it. It must therefore exist before them and outlive them.
        const PlatformMediaUrlResolver *resolver = p.mediaUrlResolver.get();

        step(DesktopCoreCreationStep::makeTikTokConnector);
        p.tiktokTestTargets = std::make_unique<TikTokTestTargetStore>(*p.database, clock);
        {
            auto api = std::make_unique<TikTokApi>(apiBase, tokens, resolver);
            // The address is taken before the API is moved into the connector. Moving a unique_ptr
            // leaves the object where it is, so the normalizers can still ask it for emote
            // addresses.
            TikTokApi *raw = api.get();
            auto normalizers = std::make_unique<TikTokNormalizers>(
                [raw](const QString &name) { return raw->bracketEmoteUrl(name); }, resolver, clock);
            // The connectors are made with plain new. The core runtime takes over their disposal
            // once it is created; until then release() disposes and deletes them.
            p.tiktok = new TikTokPlatformConnector(std::move(api), productionTikTokConnectorEnvironment(),
                                                   std::move(normalizers), *p.tiktokTestTargets, clock,
                                                   *environment.browser, *environment.translator,
                                                   environment.tiktokLocalAddressesAllowed
                                                       ? TikTokConnectorAddressPolicy::development
                                                       : TikTokConnectorAddressPolicy::production);
        }

        step(DesktopCoreCreationStep::makeTwitchConnector);
        p.twitch = new TwitchPlatformConnector(std::make_unique<TwitchApi>(apiBase, tokens, resolver),
                                               TwitchEventNormalizer(clock), clock, *environment.browser,
                                               environment.twitchEventSubAddress);

        step(DesktopCoreCreationStep::makeKickConnector);
        p.kick = new KickPlatformConnector(std::make_unique<KickApi>(apiBase, tokens), clock, *environment.browser);

        step(DesktopCoreCreationStep::makeYouTubeConnector);
        // The diagnostics, the cursors and the normalizer come first, because the connector is
        // given references to them. The diagnostics are initialized before anything can write to
        // them.
        p.youtubeDiagnostics = std::make_unique<YouTubeTemporaryDiagnostics>(support, clock);
        p.youtubeDiagnostics->initialize();
        p.youtubeCursors = std::make_unique<YouTubeLiveChatCursorStore>(*p.database, clock);
        p.youtubeNormalizer = std::make_unique<YouTubeEventNormalizer>(clock, resolver);
        p.youtube = new YouTubePlatformConnector(
            std::make_unique<YouTubeApi>(apiBase, tokens, resolver, *p.youtubeDiagnostics, clock), *p.youtubeCursors,
            *p.youtubeNormalizer, clock, *environment.browser, *p.youtubeDiagnostics);

        step(DesktopCoreCreationStep::makeSpotifyApi);
        p.spotifyApi = std::make_unique<SpotifyPrototypeApi>(tokens, apiBase, clock);
        // A factory in the environment takes the place of the desktop control. Otherwise Windows
        // has its own, and the other platforms reach the player through MPRIS on the D-Bus session
        // bus.
        if (environment.spotifyDesktop) {
            p.spotifyDesktop = environment.spotifyDesktop();
        } else {
#ifdef Q_OS_WIN
            p.spotifyDesktop = std::make_unique<WindowsSpotifyDesktopControl>();
#else
            p.spotifyDesktop =
                std::make_unique<MprisSpotifyDesktopControl>(QDBusConnection::sessionBus(), *environment.browser);
#endif
        }

        step(DesktopCoreCreationStep::makeRepositories);
        // The repositories work on the database opened in the first step and must exist before the
        // runtime, which receives them by reference or pointer.
        p.eventRepository = std::make_unique<SqliteEventRepository>(*p.database);
        p.sessionRepository = std::make_unique<SqliteSessionRepository>(*p.database, clock);
        p.userOverrideRepository = std::make_unique<SqliteUserOverrideRepository>(*p.database, clock);
        p.moderationRepository = std::make_unique<SqliteMessageModerationRepository>(*p.database);
        p.importanceRepository = std::make_unique<SqliteMessageImportanceRepository>(*p.database);
        p.markerRepository = std::make_unique<SqliteStreamMarkerRepository>(*p.database);
        p.markerIds = std::make_unique<MonotonicIdGenerator>(clock);
        p.markers = std::make_unique<StreamMarkerService>(*p.markerRepository, *p.markerIds, clock);
        p.blacklistStore = std::make_unique<BlacklistStore>(*p.database, clock);
        // The words are read here but applied further down, since the policy engine belongs to the
        // runtime that does not exist yet.
        p.blacklistWords = co_await p.blacklistStore->read();

        step(DesktopCoreCreationStep::createCoreRuntime);
        // From here on the runtime answers for the four connectors, and release() goes through it.
        // Errors it reports now land in creationErrors because the slot is still null.
        p.runtime = co_await createCoreRuntime(p, clock, built, creationErrors);

        // A stored word that no longer parses (written by an older version
        // with other rules) is skipped and reported: one bad row must not
        // make the account unusable.
        step(DesktopCoreCreationStep::loadBlacklist);
        // Refused words are collected first and removed afterwards, since removing them inside the
        // loop would change the list being walked.
        QStringList unreadable;
        for (const QString &word : std::as_const(p.blacklistWords)) {
            // The try block is inside the loop, so one refused word does not stop the others. If
            // the second of three words is refused, the first and the third are still added.
            try {
                p.runtime->policyEngine().addBlacklistWord(word);
            } catch (...) {
                unreadable << word;
            }
        }
        if (!unreadable.isEmpty()) {
            // This removes every equal copy from the list in memory, so it matches what the policy
            // engine accepted. A word refused twice is simply not found the second time.
            for (const QString &word : std::as_const(unreadable))
                p.blacklistWords.removeAll(word);
            *creationErrors << CoreRuntimeError(
                CoreRuntimeErrorSource::userOverridePersistence, std::nullopt,
                std::make_exception_ptr(FormatException(
                    QStringLiteral("Skipped stored blacklist entries that are no longer valid: ") +
                    unreadable.join(QStringLiteral(", ")))));
        }

        step(DesktopCoreCreationStep::initializeSpotifyRequests);
        {
            // The store is a local that moves into its controller together with the state it read.
            // Link requests and music requests follow the same pattern below.
            SpotifyRequestStore store(support, saves);
            SpotifyRequestStoredState stored = co_await store.read();
            // The name has to be taken now, because the store is moved away in the next statement.
            noteSetAside(settingsSetAside, store.setAside());
            p.spotifyRequests = std::make_unique<SpotifySongRequestController>(*p.spotifyApi, *p.spotifyDesktop, std::move(stored),
                                                                               std::move(store), clock);
            co_await p.spotifyRequests->initialize();
        }

        step(DesktopCoreCreationStep::initializeMusicLinks);
        p.musicLinkApi = std::make_unique<MusicLinkApi>(tokens, apiBase, clock);
        {
            MusicLinkRequestStore store(support, saves);
            MusicLinkStoredState stored = co_await store.read();
            noteSetAside(settingsSetAside, store.setAside());
            p.musicLinkRequests = std::make_unique<MusicLinkRequestController>(*p.musicLinkApi, std::move(stored),
                                                                               std::move(store), clock);
            co_await p.musicLinkRequests->initialize();
        }
        // The Yandex Music account: its first check runs on in the background.
        p.yandexMusicClient =
            std::make_unique<YandexMusicClient>(YandexMusicEndpoints::fromBuild(), *environment.credentials, clock);
        // Yandex Music links are read by the account's own client, and taken
        // only when this build can sign their stream links. The sign-in
        // reaches the client through the link API too, so it is set first.
        p.musicLinkApi->setYandexClient(p.yandexMusicClient.get());
        p.yandexMusicAccount = std::make_unique<MusicLinkYandexAccount>(*p.musicLinkApi);
        p.yandexMusicConnection = std::make_unique<YandexMusicConnectionController>(*p.yandexMusicAccount, clock);
        {
            // The task is held for a moment but not awaited. A QCoro task starts at once and goes
            // on after its handle is gone, so the start does not wait for the account check.
            QCoro::Task<void> checking = p.yandexMusicConnection->initialize();
            Q_UNUSED(checking);
        }
        // The stream link is built from both the client and the connection, so it comes after
        // them. The link API then gets it as its source of streams.
        p.yandexStreamLink = std::make_unique<YandexMusicStreamLink>(*p.yandexMusicClient, *p.yandexMusicConnection);
        p.musicLinkApi->setYandexStreamSource(p.yandexStreamLink.get());
        // Whether Yandex links can be played depends on the build's endpoint configuration, not on
        // the account being signed in.
        p.musicLinkRequests->setYandexPlayable(p.yandexMusicClient->endpoints().streamLinksConfigured());
        // A stream address that could not be had may mean the account lost
        // its sign-in: the connection reads the account again.
        p.musicLinkRequests->setYandexPlaybackFailed([connection = p.yandexMusicConnection.get()] {
            QCoro::Task<void> refreshing = connection->refreshStatus();
            Q_UNUSED(refreshing);
        });

        step(DesktopCoreCreationStep::initializeMusicRequests);
        {
            MusicRequestSettingsStore store(support, saves);
            const std::optional<MusicRequestSettings> storedSettings = co_await store.read();
            noteSetAside(settingsSetAside, store.setAside());
            // No stored settings count as a first run. The flag matters twice: for the starting
            // values below, and for the coordinator's initialize().
            const bool firstRun = !storedSettings;
            MusicRequestSettings settings;
            if (firstRun) {
                // Link requests that are already on keep their providers. If they are off, they
                // are switched on with YouTube, VK and Yandex off, so no link is taken until a
                // provider is allowed.
                if (!p.musicLinkRequests->settings().enabled()) {
                    const MusicLinkSettings enabledLinks = firstRunLinkSettings(p.musicLinkRequests->settings());
                    co_await p.musicLinkRequests->updateSettings(enabledLinks);
                }
                // The first settings are derived from the Spotify request settings, so choices
                // already made there carry over.
                settings = MusicRequestSettings::fromSpotifyRequestSettings(p.spotifyRequests->settings());
            } else {
                settings = *storedSettings;
            }
            IdentityResolver &identities = p.runtime->identityResolver();
            p.musicRequests = std::make_unique<MusicRequestCoordinator>(
                [&identities](const PlatformUser &user) {
                    // A user may request music unless an override says no. No override gives yes,
                    // an override that leaves the question open gives yes, and only a stored false
                    // gives no.
                    const std::optional<UserOverride> found = identities.overrideFor(user);
                    return !found || found->musicRequestsEnabled().value_or(true);
                },
                p.runtime->eventBus(), settings, *p.musicLinkRequests, std::move(store), *p.spotifyRequests, clock);
            // Chat searches become Spotify requests only in developer mode.
            p.musicRequests->setDeveloperMode(environment.developerMode);
            // Initialization comes last, when the settings, both request controllers and the
            // developer mode are in place.
            co_await p.musicRequests->initialize(firstRun);
        }

        step(DesktopCoreCreationStep::makeAppleMusicApi);
        p.appleMusicApi = std::make_unique<AppleMusicApi>(tokens, apiBase);

        step(DesktopCoreCreationStep::makeSummary);
        {
            LumoraCoreRuntime &core = *p.runtime;
            IdentityResolver &identities = core.identityResolver();
            // Speech and widget messages follow the same rule as music requests: allowed unless
            // the user's override holds an explicit false.
            const auto speechAllowed = [&identities](const PlatformUser &user) {
                const std::optional<UserOverride> found = identities.overrideFor(user);
                return !found || found->ttsEnabled().value_or(true);
            };
            const auto widgetAllowed = [&identities](const PlatformUser &user) {
                const std::optional<UserOverride> found = identities.overrideFor(user);
                return !found || found->widgetMessagesEnabled().value_or(true);
            };
            // The pointer is taken out so that the write callback holds the store and not the
            // parts.
            SummarySettingsStore *settingsStore = p.summarySettingsStore.get();
            SummaryControllerInputs inputs;
            // Without a signed-in user the summary still needs a name for the streamer, so a
            // general word is used.
            inputs.fallbackStreamerName = auth.user() ? auth.user()->bestName() : QStringLiteral("Streamer");
            // The summary gets its sources as functions that connect a listener. The context
            // object is passed to Qt, which ends the connection when that object is destroyed. The
            // moderation, session and override sources below work alike.
            inputs.events = [&core](QObject *context, std::function<void(const UnifiedEvent &)> listener) {
                return QObject::connect(&core.eventBus(), &UnifiedEventBus::eventPublished, context, listener);
            };
            inputs.generator = std::make_shared<ApiSummaryGenerator>(
                std::make_unique<SummaryApi>(tokens, apiBase, clock, translate));
            inputs.initialSettings = p.summarySettings;
            inputs.localeCode = localeCode;
            inputs.speechAllowed = speechAllowed;
            inputs.widgetAllowed = widgetAllowed;
            inputs.moderationChanges = [&core](QObject *context,
                                               std::function<void(const MessageModerationChange &)> listener) {
                return QObject::connect(&core.messageModerationController(), &MessageModerationController::changed,
                                        context, listener);
            };
            inputs.writeSettings = [settingsStore](SummarySettings settings) {
                return settingsStore->write(std::move(settings));
            };
            inputs.displayName = [&identities](const PlatformUser &user) {
                return identities.resolve(user).displayName();
            };
            inputs.activeSessionIds = [&core](QObject *context,
                                              std::function<void(const std::optional<QString> &)> listener) {
                return QObject::connect(&core.sessionManager(), &SessionManager::activeSessionChanged, context,
                                        [listener](const std::optional<LumoraSession> &session) {
                                            // The summary is told the id and not the session. The
                                            // end of a session reaches it as an empty value.
                                            listener(session ? std::optional<QString>(session->sessionId())
                                                             : std::nullopt);
                                        });
            };
            inputs.overrideChanges = [&identities](QObject *context,
                                                   std::function<void(const UserOverrideChange &)> listener) {
                return QObject::connect(&identities, &IdentityResolver::overrideChanged, context, listener);
            };
            p.summary = std::make_unique<SummaryController>(std::move(inputs), clock);
        }

        step(DesktopCoreCreationStep::makeWidgets);
        // The widgets come after the runtime and the music requests, because createWidgetStack()
        // follows both pointers without a test.
        p.widgets = co_await createWidgetStack(p, environment, clock, built);

        step(DesktopCoreCreationStep::makeModerationManagement);
        p.moderationManagement =
            std::make_unique<ModerationManagementController>(
                std::make_unique<ModerationManagementApi>(apiBase, tokens, clock));

        step(DesktopCoreCreationStep::makeWorkspaceRecovery);
        // The recovery store is built with the controller's projection.

        step(DesktopCoreCreationStep::construct);
        // This hands over the environment and the parts. Afterwards neither local may be read, and
        // so the clock, the texts and the hook were taken out beforehand. The failure path now
        // goes through the controller.
        controller.reset(new DesktopCoreController(std::move(environment), auth, std::move(parts)));
        // The language is set before the placeholder is applied, because applyLinkPlaceholder()
        // returns at once while it is empty.
        controller->_applicationLanguageCode = localeCode;
        controller->applyLinkPlaceholder();
        *built = controller.get();
        // The controller gets the same slot that the error handler and the widgets read. From here
        // on, core errors reach the controller directly instead of the list, including those
        // raised while it initializes.
        controller->_errorTarget = built;
        co_await controller->initialize();

        step(DesktopCoreCreationStep::initializeModeratorProjection);
        // The moderator projection is ready before the relay is started in the next step.
        co_await controller->initializeModeratorProjection();

        step(DesktopCoreCreationStep::startModerationRelay);
        controller->startModerationRelay();

        step(DesktopCoreCreationStep::refreshGeminiVoices);
        // The voices are refreshed only when a Gemini key was read, and in the background, so a
        // slow answer does not hold up the start.
        if (controller->_geminiApiKey)
            controller->startDetached(controller->refreshGeminiVoices(false));

        step(DesktopCoreCreationStep::reportCreationErrors);
        // The notes' and settings' messages are never hidden by another:
        // they say where the streamer's own files were kept.
        QStringList told;
        // The parts of the message are kept in a fixed order: the notes, then the settings files,
        // then a creation error.
        if (notesLoadError)
            told << *notesLoadError;
        if (std::optional<QString> settings = settingsRecoveryMessage(settingsSetAside, texts))
            told << *settings;
        // Of several creation errors the last one is shown. With a notes message and a settings
        // message before it, the status has three lines.
        if (!creationErrors->isEmpty())
            told << creationErrors->last().toString();
        // With nothing to tell, the status line is left alone, so a message set during
        // initialization stays.
        if (!told.isEmpty())
            controller->_statusMessage = told.join(QLatin1Char('\n'));

        step(DesktopCoreCreationStep::installWidgetHostStarter);
        // The starter is installed as the last step, so a start that fails earlier never has a
        // widget host starter.
        controller->installWidgetHostStarter();
    } catch (...) {
        // As with the early steps, the exception is stored so that the waiting can be done outside
        // the handler.
        failure = std::current_exception();
    }
    // The slot is emptied below on the failure path alone. It happens before the shutdown, so late
    // errors and widget requests no longer reach a controller that is being taken down.
    if (!failure)
        co_return controller;

    *built = nullptr;
    if (controller) {
        // From the constructor on, the controller owns every part.
        try {
            // A failure of the shutdown is dropped on purpose, because the caller should learn why
            // the start failed and not how the unwind went.
            co_await controller->shutdown();
        } catch (...) {
        }
        controller.reset();
    } else {
        // No controller means the parts are still held here, so they are released directly.
        co_await p.release();
    }
    // The error is explained with the folders worked out at the beginning, since the environment
    // they came from may have been moved away.
    std::rethrow_exception(explainedStartFailure(failure, dataFolders));
}
