#pragma once

#include "core/auth/domain/auth_tokens.h"
#include "core/net/http_client.h"

#include <QString>
#include <QUrl>

#include <QCoroTask>

// The client of the product API's sign-in endpoints. Requests carry no
// authorization header; tokens travel only in JSON bodies.
//
// Failures: AuthApiException for a refused answer (with its HTTP status),
// NetworkException when no answer arrives, FormatException for an answer
// that is not JSON, TypeError for tokens with missing keys. No failure text
// contains a token, a code or a verifier.
class AuthApi {
public:
    static constexpr qint64 maxAnswerBytes = 1024 * 1024;
    // One trailing "/" is removed from the base URL.
    explicit AuthApi(const QString &baseUrl);

    QUrl baseUrl() const { return _baseUrl; }
    // The base address, "/" and the path (one leading "/" removed).
    QUrl endpoint(QString path) const;
    // "auth/google/start" with the single query parameter desktop_challenge.
    QUrl googleStartUri(const QString &challenge) const;

    QCoro::Task<AuthTokens> exchangeCode(QString code, QString desktopVerifier);
    QCoro::Task<AuthTokens> refresh(QString refreshToken);
    QCoro::Task<void> logout(QString refreshToken);

    // Closes the HTTP client: requests in flight fail, later ones too.
    void dispose() { _http.close(); }

private:
    QCoro::Task<HttpResponse> post(QString path, Json body);

    QUrl _baseUrl;
    HttpClient _http;
};
