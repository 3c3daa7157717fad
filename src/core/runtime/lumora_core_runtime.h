#pragma once

#include "core/common/core_runtime_error.h"

#include <QList>

#include <QCoroTask>

#include <memory>

class Clock;
class EventProcessor;
class EventRepository;
class IdentityResolver;
class MessageImportanceController;
class MessageImportanceRepository;
class MessageModerationController;
class MessageModerationRepository;
class MonotonicIdGenerator;
class PinnedMessageController;
class PlatformConnectionManager;
class PlatformConnector;
class PolicyEngine;
class SessionManager;
class SessionRepository;
class UnifiedEventBus;
class UserOverrideRepository;

// The stores of hidden, spoiler and important marks. Without them the marks
// live in memory for the lifetime of the runtime.
struct MessageStateRepositories {
    MessageModerationRepository *messageModerationRepository = nullptr;
    MessageImportanceRepository *messageImportanceRepository = nullptr;
};

// The running core of one signed-in account: every object of the event road,
// built in dependency order and wired together by create(), torn down by
// dispose(). The repositories and connectors are the caller's; the runtime
// owns everything it creates (and the connection manager disposes the
// connectors). The database is closed by its owner after dispose().
class LumoraCoreRuntime {
public:
    // Builds the core step by step; the first failure fails create() (objects
    // made by earlier steps are released, the connectors and the database stay
    // with the caller). Every later failure inside the core goes to onError.
    static QCoro::Task<std::unique_ptr<LumoraCoreRuntime>> create(
        Clock &clock, QList<PlatformConnector *> connectors, EventRepository &eventRepository,
        CoreRuntimeErrorHandler onError, SessionRepository &sessionRepository,
        UserOverrideRepository &userOverrideRepository, MessageStateRepositories messageStateRepositories = {});

    ~LumoraCoreRuntime();
    LumoraCoreRuntime(const LumoraCoreRuntime &) = delete;
    LumoraCoreRuntime &operator=(const LumoraCoreRuntime &) = delete;

    // Disconnects the connectors, lets every queued event be stored and
    // published and every session write finish, then disposes the objects.
    QCoro::Task<> dispose();

    EventRepository &eventRepository() const { return _eventRepository; }
    MonotonicIdGenerator &idGenerator() const { return *_idGenerator; }
    IdentityResolver &identityResolver() const { return *_identityResolver; }
    PolicyEngine &policyEngine() const { return *_policyEngine; }
    MessageModerationController &messageModerationController() const { return *_messageModerationController; }
    MessageImportanceController &messageImportanceController() const { return *_messageImportanceController; }
    PinnedMessageController &pinnedMessageController() const { return *_pinnedMessageController; }
    UnifiedEventBus &eventBus() const { return *_eventBus; }
    SessionManager &sessionManager() const { return *_sessionManager; }
    EventProcessor &eventProcessor() const { return *_eventProcessor; }
    PlatformConnectionManager &connectionManager() const { return *_connectionManager; }

private:
    LumoraCoreRuntime(Clock &clock, EventRepository &eventRepository);

    Clock &_clock;
    EventRepository &_eventRepository;
    std::unique_ptr<MonotonicIdGenerator> _idGenerator;
    std::unique_ptr<MessageModerationRepository> _ownModerationRepository;
    std::unique_ptr<MessageImportanceRepository> _ownImportanceRepository;
    std::unique_ptr<IdentityResolver> _identityResolver;
    std::unique_ptr<PolicyEngine> _policyEngine;
    std::unique_ptr<MessageModerationController> _messageModerationController;
    std::unique_ptr<MessageImportanceController> _messageImportanceController;
    std::unique_ptr<PinnedMessageController> _pinnedMessageController;
    std::unique_ptr<UnifiedEventBus> _eventBus;
    std::unique_ptr<SessionManager> _sessionManager;
    std::unique_ptr<EventProcessor> _eventProcessor;
    std::unique_ptr<PlatformConnectionManager> _connectionManager;
    bool _disposed = false;
};
