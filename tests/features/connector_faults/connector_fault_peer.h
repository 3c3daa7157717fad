#pragma once

#include "core/platform/domain/platform_connector.h"
#include "support/await_task.h"

#include <QPointer>
#include <QString>

#include <QCoroTask>

// The account's access token as the peers' product-API fakes accept it.
inline QCoro::Task<QString> faultPeerAccessToken(bool) { co_return QStringLiteral("token"); }

// Deletes a peer's connector, which the runtime has disposed of already, on
// a later turn of the loop, and waits until it is gone.
template<typename Connector>
void deleteDisposedConnector(QPointer<Connector> &connector)
{
    if (!connector)
        return;
    connector->deleteLater();
    waitUntil([&] { return connector.isNull(); });
}

// One platform's side of the fault-injection suite: the fake peer of a
// connector (its server, socket or feed) driven in that platform's own
// protocol, plus the connector wired to it. The harness decides what goes
// wrong and when; the peer only knows how to do it on its wire. Adding a
// platform to the suite is writing one of these and listing it in
// connector_faults_test.cpp.
//
// Messages are numbered 0…N-1. Each must be one distinct platform message
// whose JSON (or bytes) is the same every time it is sent, so that a resend
// is recognised as the same delivery.
class ConnectorFaultPeer {
public:
    virtual ~ConnectorFaultPeer() = default;

    virtual QString name() const = 0;
    virtual StreamPlatform platform() const = 0;
    // True when the protocol resumes after a lost connection where the
    // connector stopped (a resume id, a cursor, a replay): the store must
    // then hold every message once and in order. False when messages on the
    // wire at a break are gone for good: the store must hold exactly the
    // messages that reached the connector, each once.
    virtual bool resumesInOrder() const = 0;

    // The connector under test, talking to this peer. The harness hands it
    // to the core runtime, which disposes it; the peer deletes it.
    virtual PlatformConnector &connector() = 0;
    // Readies the connector to connect (link state, tokens, stream state).
    virtual void prepare() = 0;

    // A channel to the connector is open now, as the peer sees it.
    virtual bool channelOpen() const = 0;
    // The connector has no channel and its next attempt waits for a timer
    // on the virtual clock: the only state in which moving time on is what
    // a real wait would do. While an attempt is under way (a request or a
    // handshake on the wire) time stands still.
    virtual bool connectorWaitingToReconnect() const = 0;
    // The connector counts its channel as up: by default its status says
    // connected or waiting for the stream.
    virtual bool connectorChannelUp()
    {
        const PlatformConnectionStatus status = connector().connection().status();
        return status == PlatformConnectionStatus::connected || status == PlatformConnectionStatus::waitingForStream;
    }
    // Channels the connector opened so far (each reconnect adds one).
    virtual int channelsOpened() const = 0;
    // Connection attempts the peer has seen so far, refused ones included.
    virtual int connectionAttempts() const = 0;
    // The message the newest channel starts from: where the connector asked
    // to resume. Peers that cannot resume return `next` unchanged.
    virtual int resumeIndex(int next) const = 0;

    // Sends message `index` whole on the open channel.
    virtual void send(int index) = 0;
    // Message `index` is lost on the wire: part of it goes out, then the
    // channel breaks.
    virtual void sendTorn(int index) = 0;
    // The channel ends between messages: abruptly, or (graceful) as the
    // protocol ends it on purpose.
    virtual void close(bool graceful) = 0;
    // The platform event id the store keeps for message `index`.
    virtual QString platformEventIdOf(int index) const = 0;
    // An event the connector makes itself rather than a message of the peer
    // (YouTube's "stream online" when it first sees the broadcast live):
    // kept apart from the messages, but still stored at most once.
    virtual bool isConnectorOwnEvent(const QString &platformEventId) const
    {
        Q_UNUSED(platformEventId);
        return false;
    }
};
