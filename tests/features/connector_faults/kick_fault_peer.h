#pragma once

#include "connector_fault_peer.h"
#include "support/fake_kick_api.h"
#include "support/recording_system_browser.h"

#include <QPointer>

#include <random>

class KickPlatformConnector;
class VirtualClock;

// The Kick side of the fault suite: the product API's event feed
// (server-sent events). It resumes: every reconnect asks for the events
// after the last id the connector took, and the peer replays from there.
// Blocks go out with mixed line ends, sometimes pretty-printed over several
// data lines, split at random bytes, with keep-alive comments and retry
// fields between them.
class KickFaultPeer final : public ConnectorFaultPeer {
public:
    explicit KickFaultPeer(VirtualClock &clock);
    ~KickFaultPeer() override;

    QString name() const override { return QStringLiteral("Kick"); }
    StreamPlatform platform() const override { return StreamPlatform::kick; }
    bool resumesInOrder() const override { return true; }
    PlatformConnector &connector() override;
    void prepare() override;
    bool channelOpen() const override;
    bool connectorWaitingToReconnect() const override;
    int channelsOpened() const override;
    int connectionAttempts() const override;
    int resumeIndex(int next) const override;
    void send(int index) override;
    void sendTorn(int index) override;
    void close(bool graceful) override;
    QString platformEventIdOf(int index) const override;

    // Message `index` as the service relays it.
    static Json messageAt(int index);

private:
    QByteArray blockAt(int index);
    void sendInPieces(const QByteArray &bytes);

    VirtualClock &_clock;
    FakeKickApi _api;
    RecordingSystemBrowser _browser;
    QPointer<KickPlatformConnector> _connector;
    std::mt19937 _random{2026};
};
