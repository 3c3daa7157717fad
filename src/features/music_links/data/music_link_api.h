#pragma once

#include "core/auth/domain/access_token_provider.h"
#include "core/common/lumora_exception.h"
#include "core/net/product_api_client.h"
#include "features/music_links/domain/music_link_track.h"

#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <chrono>
#include <optional>

class Clock;
class YandexMusicClient;
class YandexMusicStreamSource;
class YandexMusicAccountStatus;
struct YandexMusicAuthSession;
struct YandexMusicDeviceCode;
struct YandexMusicOAuthToken;

// A failed music-link call: the message to show and the HTTP status when
// an answer came.
class MusicLinkApiException : public LumoraException {
public:
    MusicLinkApiException(QString message, std::optional<int> statusCode = std::nullopt)
        : LumoraException(std::move(message)), _statusCode(statusCode)
    {
    }
    std::optional<int> statusCode() const { return _statusCode; }
    QString toString() const override { return message(); }

private:
    std::optional<int> _statusCode;
};

// The client of the product API's music-link endpoints. Every request carries
// the account's access token and is sent once more with a refreshed token
// after HTTP 401 (ProductApiClient); each attempt has 25 seconds. dispose()
// closes its HTTP client: requests in flight and later ones fail.
class MusicLinkApi {
public:
    static constexpr std::chrono::seconds attemptTimeout{25};
    static constexpr const char *resolvePath = "music/links/resolve";

    MusicLinkApi(AccessTokenProvider accessToken, const QString &apiBaseUrl, Clock &clock);

    QUrl baseUrl() const { return _client.baseUrl(); }
    QUrl endpoint() const { return _client.endpoint(QString::fromLatin1(resolvePath)); }

    // The track behind a posted link. A Yandex Music track link is read by
    // the Yandex Music client (when one is set) on this computer; every
    // other link by the product API's resolver. A VK link naming an exact
    // audio id keeps that id and the link as posted. Fails with
    // MusicLinkApiException (refused answer, time-out, an answer that is
    // JSON but no object, the Yandex Music client's error), FormatException
    // (not JSON, a field of the wrong type) or the token provider's error.
    QCoro::Task<MusicLinkTrack> resolve(QString url);
    // The address the link player opens: the canonical URL of a YouTube or
    // VK track; for a Yandex Music track the stream address of the Yandex
    // Music client (set with setYandexStreamSource). A preview-only source is
    // refused while the account is connected. Fails with
    // MusicLinkApiException (no item id, no client, the client's error).
    QCoro::Task<QString> resolvePlaybackUrl(MusicLinkTrack track);
    // The Yandex Music client the stream addresses come from (none: Yandex
    // Music tracks cannot play). Not owned; it must outlive this client.
    void setYandexStreamSource(YandexMusicStreamSource *source) { _yandex = source; }
    // The account's Yandex Music client: it reads the service's track links
    // and answers the account calls below. Not owned: the core keeps it for
    // the connection and the stream addresses too, and closes it at the end.
    void setYandexClient(YandexMusicClient *client) { _yandexClient = client; }
    YandexMusicClient *yandexClient() const { return _yandexClient; }

    // The Yandex Music account, through the client. The status and the
    // accepted token turn the client's YandexMusicApiException into a
    // MusicLinkApiException of the same message and status; the other calls
    // pass failures on unchanged. Without a client they fail with
    // MusicLinkApiException (hasYandexToken gives false). The device-code
    // poll is the client's own call (none while the user has not confirmed).
    QCoro::Task<YandexMusicAccountStatus> yandexAccountStatus();
    QCoro::Task<std::optional<YandexMusicAuthSession>> yandexAuthSession();
    QCoro::Task<bool> hasYandexToken();
    QCoro::Task<void> clearYandexToken();
    QCoro::Task<YandexMusicAuthSession> acceptYandexOAuthToken(YandexMusicOAuthToken token);
    QCoro::Task<YandexMusicDeviceCode> requestYandexDeviceCode();
    QCoro::Task<std::optional<YandexMusicOAuthToken>> pollYandexDeviceToken(QString deviceCode);

    void dispose() { _client.dispose(); }
    bool isDisposed() const { return _client.isDisposed(); }

private:
    QCoro::Task<MusicLinkTrack> resolveYandex(QString url);
    YandexMusicClient &requireYandexClient() const;

    ProductApiClient _client;
    Clock &_clock;
    YandexMusicStreamSource *_yandex = nullptr;
    YandexMusicClient *_yandexClient = nullptr;
};
