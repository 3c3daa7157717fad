/*
 * Presents the link API as the account service a sign-in works with. Every call is handed on and
 * the API's own task returned, so results and failures arrive exactly as the API produced them.
 * Nothing is cached here.
 */
#include "features/music_links/data/music_link_yandex_account.h"

#include "features/music_links/data/music_link_api.h"

QCoro::Task<bool> MusicLinkYandexAccount::hasToken() { return _api.hasYandexToken(); }

QCoro::Task<std::optional<YandexMusicAuthSession>> MusicLinkYandexAccount::session() { return _api.yandexAuthSession(); }

QCoro::Task<YandexMusicAccountStatus> MusicLinkYandexAccount::getAccountStatus() { return _api.yandexAccountStatus(); }

QCoro::Task<YandexMusicDeviceCode> MusicLinkYandexAccount::requestDeviceCode() { return _api.requestYandexDeviceCode(); }

QCoro::Task<std::optional<YandexMusicOAuthToken>> MusicLinkYandexAccount::pollDeviceToken(QString deviceCode)
{
    return _api.pollYandexDeviceToken(std::move(deviceCode));
}

QCoro::Task<YandexMusicAuthSession> MusicLinkYandexAccount::acceptOAuthToken(YandexMusicOAuthToken token)
{
    return _api.acceptYandexOAuthToken(std::move(token));
}

QCoro::Task<void> MusicLinkYandexAccount::clearToken() { return _api.clearYandexToken(); }

// Only creates the exception and does not throw it; the caller decides when to raise it. It
// carries no HTTP status, because no answer caused it.
std::exception_ptr MusicLinkYandexAccount::overtakenFailure(const QString &message) const
{
    return std::make_exception_ptr(MusicLinkApiException(message));
}
