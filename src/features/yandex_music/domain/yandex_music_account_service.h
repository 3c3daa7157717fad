#pragma once

#include "features/yandex_music/domain/yandex_music_api_exception.h"
#include "features/yandex_music/domain/yandex_music_auth_session.h"
#include "features/yandex_music/domain/yandex_music_records.h"

#include <QString>

#include <QCoroTask>

#include <exception>
#include <optional>

// The account side of the Yandex Music service as the sign-in flow uses it:
// the stored session, the account status and the device-code sign-in.
// Failures are YandexMusicApiException (or the transport's and the
// credential store's own errors) unless a service in front of the client
// says otherwise.
class YandexMusicAccountService {
public:
    virtual ~YandexMusicAccountService() = default;

    // Whether a session with an access token is held (stored or in memory).
    virtual QCoro::Task<bool> hasToken() = 0;
    // The session held now, none when signed out.
    virtual QCoro::Task<std::optional<YandexMusicAuthSession>> session() = 0;
    virtual QCoro::Task<YandexMusicAccountStatus> getAccountStatus() = 0;
    virtual QCoro::Task<YandexMusicDeviceCode> requestDeviceCode() = 0;
    // None while the user has not confirmed the code yet.
    virtual QCoro::Task<std::optional<YandexMusicOAuthToken>> pollDeviceToken(QString deviceCode) = 0;
    // Keeps the token as the session (in memory and in the store).
    virtual QCoro::Task<YandexMusicAuthSession> acceptOAuthToken(YandexMusicOAuthToken token) = 0;
    // Forgets the session and deletes it from the store.
    virtual QCoro::Task<void> clearToken() = 0;
    // The failure a sign-in ends with when a newer step overtook it, of the
    // kind this service's own failures reach its callers as.
    virtual std::exception_ptr overtakenFailure(const QString &message) const
    {
        return std::make_exception_ptr(YandexMusicApiException(message));
    }
};
