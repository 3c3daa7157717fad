#pragma once

#include "core/auth/domain/access_token_provider.h"
#include "core/common/cancellation_token.h"
#include "core/common/clock.h"
#include "core/common/json.h"
#include "core/common/lifetime_guard.h"
#include "core/common/lumora_exception.h"
#include "core/net/product_api_client.h"
#include "features/moderation/domain/moderation_relay_command.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QUrlQuery>

#include <QCoroTask>

#include <chrono>
#include <optional>

// A relay request that got an answer other than 2xx (after the one retry
// with a refreshed token), or a result the relay refused (409).
class ModerationRelayApiException : public LumoraException {
public:
    ModerationRelayApiException(QString message, int status) : LumoraException(std::move(message)), _status(status) {}
    int status() const { return _status; }

private:
    int _status = 0;
};

// A relay request or acknowledgement that ran out of time.
class ModerationRelayTimeoutException : public LumoraException {
public:
    using LumoraException::LumoraException;
};

// A moderator whose web page is connected now.
struct OnlineModerator {
    QString id;
    QString name = QStringLiteral("Moderator");
    std::optional<QString> avatarUrl;

    friend bool operator==(const OnlineModerator &, const OnlineModerator &) = default;
};

// The desktop's client of the moderation relay under "moderation/relay/"
// of the product API: long polls for moderators' commands, acknowledges
// their results, keeps the presence alive and publishes what moderators
// see. Every request carries the account's token, runs under a time-out
// that covers the token requests and the one retry after a 401, and can be
// aborted by cancelPendingRequests() or dispose().
class ModerationRelayApi {
public:
    static constexpr std::chrono::milliseconds defaultTimeout{5000};
    static constexpr int pollWaitMs = 25000;

    ModerationRelayApi(const QString &apiBaseUrl, AccessTokenProvider accessToken, Clock &clock);
    ~ModerationRelayApi();

    // One command, or none when the relay had nothing within the wait.
    QCoro::Task<std::optional<ModerationRelayCommand>> poll();
    QCoro::Task<void> heartbeat();
    QCoro::Task<void> offline();
    QCoro::Task<QList<OnlineModerator>> onlineModerators();
    QCoro::Task<void> publishRuntimeState(Json runtime);
    QCoro::Task<void> publishLiveEntry(Json entry);
    QCoro::Task<void> publishLiveSnapshot(Json entries);
    // Whether the relay accepted the result.
    QCoro::Task<bool> submitResult(QString commandId, ModerationRelayCommandResult result,
                                   Clock::Duration timeout);

    // Every request in flight fails as aborted; later ones run normally.
    void cancelPendingRequests();
    // Once: aborts what is in flight and closes the HTTP client; every
    // later request fails as aborted.
    void dispose();
    bool isDisposed() const { return _disposed; }

    // The wire forms, public for the tests of the relay's peers.
    static std::optional<ModerationRelayCommand> parsePollBody(const QByteArray &body);
    static ModerationRelayCommand parseCommand(const Json &json);
    static QList<OnlineModerator> parseOnlineModerators(const QByteArray &body);
    static bool parseAcknowledgement(const QByteArray &body);
    static Json resultJson(const ModerationRelayCommandResult &result);

private:
    QCoro::Task<HttpResponse> request(QByteArray verb, QString path, std::optional<Json> body,
                                      Clock::Duration timeout, QUrlQuery query = {});
    QCoro::Task<HttpResponse> exchange(ProductApiRequest request);
    void forgetTrigger(quint64 id) { _pending.remove(id); }

    ProductApiClient _client;
    Clock &_clock;
    QHash<quint64, CancellationToken> _pending;
    quint64 _nextTrigger = 0;
    bool _disposed = false;
    LifetimeGuard _lifetime;
};
