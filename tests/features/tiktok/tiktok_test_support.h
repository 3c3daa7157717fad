#pragma once

#include "ui/localization/translator.h"
#include "core/auth/domain/access_token_provider.h"
#include "core/auth/domain/system_browser.h"
#include "core/platform/domain/platform_media_url_resolver.h"
#include "core/storage/database/lumora_database.h"
#include "features/tiktok/application/tiktok_platform_connector.h"
#include "features/tiktok/data/tiktok_test_target_store.h"
#include "support/fake_tiktok_api.h"
#include "support/fake_tiktok_connector_service.h"
#include "support/recording_system_browser.h"
#include "support/virtual_clock.h"

#include <QHash>
#include <QTemporaryDir>

#include <memory>

// The localized texts the TikTok code asks for, in fixed English.
class EnglishTranslator : public Translator {
public:
    using Translator::text;
    QString text(const QString &key) const override;
};

// Sends platform images through "https://proxy.test/?url=…"; an address
// containing "explode" makes it throw, standing in for a faulty resolver.
class FakeMediaUrlResolver : public PlatformMediaUrlResolver {
public:
    QString resolve(const QString &imageUrl) const override;
};

AccessTokenProvider fixedTokenProvider();

// A TikTok connector wired to both fakes (product API and connector service)
// on a VirtualClock, with a real temporary database for the test target.
// Records every event, connection state, live viewer list and stream failure.
class TikTokConnectorHarness {
public:
    explicit TikTokConnectorHarness(VirtualClock &clock);
    ~TikTokConnectorHarness();

    TikTokPlatformConnector &connector() { return *_connector; }
    TikTokPlatformConnector *release();
    PlatformConnectionStatus status() const { return _connector->connection().status(); }

    // Connects and answers the initial LIVE check with a chat event, so the
    // connection ends `connected` to `room`.
    void connectLive(const QString &room = QStringLiteral("room-1"));
    // Waits until the service's greeting of the latest connection was handled.
    bool waitForGreeting(int connections = 1);
    bool waitForStatus(PlatformConnectionStatus status, int timeoutMs = hangLimitMs);
    // Waits until some connection state carried a last error starting with `prefix`.
    bool waitForLastError(const QString &prefix, int timeoutMs = hangLimitMs);
    // Sends a diagnostic that decides nothing over the latest connection and
    // waits until the connector shows it: whatever the service sent before it
    // on that socket has been handled by then.
    bool waitUntilHandled();

    VirtualClock &clock;
    FakeTikTokConnectorService service;
    FakeTikTokApi api;
    QTemporaryDir directory;
    std::unique_ptr<LumoraDatabase> database;
    std::unique_ptr<TikTokTestTargetStore> testTargets;
    EnglishTranslator translator;
    RecordingSystemBrowser browser;
    FakeMediaUrlResolver resolver;

    QList<NormalizedPlatformEvent> events;
    QList<PlatformConnection> states;
    QList<QList<PlatformUser>> viewerLists;
    QList<std::exception_ptr> failures;

private:
    TikTokPlatformConnector *_connector = nullptr;
    bool _released = false;
    int _handledMarks = 0;
};

// Connector events: {"type", "roomId", "sourceEventId", "payload"}.
Json tiktokEvent(const QString &type, const Json &payload, const QString &sourceEventId = {},
                 const QString &room = QStringLiteral("room-1"));
Json chatPayload(const QString &userId, const QString &text, const QString &msgId = {});
