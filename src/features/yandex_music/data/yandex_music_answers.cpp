/*
 * Turns HTTP answers into JSON, OAuth tokens or exceptions, and builds the download address of a
 * track, without keeping state between calls. ensureSuccess() has to run before result(), which
 * does not look at the status code. Failed answers can be read through the lenient mode of
 * decodeMap(), so that a broken body does not hide the HTTP failure.
 */
#include "features/yandex_music/data/yandex_music_client.h"

#include "features/yandex_music/domain/yandex_music_api_exception.h"

#include <QCryptographicHash>
#include <QRegularExpression>

namespace {

Json parsedYandexBody(const HttpResponse &response)
{
    // Malformed UTF-8 is replaced, not refused.
    return parseJson(QString::fromUtf8(response.body));
}

} // namespace

void YandexMusicAnswers::ensureSuccess(const HttpResponse &response, const QString &prefix)
{
    if (response.isSuccess())
        return;
    // With status 503 and the prefix "Yandex Music request failed" this reads "Yandex Music
    // request failed (503)."
    const QString fallback = prefix + QStringLiteral(" (%1).").arg(response.statusCode);
    Json body;
    try {
        body = parsedYandexBody(response);
    } catch (const FormatException &) {
        throw YandexMusicApiException(fallback, response.statusCode);
    }
    if (!body.is_object())
        throw YandexMusicApiException(fallback, response.statusCode);
    // The readable text becomes the message, while the value of "error" travels separately, so
    // callers can test it without parsing the message.
    const std::optional<QString> message =
        YandexMusicJson::firstText(body, {"error_description", "errorDescription", "message", "error"});
    throw YandexMusicApiException(message.value_or(fallback), response.statusCode,
                                  YandexMusicJson::text(body, "error"));
}

Json YandexMusicAnswers::result(const HttpResponse &response)
{
    Json body = parsedYandexBody(response);
    // {"result": [1]} gives [1]; a body without that key is returned whole.
    if (body.is_object() && body.contains("result"))
        return body["result"];
    return body;
}

Json YandexMusicAnswers::decodeMap(const HttpResponse &response, bool throwOnInvalid)
{
    // Lenient mode gives an empty object for a malformed or non-object body. In strict mode
    // malformed text leaves as a FormatException, and JSON that is not an object as a
    // YandexMusicApiException.
    if (!throwOnInvalid) {
        try {
            Json body = parsedYandexBody(response);
            return body.is_object() ? body : Json::object();
        } catch (const FormatException &) {
            return Json::object();
        }
    }
    Json body = parsedYandexBody(response);
    if (!body.is_object())
        throw YandexMusicApiException(QStringLiteral("Yandex returned invalid JSON."));
    return body;
}

YandexMusicOAuthToken YandexMusicAnswers::oauthTokenFrom(const Json &map)
{
    YandexMusicOAuthToken token;
    const QString access = YandexMusicJson::firstText(map, {"access_token", "accessToken"}).value_or(QString());
    if (access.trimmed().isEmpty())
        throw YandexMusicApiException(QStringLiteral("Yandex OAuth returned no access token."));
    token.accessToken = access;
    token.refreshToken = YandexMusicJson::firstText(map, {"refresh_token", "refreshToken"});
    // A null "expires_in" counts as absent, so "expiresIn" is read instead. The key is tested
    // first because a const map must not be indexed with a missing key.
    token.expiresIn = map.contains("expires_in") && !map["expires_in"].is_null()
                          ? YandexMusicJson::roundedInteger(map, "expires_in")
                          : YandexMusicJson::roundedInteger(map, "expiresIn");
    token.tokenType = YandexMusicJson::firstText(map, {"token_type", "tokenType"});
    return token;
}

std::optional<Json> YandexMusicAnswers::findTrackInAlbum(const Json &node, const QString &trackId)
{
    if (node.is_object()) {
        // The id alone is not enough: {"id": "7"} without a title and an artists list is not taken
        // as the track, and the search goes on into its children. The first match, depth first, is
        // returned as a copy.
        if (YandexMusicJson::text(node, "id") == trackId && node.contains("title") && !node["title"].is_null() &&
            node.contains("artists") && node["artists"].is_array())
            return node;
        for (const auto &[key, value] : node.items()) {
            if (std::optional<Json> found = findTrackInAlbum(value, trackId))
                return found;
        }
        return std::nullopt;
    }
    if (node.is_array()) {
        for (const Json &element : node) {
            if (std::optional<Json> found = findTrackInAlbum(element, trackId))
                return found;
        }
    }
    return std::nullopt;
}

QString YandexMusicClient::buildDirectLink(const QString &document, const QString &codec, const QString &salt)
{
    const auto element = [&document](const QString &tag) -> std::optional<QString> {
        // The CDATA wrapper is optional, and the lazy capture ends at the first closing tag; the
        // dot matches line breaks too.
        const QRegularExpression pattern(QStringLiteral("<%1>(?:<!\\[CDATA\\[)?(.*?)(?:\\]\\]>)?</%1>").arg(tag),
                                         QRegularExpression::DotMatchesEverythingOption);
        const QRegularExpressionMatch match = pattern.match(document);
        if (!match.hasMatch())
            return std::nullopt;
        return match.captured(1).trimmed();
    };
    const std::optional<QString> host = element(QStringLiteral("host"));
    const std::optional<QString> path = element(QStringLiteral("path"));
    const std::optional<QString> ts = element(QStringLiteral("ts"));
    const std::optional<QString> s = element(QStringLiteral("s"));
    const QString invalid = QStringLiteral("Yandex Music returned invalid download metadata.");
    // An empty host passes this test but fails hostPattern, which needs at least one character.
    if (!host || !path || !ts || !s || path->isEmpty())
        throw YandexMusicApiException(invalid);
    // The host becomes the authority of the address the player opens: a bare
    // host name (and port), nothing that could carry user information or a path.
    static const QRegularExpression hostPattern(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9.-]+(:[0-9]+)?")));
    // "h:80" matches, while "u@h", "h/x" and "h:" do not.
    if (!hostPattern.match(*host).hasMatch())
        throw YandexMusicApiException(invalid);
    // The digest covers the salt, the path without its first character and s, in this order. For
    // "/a/b" that is "a/b", while the address below keeps the slash as separator after ts.
    const QByteArray signedText = (salt + path->mid(1) + *s).toUtf8();
    const QString sign = QString::fromLatin1(QCryptographicHash::hash(signedText, QCryptographicHash::Md5).toHex());
    QString codecPart = codec.trimmed().toLower();
    if (codecPart.isEmpty())
        codecPart = QStringLiteral("mp3");
    return QStringLiteral("https://") + *host + QStringLiteral("/get-") + codecPart + QLatin1Char('/') + sign +
           QLatin1Char('/') + *ts + *path;
}
