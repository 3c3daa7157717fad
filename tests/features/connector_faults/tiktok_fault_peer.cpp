/*
 * Runs a real TikTok connector against a fake connector service and a fake product API, with a
 * small database for its test targets. A message's index lives on in its msgId, the id the store
 * keeps, so sending an index again repeats the same message. send() passes a message on only while
 * channelOpen() holds, and that waits for the connector's own status as well as the socket.
 */
#include "tiktok_fault_peer.h"

#include "core/storage/database/lumora_database.h"
#include "features/tiktok/application/tiktok_platform_connector.h"
#include "features/tiktok/data/tiktok_api.h"
#include "features/tiktok/data/tiktok_test_target_store.h"
#include "features/tiktok/domain/tiktok_normalizers.h"
#include "support/await_task.h"
#include "support/virtual_clock.h"

namespace {

const QString room = QStringLiteral("room-1");


} // namespace

TikTokFaultPeer::TikTokFaultPeer(VirtualClock &clock) : _clock(clock), _api(_service, clock)
{
    _database = awaitTask(LumoraDatabase::openAt(_directory.filePath(QStringLiteral("tiktok.sqlite"))));
    _testTargets = std::make_unique<TikTokTestTargetStore>(*_database, clock);
    auto client = std::make_unique<TikTokApi>(_api.baseUrl(), faultPeerAccessToken, nullptr);
    // The normalizers look up emote addresses through the same API object the connector will own.
    // The plain pointer stays valid when the unique_ptr is moved, and both objects are handed to
    // the connector together.
    TikTokApi *raw = client.get();
    auto normalizers = std::make_unique<TikTokNormalizers>(
        [raw](const QString &name) { return raw->bracketEmoteUrl(name); }, nullptr, clock);
    _connector = new TikTokPlatformConnector(std::move(client), productionTikTokConnectorEnvironment(),
                                             std::move(normalizers), *_testTargets, clock, _browser, _translator,
                                             TikTokConnectorAddressPolicy::development);
    // Every connection is shown LIVE at once: the room's users are seen.
    QObject::connect(&_service.server(), &FakeWebSocketServer::peerConnected, &_service, [](FakeWebSocketPeer *peer) {
        // This message is what moves the connector to the connected status channelOpen() asks for.
        // Sending it from the server's signal covers reconnects too, without the harness taking
        // part.
        peer->sendJson(Json{{"type", "diagnostic"},
                            {"protocolVersion", 1},
                            {"diagnostic", Json{{"websocketConnected", true},
                                                {"roomUserEvents", 1},
                                                {"lastRoomUserRankingCount", 3}}}});
    });
}

TikTokFaultPeer::~TikTokFaultPeer()
{
    // Taken down in reverse order of construction: the connector uses the test target store, and
    // the store uses the database. The temporary directory goes last, as a member declared before
    // the database.
    deleteDisposedConnector(_connector);
    _testTargets.reset();
    awaitTask(_database->close());
}

PlatformConnector &TikTokFaultPeer::connector() { return *_connector; }

void TikTokFaultPeer::prepare()
{
    _api.setStatus(FakeTikTokApi::linkedStatus());
    // The same room id that eventAt() writes into each message.
    _service.setRoom(room);
}

bool TikTokFaultPeer::channelOpen() const
{
    // An open socket is not enough: between the handshake and the handling of the diagnostic the
    // connector is not yet connected. This is stricter than connectorChannelUp(), which also
    // accepts waitingForStream.
    const FakeWebSocketPeer *socket = _service.peer();
    return socket && socket->isConnected() && _connector
           && _connector->connection().status() == PlatformConnectionStatus::connected;
}

int TikTokFaultPeer::channelsOpened() const { return _service.connectionCount(); }

int TikTokFaultPeer::connectionAttempts() const { return static_cast<int>(_service.server().handshakes().size()); }

Json TikTokFaultPeer::eventAt(int index)
{
    // Users repeat every 37 messages: index 40 comes from user 503 (500 + 40 % 37) and has msgId
    // "tt-40". The sourceEventId is a separate id and is not the one platformEventIdOf() returns.
    const QString user = QString::number(500 + index % 37);
    return Json{{"type", "chat"},
                {"roomId", room},
                {"sourceEventId", QStringLiteral("tt-src-%1").arg(index)},
                {"payload", Json{{"comment", QStringLiteral("message %1").arg(index)},
                                 {"user", Json{{"userId", user}, {"nickname", QStringLiteral("Viewer ") + user}}},
                                 {"common", Json{{"msgId", QStringLiteral("tt-%1").arg(index)}}}}}};
}

QString TikTokFaultPeer::platformEventIdOf(int index) const { return QStringLiteral("tt-%1").arg(index); }

void TikTokFaultPeer::send(int index)
{
    if (channelOpen())
        _service.sendEvent(eventAt(index));
}

void TikTokFaultPeer::sendTorn(int)
{
    // A frame is whole or lost: the message goes with the socket.
    _service.dropConnection();
}

void TikTokFaultPeer::close(bool graceful)
{
    // 1001 is the WebSocket close code for an endpoint going away. The other branch drops the
    // connection instead of closing it with a code and reason.
    if (graceful)
        _service.closeConnection(1001, QStringLiteral("going away"));
    else
        _service.dropConnection();
}

bool TikTokFaultPeer::connectorWaitingToReconnect() const { return _connector && _connector->isWaitingToReconnect(); }
