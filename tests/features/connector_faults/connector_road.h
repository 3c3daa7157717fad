#pragma once

#include "core/common/clock.h"
#include "core/common/core_runtime_error.h"
#include "core/events/domain/unified_event.h"
#include "core/platform/domain/platform_connector.h"

#include <QList>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <optional>

class LumoraCoreRuntime;
class LumoraDatabase;
class SqliteEventRepository;
class SqliteSessionRepository;
class SqliteUserOverrideRepository;
class SqliteMessageModerationRepository;
class SqliteMessageImportanceRepository;

// The whole event road of one account over a real temporary database, fed
// by real connectors: what tests of a connector end to end run against.
// Records what the bus publishes and what reaches the runtime's error
// handler.
class ConnectorRoad {
public:
    explicit ConnectorRoad(Clock &clock);
    ~ConnectorRoad();

    // The connectors stay the caller's; the runtime disposes them on stop().
    void start(const QList<PlatformConnector *> &connectors);
    void stop();
    // Runs the event loop until every handed-over event is stored and published.
    void settle();

    LumoraCoreRuntime &runtime() const { return *_runtime; }
    // Stored events in sequence order, of one platform or all.
    QList<UnifiedEvent> storedEvents(std::optional<StreamPlatform> platform = std::nullopt) const;
    // The platform event ids of one platform's stored events, in sequence order.
    QStringList storedPlatformEventIds(StreamPlatform platform) const;

    QList<UnifiedEvent> published;
    QList<CoreRuntimeError> errors;

private:
    Clock &_clock;
    QTemporaryDir _directory;
    std::unique_ptr<LumoraDatabase> _database;
    std::unique_ptr<SqliteEventRepository> _events;
    std::unique_ptr<SqliteSessionRepository> _sessions;
    std::unique_ptr<SqliteUserOverrideRepository> _overrides;
    std::unique_ptr<SqliteMessageModerationRepository> _moderation;
    std::unique_ptr<SqliteMessageImportanceRepository> _importance;
    std::unique_ptr<LumoraCoreRuntime> _runtime;
    QObject _subscriber;
};
