#include "tiktok_test_support.h"

#include "features/tiktok/data/tiktok_api.h"
#include "features/tiktok/domain/tiktok_normalizers.h"
#include "support/await_task.h"

#include <QPointer>

QString EnglishTranslator::text(const QString &key) const
{
    static const QHash<QString, QString> texts{
        {QStringLiteral("ui.thisTikTokAccountIsNotLIVERight_162ace"), QStringLiteral("This TikTok account is not LIVE right now.")},
        {QStringLiteral("ui.tiktokCouldNotResolveThisLIVERight_8fbee5"), QStringLiteral("TikTok could not resolve this LIVE right now.")},
        {QStringLiteral("ui.tiktokCouldNotFindThatUsernameCheck_4443bd"), QStringLiteral("TikTok could not find that username. Check it and try again.")},
        {QStringLiteral("ui.tiktokIsTemporarilyLimitingConnectionAttemptsWait_4e3533"), QStringLiteral("TikTok is temporarily limiting connection attempts. Wait a moment.")},
        {QStringLiteral("ui.tiktokTookTooLongToAnswerTry_dee883"), QStringLiteral("TikTok took too long to answer. Try again.")},
        {QStringLiteral("ui.lumoraCouldNotConnectToTikTokLIVE_9094ee"), QStringLiteral("Lumora could not connect to TikTok LIVE.")},
        {QStringLiteral("ui.tiktokConnectedButLumoraCouldNotIdentify_106ba1"), QStringLiteral("TikTok connected, but Lumora could not identify the LIVE room.")},
    };
    // An unknown key comes back as itself, so a text missing from the table shows up in a failed
    // comparison by its key instead of as an empty string.
    return texts.value(key, key);
}

QString FakeMediaUrlResolver::resolve(const QString &imageUrl) const
{
    if (imageUrl.contains(u"explode"))
        throw StateError(QStringLiteral("resolver exploded"));
    // The address is appended trimmed but not percent-encoded, which lets tests write the expected
    // result by plain concatenation.
    return QStringLiteral("https://proxy.test/?url=") + imageUrl.trimmed();
}

AccessTokenProvider fixedTokenProvider()
{
    // The lambda captures nothing, so the coroutine does not depend on the lambda object still
    // existing. The flag is ignored and the token is the same on each call.
    return [](bool) -> QCoro::Task<QString> { co_return QStringLiteral("token"); };
}

// The API fake is built on the service, so the service must stay declared before it in the class.
TikTokConnectorHarness::TikTokConnectorHarness(VirtualClock &virtualClock)
    : clock(virtualClock), api(service, virtualClock)
{
    database = awaitTask(LumoraDatabase::openAt(directory.filePath(QStringLiteral("lumora.sqlite"))));
    testTargets = std::make_unique<TikTokTestTargetStore>(*database, clock);
    auto client = std::make_unique<TikTokApi>(api.baseUrl(), fixedTokenProvider(), &resolver);
    // The address is taken before the client is moved away. Moving the unique_ptr leaves the
    // object where it is, so the normalizers' callback can go on using this pointer for as long as
    // the client's new owner keeps it.
    TikTokApi *raw = client.get();
    auto normalizers = std::make_unique<TikTokNormalizers>(
        [raw](const QString &name) { return raw->bracketEmoteUrl(name); }, &resolver, clock);
    // Created without a parent: either the harness's destructor deletes it or whoever called
    // release() must.
    _connector = new TikTokPlatformConnector(std::move(client), productionTikTokConnectorEnvironment(),
                                             std::move(normalizers), *testTargets, clock, browser, translator,
                                             TikTokConnectorAddressPolicy::development);
    QObject::connect(_connector, &PlatformConnector::eventEmitted, _connector,
                     [this](const NormalizedPlatformEvent &event) { events.append(event); });
    QObject::connect(_connector, &PlatformConnector::connectionChanged, _connector,
                     [this](const PlatformConnection &connection) { states.append(connection); });
    QObject::connect(_connector, &TikTokPlatformConnector::liveViewersChanged, _connector,
                     [this](const QList<PlatformUser> &viewers) { viewerLists.append(viewers); });
    // Failures of the event stream and of the connection stream share one list, in the order they
    // arrive.
    QObject::connect(_connector, &PlatformConnector::eventStreamFailed, _connector,
                     [this](const std::exception_ptr &error) { failures.append(error); });
    QObject::connect(_connector, &PlatformConnector::connectionStreamFailed, _connector,
                     [this](const std::exception_ptr &error) { failures.append(error); });
}

TikTokConnectorHarness::~TikTokConnectorHarness()
{
    if (!_released) {
        // The QPointer turns null when the object is really deleted. deleteLater() needs the event
        // loop for that, so the wait below keeps it running; without it the connector would still
        // exist when the database it works with through the test target store is closed.
        const QPointer<TikTokPlatformConnector> disposed = _connector;
        awaitTask(_connector->dispose());
        _connector->deleteLater();
        waitUntil([&] { return disposed.isNull(); });
    }
    awaitTask(database->close());
}

TikTokPlatformConnector *TikTokConnectorHarness::release()
{
    // From here on the caller owns the connector and has to delete it before the harness goes,
    // since its signals still write into the harness's lists and it was built on the harness's
    // members.
    _released = true;
    return _connector;
}

bool TikTokConnectorHarness::waitForGreeting(int connections)
{
    // The number is the total since the service started, not the connections currently open. The
    // diagnostic is looked at once that total is reached.
    return service.waitForConnections(connections)
           && waitUntil([&] { return connector().transportDiagnostic().has_value(); });
}

bool TikTokConnectorHarness::waitForStatus(PlatformConnectionStatus wanted, int timeoutMs)
{
    return waitUntil([&] { return status() == wanted; }, timeoutMs);
}

bool TikTokConnectorHarness::waitForLastError(const QString &prefix, int timeoutMs)
{
    return waitUntil(
        [&] {
            // Searches the whole history and not just the latest state, because a following state
            // may already have replaced the error. A state without an error reads as an empty text
            // and so matches no prefix other than an empty one.
            for (const PlatformConnection &state : states) {
                if (state.lastError().value_or(QString()).startsWith(prefix))
                    return true;
            }
            return false;
        },
        timeoutMs);
}

bool TikTokConnectorHarness::waitUntilHandled()
{
    // A new number per call keeps an older diagnostic from satisfying the wait. The blank after it
    // matters too: "frames=1 " is not contained in "frames=12 ", whereas "frames=1" would be.
    const int mark = ++_handledMarks;
    service.sendDiagnostic(Json{{"websocketConnected", false}, {"websocketFrames", mark}});
    const QString shown = QStringLiteral("frames=%1 ").arg(mark);
    return waitUntil([&] { return connector().transportDiagnostic().value_or(QString()).contains(shown); });
}

void TikTokConnectorHarness::connectLive(const QString &room)
{
    service.setRoom(room);
    // Started but not awaited yet: it completes after the chat event below has shown the room to
    // be live, so waiting here would block before that event could be sent.
    QCoro::Task<void> connecting = connector().connect();
    // One more than the connections so far, so that the method also works for a second connection
    // in the same test.
    if (!waitForGreeting(service.connectionCount() + 1))
        throw std::runtime_error("the connector service was not reached");
    service.sendEvent(tiktokEvent(QStringLiteral("chat"), chatPayload(QStringLiteral("warmup"), QStringLiteral("first!")),
                                  QStringLiteral("warmup-1"), room));
    awaitTask(std::move(connecting));
}

Json tiktokEvent(const QString &type, const Json &payload, const QString &sourceEventId, const QString &room)
{
    // An empty room or source id leaves its field out altogether, so tests can produce events that
    // lack them.
    Json event{{"type", type}, {"payload", payload}};
    if (!room.isEmpty())
        event["roomId"] = room;
    if (!sourceEventId.isEmpty())
        event["sourceEventId"] = sourceEventId;
    return event;
}

Json chatPayload(const QString &userId, const QString &text, const QString &msgId)
{
    // The nickname follows from the id: user "a" becomes "Viewer a". The message id goes under
    // common.msgId, and without one the payload has no common object.
    Json payload{{"comment", text}, {"user", {{"userId", userId}, {"nickname", QStringLiteral("Viewer ") + userId}}}};
    if (!msgId.isEmpty())
        payload["common"] = Json{{"msgId", msgId}};
    return payload;
}
