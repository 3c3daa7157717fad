#pragma once

#include "core/events/application/event_processor.h"
#include "core/events/application/unified_event_bus.h"
#include "core/events/data/sqlite_event_repository.h"
#include "core/policy/data/sqlite_user_override_repository.h"
#include "core/runtime/lumora_core_runtime.h"
#include "core/sessions/application/session_manager.h"
#include "core/sessions/data/sqlite_session_repository.h"
#include "core/storage/database/lumora_database.h"
#include "features/twitch/application/twitch_platform_connector.h"
#include "support/await_task.h"
#include "support/fake_eventsub_server.h"
#include "support/fake_twitch_api.h"
#include "support/recording_system_browser.h"
#include "support/virtual_clock.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

// The account's token provider: counts requests and records forceRefresh.
struct TokenSource {
    int requests = 0;
    QList<bool> forced;
    // When set, a forced refresh answers only after this long on the clock.
    Clock *clock = nullptr;
    Clock::Duration refreshDelay{0};
};

// A Twitch connector against the fake product API and the fake EventSub
// server, on the virtual clock, inside a core runtime over a real temporary
// database. Published events, stored events, connection states and runtime
// errors are recorded.
class TwitchConnectorFixture : public ::testing::Test {
protected:
    TwitchConnectorFixture();
    ~TwitchConnectorFixture() override;

    // Builds the connector (and, with `withRuntime`, the core around it).
    void start(bool withRuntime = true);
    void stop();
    // Links the account on the fake API and connects until ready.
    void linkAndConnect();
    void settle();
    QList<UnifiedEvent> storedEvents();
    QList<LumoraSession> storedSessions();
    QList<PlatformConnectionStatus> statuses() const;
    bool waitForStatus(PlatformConnectionStatus status, int timeoutMs = 5000);
    // Advances the virtual clock in small steps, letting sockets and
    // replies run between them.
    void advance(Clock::Duration by);
    std::unique_ptr<TwitchApi> makeApi();

    QTemporaryDir directory;
    VirtualClock clock;
    FakeTwitchApi api;
    FakeEventSubServer eventSub;
    RecordingSystemBrowser browser;
    std::shared_ptr<TokenSource> tokens = std::make_shared<TokenSource>();
    std::unique_ptr<LumoraDatabase> database;
    std::unique_ptr<SqliteEventRepository> events;
    std::unique_ptr<SqliteSessionRepository> sessions;
    std::unique_ptr<SqliteUserOverrideRepository> overrides;
    TwitchPlatformConnector *connector = nullptr;
    std::unique_ptr<LumoraCoreRuntime> runtime;
    QList<UnifiedEvent> published;
    QList<NormalizedPlatformEvent> emitted;
    QList<PlatformConnection> connections;
    QList<CoreRuntimeError> errors;
};
