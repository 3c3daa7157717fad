#pragma once

#include "core/common/completion.h"
#include "core/common/json.h"
#include "core/common/lifetime_guard.h"
#include "core/net/http_client.h"
#include "features/yandex_music/data/yandex_music_endpoints.h"
#include "features/yandex_music/data/yandex_music_token_store.h"
#include "features/yandex_music/domain/yandex_music_account_service.h"
#include "features/yandex_music/domain/yandex_music_records.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <chrono>
#include <memory>
#include <optional>

class Clock;
class CredentialStore;

// Talks to the Yandex Music service for the streamer's own account: it
// recognises the service's track links and looks tracks up (falling back to
// the track's album), signs the account in with the OAuth device-code grant,
// keeps the session in the secure credential store, reads the account status
// and turns a track into a signed direct stream address for the media player.
//
// Every API request carries the account's token ("Authorization: OAuth ...");
// a token that expires within 120 s is refreshed first when it can be (one
// refresh at a time, callers share it), and a 401 answer leads to one forced
// refresh and one more try. Each request has 20 seconds. Failures are
// YandexMusicApiException with fixed English messages; transport, JSON and
// credential-store failures pass through unchanged.
//
// Ids taken from links go into API paths only as digits; every address the
// client fetches or hands out for playback is https.
class YandexMusicClient final : public YandexMusicAccountService {
public:
    static constexpr std::chrono::seconds requestTimeout{20};
    static constexpr std::chrono::seconds refreshLead{120};
    static constexpr const char *deviceName = "Lumora Desk";

    YandexMusicClient(YandexMusicEndpoints endpoints, CredentialStore &credentials, Clock &clock);
    ~YandexMusicClient() override;

    const YandexMusicEndpoints &endpoints() const { return _endpoints; }

    // --- Tracks ----------------------------------------------------------------
    // A track link of the service's web site with a numeric track id.
    bool supportsUrl(const QString &text) const;
    QCoro::Task<YandexMusicTrack> resolveTrackUrl(QString url);
    QCoro::Task<YandexMusicTrack> getTrack(QString trackId, std::optional<QString> albumId);
    // The stream address of a track ("<id>" or "<id>:<album id>"): the best
    // full variant (mp3 first, then the higher bitrate), a preview only when
    // the service offers nothing else.
    QCoro::Task<YandexMusicPlaybackSource> getPlaybackSource(QString trackId);

    // --- The account -------------------------------------------------------------
    QCoro::Task<bool> hasToken() override;
    QCoro::Task<std::optional<YandexMusicAuthSession>> session() override;
    QCoro::Task<YandexMusicAccountStatus> getAccountStatus() override;
    QCoro::Task<YandexMusicDeviceCode> requestDeviceCode() override;
    QCoro::Task<std::optional<YandexMusicOAuthToken>> pollDeviceToken(QString deviceCode) override;
    QCoro::Task<YandexMusicAuthSession> acceptOAuthToken(YandexMusicOAuthToken token) override;
    QCoro::Task<void> clearToken() override;

    // Aborts what is in flight; later calls fail.
    void close();

    // The direct link of a download-info document (exposed for tests).
    static QString buildDirectLink(const QString &document, const QString &codec, const QString &salt);

private:
    using Headers = QList<QPair<QByteArray, QByteArray>>;
    using FormFields = QList<QPair<QString, QString>>;
    struct RefreshFlight;
    struct LoadFlight;

    QUrl apiUrl(const QString &path) const;
    QUrl oauthUrl(const QString &path) const;
    QCoro::Task<HttpResponse> exchange(QUrl url, QByteArray verb, Headers headers, QByteArray body,
                                       QString timeoutMessage);
    QCoro::Task<Json> getResult(QString path);
    QCoro::Task<Json> postResult(QString path, FormFields form);
    QCoro::Task<Json> authorizedRequest(QByteArray verb, QString path, std::optional<FormFields> form);
    QCoro::Task<HttpResponse> postFormRaw(QUrl url, FormFields form, QString timeoutMessage);
    QCoro::Task<QByteArray> getRaw(QUrl url);
    QCoro::Task<Headers> headers(bool form);
    QCoro::Task<std::optional<QString>> accessToken();
    QCoro::Task<std::optional<YandexMusicAuthSession>> loadSession();
    QCoro::Task<void> setSession(YandexMusicAuthSession session);
    QCoro::Task<void> storeOAuthToken(YandexMusicOAuthToken token, std::optional<QString> fallbackRefreshToken);
    QCoro::Task<YandexMusicAuthSession> refreshAccessToken(bool force);
    QCoro::Task<YandexMusicAuthSession> runRefresh(QString refreshToken);
    void requireSignInConfigured() const;

    YandexMusicEndpoints _endpoints;
    YandexMusicTokenStore _tokenStore;
    Clock &_clock;
    std::unique_ptr<HttpClient> _http;
    std::optional<YandexMusicAuthSession> _cachedSession;
    bool _sessionLoaded = false;
    std::shared_ptr<LoadFlight> _loadInFlight;
    std::shared_ptr<RefreshFlight> _refreshInFlight;
    LifetimeGuard _lifetime;
};

// Helpers of the client's answers, shared with its tests.
namespace YandexMusicAnswers {
// Throws YandexMusicApiException for a status outside 200..299: the body's
// "error_description", "errorDescription", "message" or "error", else
// prefix + " (<status>).", with the status and the body's "error".
void ensureSuccess(const HttpResponse &response, const QString &prefix);
// The body as UTF-8 JSON, unwrapped from {"result": ...}.
Json result(const HttpResponse &response);
// The body as a JSON object; otherwise, with throwOnInvalid, the parse
// failure or "Yandex returned invalid JSON.", without it an empty object.
Json decodeMap(const HttpResponse &response, bool throwOnInvalid = true);
// The token of an OAuth answer object.
YandexMusicOAuthToken oauthTokenFrom(const Json &map);
// Depth-first search for the track object with that id.
std::optional<Json> findTrackInAlbum(const Json &node, const QString &trackId);
} // namespace YandexMusicAnswers
