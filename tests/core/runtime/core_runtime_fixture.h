#pragma once

#include "core/events/application/event_processor.h"
#include "core/events/application/unified_event_bus.h"
#include "core/events/data/sqlite_event_repository.h"
#include "core/live/data/sqlite_message_importance_repository.h"
#include "core/live/data/sqlite_message_moderation_repository.h"
#include "core/policy/data/sqlite_user_override_repository.h"
#include "core/runtime/lumora_core_runtime.h"
#include "core/sessions/data/sqlite_session_repository.h"
#include "core/storage/database/lumora_database.h"
#include "support/await_task.h"
#include "support/scripted_platform_connector.h"
#include "support/virtual_clock.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

// A core runtime over a real temporary database and fake Twitch and Kick
// connectors, recording what the bus publishes and what goes to onError.
class CoreRuntimeFixture : public ::testing::Test {
protected:
    CoreRuntimeFixture();
    ~CoreRuntimeFixture() override;

    void startRuntime(bool withMessageStateRepositories = true);
    void stopRuntime();
    // Runs the event loop until the road is idle and every session write ended.
    void settle();
    QList<UnifiedEvent> storedEvents();
    QList<LumoraSession> storedSessions();
    void execute(const QString &sql);

    QTemporaryDir directory;
    VirtualClock clock;
    std::unique_ptr<LumoraDatabase> database;
    std::unique_ptr<SqliteEventRepository> events;
    std::unique_ptr<SqliteSessionRepository> sessions;
    std::unique_ptr<SqliteUserOverrideRepository> overrides;
    std::unique_ptr<SqliteMessageModerationRepository> moderation;
    std::unique_ptr<SqliteMessageImportanceRepository> importance;
    std::unique_ptr<ScriptedPlatformConnector> twitch;
    std::unique_ptr<ScriptedPlatformConnector> kick;
    std::unique_ptr<LumoraCoreRuntime> runtime;
    QList<UnifiedEvent> published;
    QList<CoreRuntimeError> errors;
};
