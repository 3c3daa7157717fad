/*
 * Assembles the event-processing core and takes it apart again. create() builds each object after
 * those it depends on, awaiting the ones that load stored state, and joins them through callbacks
 * that hold raw pointers into the runtime. The connection manager comes last, because from then on
 * connections reach the session manager and the event processor. dispose() runs the other way
 * round in spirit: it stops the input, drains queued work, then disposes the objects.
 */
#include "core/runtime/lumora_core_runtime.h"

#include "core/common/id_generator.h"
#include "core/events/application/event_processor.h"
#include "core/events/application/unified_event_bus.h"
#include "core/events/data/event_repository.h"
#include "core/live/application/message_importance_controller.h"
#include "core/live/application/message_moderation_controller.h"
#include "core/live/application/pinned_message_controller.h"
#include "core/live/data/in_memory_message_state_repositories.h"
#include "core/platform/application/platform_connection_manager.h"
#include "core/platform/domain/platform_connector.h"
#include "core/policy/application/identity_resolver.h"
#include "core/policy/application/policy_engine.h"
#include "core/sessions/application/session_manager.h"

namespace {

// Turns a failed persistence write into a runtime error of the core itself.
AsyncWriteQueue::ErrorHandler reporter(const CoreRuntimeErrorHandler &onError, CoreRuntimeErrorSource source)
{
    // Captures by value, because the returned handler outlives the reference it was made from.
    // With an empty onError the failure is dropped.
    return [onError, source](const std::exception_ptr &error) {
        if (onError)
            onError(CoreRuntimeError(source, std::nullopt, error));
    };
}

} // namespace

LumoraCoreRuntime::LumoraCoreRuntime(Clock &clock, EventRepository &eventRepository)
    : _clock(clock), _eventRepository(eventRepository)
{
}

// Defaulted here, where the owned types are complete; the header only declares them. Members go in
// reverse order of declaration, so the connection manager and the event processor are destroyed
// before the objects they point to.
LumoraCoreRuntime::~LumoraCoreRuntime() = default;

// The reference parameters are used after suspension points, so their objects must live at least
// until the task ends; those the runtime keeps must outlive it too.
QCoro::Task<std::unique_ptr<LumoraCoreRuntime>> LumoraCoreRuntime::create(
    Clock &clock, QList<PlatformConnector *> connectors, EventRepository &eventRepository,
    CoreRuntimeErrorHandler onError, SessionRepository &sessionRepository,
    UserOverrideRepository &userOverrideRepository, MessageStateRepositories messageStateRepositories)
{
    // std::make_unique cannot reach the private constructor.
    std::unique_ptr<LumoraCoreRuntime> runtime(new LumoraCoreRuntime(clock, eventRepository));
    LumoraCoreRuntime &core = *runtime;

    // One identifier source for sessions, pins and events.
    core._idGenerator = std::make_unique<MonotonicIdGenerator>(clock);

    core._identityResolver = std::make_unique<IdentityResolver>(
        reporter(onError, CoreRuntimeErrorSource::userOverridePersistence), userOverrideRepository);
    co_await core._identityResolver->initialize();

    core._policyEngine = std::make_unique<PolicyEngine>(*core._identityResolver);

    // A repository given by the caller wins; otherwise the runtime makes an in-memory one and owns
    // it, so that the controller's reference stays valid.
    MessageModerationRepository *moderationRepository = messageStateRepositories.messageModerationRepository;
    if (!moderationRepository) {
        core._ownModerationRepository = std::make_unique<InMemoryMessageModerationRepository>();
        moderationRepository = core._ownModerationRepository.get();
    }
    core._messageModerationController = std::make_unique<MessageModerationController>(
        clock, eventRepository, reporter(onError, CoreRuntimeErrorSource::moderationPersistence),
        *moderationRepository);
    co_await core._messageModerationController->initialize();

    // Chosen independently of the moderation store: one may be lasting while the other is in
    // memory.
    MessageImportanceRepository *importanceRepository = messageStateRepositories.messageImportanceRepository;
    if (!importanceRepository) {
        core._ownImportanceRepository = std::make_unique<InMemoryMessageImportanceRepository>();
        importanceRepository = core._ownImportanceRepository.get();
    }
    core._messageImportanceController = std::make_unique<MessageImportanceController>(
        clock, eventRepository, reporter(onError, CoreRuntimeErrorSource::moderationPersistence),
        *importanceRepository);
    co_await core._messageImportanceController->initialize();

    core._eventBus = std::make_unique<UnifiedEventBus>();

    core._sessionManager = std::make_unique<SessionManager>(
        clock, *core._idGenerator, reporter(onError, CoreRuntimeErrorSource::sessionPersistence), sessionRepository);
    co_await core._sessionManager->initialize();

    SessionManager *sessions = core._sessionManager.get();
    // Asks the session manager at each call, so pins and events get the session active at that
    // moment, not the one active during wiring.
    const auto activeSessionId = [sessions] { return sessions->activeSessionId(); };

    core._pinnedMessageController =
        std::make_unique<PinnedMessageController>(clock, *core._idGenerator, activeSessionId);
    PinnedMessageController *pinned = core._pinnedMessageController.get();
    // Connected before any connection list can arrive, so the first session change is seen as
    // well. With pinned as the context object, the connection ends when either side is destroyed.
    QObject::connect(sessions, &SessionManager::activeSessionChanged, pinned,
                     [pinned](const std::optional<LumoraSession> &session) {
                         pinned->handleSessionChange(session ? std::optional<QString>(session->sessionId())
                                                             : std::nullopt);
                     });

    // Read before the processor exists, because its constructor takes the highest stored sequence.
    const qint64 lastSequence = co_await eventRepository.maxSequence();

    core._eventProcessor = std::make_unique<EventProcessor>(
        clock, eventRepository, *core._eventBus,
        [resolver = core._identityResolver.get()](const PlatformUser &user) { return resolver->resolve(user); },
        [policy = core._policyEngine.get()](const NormalizedPlatformEvent &event, const ResolvedPlatformUser &viewer) {
            return policy->evaluate(event, viewer);
        },
        *core._idGenerator,
        activeSessionId,
        [sessions](const NormalizedPlatformEvent &event) {
            // Uses the event's own live id, so a late event can still be assigned to the session
            // it came from.
            return sessions->sessionIdForPlatformDelivery(event.platform(), event.platformLiveSessionId());
        },
        lastSequence);

    // Subscribes to the connectors and hands the first connection list to the session manager.
    core._connectionManager =
        std::make_unique<PlatformConnectionManager>(connectors, *core._eventProcessor, onError, *sessions);

    co_return runtime;
}

QCoro::Task<> LumoraCoreRuntime::dispose()
{
    // A repeated call returns at once, even while the first is still tearing down; its completion
    // does not mean that the first has finished.
    if (_disposed)
        co_return;
    // Set before the first suspension, so that a call made meanwhile cannot start a second
    // teardown.
    _disposed = true;
    // A connector that fails to disconnect must not cost the queued events or
    // session writes, nor keep the rest from being released: every step still
    // runs and the failure is rethrown at the end.
    std::exception_ptr disconnectFailure;
    try {
        co_await _connectionManager->disconnectAll();
    } catch (...) {
        disconnectFailure = std::current_exception();
    }
    // Draining makes sense only after disconnecting, when the connectors no longer feed the queue.
    // Session writes are awaited next, while the objects they use still exist.
    co_await _eventProcessor->idle();
    co_await _sessionManager->pendingWrites();
    co_await _identityResolver->dispose();
    co_await _messageModerationController->dispose();
    co_await _messageImportanceController->dispose();
    co_await _pinnedMessageController->dispose();
    co_await _connectionManager->dispose();
    co_await _eventBus->dispose();
    co_await _sessionManager->dispose();
    if (disconnectFailure)
        std::rethrow_exception(disconnectFailure);
}
