/*
 * Registers the TikTok routes on its own HTTP server and keeps the data they answer with. Status
 * and ticket answers are built per request, so setters take effect on the next one, while the
 * OAuth start and unlink answers are fixed at construction. Both ticket routes go through
 * ticketJson(), which has the connector service issue the ticket, so a client can take it from
 * here straight to that service's handshake. The request counters read the server's own record of
 * requests.
 */
#include "support/fake_tiktok_api.h"

#include "support/fake_tiktok_connector_service.h"

namespace {

const QString statusPath = QStringLiteral("/api/v1/platforms/tiktok/status");
const QString startPath = QStringLiteral("/api/v1/platforms/tiktok/oauth/start");
const QString linkPath = QStringLiteral("/api/v1/platforms/tiktok/link");
const QString ticketPath = QStringLiteral("/api/v1/platforms/tiktok/connection-ticket");
const QString developmentTicketPath = QStringLiteral("/api/v1/platforms/tiktok/dev/connection-ticket");

} // namespace

FakeTikTokApi::FakeTikTokApi(FakeTikTokConnectorService &service, Clock &clock, QObject *parent)
    : QObject(parent), _service(service), _clock(clock), _status(linkedStatus())
{
    _server.route("GET", statusPath, [this](const RecordedRequest &) { return FakeResponse::json(200, _status); });
    _server.route("POST", startPath,
                  FakeResponse::json(200, Json{{"authorizationUrl", "https://www.tiktok.com/v2/auth/authorize/"}}));
    // Unlinking leaves _status alone: the status route keeps answering as linked until a test
    // calls setStatus(), for example with unlinkedStatus().
    _server.route("DELETE", linkPath, FakeResponse::empty(204));
    _server.route("POST", ticketPath, [this](const RecordedRequest &) {
        return FakeResponse::json(200, ticketJson(QStringLiteral("linked")));
    });
    _server.route("POST", developmentTicketPath, [this](const RecordedRequest &request) {
        QString username;
        // A body that can't be read leaves the username empty, so the request still gets a 200
        // with the target "user:".
        try {
            username = jsonStringValue(request.json().value("username", Json()));
        } catch (const std::exception &) {
        }
        return FakeResponse::json(200, ticketJson(QStringLiteral("user:") + username));
    });
}

QString FakeTikTokApi::baseUrl() const { return _server.url(QStringLiteral("/api/v1")).toString(); }

Json FakeTikTokApi::linkedStatus(const QString &openId, const QString &displayName)
{
    return Json{{"linked", true},
                {"tiktokOpenId", openId},
                {"username", "streamer"},
                {"displayName", displayName},
                {"scopes", Json::array({"user.info.basic"})},
                {"reauthorizationRequired", false},
                {"linkedAt", "2026-01-01T00:00:00Z"}};
}

Json FakeTikTokApi::unlinkedStatus() { return Json{{"linked", false}}; }

// Each call adds a new ticket to the connector service, so it is not a plain formatter. The expiry
// is only reported to the client: with the default lifetime, a ticket made at 10:00:00 on the
// clock says 10:05:00, but the service's handshake check looks at issued tickets and not at time.
Json FakeTikTokApi::ticketJson(const QString &target)
{
    const QUrl url = _connectorUrlOverride.value_or(_service.url());
    return Json{{"connectorUrl", url.toString()},
                {"ticket", _service.issueTicket()},
                {"target", target},
                {"expiresAt", (_clock.now() + _ticketLifetime).toIso8601()}};
}

void FakeTikTokApi::holdNextTicket(bool development)
{
    // The ticket is issued here and not when the request arrives, so its connector address and
    // expiry are fixed by the override, clock and lifetime of this moment. Its target is "held"
    // for both kinds of ticket.
    _server.enqueue("POST", development ? developmentTicketPath : ticketPath,
                    FakeResponse::json(200, ticketJson(QStringLiteral("held"))).heldBack());
}

int FakeTikTokApi::ticketRequests() const { return _server.requestCount("POST", ticketPath); }

int FakeTikTokApi::developmentTicketRequests() const { return _server.requestCount("POST", developmentTicketPath); }

QString FakeTikTokApi::lastDevelopmentUsername() const
{
    // Before the first development ticket request there is nothing to read, and the result is an
    // empty string.
    const QList<RecordedRequest> requests = _server.requestsTo("POST", developmentTicketPath);
    if (requests.isEmpty())
        return {};
    return jsonStringValue(requests.last().json().value("username", Json()));
}
