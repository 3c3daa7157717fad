/*
 * Builds the widget engine, hands out its main components and takes it down again. create()
 * constructs the components from storage upwards, connecting them with references, raw pointers
 * and callbacks, and waits for the alert queue before going on to what depends on it. The host is
 * constructed there but does not start until startHost(). shutdown() disposes from the screen's
 * facade down to the instances, and the destructor then frees the memory. All components live in
 * one heap-allocated Parts, whose address stays the same throughout.
 */
#include "app/runtime/widget_stack.h"

#include "core/common/clock.h"
#include "core/common/id_generator.h"
#include "core/events/application/unified_event_bus.h"
#include "core/live/application/message_moderation_controller.h"
#include "core/live/application/pinned_message_controller.h"
#include "core/policy/application/identity_resolver.h"
#include "core/runtime/lumora_core_runtime.h"
#include "core/sessions/application/session_manager.h"
#include "core/storage/database/lumora_database.h"
#include "features/music/application/music_request_coordinator.h"
#include "features/widgets/application/local_widget_host.h"
#include "features/widgets/application/widget_alert_queue_runtime.h"
#include "features/widgets/application/widget_customization_service.h"
#include "features/widgets/application/widget_instance_service.h"
#include "features/widgets/application/widget_management_controller.h"
#include "features/widgets/application/widget_media_library_service.h"
#include "features/widgets/application/widget_runtime_core.h"
#include "features/widgets/application/widget_runtime_test_data_factory.h"
#include "features/widgets/application/widget_session_state_runtime.h"
#include "features/widgets/data/hosted_widget_renderer_asset_provider.h"
#include "features/widgets/data/player_widget_alert_audio_output.h"
#include "features/widgets/data/secure_widget_access_key_store.h"
#include "features/widgets/data/sqlite_widget_instance_repository.h"
#include "features/widgets/data/sqlite_widget_media_asset_repository.h"
#include "features/widgets/data/sqlite_widget_state_reset_repository.h"
#include "features/widgets/data/widget_address_store.h"
#include "features/widgets/data/widget_host_port_store.h"
#include "features/widgets/data/widget_theme_catalogs.h"
#include "features/widgets/domain/spotify_queue_widget_settings.h"
#include "features/widgets/domain/widget_definition_registry.h"
#include "features/widgets/domain/widget_runtime_status.h"
#include "features/widgets/domain/widget_state_snapshot.h"

#include <QDir>
#include <QLoggingCategory>

// Members are destroyed in reverse order of declaration, and later ones hold references or raw
// pointers to earlier ones. A new member therefore belongs after everything it uses: `host`, for
// example, follows `instances`, `mediaLibrary`, `assets`, `runtimeCore`, `hostPort` and
// `addresses`.
struct WidgetStack::Parts {
    WidgetDefinitionRegistry registry = WidgetDefinitionRegistry::standard();
    std::unique_ptr<WidgetAddressStore> addresses;
    std::unique_ptr<SqliteWidgetInstanceRepository> instanceRepository;
    std::unique_ptr<SecureWidgetAccessKeyStore> accessKeys;
    std::unique_ptr<WidgetInstanceService> instances;
    std::unique_ptr<SqliteWidgetMediaAssetRepository> mediaRepository;
    std::unique_ptr<WidgetMediaLibraryService> mediaLibrary;
    std::unique_ptr<ImportedWidgetThemeCatalog> importedThemes;
    std::unique_ptr<PlayerWidgetAlertAudioOutput> alertAudio;
    std::unique_ptr<WidgetAlertQueueRuntime> alertQueue;
    std::unique_ptr<SqliteWidgetStateResetRepository> stateResets;
    std::unique_ptr<WidgetSessionStateRuntime> sessionState;
    std::unique_ptr<EmbeddedWidgetThemeCatalog> embeddedThemes;
    std::unique_ptr<HostedWidgetThemeCatalog> hostedThemes;
    std::unique_ptr<CompositeWidgetThemeCatalog> themes;
    std::unique_ptr<WidgetCustomizationService> customization;
    std::unique_ptr<WidgetRuntimeTestDataFactory> testData;
    std::unique_ptr<WidgetRuntimeCore> runtimeCore;
    std::unique_ptr<HostedWidgetRendererAssetProvider> assets;
    std::unique_ptr<WidgetHostPortStore> hostPort;
    std::unique_ptr<LocalWidgetHost> host;
    std::unique_ptr<WidgetManagementController> management;
    // Set once by shutdown() and never reset; it turns a later startHost() or a second shutdown()
    // into a no-op.
    bool shutDown = false;
};

namespace {

Q_LOGGING_CATEGORY(lcWidgetEngine, "lumora.widgets")

// The engine's diagnostic lines go to the application's log, so a dropped
// alert or a refused renderer can be found.
void logWidgetDiagnostic(const QString &line) { qCInfo(lcWidgetEngine).noquote() << "[Widgets]" << line; }

// The allowed origins: the bootstrap address's own, then each configured one.
QStringList widgetAllowedOrigins(const QUrl &bootstrap, const QStringList &extra)
{
    QStringList origins;
    // Stripping the path, query, fragment and user info leaves scheme, host and any port, which is
    // the form of a web origin. An invalid address or one without a host adds nothing, so the
    // result may hold just the configured entries.
    if (bootstrap.isValid() && !bootstrap.host().isEmpty())
        origins << bootstrap.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment |
                                      QUrl::RemoveUserInfo | QUrl::StripTrailingSlash)
                       .toString();
    // Configured origins are trimmed and blank ones skipped, but they are not otherwise normalised
    // or checked for duplicates, so an entry has to be written as a bare origin already.
    for (const QString &origin : extra)
        if (!origin.trimmed().isEmpty())
            origins << origin.trimmed();
    return origins;
}

// Built outside the coroutine: a lambda that copies a local trips GCC 12 there.
std::unique_ptr<WidgetHostPortStore> widgetHostPortStore(const QString &folder, FileSaves *saves)
{
    // The callback owns a copy of the folder name, so the store does not depend on the caller's
    // string. `saves` stays a borrowed pointer, null by default in Inputs.
    return std::make_unique<WidgetHostPortStore>([folder] { return folder; }, saves);
}

std::unique_ptr<WidgetAddressStore> widgetAddressStore(const QString &folder, FileSaves *saves)
{
    return std::make_unique<WidgetAddressStore>([folder] { return folder; }, saves);
}

// The widgets screen follows the host's status (a bind, the widgets still on
// the remembered port). Built outside the coroutine, as above.
void followWidgetHostStatus(LocalWidgetHost &host, WidgetManagementController &management)
{
    WidgetManagementController *controller = &management;
    // Using the controller as context ends the connection when either object is destroyed. In
    // Parts the controller goes first, so a status change during the host's own teardown cannot
    // reach a dead controller.
    QObject::connect(&host, &LocalWidgetHost::statusChanged, controller,
                     [controller] { controller->runtimeStatusChanged(); });
}

} // namespace

WidgetStack::WidgetStack(std::unique_ptr<Parts> parts) : _parts(std::move(parts)) {}

// Defined here because the header sees Parts only as an incomplete type, which unique_ptr cannot
// delete. Destruction does not run shutdown(); its awaited steps have to be completed beforehand.
WidgetStack::~WidgetStack() = default;

QCoro::Task<std::unique_ptr<WidgetStack>> WidgetStack::create(Inputs inputs)
{
    // The callbacks below capture pointers into this object. They stay valid when ownership moves
    // to the WidgetStack at the end, since moving the unique_ptr does not move the Parts. If
    // something throws before that, the unique_ptr frees whatever was built.
    auto parts = std::make_unique<Parts>();
    Parts &p = *parts;
    // `inputs` is taken by value, so its strings and callbacks survive the await below. Its
    // reference members are not copied: the database, clock, credentials, runtime and music
    // coordinator must outlive the stack.
    LumoraCoreRuntime &core = inputs.runtime;
    Clock &clock = inputs.clock;
    const QDir folder(inputs.dataFolder);

    // Instances, media, imported themes.
    p.instanceRepository =
        std::make_unique<SqliteWidgetInstanceRepository>(inputs.database, p.registry, logWidgetDiagnostic);
    p.accessKeys = std::make_unique<SecureWidgetAccessKeyStore>(inputs.credentials);
    // What became of the addresses handed out (the port each copy carries,
    // the widgets deleted since) is kept beside the database, as the widgets are.
    p.addresses = widgetAddressStore(inputs.dataFolder, inputs.saves);
    // Takes the key store, the registry, the repository and the address store, so all four have to
    // exist by now. Most components below receive this same service, which is why it is disposed
    // last.
    p.instances = std::make_unique<WidgetInstanceService>(*p.accessKeys, core.idGenerator(), p.registry,
                                                          *p.instanceRepository, clock, p.addresses.get());
    p.mediaRepository = std::make_unique<SqliteWidgetMediaAssetRepository>(inputs.database);
    p.mediaLibrary = std::make_unique<WidgetMediaLibraryService>(*p.mediaRepository, core.idGenerator(),
                                                                 folder.filePath(QStringLiteral("widget_media")), clock);
    p.importedThemes =
        std::make_unique<ImportedWidgetThemeCatalog>(folder.filePath(QStringLiteral("widget_themes")), p.registry);

    // The alert queue, ready before the session state and the runtime core.
    WidgetMediaLibraryService *media = p.mediaLibrary.get();
    Parts *raw = parts.get();
    p.alertAudio = std::make_unique<PlayerWidgetAlertAudioOutput>(
        [media](QString assetId) { return media->fileFor(std::move(assetId)); }, logWidgetDiagnostic);
    // The host does not exist yet, so the lambda captures `raw` and looks at `raw->host` when
    // called. Until the host is built, an asset resolves to no address instead of dereferencing
    // null.
    p.alertQueue = std::make_unique<WidgetAlertQueueRuntime>(
        *p.alertAudio, core.eventBus(), core.identityResolver(), *p.instances,
        [media, raw](QString assetId) -> QCoro::Task<std::optional<QUrl>> {
            const std::optional<QString> file = co_await media->fileFor(assetId);
            // A missing file also gives nullopt, so an alert is not handed an address with no
            // media behind it.
            if (!file || !raw->host)
                co_return std::nullopt;
            co_return raw->host->mediaAddress(assetId);
        },
        logWidgetDiagnostic, p.registry, clock);
    // If initialisation throws, the exception leaves create() and no stack is returned.
    co_await p.alertQueue->initialize();

    // The stateful widgets follow the music queue and the live session.
    MusicRequestCoordinator *music = &inputs.music;
    SessionManager *sessions = &core.sessionManager();
    p.stateResets = std::make_unique<SqliteWidgetStateResetRepository>(inputs.database, clock);
    WidgetSessionStateInputs state;
    // The session manager is asked at the time of the call, so the runtime sees the session active
    // then and not the one active while the stack was built.
    state.activeSessionId = [sessions] { return sessions->activeSessionId(); };
    state.bus = &core.eventBus();
    state.events = &core.eventRepository();
    state.widgetState = [music](WidgetInstance instance) -> QCoro::Task<std::optional<WidgetStateSnapshot>> {
        // Holding the settings by a named reference keeps the raw `settings` pointer usable for
        // the whole body, even if settings() were to return a temporary.
        const WidgetSettingsPtr &settingsPtr = instance.settings();
        const auto *settings = settingsAs<SpotifyQueueWidgetSettings>(settingsPtr);
        // Any other widget type, settings of a different class or an unavailable instance yields
        // nullopt. The settings test also guards the dereference in the snapshot below.
        if (instance.widgetType() != QStringLiteral("spotifyQueue") || !settings || !instance.isAvailable())
            co_return std::nullopt;
        co_return WidgetStateSnapshot{QStringLiteral("spotifyQueue"), 1,
                                      music->widgetState(false, settings->showRequester(), settings->visibleCount())};
    };
    // The listener is bound to `context`, so Qt drops it when that object is destroyed; the
    // returned connection allows an earlier disconnect.
    state.subscribeMusicStateChanges = [music](QObject *context, std::function<void()> listener) {
        return QObject::connect(music, &MusicRequestCoordinator::stateChanges, context, listener);
    };
    state.identityResolver = &core.identityResolver();
    state.instances = p.instances.get();
    state.diagnostic = logWidgetDiagnostic;
    state.stateResets = p.stateResets.get();
    state.subscribeSessionIds = [sessions](QObject *context,
                                           std::function<void(const std::optional<QString> &)> listener) {
        // Reduces the session to its id for the listener. The end of a session arrives as nullopt,
        // so a listener has to treat that as a regular value.
        return QObject::connect(sessions, &SessionManager::activeSessionChanged, context,
                                [listener](const std::optional<LumoraSession> &session) {
                                    listener(session ? std::optional<QString>(session->sessionId()) : std::nullopt);
                                });
    };
    p.sessionState = std::make_unique<WidgetSessionStateRuntime>(std::move(state));

    // Themes and customization.
    p.embeddedThemes = std::make_unique<EmbeddedWidgetThemeCatalog>();
    p.hostedThemes = std::make_unique<HostedWidgetThemeCatalog>(inputs.bootstrapAddress, clock);
    // The composite gets raw pointers and Parts keeps the ownership, so the three catalogs must be
    // created before it and outlive it.
    p.themes = std::make_unique<CompositeWidgetThemeCatalog>(
        QList<WidgetThemeCatalog *>{p.embeddedThemes.get(), p.hostedThemes.get(), p.importedThemes.get()});
    p.customization = std::make_unique<WidgetCustomizationService>(*p.instances, p.registry, *p.themes);

    // The runtime core with its sample data.
    p.testData = std::make_unique<WidgetRuntimeTestDataFactory>(
        clock, [raw](QString assetId) -> QCoro::Task<std::optional<QUrl>> {
            if (!raw->host)
                co_return std::nullopt;
            co_return raw->host->mediaAddress(assetId);
        });
    // These are borrowed pointers to parts built above and to services of the core runtime. The
    // alert queue, session state and test data must already be set in Parts, since get() on an
    // empty one would pass null without complaint.
    WidgetRuntimeCoreCollaborators collaborators;
    collaborators.alertQueue = p.alertQueue.get();
    collaborators.liveEvents = inputs.liveEvents;
    collaborators.userLookup = inputs.twitchUserResolver;
    collaborators.clock = &clock;
    collaborators.bus = &core.eventBus();
    collaborators.identityResolver = &core.identityResolver();
    collaborators.instances = p.instances.get();
    collaborators.messageModeration = &core.messageModerationController();
    collaborators.diagnostic = logWidgetDiagnostic;
    collaborators.pinnedMessages = &core.pinnedMessageController();
    collaborators.registry = &p.registry;
    collaborators.sessionState = p.sessionState.get();
    collaborators.testData = p.testData.get();
    p.runtimeCore = std::make_unique<WidgetRuntimeCore>(std::move(collaborators));

    // The renderer assets and the loopback host.
    p.assets = std::make_unique<HostedWidgetRendererAssetProvider>(inputs.bootstrapAddress, logWidgetDiagnostic, clock);
    // The port bound last is kept beside the database, so the addresses in
    // the streamer's browser sources keep working across starts.
    p.hostPort = widgetHostPortStore(inputs.dataFolder, inputs.saves);
    // Construction opens no way in for widgets yet; startHost() does the start. A nonzero first
    // port, such as the default 17816, is paired with 16, and zero with 1. Port 0 conventionally
    // leaves the choice to the system.
    p.host = std::make_unique<LocalWidgetHost>(
        widgetAllowedOrigins(inputs.bootstrapAddress, inputs.extraAllowedOrigins), *p.instances, *p.mediaLibrary,
        logWidgetDiagnostic, *p.assets, *p.runtimeCore, clock,
        LocalWidgetHostPorts{inputs.firstHostPort, inputs.firstHostPort ? 16 : 1, p.hostPort.get(), p.addresses.get()});

    // The facade of the widgets screen.
    WidgetManagementCollaborators management;
    // The callbacks below capture these plain pointers by value. Capturing `p` or a local by
    // reference would leave them dangling once this coroutine finishes.
    WidgetRuntimeCore *runtimeCore = p.runtimeCore.get();
    WidgetAlertQueueRuntime *alertQueue = p.alertQueue.get();
    LocalWidgetHost *host = p.host.get();
    management.clearTestData = [runtimeCore](QString instanceId) { return runtimeCore->clearTestData(instanceId); };
    management.customization = p.customization.get();
    management.instances = p.instances.get();
    management.mediaLibrary = p.mediaLibrary.get();
    management.widgetMediaUri = [host](const QString &assetId) { return host->mediaAddress(assetId); };
    management.diagnostic = logWidgetDiagnostic;
    management.registry = &p.registry;
    management.assetProvider = p.assets.get();
    management.runtimeStatus = [host] { return host->status(); };
    // The cast keeps just the low 16 bits, so 65536 would arrive as 0. Callers have to pass a port
    // between 0 and 65535.
    management.addressCopied = [host](const QString &instanceId, int port) {
        host->addressCopied(instanceId, static_cast<quint16>(port));
    };
    management.isTestDataActive = [runtimeCore](const QString &instanceId) {
        return runtimeCore->isTestDataActive(instanceId);
    };
    management.showTestData = [runtimeCore](QString instanceId, std::optional<AlertEventKind> kind,
                                            std::optional<AlertRuleSettings> rule) {
        return runtimeCore->showTestData(std::move(instanceId), kind, std::move(rule));
    };
    // Test alerts go to the alert queue itself, while the sample data above is handled by the
    // runtime core.
    management.enqueueTestAlert = [alertQueue](QString instanceId, AlertEventKind kind,
                                               std::optional<AlertRuleSettings> rule) {
        return alertQueue->enqueueTestAlert(std::move(instanceId), kind, std::move(rule));
    };
    management.importedThemes = p.importedThemes.get();
    management.bootstrapAddress = inputs.bootstrapAddress;
    management.clock = &clock;
    p.management = std::make_unique<WidgetManagementController>(std::move(management));
    // Connected once both ends exist and before anyone can call startHost(), so the first status
    // change already reaches the screen.
    followWidgetHostStatus(*host, *p.management);
    // The constructor is private, which rules out make_unique.
    co_return std::unique_ptr<WidgetStack>(new WidgetStack(std::move(parts)));
}

// These references stay valid as long as the stack does. create() returns a stack only after all
// four parts are built, so no null check is needed.
WidgetRuntimeCore &WidgetStack::runtimeCore() const { return *_parts->runtimeCore; }
WidgetManagementController &WidgetStack::management() const { return *_parts->management; }
LocalWidgetHost &WidgetStack::host() const { return *_parts->host; }
WidgetAlertQueueRuntime &WidgetStack::alertQueue() const { return *_parts->alertQueue; }
WidgetRuntimeStatus WidgetStack::runtimeStatus() const { return _parts->host->status(); }

QCoro::Task<void> WidgetStack::startHost()
{
    if (_parts->shutDown)
        co_return;
    co_await _parts->host->start();
}

QCoro::Task<void> WidgetStack::shutdown()
{
    if (_parts->shutDown)
        co_return;
    // Set before the first await, so a second call made meanwhile returns at once. Such a caller
    // does not wait for the running shutdown and does not see its error.
    _parts->shutDown = true;
    Parts &p = *_parts;
    std::exception_ptr first;
    // Keeps the first failure and drops later ones. It must be called from inside a catch block,
    // because current_exception() is null elsewhere.
    const auto keep = [&first] {
        if (!first)
            first = std::current_exception();
    };
    // Separate try blocks let the remaining steps run when one fails. The order goes from users to
    // what they use: the facade calls into the host, and the host was given the runtime core.
    try {
        co_await p.management->shutdown();
    } catch (...) {
        keep();
    }
    try {
        co_await p.host->stop();
    } catch (...) {
        keep();
    }
    try {
        // Goes before the alert queue and the session state, since the core holds pointers to
        // both.
        co_await p.runtimeCore->dispose();
    } catch (...) {
        keep();
    }
    try {
        co_await p.alertQueue->dispose();
    } catch (...) {
        keep();
    }
    try {
        co_await p.sessionState->dispose();
    } catch (...) {
        keep();
    }
    try {
        // The queue was built on this output, so the output is disposed after it.
        co_await p.alertAudio->dispose();
    } catch (...) {
        keep();
    }
    p.customization->dispose();
    try {
        // Comes last of the steps because the host, runtime core, alert queue, session state and
        // customization all hold this service.
        co_await p.instances->dispose();
    } catch (...) {
        keep();
    }
    // Reported only now, after the later parts have had their turn.
    if (first)
        std::rethrow_exception(first);
}
