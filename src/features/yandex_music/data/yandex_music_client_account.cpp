/*
 * Answers the client's account and playback calls: whether a session is held, the account status,
 * the device-code sign-in and a track's stream address. The sign-in goes from requestDeviceCode to
 * pollDeviceToken, repeated until it yields a token, and then to acceptOAuthToken, which stores
 * that token and reads the session back. Status and download variants are fetched through
 * getResult, while the sign-in steps post forms through postFormRaw. Several methods take a
 * lifetime token up front and test it after an await, before they call the client again.
 */
#include "features/yandex_music/data/yandex_music_client.h"

#include "features/yandex_music/domain/yandex_music_api_exception.h"
#include "features/yandex_music/domain/yandex_music_track_link.h"

#include <QRandomGenerator>

#include <algorithm>

namespace {

// One download variant of "/download-info".
struct YandexDownloadVariant {
    QString codec;
    qint64 bitrateInKbps = 0;
    bool preview = false;
    // When set, downloadInfoUrl is itself the stream address; otherwise it leads to a document
    // from which the link has to be built.
    bool direct = false;
    QString downloadInfoUrl;
};

// Makes a new random id of five characters on every call. The upper limit of bounded() is
// exclusive, so the index stays within 0 to 61 for the 62 characters.
QString yandexDeviceId()
{
    static const QString alphabet =
        QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
    QString id;
    for (int i = 0; i < 5; ++i)
        id += alphabet.at(int(QRandomGenerator::system()->bounded(quint32(alphabet.size()))));
    return id;
}

StateError yandexAccountClientClosed() { return StateError(QStringLiteral("The Yandex Music client was closed.")); }

} // namespace

QCoro::Task<bool> YandexMusicClient::hasToken()
{
    const std::optional<YandexMusicAuthSession> current = co_await loadSession();
    // A token made only of whitespace counts as no token.
    const bool held = current.has_value() && !current->accessToken.trimmed().isEmpty();
    co_return held;
}

QCoro::Task<YandexMusicAccountStatus> YandexMusicClient::getAccountStatus()
{
    // The coroutine can resume after the client has ended, so this is tested before getResult is
    // called on it.
    const LifetimeToken alive = _lifetime.token();
    const bool signedIn = co_await hasToken();
    if (!alive)
        throw yandexAccountClientClosed();
    if (!signedIn)
        throw YandexMusicApiException(QStringLiteral("Yandex Music account is not connected."));
    const QString statusPath = QStringLiteral("/account/status");
    const Json result = co_await getResult(statusPath);
    if (!result.is_object())
        throw YandexMusicApiException(QStringLiteral("Yandex Music returned invalid account information."));
    co_return YandexMusicAccountStatus::fromJson(result);
}

QCoro::Task<YandexMusicPlaybackSource> YandexMusicClient::getPlaybackSource(QString trackId)
{
    const LifetimeToken alive = _lifetime.token();
    // Keeps what stands before the first colon: "123:456" gives "123", and a plain "123" stays as
    // it is. ":456" gives an empty id and is refused below.
    const QString id = trackId.trimmed().section(QLatin1Char(':'), 0, 0).trimmed();
    if (id.isEmpty())
        throw YandexMusicApiException(QStringLiteral("Yandex Music track id is empty."));
    if (!YandexMusicTrackLink::isNumericId(id))
        throw YandexMusicApiException(QStringLiteral("Yandex Music track id is invalid."));
    // Whether the chosen variant needs the salt is known only from the answer, so a build without
    // one stops here before any request is sent.
    if (!_endpoints.streamLinksConfigured())
        throw YandexMusicApiException(QStringLiteral("Yandex Music playback is not configured in this build."));
    const QString infoPath = QStringLiteral("/tracks/") + id + QStringLiteral("/download-info");
    const Json result = co_await getResult(infoPath);
    if (!alive)
        throw yandexAccountClientClosed();
    if (!result.is_array() || result.empty())
        throw YandexMusicApiException(QStringLiteral("Yandex Music returned no playback variants."));

    QList<YandexDownloadVariant> variants;
    // An entry that is no object or has no address is skipped, so one malformed entry does not
    // spoil the others; the call fails only when none is left.
    for (const Json &element : result) {
        if (!element.is_object())
            continue;
        YandexDownloadVariant variant;
        variant.downloadInfoUrl = YandexMusicJson::text(element, "downloadInfoUrl").value_or(QString()).trimmed();
        if (variant.downloadInfoUrl.isEmpty())
            continue;
        // Lower case lets "MP3" match the comparison in the sort. A missing bitrate becomes 0 and
        // so ranks behind the positive rates of its group.
        variant.codec = YandexMusicJson::text(element, "codec").value_or(QString()).toLower();
        variant.bitrateInKbps = YandexMusicJson::roundedInteger(element, "bitrateInKbps").value_or(0);
        // Only a JSON true counts: a missing or non-boolean value reads as false and does not
        // reach get<bool>().
        variant.preview = element.contains("preview") && element["preview"].is_boolean() && element["preview"].get<bool>();
        variant.direct = element.contains("direct") && element["direct"].is_boolean() && element["direct"].get<bool>();
        variants.append(variant);
    }
    if (variants.isEmpty())
        throw YandexMusicApiException(QStringLiteral("Yandex Music returned invalid playback variants."));
    QList<YandexDownloadVariant> candidates;
    for (const YandexDownloadVariant &variant : std::as_const(variants)) {
        if (!variant.preview)
            candidates.append(variant);
    }
    // Previews come back into play only when no full variant was offered.
    if (candidates.isEmpty())
        candidates = variants;
    // For example, aac 320, mp3 192 and mp3 320 become mp3 320, mp3 192, aac 320: the codec
    // decides before the bitrate. The stable sort keeps the service's order between equals.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const YandexDownloadVariant &a, const YandexDownloadVariant &b) {
                         const bool aMp3 = a.codec == QLatin1String("mp3");
                         const bool bMp3 = b.codec == QLatin1String("mp3");
                         if (aMp3 != bMp3)
                             return aMp3;
                         return a.bitrateInKbps > b.bitrateInKbps;
                     });
    const YandexDownloadVariant chosen = candidates.first();
    // Strict parsing turns a malformed address into an invalid QUrl, which the check below rejects
    // instead of a silently corrected one being opened.
    const QUrl infoAddress(chosen.downloadInfoUrl, QUrl::StrictMode);
    // The player and the client open only secure addresses.
    if (!_endpoints.isAllowedAddress(infoAddress))
        throw YandexMusicApiException(QStringLiteral("Yandex Music returned an insecure download address."));
    // A direct variant needs no further request; for the others the document is fetched first and
    // the signed link is built from it.
    if (chosen.direct)
    {
        YandexMusicPlaybackSource source{chosen.downloadInfoUrl, chosen.preview};
        co_return source;
    }
    const QByteArray document = co_await getRaw(infoAddress);
    YandexMusicPlaybackSource source{buildDirectLink(QString::fromUtf8(document), chosen.codec, _endpoints.streamSalt),
                                     chosen.preview};
    co_return source;
}

QCoro::Task<YandexMusicDeviceCode> YandexMusicClient::requestDeviceCode()
{
    // Comes first, so a build without client id and secret sends nothing.
    requireSignInConfigured();
    FormFields form;
    form.append({QStringLiteral("client_id"), _endpoints.clientId});
    // Each sign-in attempt presents a new device id, as nothing here keeps the earlier one.
    form.append({QStringLiteral("device_id"), yandexDeviceId()});
    form.append({QStringLiteral("device_name"), QString::fromLatin1(deviceName)});
    const QString timeout = QStringLiteral("Yandex request timed out.");
    const QUrl codeUrl = oauthUrl(QStringLiteral("/device/code"));
    const HttpResponse response = co_await postFormRaw(codeUrl, form, timeout);
    YandexMusicAnswers::ensureSuccess(response, QStringLiteral("Yandex request failed"));
    const Json map = YandexMusicAnswers::decodeMap(response);
    // Both spellings of a field are accepted, and all three values are required, since the user
    // cannot finish the sign-in without them.
    const std::optional<QString> deviceCode = YandexMusicJson::firstText(map, {"device_code", "deviceCode"});
    const std::optional<QString> userCode = YandexMusicJson::firstText(map, {"user_code", "userCode"});
    const std::optional<QString> verification =
        YandexMusicJson::firstText(map, {"verification_url", "verificationUrl", "verification_uri"});
    if (!deviceCode || !userCode || !verification)
        throw YandexMusicApiException(QStringLiteral("Yandex OAuth returned an invalid device code response."));
    YandexMusicDeviceCode code;
    code.deviceCode = *deviceCode;
    code.userCode = *userCode;
    code.verificationUrl = *verification;
    // A null "expires_in" is treated like a missing one, so "expiresIn" is read instead. When
    // neither gives a number, the code is taken to last 600 seconds, with 5 seconds between polls.
    const bool snake = map.contains("expires_in") && !map["expires_in"].is_null();
    code.expiresIn = YandexMusicJson::roundedInteger(map, snake ? "expires_in" : "expiresIn").value_or(600);
    code.interval = YandexMusicJson::roundedInteger(map, "interval").value_or(5);
    co_return code;
}

// One call is one poll: an empty result means the user has not confirmed yet and the caller may
// ask again, while an exception ends the attempt.
QCoro::Task<std::optional<YandexMusicOAuthToken>> YandexMusicClient::pollDeviceToken(QString deviceCode)
{
    requireSignInConfigured();
    FormFields form;
    form.append({QStringLiteral("grant_type"), QStringLiteral("device_code")});
    form.append({QStringLiteral("code"), deviceCode.trimmed()});
    form.append({QStringLiteral("client_id"), _endpoints.clientId});
    form.append({QStringLiteral("client_secret"), _endpoints.clientSecret});
    const QString timeout = QStringLiteral("Yandex OAuth request timed out.");
    const QUrl tokenUrl = oauthUrl(QStringLiteral("/token"));
    const HttpResponse response = co_await postFormRaw(tokenUrl, form, timeout);
    if (response.statusCode == 400) {
        // Parsed leniently, so an unreadable body becomes an empty object: there is then no error
        // code to match, and the general message is thrown with status 400.
        const Json body = YandexMusicAnswers::decodeMap(response, false);
        const std::optional<QString> error = YandexMusicJson::text(body, "error");
        if (error == QStringLiteral("authorization_pending"))
            co_return std::nullopt;
        throw YandexMusicApiException(YandexMusicJson::firstText(body, {"error_description", "error"})
                                          .value_or(QStringLiteral("Yandex OAuth failed.")),
                                      400, error);
    }
    // Status 400 never gets here; this covers the remaining statuses outside 200 to 299.
    YandexMusicAnswers::ensureSuccess(response, QStringLiteral("Yandex OAuth failed"));
    YandexMusicOAuthToken token = YandexMusicAnswers::oauthTokenFrom(YandexMusicAnswers::decodeMap(response));
    co_return token;
}

QCoro::Task<YandexMusicAuthSession> YandexMusicClient::acceptOAuthToken(YandexMusicOAuthToken token)
{
    const LifetimeToken alive = _lifetime.token();
    // No earlier refresh token is passed on, so one left from a previous sign-in is not offered as
    // a substitute for the new account.
    const std::optional<QString> noFallback;
    co_await storeOAuthToken(std::move(token), noFallback);
    if (!alive)
        throw yandexAccountClientClosed();
    // Reading the session back gives the caller what the client now holds, and an empty result is
    // reported as a failure to persist.
    const std::optional<YandexMusicAuthSession> stored = co_await loadSession();
    if (!stored)
        throw YandexMusicApiException(QStringLiteral("Could not persist Yandex Music authorization."));
    co_return *stored;
}

QCoro::Task<void> YandexMusicClient::clearToken()
{
    // The state in memory is dropped before the await, so code that runs during the deletion no
    // longer finds the old session cached. The flag stays true because "no session" is now the
    // known state, not an unread one.
    _cachedSession.reset();
    _sessionLoaded = true;
    _loadInFlight.reset();
    co_await _tokenStore.clear();
}
