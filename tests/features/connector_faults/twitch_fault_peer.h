#pragma once

#include "connector_fault_peer.h"
#include "support/fake_eventsub_server.h"
#include "support/fake_twitch_api.h"
#include "support/recording_system_browser.h"

#include <QPointer>

#include <random>

class TwitchPlatformConnector;
class VirtualClock;

// The Twitch side of the fault suite: the EventSub WebSocket. EventSub does
// not resume: what Twitch sent on a socket that broke is gone, and a new
// session starts with what happens next. It does repeat a delivery under
// the same message id when unsure it arrived (the connector drops those),
// and "session_reconnect" moves the session to a new socket without losing
// anything: a graceful close here is that move. A WebSocket message arrives
// whole or not at all, so a torn message is one lost with its socket.
// Silence beyond the keepalive (10 s here) makes the connector drop the
// socket and open a new session, so stalls break channels too.
class TwitchFaultPeer final : public ConnectorFaultPeer {
public:
    explicit TwitchFaultPeer(VirtualClock &clock);
    ~TwitchFaultPeer() override;

    QString name() const override { return QStringLiteral("Twitch"); }
    StreamPlatform platform() const override { return StreamPlatform::twitch; }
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

    // Message `index` as Twitch delivers it (the same message id each time).
    static Json notificationAt(int index);

private:
    VirtualClock &_clock;
    FakeTwitchApi _api;
    mutable FakeEventSubServer _eventSub; // its server() is not const
    RecordingSystemBrowser _browser;
    QPointer<TwitchPlatformConnector> _connector;
    int _moves = 0;
};
