/*
 * Runs a real Twitch connector against a fake EventSub server and a fake product API. A
 * notification goes out only while channelOpen() holds, which takes a live socket and a session
 * that has its subscriptions. A graceful close does not cut the socket: it tells the connector to
 * move to a new address, and a marker in that address later lets channelOpen() recognise the moved
 * session.
 */
#include "twitch_fault_peer.h"

#include "features/twitch/application/twitch_platform_connector.h"
#include "features/twitch/data/twitch_api.h"
#include "support/virtual_clock.h"

namespace {

// Written into the address by close() and read back from the handshake by channelOpen(), so both
// must use the same name.
const QString movedQuery = QStringLiteral("moved");

} // namespace

TwitchFaultPeer::TwitchFaultPeer(VirtualClock &clock) : _clock(clock), _api(&clock)
{
    _connector = new TwitchPlatformConnector(std::make_unique<TwitchApi>(_api.baseUrl(), faultPeerAccessToken),
                                             TwitchEventNormalizer(clock), clock, _browser, _eventSub.url());
}

TwitchFaultPeer::~TwitchFaultPeer()
{
    deleteDisposedConnector(_connector);
}

PlatformConnector &TwitchFaultPeer::connector() { return *_connector; }

void TwitchFaultPeer::prepare() { _api.link(QStringLiteral("1000"), QStringLiteral("streamer"), QStringLiteral("Streamer")); }

bool TwitchFaultPeer::channelOpen() const
{
    // Only the newest session counts. After a plain reconnect the socket is up before the
    // subscriptions are, and until the API has recorded them for this session id the channel is
    // still closed to messages.
    FakeWebSocketPeer *socket = _eventSub.peer();
    if (!socket || !socket->isConnected())
        return false;
    // A moved session keeps its subscriptions; a new one has them once the
    // connector has attached them.
    return socket->handshake().query.hasQueryItem(movedQuery)
           || _api.criticalSessions.contains(_eventSub.lastSessionId());
}

int TwitchFaultPeer::channelsOpened() const { return static_cast<int>(_eventSub.server().peers().size()); }

int TwitchFaultPeer::connectionAttempts() const { return static_cast<int>(_eventSub.server().handshakes().size()); }

Json TwitchFaultPeer::notificationAt(int index)
{
    // The delivery id and the chat message id both come from the index, so a resend repeats both.
    // Index 40 is "delivery-40" with message "tw-40" from user 103, Viewer3.
    return FakeEventSubServer::notification(
        QStringLiteral("delivery-%1").arg(index), QStringLiteral("channel.chat.message"),
        FakeEventSubServer::chatEvent(QStringLiteral("tw-%1").arg(index), QStringLiteral("message %1").arg(index),
                                      QString::number(100 + index % 37), QStringLiteral("Viewer%1").arg(index % 37)));
}

QString TwitchFaultPeer::platformEventIdOf(int index) const { return QStringLiteral("tw-%1").arg(index); }

void TwitchFaultPeer::send(int index)
{
    if (channelOpen())
        _eventSub.send(notificationAt(index));
}

void TwitchFaultPeer::sendTorn(int)
{
    // A frame is whole or lost: the message goes with the socket.
    if (FakeWebSocketPeer *socket = _eventSub.peer())
        socket->abort();
}

void TwitchFaultPeer::close(bool graceful)
{
    FakeWebSocketPeer *socket = _eventSub.peer();
    if (!socket)
        return;
    if (!graceful) {
        socket->abort();
        return;
    }
    // The counter gives each move its own message id and address, "move-1" with "moved=1" and then
    // "move-2" with "moved=2", so a later move is not a repeat of an earlier one. The old socket
    // is left open here; the connector makes the new connection itself.
    ++_moves;
    QUrl address = _eventSub.url();
    address.setQuery(QStringLiteral("%1=%2").arg(movedQuery).arg(_moves));
    _eventSub.send(FakeEventSubServer::reconnect(QStringLiteral("move-%1").arg(_moves), _eventSub.lastSessionId(),
                                                 address.toString()));
}

bool TwitchFaultPeer::connectorWaitingToReconnect() const { return _connector && _connector->isWaitingToReconnect(); }
