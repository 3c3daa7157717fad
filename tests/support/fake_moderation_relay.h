#pragma once

#include "support/fake_http_server.h"

#include <QList>
#include <QString>

// The product API's moderation relay under "/api/v1/moderation/relay/":
// hands out the commands a test queues (one per poll; a poll without one
// is answered "null" after the 25 s long-poll wait on the clock), accepts
// heartbeats, publications, results and the offline notice, and reports
// the online moderators the test sets.
class FakeModerationRelay {
public:
    explicit FakeModerationRelay(Clock *clock);

    // The API base address the client is given.
    QString apiBaseUrl() const;
    FakeHttpServer &server() { return _server; }

    void queueCommand(Json command) { _commands.append(std::move(command)); }
    void setModerators(Json moderators) { _moderators = std::move(moderators); }
    void setAcceptResults(bool accept) { _acceptResults = accept; }
    // How long a poll without a command waits before it is answered "null"
    // (25 s, the relay's long poll). A shorter wait lets a command queued
    // meanwhile go out without moving the clock that far.
    void setPollWait(Clock::Duration wait) { _pollWait = wait; }

    // Requests to one relay path ("heartbeat", "live-state/runtime", …).
    QList<RecordedRequest> requestsTo(const QString &relayPath) const;
    QList<RecordedRequest> resultRequests() const;

    static QString relayPath(const QString &path) { return QStringLiteral("/api/v1/moderation/relay/") + path; }

    // The answer to one request (any path: outside the relay a 404), also
    // for a server that serves the relay next to other routes.
    FakeResponse answer(const RecordedRequest &request);

private:

    FakeHttpServer _server;
    QList<Json> _commands;
    Json _moderators = Json::array();
    bool _acceptResults = true;
    Clock::Duration _pollWait = std::chrono::seconds(25);
};
