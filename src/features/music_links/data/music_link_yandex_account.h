#pragma once

#include "features/yandex_music/domain/yandex_music_account_service.h"

class MusicLinkApi;

// The Yandex Music account as the sign-in reaches it: every call goes
// through the link API, so the service's failures reach the sign-in as the
// link API gives them (a MusicLinkApiException of the same message and
// status for the account status and the accepted token), and a sign-in that
// a newer step overtook fails with a MusicLinkApiException too. The link API
// must outlive this object.
class MusicLinkYandexAccount final : public YandexMusicAccountService {
public:
    explicit MusicLinkYandexAccount(MusicLinkApi &api) : _api(api) {}

    QCoro::Task<bool> hasToken() override;
    QCoro::Task<std::optional<YandexMusicAuthSession>> session() override;
    QCoro::Task<YandexMusicAccountStatus> getAccountStatus() override;
    QCoro::Task<YandexMusicDeviceCode> requestDeviceCode() override;
    QCoro::Task<std::optional<YandexMusicOAuthToken>> pollDeviceToken(QString deviceCode) override;
    QCoro::Task<YandexMusicAuthSession> acceptOAuthToken(YandexMusicOAuthToken token) override;
    QCoro::Task<void> clearToken() override;
    std::exception_ptr overtakenFailure(const QString &message) const override;

private:
    MusicLinkApi &_api;
};
