/*
 * Answers the product's web API from an HTTP server on this machine, with its state held in
 * memory. The constructor routes requests to answer(), which picks a handler by method and path,
 * and then logs the result. Sign-in runs in a fixed order: a code is issued for a challenge,
 * exchange() trades it for tokens, and refresh() trades a refresh token for the next pair. Chat
 * flows the other way: streams that clients open are collected, and feedChat() on a timer, or a
 * posted message, writes pages to them.
 */
#include "support/local_product_service.h"

#include "core/common/json.h"
#include "core/common/lumora_exception.h"
#include "support/fake_youtube_api.h"

#include <QDateTime>

#include <QCryptographicHash>
#include <QUrlQuery>

#include <algorithm>

namespace {

const QString localApiPrefix = QStringLiteral("/api/v1/");

// The 11 covers the space before `HTTP/1.1`, its eight characters and the line end. Each header
// adds two for the colon and space and two for its line end. `GET /x` without headers or body
// gives 3 + 1 + 2 + 11 + 2 = 19.
qsizetype bytesOnTheWire(const RecordedRequest &request)
{
    // "METHOD target HTTP/1.1\r\n", "Name: value\r\n" each, "\r\n", body.
    qsizetype bytes = request.method.size() + 1 + request.target.size() + 11;
    for (const auto &[name, value] : request.headers)
        bytes += name.size() + 2 + value.size() + 2;
    return bytes + 2 + request.body.size();
}

// Pages go out at most this often; a page holds every message due by then.
constexpr int chatPageIntervalMs = 50;
// A feed faster than any chat a streamer sees would only fill memory.
constexpr double maxChatRate = 5000;
// The broadcast list and the broadcast state both use these ids, so a client that reads one finds
// the same broadcast and chat in the other.
const QString localBroadcastId = QStringLiteral("local-broadcast");
const QString localChatId = QStringLiteral("local-chat");
const QString localRoomId = QStringLiteral("local-room");

FakeResponse notFound() { return FakeResponse::json(404, Json{{"message", "Not found"}}); }

// The text field `key` of a JSON request body, or empty.
QString bodyText(const RecordedRequest &request, const char *key)
{
    // A body that is not JSON gives the same empty text as a missing field, so handlers only have
    // to test for empty.
    try {
        const Json body = request.json();
        if (body.is_object() && body.contains(key))
            return jsonStringValue(body[key]);
    } catch (const std::exception &) {
    }
    return {};
}

} // namespace

// A clock passed in stays the caller's and must outlive the service; without one the service owns
// a system clock. `_clock` may point into `_ownClock`, so `_ownClock` has to be declared before it
// in the class.
LocalProductService::LocalProductService(quint16 port, Clock *clock)
    : _server(std::make_unique<FakeHttpServer>(port, nullptr)), _relay(nullptr),
      _ownClock(clock ? nullptr : std::make_unique<SystemClock>()), _clock(clock ? clock : _ownClock.get())
{
    _server->setFallback([this](const RecordedRequest &request) {
        // The server keeps every request it saw; a service that runs for
        // hours keeps only its own short log.
        _server->clearRequests();
        // The entry is written after the answer, because it needs the status. A request for the
        // stats is therefore not yet counted in the numbers it returns.
        FakeResponse response = answer(request);
        const LoggedRequest entry{request.method, request.path, response.status, bytesOnTheWire(request)};
        // An empty argument gives the prefix that relay paths share. The bytes count whatever the
        // relay answered, since only the path is looked at.
        if (request.path.startsWith(FakeModerationRelay::relayPath(QString())))
            _relayBytes += entry.bytesReceived;
        _log.append(entry);
        if (_observer)
            _observer(entry);
        return response;
    });
    // The server is the context object, so the connection ends with it. The bracket goes out as
    // soon as the stream opens, and both chat writers rely on it being there already.
    QObject::connect(_server.get(), &FakeHttpServer::eventStreamOpened, _server.get(), [this](FakeEventStream *stream) {
        if (stream->request().path == FakeYouTubeApi::chatPath) {
            stream->sendRaw("[");
            _chatStreams.append(stream);
        }
    });
    _widgetSite = std::make_unique<FakeWidgetWebSite>(*_server, QStringLiteral("/api/v1"));
    // Fixed once, an hour before the service started, so that the broadcast list and the broadcast
    // state report the same start time.
    _broadcastStart = QDateTime::currentDateTimeUtc().addSecs(-3600).toString(Qt::ISODate);
    // Only the interval is set here. The timer stays off until setChatRate() gets a rate above
    // zero.
    _chatTimer.setInterval(chatPageIntervalMs);
    QObject::connect(&_chatTimer, &QTimer::timeout, _server.get(), [this] { feedChat(); });
}

LocalProductService::~LocalProductService() = default;

QString LocalProductService::apiBaseUrl() const { return _server->url(QStringLiteral("/api/v1")).toString(); }

// The challenge is the digest as 64 lowercase hex characters, not the base64url form that PKCE's
// S256 uses. A client has to send it in this form or exchange() refuses its verifier.
QString LocalProductService::challengeOf(const QString &verifier)
{
    return QString::fromLatin1(QCryptographicHash::hash(verifier.toUtf8(), QCryptographicHash::Sha256).toHex());
}

// Remembers the challenge until exchange() uses up the code. The counter makes each code of a run
// different.
QString LocalProductService::issueCode(const QString &challenge)
{
    const QString code = QStringLiteral("local-code-%1").arg(_nextCode++);
    _challengeOfCode.insert(code, challenge);
    return code;
}

int LocalProductService::countOf(const QByteArray &method, const QString &path) const
{
    int count = 0;
    for (const LoggedRequest &entry : _log) {
        if (entry.method == method && entry.path == path)
            ++count;
    }
    return count;
}

Json LocalProductService::stats() const
{
    return Json{{"requests", _log.size()},
                {"signIns", _signIns},
                {"relayBytesUploaded", _relayBytes},
                {"chatRate", _chatRate},
                {"chatMessagesSent", _chatSent},
                {"syntheses", _syntheses},
                {"openChatStreams", openChatStreams()}};
}

int LocalProductService::openChatStreams() const
{
    int open = 0;
    for (const QPointer<FakeEventStream> &stream : _chatStreams) {
        if (stream && stream->isOpen())
            ++open;
    }
    return open;
}

// Rates outside the range are moved to its nearest end: -5 becomes 0 and stops the feed, 9000
// becomes 5000.
void LocalProductService::setChatRate(double perSecond)
{
    _chatRate = std::clamp(perSecond, 0.0, maxChatRate);
    // The unsent fraction is dropped and the clock restarted, so the new rate counts from now.
    // Otherwise the time since the last tick, or a whole pause, would be charged at the new rate
    // and come out as a burst.
    _chatDue = 0;
    _chatClock.start();
    if (_chatRate > 0)
        _chatTimer.start();
    else
        _chatTimer.stop();
}

// Counts what is due by the time that passed, not by timer ticks, so a late tick catches up. At 30
// messages per second, 50 ms make 1.5 due: one is sent and 0.5 is carried over, and the next 50 ms
// bring it to 2.
void LocalProductService::feedChat()
{
    _chatDue += _chatRate * double(_chatClock.restart()) / 1000.0;
    const auto due = static_cast<qint64>(_chatDue);
    if (due <= 0)
        return;
    _chatDue -= double(due);
    QList<Json> items;
    for (qint64 i = 0; i < due; ++i) {
        // Numbering starts at 1 and goes on across rate changes, because `_chatSent` is not reset
        // there, so message ids do not repeat. Authors do: with n % 50, message 51 comes from the
        // same viewer as message 1.
        const qint64 n = _chatSent + i + 1;
        items.append(FakeYouTubeApi::textMessage(QStringLiteral("local-m-%1").arg(n),
                                                 QStringLiteral("Chat message %1").arg(n),
                                                 QStringLiteral("UCviewer%1").arg(n % 50),
                                                 QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)));
    }
    // Counts messages made, not deliveries: it grows by the same amount with no stream open or
    // with several. Messages made while no client listens are not sent later.
    _chatSent += due;
    const QByteArray page = dumpJsonBytes(FakeYouTubeApi::page(items, QStringLiteral("local-page-%1").arg(_chatSent)));
    for (const QPointer<FakeEventStream> &stream : _chatStreams) {
        if (!stream || !stream->isOpen())
            continue;
        // The body is one JSON array of pages: "[" went out when it opened.
        const bool first = !stream->property("paged").toBool();
        // The mark sits on the stream itself, so a client that connects later still gets its own
        // first page without a comma.
        stream->setProperty("paged", true);
        stream->sendRaw(first ? page : "," + page);
    }
}

FakeResponse LocalProductService::youTube(const QString &endpoint)
{
    if (endpoint == u"status")
        return FakeResponse::json(200, Json{{"linked", true},
                                            {"youtubeChannelId", "UClocalstreamer"},
                                            {"displayName", userDisplayName},
                                            {"scopes", Json::array({"youtube.readonly"})},
                                            {"linkedAt", "2026-01-01T00:00:00Z"}});
    if (endpoint == u"broadcasts")
        return FakeResponse::json(
            200, Json::array({FakeYouTubeApi::liveBroadcast(localBroadcastId, localChatId, _broadcastStart)}));
    if (endpoint == u"broadcast-state")
        return FakeResponse::json(200, Json{{"id", localBroadcastId},
                                            {"lifeCycleStatus", "live"},
                                            {"liveChatId", localChatId},
                                            {"actualStartTime", _broadcastStart},
                                            {"viewerCount", 40},
                                            {"viewerCountAvailable", true}});
    if (endpoint == u"subscribers/recent")
        return FakeResponse::json(200, Json::array());
    // This only tells the server to keep the connection open as a stream. The handler set in the
    // constructor then adds it to `_chatStreams`, which is where the pages go.
    if (endpoint == u"live-chat/stream")
        return FakeResponse::eventStream();
    return notFound();
}

// Both tokens of a pair carry the same number. Only the refresh token is recorded, as refresh()
// and logout look it up later.
Json LocalProductService::issueTokens()
{
    const int n = _nextToken++;
    const QString refreshToken = QStringLiteral("local-refresh-%1").arg(n);
    _liveRefreshTokens.insert(refreshToken, true);
    return Json{{"accessToken", QStringLiteral("local-access-%1").arg(n)},
                {"refreshToken", refreshToken},
                {"expiresIn", 3600},
                {"user",
                 Json{{"id", userId}, {"email", "streamer@localhost"}, {"displayName", userDisplayName}}}};
}

FakeResponse LocalProductService::exchange(const RecordedRequest &request)
{
    const QString code = bodyText(request, "code");
    const QString verifier = bodyText(request, "desktopVerifier");
    // A code works once, and only with the verifier of its challenge.
    const auto it = _challengeOfCode.constFind(code);
    // Covers a missing code, one that was never issued and one that was already used.
    if (code.isEmpty() || it == _challengeOfCode.constEnd())
        return FakeResponse::json(400, Json{{"message", "Unknown or used sign-in code."}});
    // The challenge is copied first because erasing makes the iterator invalid. The code is erased
    // before the verifier is checked, so a wrong verifier uses it up too and the client has to
    // start the sign-in again.
    const QString challenge = it.value();
    _challengeOfCode.erase(it);
    if (challengeOf(verifier) != challenge)
        return FakeResponse::json(400, Json{{"message", "The sign-in verifier does not match."}});
    ++_signIns;
    return FakeResponse::json(200, issueTokens());
}

FakeResponse LocalProductService::refresh(const RecordedRequest &request)
{
    const QString token = bodyText(request, "refreshToken");
    // remove() tells whether the token was there, so the check and its use are one step.
    // `local-refresh-1` gets a new pair once; sent a second time, it gets the 401.
    if (!_liveRefreshTokens.remove(token))
        return FakeResponse::json(401, Json{{"message", "Sign in again."}});
    return FakeResponse::json(200, issueTokens());
}

// The control paths come first and are compared as full paths. After them the API prefix is
// required and cut off, and most handlers below compare the shorter `api`.
FakeResponse LocalProductService::answer(const RecordedRequest &request)
{
    const QString &path = request.path;
    if (request.method == "GET" && path == QLatin1String(statsPath))
        return FakeResponse::json(200, stats());
    if (request.method == "POST" && path == QLatin1String(codesPath)) {
        const QString challenge = bodyText(request, "challenge");
        if (challenge.isEmpty())
            return FakeResponse::json(400, Json{{"message", "A challenge is required."}});
        return FakeResponse::json(200, Json{{"code", issueCode(challenge)}});
    }
    if (request.method == "POST" && path == QLatin1String(chatPath)) {
        try {
            const Json body = request.json();
            // A body of the wrong shape throws so that it shares the 400 below with a body that
            // does not parse.
            if (!body.is_object() || !body.contains("perSecond") || !body["perSecond"].is_number())
                throw FormatException(QStringLiteral("perSecond"));
            setChatRate(body["perSecond"].get<double>());
        } catch (const std::exception &) {
            return FakeResponse::json(400, Json{{"message", "Send {\"perSecond\": <messages per second>}."}});
        }
        // The stats show the rate after clamping, so the caller sees which rate is really in
        // force.
        return FakeResponse::json(200, stats());
    }
    if (request.method == "POST" && path == QLatin1String(chatMessagePath)) {
        const QString text = bodyText(request, "text");
        // Text of spaces only is refused, but accepted text is posted untrimmed.
        if (text.trimmed().isEmpty())
            return FakeResponse::json(400, Json{{"message", "Send {\"text\": <chat text>, \"author\": <name>}."}});
        const QString author = bodyText(request, "author");
        const int streams = postChatText(text, author.isEmpty() ? QStringLiteral("Viewer") : author);
        return FakeResponse::json(200, Json{{"streams", streams}});
    }
    if (!path.startsWith(localApiPrefix))
        return notFound();
    const QString api = path.mid(localApiPrefix.size());
    // An empty optional from music() or speech() means that the path belongs to someone else, and
    // the search goes on. An error they return, such as a 422, is final.
    if (std::optional<FakeResponse> answered = music(request, api))
        return *answered;
    if (std::optional<FakeResponse> answered = speech(request, api))
        return *answered;
    if (request.method == "GET" && api == u"auth/google/start") {
        const QString challenge = request.query.queryItemValue(QStringLiteral("desktop_challenge"));
        if (challenge.isEmpty())
            return FakeResponse::json(400, Json{{"message", "desktop_challenge is required."}});
        const QByteArray callback = "lumora://auth/callback?code=" + issueCode(challenge).toUtf8();
        return FakeResponse::text(302, "<a href=\"" + callback + "\">Return to Lumora Desk</a>",
                                  "text/html; charset=utf-8")
            .withHeader("Location", callback);
    }
    if (request.method == "POST" && api == u"auth/exchange")
        return exchange(request);
    if (request.method == "POST" && api == u"auth/refresh")
        return refresh(request);
    if (request.method == "POST" && api == u"auth/logout") {
        // The answer is 204 even for an unknown token, so a logout can be repeated.
        _liveRefreshTokens.remove(bodyText(request, "refreshToken"));
        return FakeResponse::empty(204);
    }
    if (request.method == "GET" && api == u"desktop/releases/latest") {
        // Whatever the program runs is the newest release.
        const QString version = request.query.queryItemValue(QStringLiteral("version"));
        // A missing or unreadable build number becomes 0 and is echoed as both current and latest,
        // so the two still agree.
        const int build = request.query.queryItemValue(QStringLiteral("build")).toInt();
        return FakeResponse::json(200, Json{{"policy", "none"},
                                            {"updateAvailable", false},
                                            {"updateRequired", false},
                                            {"checkedAt", "2026-01-01T00:00:00Z"},
                                            {"currentVersion", version},
                                            {"currentBuild", build},
                                            {"latestVersion", version},
                                            {"latestBuild", build},
                                            {"latestIsBeta", false},
                                            {"minimumSupportedVersion", "0.0.1"},
                                            {"minimumSupportedBuild", 0},
                                            {"betaUpdatesEnabled", false},
                                            {"latestReleaseNotes", ""}});
    }
    // Tested for any method, with the same prefix that the constructor uses to count relay bytes.
    if (path.startsWith(FakeModerationRelay::relayPath(QString())))
        return _relay.answer(request);
    if (request.method == "GET" && api.startsWith(u"platforms/youtube/"))
        return youTube(api.mid(QStringLiteral("platforms/youtube/").size()));
    // A fresh account: its moderation room holds no moderator yet, and
    // Twitch, TikTok and Kick are not linked.
    if (request.method == "GET" && api == u"moderation/room")
        return FakeResponse::json(200, Json{{"id", localRoomId}, {"moderators", Json::array()}});
    if (request.method == "GET"
        && (api == u"platforms/twitch/status" || api == u"platforms/tiktok/status" || api == u"platforms/kick/status"))
        return FakeResponse::json(200, Json{{"linked", false}, {"scopes", Json::array()}});
    // A known path with the wrong method ends here as well, so it gets a 404 and not a 405.
    return notFound();
}
