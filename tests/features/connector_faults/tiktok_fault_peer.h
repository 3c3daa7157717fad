#pragma once

#include "ui/localization/translator.h"
#include "connector_fault_peer.h"
#include "support/fake_tiktok_api.h"
#include "support/fake_tiktok_connector_service.h"
#include "support/recording_system_browser.h"

#include <QPointer>
#include <QTemporaryDir>

#include <memory>

class LumoraDatabase;
class TikTokPlatformConnector;
class TikTokTestTargetStore;
class VirtualClock;

// The TikTok side of the fault suite: the product's connector service, a
// WebSocket relaying the LIVE room's events. It does not resume: a new
// connection (a new ticket) starts with what the room does next, and what
// was on a socket that broke is gone; the provider may replay recent
// comments after a reconnect, which the connector drops by their message
// id. So a resend is a chat message relayed again with its id. Each new
// connection is confirmed LIVE by the service's diagnostic (room users
// seen), as the service does for a quiet room. Only chat messages are used:
// likes are gathered into batches and repeated follows within 5 s dropped
// by design, so they are not one-to-one with what the service relays. A
// WebSocket message is whole or lost, so a torn message goes with its
// socket; a graceful close is a close frame ("going away").
class TikTokFaultPeer final : public ConnectorFaultPeer {
public:
    explicit TikTokFaultPeer(VirtualClock &clock);
    ~TikTokFaultPeer() override;

    QString name() const override { return QStringLiteral("TikTok"); }
    StreamPlatform platform() const override { return StreamPlatform::tiktok; }
    bool resumesInOrder() const override { return false; }
    PlatformConnector &connector() override;
    void prepare() override;
    bool channelOpen() const override;
    bool connectorWaitingToReconnect() const override;
    int channelsOpened() const override;
    int connectionAttempts() const override;
    int resumeIndex(int next) const override { return next; }
    void send(int index) override;
    void sendTorn(int index) override;
    void close(bool graceful) override;
    QString platformEventIdOf(int index) const override;

    // Message `index` as the connector service relays it.
    static Json eventAt(int index);

private:
    class KeysAsTexts final : public Translator {
    public:
        using Translator::text;
        QString text(const QString &key) const override { return key; }
    };

    VirtualClock &_clock;
    mutable FakeTikTokConnectorService _service; // its server() is not const
    FakeTikTokApi _api;
    QTemporaryDir _directory;
    std::unique_ptr<LumoraDatabase> _database;
    std::unique_ptr<TikTokTestTargetStore> _testTargets;
    KeysAsTexts _translator;
    RecordingSystemBrowser _browser;
    QPointer<TikTokPlatformConnector> _connector;
};
