/*
 * Sends the moderator management requests of the product API and turns the replies into domain
 * objects. A public operation builds a path and, where needed, a JSON body, then awaits request(),
 * which runs exchange() against the deadline. exchange() turns a refused status into an exception,
 * so the parsing after it sees only bodies of successful answers. Malformed replies surface as
 * FormatException. After dispose() a new operation fails as cancelled before anything is sent.
 */
#include "features/moderation/data/moderation_management_api.h"

#include "core/common/cancellation_token.h"
#include "core/common/first_of.h"

#include <QUrl>
#include <QStringList>

namespace {

// Ends in a slash because an encoded id is appended directly; creating a moderator posts to the
// collection itself and therefore spells its path without it.
const QString moderatorsPath = QStringLiteral("moderation/moderators/");

// Returned as a pointer rather than thrown, because firstOf takes the function itself as the
// source of its timeout error.
std::exception_ptr managementTimedOutError()
{
    return std::make_exception_ptr(
        ModerationManagementTimeoutException(QStringLiteral("The moderation service did not answer in time.")));
}

std::exception_ptr managementAbortedError()
{
    return std::make_exception_ptr(CancelledException(QStringLiteral("Moderation request was aborted.")));
}

Json scopeWireNames(const ModeratorScopeSet &scopes)
{
    // Starting from an explicit array makes an empty scope set go out as [] and not as null.
    Json names = Json::array();
    for (const ModeratorScope scope : scopes)
        names.push_back(moderatorScopeWireName(scope));
    return names;
}

} // namespace

ModerationManagementApi::ModerationManagementApi(const QString &apiBaseUrl, AccessTokenProvider accessToken,
                                                 Clock &clock, Clock::Duration timeout)
    : _client(apiBaseUrl, std::move(accessToken)), _clock(clock), _timeout(timeout)
{
}

ModerationManagementApi::~ModerationManagementApi() { dispose(); }

void ModerationManagementApi::dispose()
{
    // The guard ends first, so request() already refuses new calls by the time the client closes.
    _lifetime.dispose();
    _client.dispose();
}

QString ModerationManagementApi::pathSegment(const QString &id)
{
    // The second argument adds !*'() to the characters Qt leaves alone. For example, "a/b c"
    // becomes "a%2Fb%20c", so an id can't add a path level. The result is pure ASCII, which makes
    // fromLatin1 lossless.
    return QString::fromLatin1(QUrl::toPercentEncoding(id, QByteArrayLiteral("!*'()")));
}

QString ModerationManagementApi::errorMessage(const QByteArray &body, int status)
{
    // Accepts "message" as a text or as a list of texts. A list of "Name too short", " " and
    // "Scopes missing" yields "Name too short Scopes missing". A blank text, an empty list or
    // another type falls through to the fallback, such as "Moderation request failed (502)."
    try {
        const Json json = parseJson(body);
        const auto message = json.is_object() ? json.find("message") : json.end();
        if (message != json.end() && message->is_string()) {
            const QString text = jsonStringValue(*message).trimmed();
            if (!text.isEmpty())
                return text;
        } else if (message != json.end() && message->is_array()) {
            QStringList parts;
            // Blank and non-text items are skipped, but the kept ones are joined untrimmed.
            for (const Json &item : *message) {
                if (item.is_string() && !jsonStringValue(item).trimmed().isEmpty())
                    parts.append(jsonStringValue(item));
            }
            if (!parts.isEmpty())
                return parts.join(QLatin1Char(' '));
        }
    } catch (const FormatException &) {
        // Not JSON: the fallback below.
    }
    return QStringLiteral("Moderation request failed (%1).").arg(status);
}

Json ModerationManagementApi::objectBody(const QByteArray &body)
{
    // Parsing and the object check both throw FormatException, so fromJson is never handed an
    // array or a scalar.
    Json json = parseJson(body);
    if (!json.is_object())
        throw FormatException(QStringLiteral("Invalid moderation API response."));
    return json;
}

QList<ModeratorDevice> ModerationManagementApi::parseDevices(const QByteArray &body)
{
    const Json json = parseJson(body);
    if (!json.is_array())
        throw FormatException(QStringLiteral("Invalid moderator devices response."));
    QList<ModeratorDevice> devices;
    // One item that isn't an object fails the whole list, so a caller never gets a partial one.
    for (const Json &item : json) {
        if (!item.is_object())
            throw FormatException(QStringLiteral("Invalid moderator device response."));
        devices.append(ModeratorDevice::fromJson(item));
    }
    return devices;
}

QCoro::Task<HttpResponse> ModerationManagementApi::exchange(ProductApiRequest request)
{
    HttpResponse response = co_await _client.send(std::move(request));
    if (!response.isSuccess())
        throw ModerationManagementApiException(errorMessage(response.body, response.statusCode), response.statusCode);
    co_return response;
}

QCoro::Task<HttpResponse> ModerationManagementApi::request(QByteArray verb, QString path, std::optional<Json> body)
{
    // As this is a coroutine, the exception reaches the caller when it awaits the task.
    if (!_lifetime.token())
        std::rethrow_exception(managementAbortedError());
    // The cancellation token passed below is created for this call and stored nowhere, so
    // dispose() ends a running request by closing the client, not through the token.
    ProductApiRequest call;
    call.verb = std::move(verb);
    call.path = std::move(path);
    call.jsonBody = std::move(body);
    // The deadline covers the token requests and the retry after a 401.
    co_return co_await firstOf<HttpResponse>(exchange(std::move(call)), CancellationToken(&managementAbortedError),
                                             _clock, _timeout, &managementTimedOutError);
}

QCoro::Task<ModeratorRoomSnapshot> ModerationManagementApi::room()
{
    const HttpResponse response = co_await request("GET", QStringLiteral("moderation/room"), std::nullopt);
    co_return ModeratorRoomSnapshot::fromJson(objectBody(response.body));
}

QCoro::Task<ModeratorUser> ModerationManagementApi::createModerator(QString name, ModeratorScopeSet scopes)
{
    Json body = Json::object();
    body["name"] = name;
    body["scopes"] = scopeWireNames(scopes);
    const HttpResponse response = co_await request("POST", QStringLiteral("moderation/moderators"), std::move(body));
    co_return ModeratorUser::fromJson(objectBody(response.body));
}

QCoro::Task<ModeratorUser> ModerationManagementApi::updateModerator(QString id, bool enabled, QString name,
                                                                    ModeratorScopeSet scopes)
{
    // All three fields are sent every time, so a caller that changes one must pass the current
    // values of the other two.
    Json body = Json::object();
    body["name"] = name;
    body["scopes"] = scopeWireNames(scopes);
    body["enabled"] = enabled;
    const HttpResponse response = co_await request("PATCH", moderatorsPath + pathSegment(id), std::move(body));
    co_return ModeratorUser::fromJson(objectBody(response.body));
}

QCoro::Task<void> ModerationManagementApi::deleteModerator(QString id)
{
    // The reply body is ignored; returning without an exception means the status was a success.
    co_await request("DELETE", moderatorsPath + pathSegment(id), std::nullopt);
}

QCoro::Task<QList<ModeratorDevice>> ModerationManagementApi::devices(QString moderatorId)
{
    const HttpResponse response =
        co_await request("GET", moderatorsPath + pathSegment(moderatorId) + QStringLiteral("/devices"), std::nullopt);
    co_return parseDevices(response.body);
}

QCoro::Task<void> ModerationManagementApi::revokeDevice(QString moderatorId, QString deviceId)
{
    // The two ids are encoded separately, which leaves the slashes written here as the only
    // separators: moderation/moderators/m1/devices/d1.
    co_await request("DELETE",
                     moderatorsPath + pathSegment(moderatorId) + QStringLiteral("/devices/") + pathSegment(deviceId),
                     std::nullopt);
}

QCoro::Task<ModeratorEnrollment> ModerationManagementApi::createEnrollment(QString moderatorId)
{
    const HttpResponse response = co_await request(
        "POST", moderatorsPath + pathSegment(moderatorId) + QStringLiteral("/enrollments"), std::nullopt);
    co_return ModeratorEnrollment::fromJson(objectBody(response.body));
}
