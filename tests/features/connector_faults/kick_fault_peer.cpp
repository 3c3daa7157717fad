/*
 * Feeds a real Kick connector from a fake product API, with the message index as the thread
 * through it all. messageAt() builds the same event for an index each time, blockAt() frames it
 * with random variations, and sendInPieces() writes it to the current feed. The index also serves
 * as the feed's event id, so the id the connector names when it reconnects tells resumeIndex()
 * where to replay from.
 */
#include "kick_fault_peer.h"

#include "features/kick/application/kick_platform_connector.h"
#include "features/kick/data/kick_api.h"
#include "support/virtual_clock.h"

KickFaultPeer::KickFaultPeer(VirtualClock &clock) : _clock(clock), _api(&clock)
{
    _connector = new KickPlatformConnector(std::make_unique<KickApi>(_api.baseUrl(), _api.tokens()), clock, _browser);
}

KickFaultPeer::~KickFaultPeer()
{
    // The connector was built on _clock, _api and _browser. Waiting here until it is gone keeps it
    // from outliving the members, which are destroyed after this body.
    deleteDisposedConnector(_connector);
}

PlatformConnector &KickFaultPeer::connector() { return *_connector; }

void KickFaultPeer::prepare()
{
    _api.setStatus(FakeKickApi::linkedStatus());
    _api.setStreamState(FakeKickApi::streamState(true, 1200, QStringLiteral("2026-01-01T11:00:00Z")));
}

bool KickFaultPeer::channelOpen() const { return _api.feed() && _api.feed()->isOpen(); }

int KickFaultPeer::channelsOpened() const { return _api.feedCount(); }

int KickFaultPeer::connectionAttempts() const { return _api.requestCount("GET", QStringLiteral("events")); }

int KickFaultPeer::resumeIndex(int) const
{
    // Only the newest feed request counts. If it asked for events after "41", the replay starts at
    // 42; with no request yet, no id, or an id that is not a number, it starts at 0.
    const QList<std::optional<QString>> afters = _api.feedAfters();
    if (afters.isEmpty() || !afters.last())
        return 0;
    bool ok = false;
    const int after = afters.last()->toInt(&ok);
    return ok ? after + 1 : 0;
}

// Must depend on the index alone, as a resend has to be the same message. Index 40 gives viewer3
// with id 1003 (40 % 37 = 3), a subscriber badge (40 % 5 = 0) and a chat message (40 % 10 = 0).
Json KickFaultPeer::messageAt(int index)
{
    using namespace kick_events;
    const QString id = QString::number(index);
    const Json viewer = actor(QString::number(1000 + index % 37), QStringLiteral("viewer%1").arg(index % 37),
                              index % 5 == 0 ? Json::array({Json{{"type", "subscriber"}, {"text", "Sub"}}}) : Json::array());
    switch (index % 10) {
    case 3: return follow(id, viewer);
    case 5: return kicksGifted(id, viewer, QStringLiteral("Rocket"), 10 + index % 90);
    case 7: return subscription(id, viewer);
    case 9:
        // Every second ban carries a time, the others a null: 9 and 29 have one, 19 and 39 do not.
        return banned(id, actor(QStringLiteral("4242"), QStringLiteral("StreamerOnKick")), viewer,
                      index % 20 == 9 ? Json("2026-01-01T12:10:05Z") : Json());
    default:
        return chat(id, QStringLiteral("msg-%1").arg(index), QStringLiteral("message %1 [emote:%2:KEKW] ok").arg(index).arg(index % 4),
                    viewer);
    }
}

QString KickFaultPeer::platformEventIdOf(int index) const
{
    // Chat is stored under its own message id, other events under the feed's id: index 4 is
    // "msg-4", index 5 is "5".
    const Json message = messageAt(index);
    if (message["type"] == "chat.message.sent")
        return QStringLiteral("msg-%1").arg(index);
    return QString::number(index);
}

QByteArray KickFaultPeer::blockAt(int index)
{
    QByteArray block = FakeKickApi::block(messageAt(index), QString::number(index), _random() % 4 == 0);
    // Line ends are changed before a prefix is added, so a "\n" prefix can precede a "\r\n" block.
    // The keep-alive ends with a blank line and stands alone, while the retry field joins the
    // event's own block.
    switch (_random() % 3) {
    case 0: block.replace("\n", "\r\n"); break;
    case 1: block.replace("\n", "\r"); break;
    default: break;
    }
    switch (_random() % 8) {
    case 0: return ": keep-alive\n\n" + block;
    case 1: return "retry: 3000\n" + block;
    default: return block;
    }
}

void KickFaultPeer::sendInPieces(const QByteArray &bytes)
{
    FakeEventStream *feed = _api.feed();
    if (!feed)
        return;
    // The size check also keeps the modulo below from dividing by zero. For 10 bytes the cut falls
    // between 1 and 9, so neither piece is empty.
    if (_random() % 3 != 0 || bytes.size() < 2) {
        feed->sendRaw(bytes);
        return;
    }
    const qsizetype cut = 1 + static_cast<qsizetype>(_random() % static_cast<std::uint32_t>(bytes.size() - 1));
    feed->sendRaw(bytes.left(cut));
    feed->sendRaw(bytes.mid(cut));
}

void KickFaultPeer::send(int index) { sendInPieces(blockAt(index)); }

// The last three bytes are never sent: a block of 100 bytes is cut somewhere from 1 to 97. The
// event therefore stays unfinished, the connector cannot take its id, and the next connection asks
// for it again.
void KickFaultPeer::sendTorn(int index)
{
    const QByteArray block = blockAt(index);
    FakeEventStream *feed = _api.feed();
    if (!feed)
        return;
    // Short of the blank line that would end the block.
    const qsizetype cut = 1 + static_cast<qsizetype>(_random() % static_cast<std::uint32_t>(block.size() - 3));
    feed->sendRaw(block.left(cut));
    feed->abort();
}

void KickFaultPeer::close(bool graceful)
{
    FakeEventStream *feed = _api.feed();
    if (!feed)
        return;
    if (graceful)
        feed->finish();
    else
        feed->abort();
}

bool KickFaultPeer::connectorWaitingToReconnect() const { return _connector && _connector->isWaitingToReconnect(); }
