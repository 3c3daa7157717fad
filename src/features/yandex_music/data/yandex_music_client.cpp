/*
 * Talks to the Yandex Music and OAuth endpoints and keeps one session in memory in front of the
 * token store. A track lookup passes through authorizedRequest(), which asks headers() for the
 * token; that loads the session and renews it when it is about to expire, and exchange() then
 * sends the request. A 401 answer can lead to one forced renewal and one repeat. _loadInFlight and
 * _refreshInFlight let parallel callers share a running read or renewal.
 */
#include "features/yandex_music/data/yandex_music_client.h"

#include "core/common/cancellation_token.h"
#include "core/common/clock.h"
#include "core/common/first_of.h"
#include "core/common/url_path.h"
#include "features/yandex_music/domain/yandex_music_api_exception.h"
#include "features/yandex_music/domain/yandex_music_track_link.h"

#include <QNetworkRequest>

// One running renewal shared by its callers. session must be filled before done completes, since
// waiters dereference it without a test.
struct YandexMusicClient::RefreshFlight {
    Completion done;
    std::optional<YandexMusicAuthSession> session;
};

// Carries no result: waiters go round the loop in loadSession() and look at _sessionLoaded again.
struct YandexMusicClient::LoadFlight {
    Completion done;
};

namespace {

const QByteArray yandexUserAgent = QByteArrayLiteral("Yandex-Music-API");
const QByteArray yandexFormContentType = QByteArrayLiteral("application/x-www-form-urlencoded");

QByteArray yandexFormBody(const QList<QPair<QString, QString>> &fields)
{
    QByteArray body;
    // Names and values are encoded separately, so separators inside them stay data: "a b" with the
    // value "1&2" becomes a%20b=1%262.
    for (const auto &[name, value] : fields) {
        if (!body.isEmpty())
            body += '&';
        body += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
    }
    return body;
}

StateError yandexClientClosed() { return StateError(QStringLiteral("The Yandex Music client was closed.")); }

} // namespace

YandexMusicClient::YandexMusicClient(YandexMusicEndpoints endpoints, CredentialStore &credentials, Clock &clock)
    : _endpoints(std::move(endpoints)), _tokenStore(credentials), _clock(clock),
      _http(std::make_unique<HttpClient>())
{
}

YandexMusicClient::~YandexMusicClient()
{
    // Ended before the connection is closed, so a request that close() wakes finds its token ended
    // and leaves the members alone.
    _lifetime.dispose();
    _http->close();
}

void YandexMusicClient::close()
{
    _http->close();
}

bool YandexMusicClient::supportsUrl(const QString &text) const
{
    return YandexMusicTrackLink::isSupported(text, _endpoints.siteHost);
}

QUrl YandexMusicClient::apiUrl(const QString &path) const
{
    QUrl url = _endpoints.apiBaseUrl;
    // One trailing slash of the base is cut, so "/v1/" and "/tracks" give "/v1/tracks". StrictMode
    // takes the path as already encoded; the default mode would turn its percent signs into %25.
    url.setPath(withoutOneTrailingSlash(url.path()) + path, QUrl::StrictMode);
    return url;
}

QUrl YandexMusicClient::oauthUrl(const QString &path) const
{
    QUrl url = _endpoints.oauthBaseUrl;
    url.setPath(withoutOneTrailingSlash(url.path()) + path, QUrl::StrictMode);
    return url;
}

void YandexMusicClient::requireSignInConfigured() const
{
    if (!_endpoints.signInConfigured())
        throw YandexMusicApiException(QStringLiteral("Yandex Music sign-in is not configured in this build."));
}

QCoro::Task<HttpResponse> YandexMusicClient::exchange(QUrl url, QByteArray verb, Headers headers, QByteArray body,
                                                      QString timeoutMessage)
{
    if (!_endpoints.isAllowedAddress(url))
        throw YandexMusicApiException(QStringLiteral("Yandex Music address is not secure."));
    const LifetimeToken alive = _lifetime.token();
    QNetworkRequest request(url);
    for (const auto &[name, value] : std::as_const(headers))
        request.setRawHeader(name, value);
    // Redirects are followed, but not from https down to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QCoro::Task<HttpResponse> sending = _http->send(std::move(request), std::move(verb), std::move(body));
    std::function<std::exception_ptr()> onDeadline = [timeoutMessage] {
        return std::make_exception_ptr(YandexMusicApiException(timeoutMessage));
    };
    // Whichever ends first decides: the answer, or the deadline, which raises an exception with
    // the caller's own text.
    QCoro::Task<HttpResponse> race = firstOf<HttpResponse>(std::move(sending), CancellationToken(), _clock,
                                                           std::chrono::duration_cast<Clock::Duration>(requestTimeout),
                                                           std::move(onDeadline));
    HttpResponse response = co_await std::move(race);
    if (!alive)
        throw yandexClientClosed();
    co_return response;
}

QCoro::Task<YandexMusicClient::Headers> YandexMusicClient::headers(bool form)
{
    const LifetimeToken alive = _lifetime.token();
    Headers list{{QByteArrayLiteral("User-Agent"), yandexUserAgent},
                 {QByteArrayLiteral("X-Yandex-Music-Client"), QByteArrayLiteral("YandexMusicAndroid/24023621")},
                 {QByteArrayLiteral("Accept-Language"), QByteArrayLiteral("ru")}};
    if (form)
        list.append({QByteArrayLiteral("content-type"), yandexFormContentType});
    // This may renew the session and so send a request of its own. Without a session the
    // Authorization entry is left out and the request still goes ahead.
    const std::optional<QString> token = co_await accessToken();
    if (!alive)
        throw yandexClientClosed();
    // Always the word "OAuth", whatever type the service named.
    if (token && !token->trimmed().isEmpty())
        list.append({QByteArrayLiteral("Authorization"), "OAuth " + token->trimmed().toUtf8()});
    co_return list;
}

QCoro::Task<Json> YandexMusicClient::getResult(QString path)
{
    return authorizedRequest(QByteArrayLiteral("GET"), std::move(path), std::nullopt);
}

QCoro::Task<Json> YandexMusicClient::postResult(QString path, FormFields form)
{
    return authorizedRequest(QByteArrayLiteral("POST"), std::move(path), std::move(form));
}

QCoro::Task<Json> YandexMusicClient::authorizedRequest(QByteArray verb, QString path, std::optional<FormFields> form)
{
    const LifetimeToken alive = _lifetime.token();
    const QUrl url = apiUrl(path);
    const QByteArray body = form ? yandexFormBody(*form) : QByteArray();
    const QString timeout = QStringLiteral("Yandex Music request timed out.");
    Headers first = co_await headers(form.has_value());
    HttpResponse response = co_await exchange(url, verb, first, body, timeout);
    if (response.statusCode == 401) {
        // Read after the request, since the session may have changed meanwhile. If it cannot be
        // renewed, the 401 falls through to ensureSuccess(), which throws.
        const std::optional<YandexMusicAuthSession> current = co_await loadSession();
        if (!alive)
            throw yandexClientClosed();
        if (current && current->canRefresh()) {
            // Forced, because the service has refused a token that may still look valid by its
            // stored expiry.
            co_await refreshAccessToken(true);
            if (!alive)
                throw yandexClientClosed();
            // Built anew to pick up the renewed token. A second 401 is not repeated but ends in
            // ensureSuccess().
            Headers again = co_await headers(form.has_value());
            response = co_await exchange(url, verb, again, body, timeout);
        }
    }
    YandexMusicAnswers::ensureSuccess(response, QStringLiteral("Yandex Music request failed"));
    co_return YandexMusicAnswers::result(response);
}

// Sets its own headers instead of calling headers(): runRefresh() comes through here, and
// headers() could find that renewal in flight and wait for the very request it belongs to.
QCoro::Task<HttpResponse> YandexMusicClient::postFormRaw(QUrl url, FormFields form, QString timeoutMessage)
{
    Headers plain;
    plain.append({QByteArray("User-Agent"), yandexUserAgent});
    plain.append({QByteArray("content-type"), yandexFormContentType});
    return exchange(std::move(url), QByteArray("POST"), plain, yandexFormBody(form), std::move(timeoutMessage));
}

QCoro::Task<QByteArray> YandexMusicClient::getRaw(QUrl url)
{
    // No Authorization entry is added, so the account token does not go to the media host.
    Headers plain;
    plain.append({QByteArray("User-Agent"), yandexUserAgent});
    const QString timeout = QStringLiteral("Yandex Music media request timed out.");
    const HttpResponse response = co_await exchange(std::move(url), QByteArray("GET"), plain, QByteArray(), timeout);
    YandexMusicAnswers::ensureSuccess(response, QStringLiteral("Yandex Music media request failed"));
    co_return response.body;
}

// --- Session -------------------------------------------------------------------

QCoro::Task<std::optional<YandexMusicAuthSession>> YandexMusicClient::loadSession()
{
    const LifetimeToken alive = _lifetime.token();
    // A loop, because after a wait or a dropped result the flag has to be looked at again. Once it
    // is set, an empty _cachedSession means that there is no session, not that the store is still
    // unread.
    while (!_sessionLoaded) {
        // Callers that arrive while the store is read share that one read.
        if (_loadInFlight) {
            const std::shared_ptr<LoadFlight> flight = _loadInFlight;
            co_await flight->done.wait();
            if (!alive)
                throw yandexClientClosed();
            continue;
        }
        const auto flight = std::make_shared<LoadFlight>();
        _loadInFlight = flight;
        try {
            std::optional<YandexMusicAuthSession> stored = co_await _tokenStore.readSession();
            if (!alive)
                throw yandexClientClosed();
            // The configured token steps in when the store is empty. It has neither a refresh
            // token nor an expiry.
            if (!stored && !_endpoints.configuredToken.trimmed().isEmpty())
                stored = YandexMusicAuthSession{_endpoints.configuredToken.trimmed(), std::nullopt,
                                                QStringLiteral("bearer"), std::nullopt};
            // A session set or cleared meanwhile wins over what was read.
            if (_loadInFlight == flight && !_sessionLoaded) {
                _cachedSession = std::move(stored);
                _sessionLoaded = true;
            }
        } catch (...) {
            // A failed read is not taken for "signed out": the next use reads again.
            if (alive && _loadInFlight == flight)
                _loadInFlight.reset();
            // Without this, callers that share the read would stay suspended after a failure.
            flight->done.fail(std::current_exception());
            throw;
        }
        // Taken out before complete(), so a waiter that resumes at once does not find the finished
        // flight and wait on it again.
        if (_loadInFlight == flight)
            _loadInFlight.reset();
        flight->done.complete();
    }
    // co_return moves from what it is given: hand out a copy, keep the member.
    std::optional<YandexMusicAuthSession> copy = _cachedSession;
    co_return copy;
}

QCoro::Task<std::optional<YandexMusicAuthSession>> YandexMusicClient::session()
{
    return loadSession();
}

QCoro::Task<void> YandexMusicClient::setSession(YandexMusicAuthSession session)
{
    // Memory first, store second: callers during the write already get the new session, and a read
    // still in flight does not overwrite it, because _sessionLoaded is set.
    _cachedSession = session;
    _sessionLoaded = true;
    co_await _tokenStore.writeSession(std::move(session));
}

QCoro::Task<void> YandexMusicClient::storeOAuthToken(YandexMusicOAuthToken token,
                                                     std::optional<QString> fallbackRefreshToken)
{
    YandexMusicAuthSession session;
    session.accessToken = token.accessToken.trimmed();
    const QString refresh = token.refreshToken.value_or(QString()).trimmed();
    // When a renewal answer brings no refresh token, the fallback keeps the old one, so the
    // session can be renewed again.
    session.refreshToken = refresh.isEmpty() ? fallbackRefreshToken : std::optional<QString>(refresh);
    const QString type = token.tokenType.value_or(QString()).trimmed();
    session.tokenType = type.isEmpty() ? QStringLiteral("bearer") : type;
    // 3600 gives an expiry one hour from now; a missing value, 0 or a negative one leaves
    // expiresAt unset.
    if (token.expiresIn && *token.expiresIn >= 1)
        session.expiresAt = _clock.now() + std::chrono::seconds(*token.expiresIn);
    co_await setSession(std::move(session));
}

QCoro::Task<std::optional<QString>> YandexMusicClient::accessToken()
{
    const LifetimeToken alive = _lifetime.token();
    const std::optional<YandexMusicAuthSession> current = co_await loadSession();
    if (!alive)
        throw yandexClientClosed();
    if (!current)
        co_return std::nullopt;
    // Both conditions are needed: an expiring session that cannot be renewed still hands out its
    // token, and the service's answer decides.
    if (current->expiresWithin(_clock.now(), refreshLead) && current->canRefresh())
    {
        const YandexMusicAuthSession refreshed = co_await refreshAccessToken(false);
        co_return refreshed.accessToken;
    }
    co_return current->accessToken;
}

QCoro::Task<YandexMusicAuthSession> YandexMusicClient::refreshAccessToken(bool force)
{
    const LifetimeToken alive = _lifetime.token();
    if (_refreshInFlight) {
        const std::shared_ptr<RefreshFlight> flight = _refreshInFlight;
        co_await flight->done.wait();
        YandexMusicAuthSession shared = *flight->session;
        co_return shared;
    }
    const std::optional<YandexMusicAuthSession> current = co_await loadSession();
    if (!alive)
        throw yandexClientClosed();
    // Tested again because another caller may have started a renewal while loadSession() was
    // suspended. From here to the assignment of _refreshInFlight there is no await, so two
    // renewals cannot start side by side.
    if (_refreshInFlight) {
        const std::shared_ptr<RefreshFlight> flight = _refreshInFlight;
        co_await flight->done.wait();
        YandexMusicAuthSession shared = *flight->session;
        co_return shared;
    }
    if (!current)
        throw YandexMusicApiException(QStringLiteral("Yandex Music account is not connected."));
    const UtcTime now = _clock.now();
    // Without force, a session that another caller has renewed meanwhile is returned unchanged;
    // with force the stored expiry does not count.
    if (!force && !current->expiresWithin(now, refreshLead))
        co_return *current;
    const QString refreshToken = current->refreshToken.value_or(QString()).trimmed();
    if (!refreshToken.isEmpty()) {
        const auto flight = std::make_shared<RefreshFlight>();
        _refreshInFlight = flight;
        try {
            flight->session = co_await runRefresh(refreshToken);
        } catch (...) {
            // The member may be gone, so alive is tested first; the local pointer keeps the flight
            // itself, which can still report the failure.
            if (alive && _refreshInFlight == flight)
                _refreshInFlight.reset();
            flight->done.fail(std::current_exception());
            throw;
        }
        // runRefresh() throws when the client is gone, so reaching this line means the member
        // still exists.
        if (_refreshInFlight == flight)
            _refreshInFlight.reset();
        flight->done.complete();
        YandexMusicAuthSession shared = *flight->session;
        co_return shared;
    }
    // With nothing to renew it, a token that is near its end but not expired is still handed out,
    // unless the renewal was forced.
    if (!force && !current->expiresWithin(now, std::chrono::microseconds(0)))
        co_return *current;
    throw YandexMusicApiException(QStringLiteral("Yandex Music authorization expired. Reconnect the account."),
                                  std::nullopt, QStringLiteral("missing_refresh_token"));
}

QCoro::Task<YandexMusicAuthSession> YandexMusicClient::runRefresh(QString refreshToken)
{
    const LifetimeToken alive = _lifetime.token();
    FormFields form;
    form.append({QStringLiteral("grant_type"), QStringLiteral("refresh_token")});
    form.append({QStringLiteral("refresh_token"), refreshToken});
    form.append({QStringLiteral("client_id"), _endpoints.clientId});
    form.append({QStringLiteral("client_secret"), _endpoints.clientSecret});
    const QString timeout = QStringLiteral("Yandex OAuth refresh timed out.");
    const QUrl tokenUrl = oauthUrl(QStringLiteral("/token"));
    const HttpResponse response = co_await postFormRaw(tokenUrl, form, timeout);
    if (!response.isSuccess()) {
        // Decoded leniently, so a broken error body still gives the default message together with
        // the status code.
        const Json body = YandexMusicAnswers::decodeMap(response, false);
        const QString message = YandexMusicJson::firstText(body, {"error_description", "error"})
                                    .value_or(QStringLiteral("Could not refresh Yandex Music authorization."));
        throw YandexMusicApiException(message, response.statusCode, YandexMusicJson::text(body, "error"));
    }
    YandexMusicOAuthToken token = YandexMusicAnswers::oauthTokenFrom(YandexMusicAnswers::decodeMap(response));
    co_await storeOAuthToken(std::move(token), refreshToken);
    if (!alive)
        throw yandexClientClosed();
    YandexMusicAuthSession stored = *_cachedSession;
    co_return stored;
}

// --- Tracks ----------------------------------------------------------------------

QCoro::Task<YandexMusicTrack> YandexMusicClient::resolveTrackUrl(QString url)
{
    const std::optional<YandexMusicTrackLink> link = YandexMusicTrackLink::parse(url, _endpoints.siteHost);
    if (!link)
        throw YandexMusicApiException(QStringLiteral("Unsupported Yandex Music track URL."));
    YandexMusicTrack track = co_await getTrack(link->trackId, link->albumId);
    co_return track;
}

// Asks /tracks first and, when an album id is given, falls back to searching that album's track
// list. Empty or non-numeric track ids are refused before a request goes out.
QCoro::Task<YandexMusicTrack> YandexMusicClient::getTrack(QString trackId, std::optional<QString> albumId)
{
    const LifetimeToken alive = _lifetime.token();
    const QString id = trackId.trimmed();
    if (id.isEmpty())
        throw YandexMusicApiException(QStringLiteral("Yandex Music track id is empty."));
    const QString album = albumId.value_or(QString()).trimmed();
    // The ids go into an API path: digits only.
    if (!YandexMusicTrackLink::isNumericId(id) || (!album.isEmpty() && !YandexMusicTrackLink::isNumericId(album)))
        throw YandexMusicApiException(QStringLiteral("Yandex Music track id is invalid."));
    // Track "7" with album "12" gives "7:12".
    const QString key = album.isEmpty() ? id : id + QLatin1Char(':') + album;

    // Kept, not thrown, so that the album can still be tried. In the end an API error is rethrown,
    // while another kind gives way to the general message.
    std::exception_ptr tracksFailure;
    bool tracksFailedWithApiError = false;
    try {
        FormFields form;
        form.append({QStringLiteral("track-ids"), key});
        form.append({QStringLiteral("with-positions"), QStringLiteral("True")});
        const Json result = co_await postResult(QStringLiteral("/tracks"), form);
        // An empty list, a first entry that is not an object or a track without an id raises
        // nothing here; control goes on to the album.
        if (result.is_array() && !result.empty() && result[0].is_object()) {
            YandexMusicTrack track = YandexMusicTrack::fromJson(result[0]);
            if (!track.id().isEmpty())
                co_return track;
        }
    } catch (const YandexMusicApiException &) {
        tracksFailure = std::current_exception();
        tracksFailedWithApiError = true;
    } catch (...) {
        tracksFailure = std::current_exception();
    }
    // The handlers above also catch the exception for a destroyed client, so the token is tested
    // before members are used again.
    if (!alive)
        throw yandexClientClosed();

    if (!album.isEmpty()) {
        try {
            const QString albumPath = QStringLiteral("/albums/") + QString::fromLatin1(QUrl::toPercentEncoding(album)) +
                                      QStringLiteral("/with-tracks");
            const Json answer = co_await getResult(albumPath);
            if (std::optional<Json> found = YandexMusicAnswers::findTrackInAlbum(answer, id)) {
                Json copy = *found;
                // If the track found has no album list of its own, the requested album is put in,
                // for album 12 as [{"id": "12"}], before the track is built.
                if (!copy.contains("albums") || !copy["albums"].is_array() || copy["albums"].empty())
                    copy["albums"] = Json::array({Json{{"id", album}}});
                YandexMusicTrack track = YandexMusicTrack::fromJson(copy);
                if (!track.id().isEmpty())
                    co_return track;
            }
        } catch (...) {
            // The album is only a fallback; its failure says nothing new.
        }
        if (!alive)
            throw yandexClientClosed();
    }
    // The first request's error is reported, since the album's was swallowed above.
    if (tracksFailedWithApiError)
        std::rethrow_exception(tracksFailure);
    throw YandexMusicApiException(QStringLiteral("Yandex Music did not return this track."));
}
