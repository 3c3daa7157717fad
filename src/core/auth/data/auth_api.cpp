#include "core/auth/data/auth_api.h"

#include "core/auth/domain/auth_api_exception.h"
#include "core/common/lumora_exception.h"

#include <QUrlQuery>

namespace {

// The error of a refused answer: the body's "message" (a text that is not
// blank, or a list joined by line feeds), else a fixed text with the status.
AuthApiException exceptionFrom(const HttpResponse &response)
{
    QString message = QStringLiteral("Lumora API request failed (%1).").arg(response.statusCode);
    try {
        const Json json = parseJson(response.bodyText());
        if (json.is_object() && json.contains("message")) {
            const Json &value = json["message"];
            if (value.is_string()) {
                const QString text = fromJsonString(value.get_ref<const std::string &>());
                if (!text.trimmed().isEmpty())
                    message = text;
            } else if (value.is_array()) {
                QStringList lines;
                for (const Json &item : value)
                    lines.append(item.is_string() ? fromJsonString(item.get_ref<const std::string &>())
                                                  : dumpJsonText(item));
                message = lines.join(QLatin1Char('\n'));
            }
        }
    } catch (const std::exception &) {
        // Not JSON (an HTML error page): the fixed text stays.
    }
    return AuthApiException(message, response.statusCode);
}

AuthTokens parseTokens(const HttpResponse &response)
{
    if (!response.isSuccess())
        throw exceptionFrom(response);
    Json json;
    try {
        json = parseJson(response.body);
    } catch (const FormatException &) {
        // The decoder's own text quotes the body, which holds tokens.
        throw FormatException(QStringLiteral("Lumora API returned an answer that is not JSON."));
    }
    if (!json.is_object())
        throw AuthApiException(QStringLiteral("Lumora API returned an invalid response."));
    return AuthTokens::fromJson(json);
}

// Built outside the coroutines: g++ 12 miscompiles string literals in
// brace-initialised JSON inside a coroutine body.
Json exchangeBody(const QString &code, const QString &verifier)
{
    return Json{{"code", toJsonString(code)},
                {"desktopVerifier", toJsonString(verifier)},
                {"deviceName", "Windows Desktop"}};
}

Json refreshTokenBody(const QString &refreshToken)
{
    return Json{{"refreshToken", toJsonString(refreshToken)}};
}

} // namespace

AuthApi::AuthApi(const QString &baseUrl)
{
    // Sign-in answers are a few small JSON objects.
    _http.setMaxAnswerBytes(maxAnswerBytes);
    QString base = baseUrl;
    if (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    _baseUrl = QUrl(base);
}

QUrl AuthApi::endpoint(QString path) const
{
    if (path.startsWith(QLatin1Char('/')))
        path.remove(0, 1);
    return QUrl(_baseUrl.toString() + QLatin1Char('/') + path);
}

QUrl AuthApi::googleStartUri(const QString &challenge) const
{
    QUrl url = endpoint(QStringLiteral("auth/google/start"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("desktop_challenge"), challenge);
    url.setQuery(query);
    return url;
}

QCoro::Task<HttpResponse> AuthApi::post(QString path, Json body)
{
    QNetworkRequest request(endpoint(path));
    request.setRawHeader("content-type", "application/json");
    co_return co_await _http.send(request, "POST", dumpJsonBytes(body));
}

QCoro::Task<AuthTokens> AuthApi::exchangeCode(QString code, QString desktopVerifier)
{
    const HttpResponse response = co_await post(QStringLiteral("auth/exchange"), exchangeBody(code, desktopVerifier));
    co_return parseTokens(response);
}

QCoro::Task<AuthTokens> AuthApi::refresh(QString refreshToken)
{
    const HttpResponse response = co_await post(QStringLiteral("auth/refresh"), refreshTokenBody(refreshToken));
    co_return parseTokens(response);
}

QCoro::Task<void> AuthApi::logout(QString refreshToken)
{
    const HttpResponse response = co_await post(QStringLiteral("auth/logout"), refreshTokenBody(refreshToken));
    if (!response.isSuccess())
        throw exceptionFrom(response);
}
