#pragma once

#include "support/fake_http_server.h"

#include <QHash>
#include <QList>
#include <QString>

// The product API's moderator management under "/api/v1/moderation/": one
// room kept in memory with its moderators, their devices and invitations.
// Ids in paths are read segment by segment from the raw target, so an id
// that was not sent as one percent-encoded segment is not found. A request
// without a bearer token is answered 401. Tests script failures and delays
// with server().enqueue().
class FakeModerationService {
public:
    explicit FakeModerationService(Clock *clock = nullptr);

    QString apiBaseUrl() const;
    FakeHttpServer &server() { return _server; }
    static QString path(const QString &relative) { return QStringLiteral("/api/v1/moderation/") + relative; }

    // A moderator the room holds from the start; returns its JSON.
    Json addModerator(const QString &id, const QString &name, const QStringList &scopes, bool active = true);
    void addDevice(const QString &moderatorId, Json device);
    // The streamer's changes made elsewhere (another desktop, the web):
    // the room answers with them from the next read on.
    void setModeratorActive(const QString &id, bool active);
    void setModeratorScopes(const QString &id, const QStringList &scopes);
    void removeModerator(const QString &id);
    Json moderators() const { return _moderators; }
    int enrollmentsMade() const { return _enrollments; }

private:
    FakeResponse answer(const RecordedRequest &request);
    FakeResponse answerModerator(const RecordedRequest &request, const QStringList &segments);
    qsizetype indexOf(const QString &id) const;
    void recount(const QString &moderatorId);

    FakeHttpServer _server;
    Json _moderators = Json::array();
    QHash<QString, Json> _devices;
    int _created = 0;
    int _enrollments = 0;
};
