/*
 * Runs a YouTube connector against a fake API server and feeds it chat pages that are whole, split
 * or cut off. prepare() sets up the live broadcast; send(), sendTorn() and close() then act on the
 * server's newest event stream and do nothing when it is not open. _opened remembers which stream
 * already has its opening bracket, so lead() and close() agree on the state of the JSON array.
 * Splits and cuts draw from one seeded generator, so an extra draw shifts those after it.
 */
#include "youtube_fault_peer.h"

#include "core/storage/database/lumora_database.h"
#include "features/youtube/data/youtube_api.h"
#include "features/youtube/data/youtube_live_chat_cursor_store.h"
#include "features/youtube/data/youtube_platform_connector.h"
#include "support/await_task.h"
#include "support/virtual_clock.h"

namespace {

// A fixed start gives message i the same time however often it is sent. Index 90 is published at
// 12:01:30.
const UtcTime firstMessageAt = UtcTime::parseIso8601(QStringLiteral("2026-01-01T12:00:00Z")).value();

QString publishedAt(int index) { return (firstMessageAt + std::chrono::seconds(index)).toIso8601(); }


} // namespace

YouTubeFaultPeer::YouTubeFaultPeer(VirtualClock &clock)
    : _clock(clock), _api(&clock), _diagnostics(_directory.path(), clock), _normalizer(clock)
{
    // The cursor store is built from the open database and the connector from the store, so this
    // order is fixed.
    _database = awaitTask(LumoraDatabase::openAt(_directory.filePath(QStringLiteral("youtube.sqlite"))));
    _cursors = std::make_unique<YouTubeLiveChatCursorStore>(*_database, clock);
    _diagnostics.initialize();
    _connector = new YouTubePlatformConnector(
        std::make_unique<YouTubeApi>(_api.baseUrl(), faultPeerAccessToken, nullptr, _diagnostics, clock), *_cursors,
        _normalizer, clock, _browser, _diagnostics);
}

YouTubeFaultPeer::~YouTubeFaultPeer()
{
    // Teardown runs the other way round: the connector goes before the cursor store it was given,
    // the store is flushed while the database is open, and it is gone before the database closes.
    deleteDisposedConnector(_connector);
    awaitTask(_cursors->flush());
    _cursors.reset();
    awaitTask(_database->close());
}

PlatformConnector &YouTubeFaultPeer::connector() { return *_connector; }

void YouTubeFaultPeer::prepare()
{
    _api.setLinked();
    // One hour before the virtual now, so the broadcast has already begun. The list entry and the
    // state below must agree on this time and on the ids.
    const QString started = (_clock.now() - std::chrono::hours(1)).toIso8601();
    _api.setBroadcasts(Json::array({FakeYouTubeApi::liveBroadcast(QStringLiteral("b1"), QStringLiteral("chat-1"), started)}));
    _api.setBroadcastState(Json{{"id", "b1"},
                                {"lifeCycleStatus", "live"},
                                {"liveChatId", "chat-1"},
                                {"actualStartTime", started},
                                {"viewerCount", 40},
                                {"viewerCountAvailable", true}});
    _api.setChatFallback(FakeResponse::eventStream());
}

bool YouTubeFaultPeer::channelOpen() const
{
    const FakeEventStream *stream = _api.server.lastEventStream();
    return stream && stream->isOpen();
}

int YouTubeFaultPeer::channelsOpened() const { return static_cast<int>(_api.server.eventStreams().size()); }

int YouTubeFaultPeer::connectionAttempts() const { return static_cast<int>(_api.chatRequests().size()); }

int YouTubeFaultPeer::resumeIndex(int) const
{
    const FakeEventStream *stream = _api.server.lastEventStream();
    if (!stream)
        return 0;
    // The answer comes from the request the connector made, not from the caller's argument. A
    // token "p12" gives page 12.
    const QString token = stream->request().query.queryItemValue(QStringLiteral("pageToken"));
    if (token.isEmpty())
        return 0; // a fresh read starts at the chat's first page
    bool ok = false;
    const int page = token.mid(1).toInt(&ok);
    return ok ? page : 0;
}

Json YouTubeFaultPeer::itemAt(int index)
{
    const QString author = QStringLiteral("UCviewer%1").arg(index % 37);
    Json item = FakeYouTubeApi::textMessage(QStringLiteral("yt-%1").arg(index), QStringLiteral("message %1").arg(index),
                                            author, publishedAt(index));
    Json &snippet = item["snippet"];
    // Three messages in ten are not plain text: 13 is a super chat, 16 a new member, 19 a
    // membership gift. For an index ending in 9, index % 5 is 4, so the gift count is 5.
    switch (index % 10) {
    case 3:
        snippet["type"] = "superChatEvent";
        snippet["superChatDetails"] = Json{{"amountDisplayString", "$5.00"}, {"userComment", "thanks"}};
        break;
    case 6:
        snippet["type"] = "newSponsorEvent";
        snippet["newSponsorDetails"] = Json{{"memberLevelName", "Gold"}};
        break;
    case 9:
        snippet["type"] = "membershipGiftingEvent";
        snippet["membershipGiftingDetails"] = Json{{"giftMembershipsCount", 1 + index % 5},
                                                   {"giftMembershipsLevelName", "Gold"}};
        break;
    default: break;
    }
    return item;
}

Json YouTubeFaultPeer::pageAt(int index)
{
    return FakeYouTubeApi::page({itemAt(index)}, QStringLiteral("p%1").arg(index + 1));
}

QString YouTubeFaultPeer::platformEventIdOf(int index) const { return QStringLiteral("yt-%1").arg(index); }

bool YouTubeFaultPeer::isConnectorOwnEvent(const QString &platformEventId) const
{
    return platformEventId.startsWith(QStringLiteral("youtube-lifecycle:"));
}

QByteArray YouTubeFaultPeer::lead()
{
    // Call this once per page sent, since the first call on a stream marks its array as begun.
    FakeEventStream *stream = _api.server.lastEventStream();
    if (_opened == stream)
        return _random() % 2 == 0 ? QByteArray(",") : QByteArray(",\n");
    _opened = stream;
    return "[";
}

void YouTubeFaultPeer::sendInPieces(const QByteArray &bytes)
{
    FakeEventStream *stream = _api.server.lastEventStream();
    // About one page in three is split. The size check keeps the modulo below from dividing by
    // zero; ten bytes are cut after byte 1 to 9, so neither piece is empty.
    if (_random() % 3 != 0 || bytes.size() < 2) {
        stream->sendRaw(bytes);
        return;
    }
    const qsizetype cut = 1 + static_cast<qsizetype>(_random() % static_cast<std::uint32_t>(bytes.size() - 1));
    stream->sendRaw(bytes.left(cut));
    stream->sendRaw(bytes.mid(cut));
}

void YouTubeFaultPeer::send(int index)
{
    if (!channelOpen())
        return;
    sendInPieces(lead() + dumpJsonBytes(pageAt(index)));
}

void YouTubeFaultPeer::sendTorn(int index)
{
    if (!channelOpen())
        return;
    // For a page of 100 bytes the cut falls from 1 to 98, so at least two bytes are missing.
    const QByteArray page = dumpJsonBytes(pageAt(index));
    // Short of the closing brace that would complete the page.
    const qsizetype cut = 1 + static_cast<qsizetype>(_random() % static_cast<std::uint32_t>(page.size() - 2));
    FakeEventStream *stream = _api.server.lastEventStream();
    stream->sendRaw(lead() + page.left(cut));
    stream->abort();
}

void YouTubeFaultPeer::close(bool graceful)
{
    if (!channelOpen())
        return;
    FakeEventStream *stream = _api.server.lastEventStream();
    if (graceful) {
        // The array ends (begun or not) and so does the body.
        stream->sendRaw(_opened == stream ? QByteArray("]") : QByteArray("[]"));
        stream->finish();
    } else {
        stream->abort();
    }
}

bool YouTubeFaultPeer::connectorWaitingToReconnect() const { return _connector && _connector->isWaitingToReconnect(); }

bool YouTubeFaultPeer::connectorChannelUp()
{
    return ConnectorFaultPeer::connectorChannelUp() && _connector && !_connector->scheduler().isAttemptRunning();
}
