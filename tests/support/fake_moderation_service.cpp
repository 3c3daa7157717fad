/*
 * Keeps one moderation room in memory and serves it over HTTP. Requests reach answer() through the
 * server's fallback handler; it checks the bearer header, splits the path into decoded segments
 * and hands what concerns a single moderator to answerModerator(). Both work on the same moderator
 * array and device map that the public setters change, so a test's change shows in the next read.
 * The stored deviceCount is derived from the device lists, so code that changes a list has to call
 * recount() afterwards.
 */
#include "support/fake_moderation_service.h"

#include <QUrl>

namespace {

// Serves as both createdAt and updatedAt; later edits leave updatedAt at this value.
const char *const fakeModerationTime = "2026-01-01T12:00:00Z";

FakeResponse fakeModerationNotFound() { return FakeResponse::json(404, Json{{"message", "Moderator not found."}}); }

} // namespace

FakeModerationService::FakeModerationService(Clock *clock) : _server(clock)
{
    _server.setFallback([this](const RecordedRequest &request) { return answer(request); });
}

QString FakeModerationService::apiBaseUrl() const { return _server.url(QStringLiteral("/api/v1")).toString(); }

Json FakeModerationService::addModerator(const QString &id, const QString &name, const QStringList &scopes, bool active)
{
    Json list = Json::array();
    for (const QString &scope : scopes)
        list.push_back(scope);
    Json moderator{{"id", id},         {"name", name},      {"scopes", list},
                   {"active", active}, {"deviceCount", 0}, {"createdAt", fakeModerationTime},
                   {"updatedAt", fakeModerationTime}};
    // The room stores a copy, so changing the returned JSON does not change the room.
    _moderators.push_back(moderator);
    return moderator;
}

// Add the moderator first. For an unknown id the device is stored, but recount() finds no entry to
// update, and a moderator added later starts with a deviceCount of 0.
void FakeModerationService::addDevice(const QString &moderatorId, Json device)
{
    Json &list = _devices[moderatorId];
    if (!list.is_array())
        list = Json::array();
    list.push_back(std::move(device));
    recount(moderatorId);
}

void FakeModerationService::setModeratorActive(const QString &id, bool active)
{
    const qsizetype index = indexOf(id);
    if (index >= 0)
        _moderators[static_cast<std::size_t>(index)]["active"] = active;
}

void FakeModerationService::setModeratorScopes(const QString &id, const QStringList &scopes)
{
    const qsizetype index = indexOf(id);
    if (index < 0)
        return;
    Json list = Json::array();
    for (const QString &scope : scopes)
        list.push_back(scope);
    _moderators[static_cast<std::size_t>(index)]["scopes"] = list;
}

void FakeModerationService::removeModerator(const QString &id)
{
    const qsizetype index = indexOf(id);
    if (index >= 0)
        _moderators.erase(_moderators.begin() + index);
    // Dropping the devices as well means that a moderator added again under the same id starts
    // without the old ones.
    _devices.remove(id);
}

// Returns the first match, or -1 if there is none. The index is only good until an entry is
// erased, because later entries then move down.
qsizetype FakeModerationService::indexOf(const QString &id) const
{
    for (std::size_t i = 0; i < _moderators.size(); ++i) {
        if (jsonStringValue(_moderators[i]["id"]) == id)
            return static_cast<qsizetype>(i);
    }
    return -1;
}

void FakeModerationService::recount(const QString &moderatorId)
{
    const qsizetype index = indexOf(moderatorId);
    if (index < 0)
        return;
    int active = 0;
    for (const Json &device : _devices.value(moderatorId, Json::array())) {
        // A device counts as active when revokedAt is missing or null, so three devices with one
        // revoked give 2.
        if (!device.contains("revokedAt") || device["revokedAt"].is_null())
            ++active;
    }
    _moderators[static_cast<std::size_t>(index)]["deviceCount"] = active;
}

FakeResponse FakeModerationService::answer(const RecordedRequest &request)
{
    // Only the scheme is checked, so a test may use any token. The check comes before routing, so
    // an unknown path without a token gets 401 and not 404.
    if (!request.header("authorization").startsWith("Bearer "))
        return FakeResponse::json(401, Json{{"message", "Unauthorized"}});
    const QByteArray rawPath = request.target.split('?').first();
    const QByteArray prefix = "/api/v1/moderation/";
    if (!rawPath.startsWith(prefix))
        return FakeResponse::json(404, Json{{"message", "Not found"}});
    QStringList segments;
    // Splitting before decoding keeps an encoded slash inside its segment:
    // "moderators/a%2Fb/devices" gives three segments, with "a/b" as the id.
    for (const QByteArray &segment : rawPath.mid(prefix.size()).split('/'))
        segments.append(QUrl::fromPercentEncoding(segment));
    if (segments == QStringList{QStringLiteral("room")} && request.method == "GET")
        return FakeResponse::json(200, Json{{"id", "room-1"}, {"moderators", _moderators}});
    if (segments.value(0) != u"moderators")
        return FakeResponse::json(404, Json{{"message", "Not found"}});
    if (segments.size() == 1 && request.method == "POST") {
        const Json body = request.json();
        Json moderator = addModerator(QStringLiteral("mod-new-%1").arg(++_created), jsonStringValue(body["name"]), {});
        moderator["scopes"] = body["scopes"];
        // addModerator() returned a copy, so the scopes from the request go into both the answer
        // and the stored entry, which is the last one because it was just appended.
        _moderators.back()["scopes"] = body["scopes"];
        return FakeResponse::json(201, moderator);
    }
    return answerModerator(request, segments);
}

FakeResponse FakeModerationService::answerModerator(const RecordedRequest &request, const QStringList &segments)
{
    // value() gives an empty string when the path has no second segment, where indexing would be
    // out of range.
    const QString id = segments.value(1);
    const qsizetype index = indexOf(id);
    if (index < 0)
        return fakeModerationNotFound();
    Json &moderator = _moderators[static_cast<std::size_t>(index)];
    if (segments.size() == 2 && request.method == "PATCH") {
        const Json body = request.json();
        // A PATCH replaces all three fields, so the request has to carry the full set. The request
        // calls the flag "enabled", while the stored entry calls it "active".
        moderator["name"] = body["name"];
        moderator["scopes"] = body["scopes"];
        moderator["active"] = body["enabled"];
        return FakeResponse::json(200, moderator);
    }
    if (segments.size() == 2 && request.method == "DELETE") {
        // This ends the life of the moderator reference above. The id is a separate copy, so it
        // can still be used to drop the devices.
        _moderators.erase(_moderators.begin() + index);
        _devices.remove(id);
        return FakeResponse::empty(204);
    }
    if (segments.size() == 3 && segments[2] == u"devices" && request.method == "GET")
        return FakeResponse::json(200, _devices.value(id, Json::array()));
    if (segments.size() == 4 && segments[2] == u"devices" && request.method == "DELETE") {
        Json &list = _devices[id];
        for (Json &device : list) {
            if (jsonStringValue(device["id"]) == segments[3]) {
                // A revoked device stays in the list and is still returned by the devices request;
                // only deviceCount goes down. Revoking it again also answers 204.
                device["revokedAt"] = "2026-01-02T08:30:00Z";
                recount(id);
                return FakeResponse::empty(204);
            }
        }
        return FakeResponse::json(404, Json{{"message", "Device not found."}});
    }
    if (segments.size() == 3 && segments[2] == u"enrollments" && request.method == "POST") {
        ++_enrollments;
        // The token contains spaces, so a client that puts it in a URL has to encode it. The
        // number counts invitations over the whole room, not per moderator.
        return FakeResponse::json(201, Json{{"token", QStringLiteral("invite code %1").arg(_enrollments)},
                                            {"expiresAt", "2026-01-01T13:00:00Z"}});
    }
    return FakeResponse::json(404, Json{{"message", "Not found"}});
}
