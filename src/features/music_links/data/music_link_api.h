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
class YandexMusicStreamSource;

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

    // The track behind a posted link, as the product API's resolver reads it.
    // A VK link naming an exact audio id keeps that id and the link as posted.
    // Fails with MusicLinkApiException (refused answer, time-out, an answer
    // that is JSON but no object), FormatException (not JSON, a field of the
    // wrong type) or the token provider's error.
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

    void dispose() { _client.dispose(); }
    bool isDisposed() const { return _client.isDisposed(); }

private:
    ProductApiClient _client;
    Clock &_clock;
    YandexMusicStreamSource *_yandex = nullptr;
};
