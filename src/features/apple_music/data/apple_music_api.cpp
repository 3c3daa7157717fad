/*
 * Asks the product API for the player's status and turns the answer into two flags. The request
 * races a deadline, then the HTTP status, the JSON syntax and the JSON shape are checked in that
 * order, so each later step can rely on the earlier ones.
 */
#include "features/apple_music/data/apple_music_api.h"

#include "core/common/cancellation_token.h"
#include "core/common/clock.h"
#include "core/common/first_of.h"
#include "core/common/lumora_exception.h"

AppleMusicPrototypeStatus AppleMusicPrototypeStatus::fromJson(const Json &json)
{
    if (json.contains("origin") && !json["origin"].is_null() && !json["origin"].is_string())
        throw FormatException(QStringLiteral("Invalid Apple Music status origin."));
    AppleMusicPrototypeStatus status;
    // Text "true" or the number 1 leaves the flag false, just like a missing field.
    status.enabled = json.contains("enabled") && json["enabled"].is_boolean() && json["enabled"].get<bool>();
    status.configured =
        json.contains("configured") && json["configured"].is_boolean() && json["configured"].get<bool>();
    return status;
}

AppleMusicApi::AppleMusicApi(AccessTokenProvider accessToken, const QString &apiBaseUrl)
    : _client(apiBaseUrl, std::move(accessToken))
{
}

QCoro::Task<AppleMusicPrototypeStatus> AppleMusicApi::status(Clock &clock)
{
    ProductApiRequest request;
    request.path = QString::fromLatin1(statusPath);
    QCoro::Task<HttpResponse> sending = _client.send(std::move(request));
    std::function<std::exception_ptr()> onDeadline = [] {
        return std::make_exception_ptr(StateError(QStringLiteral("Apple Music status timed out.")));
    };
    // The cancellation token is a fresh one that nothing here cancels, so the deadline is what
    // bounds a silent server.
    QCoro::Task<HttpResponse> race =
        firstOf<HttpResponse>(std::move(sending), CancellationToken(), clock,
                              std::chrono::duration_cast<Clock::Duration>(statusTimeout), std::move(onDeadline));
    const HttpResponse response = co_await std::move(race);
    // Checked before parsing, so a 503 with an HTML body is reported by its code and not as an
    // invalid response.
    if (!response.isSuccess())
        throw StateError(QStringLiteral("Apple Music status failed (%1).").arg(response.statusCode));
    Json body;
    try {
        body = ProductApiClient::jsonBody(response.body);
    } catch (const FormatException &) {
        throw StateError(QStringLiteral("Invalid Apple Music status response."));
    }
    // Valid JSON such as [] parses without error and is refused here.
    if (!body.is_object())
        throw StateError(QStringLiteral("Invalid Apple Music status response."));
    AppleMusicPrototypeStatus status = AppleMusicPrototypeStatus::fromJson(body);
    co_return status;
}
