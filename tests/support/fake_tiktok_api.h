#pragma once

#include "core/common/clock.h"
#include "core/common/json.h"
#include "support/fake_http_server.h"

#include <QObject>
#include <QString>
#include <QUrl>

class FakeTikTokConnectorService;

// The TikTok paths of the product API on a loopback FakeHttpServer: the link
// status, the OAuth start, unlinking, and connection tickets that point at a
// FakeTikTokConnectorService (each one freshly issued by it, expiring on the
// given Clock).
class FakeTikTokApi : public QObject {
    Q_OBJECT
public:
    FakeTikTokApi(FakeTikTokConnectorService &service, Clock &clock, QObject *parent = nullptr);

    FakeHttpServer &server() { return _server; }
    // "http://127.0.0.1:<port>/api/v1"
    QString baseUrl() const;

    // The status answer (a linked account "Streamer" by default).
    void setStatus(Json status) { _status = std::move(status); }
    static Json linkedStatus(const QString &openId = QStringLiteral("open-1"),
                             const QString &displayName = QStringLiteral("Streamer"));
    static Json unlinkedStatus();

    // Tickets point here instead of at the service (e.g. an insecure address).
    void setConnectorUrl(std::optional<QUrl> url) { _connectorUrlOverride = std::move(url); }
    void setTicketLifetime(Clock::Duration lifetime) { _ticketLifetime = lifetime; }
    // The next ticket request is kept unanswered until server().releaseHeld().
    void holdNextTicket(bool development = false);

    int ticketRequests() const;
    int developmentTicketRequests() const;
    // The "username" of the last development ticket request.
    QString lastDevelopmentUsername() const;

private:
    Json ticketJson(const QString &target);

    FakeTikTokConnectorService &_service;
    Clock &_clock;
    FakeHttpServer _server;
    Json _status;
    std::optional<QUrl> _connectorUrlOverride;
    Clock::Duration _ticketLifetime = std::chrono::minutes(5);
};
