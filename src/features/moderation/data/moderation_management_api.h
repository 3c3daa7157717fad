#pragma once

#include "core/auth/domain/access_token_provider.h"
#include "core/common/clock.h"
#include "core/common/json.h"
#include "core/common/lifetime_guard.h"
#include "core/common/lumora_exception.h"
#include "core/net/product_api_client.h"
#include "features/moderation/domain/moderator_device.h"
#include "features/moderation/domain/moderator_scope.h"
#include "features/moderation/domain/moderator_user.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <QCoroTask>

#include <chrono>
#include <optional>

// A management request answered with a status outside 2xx (after the one
// retry with a refreshed token). The message may be shown as it is.
class ModerationManagementApiException : public LumoraException {
public:
    ModerationManagementApiException(QString message, int status)
        : LumoraException(std::move(message)), _status(status)
    {
    }
    int status() const { return _status; }

private:
    int _status = 0;
};

// A management request that got no answer before its deadline.
class ModerationManagementTimeoutException : public LumoraException {
public:
    using LumoraException::LumoraException;
};

// The client of the product API's moderator management endpoints under
// "moderation/": the streamer's room, moderators, their devices and
// invitations. One per signed-in account; its controller closes it.
//
// Every request carries the account's token and is sent once more with a
// refreshed one after a 401. Each operation (token requests and the retry
// included) has a deadline, so a service that never answers cannot keep the
// moderation screen busy. Ids are sent percent-encoded as one path segment.
class ModerationManagementApi {
public:
    static constexpr std::chrono::seconds defaultTimeout{20};

    ModerationManagementApi(const QString &apiBaseUrl, AccessTokenProvider accessToken, Clock &clock,
                            Clock::Duration timeout = defaultTimeout);
    ~ModerationManagementApi();

    QCoro::Task<ModeratorRoomSnapshot> room();
    QCoro::Task<ModeratorUser> createModerator(QString name, ModeratorScopeSet scopes);
    QCoro::Task<ModeratorUser> updateModerator(QString id, bool enabled, QString name, ModeratorScopeSet scopes);
    QCoro::Task<void> deleteModerator(QString id);
    QCoro::Task<QList<ModeratorDevice>> devices(QString moderatorId);
    QCoro::Task<void> revokeDevice(QString moderatorId, QString deviceId);
    QCoro::Task<ModeratorEnrollment> createEnrollment(QString moderatorId);

    // Closes the HTTP client: requests in flight fail, later ones too.
    void dispose();
    bool isDisposed() const { return _client.isDisposed(); }

    // The wire forms, public for tests.
    // An id as one path segment: letters, digits and -_.!~*'() stay, every
    // other character (a "/" included) is percent-encoded.
    static QString pathSegment(const QString &id);
    // The message of a refused answer, or the fallback with the status.
    static QString errorMessage(const QByteArray &body, int status);
    static QList<ModeratorDevice> parseDevices(const QByteArray &body);

private:
    QCoro::Task<HttpResponse> request(QByteArray verb, QString path, std::optional<Json> body);
    QCoro::Task<HttpResponse> exchange(ProductApiRequest request);
    static Json objectBody(const QByteArray &body);

    ProductApiClient _client;
    Clock &_clock;
    Clock::Duration _timeout;
    LifetimeGuard _lifetime;
};
