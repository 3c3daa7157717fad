#pragma once

#include "core/common/clock.h"
#include "core/common/lumora_exception.h"
#include "core/net/product_api_client.h"
#include "features/ai_summary/domain/summary_generation_request.h"
#include "features/ai_summary/domain/summary_generation_result.h"

#include <QCoroTask>

#include <functional>
#include <optional>

// Every failure of a summary request, with a fixed code and a message for
// the streamer. Text form: "SummaryApiException(<code>): <message>".
class SummaryApiException : public LumoraException {
public:
    SummaryApiException(QString code, QString message, std::optional<int> status = std::nullopt)
        : LumoraException(std::move(message)), _code(std::move(code)), _status(status)
    {
    }
    const QString &code() const { return _code; }
    std::optional<int> status() const { return _status; }
    QString toString() const override
    {
        return QStringLiteral("SummaryApiException(%1): %2").arg(_code, message());
    }

private:
    QString _code;
    std::optional<int> _status;
};

// The client of the product service's "ai-summary/generate" endpoint: one
// POST with the account's token, once more with a refreshed token after a
// 401, each attempt bounded by 20 seconds on the clock (a late answer is
// ignored). Every failure ends as one SummaryApiException.
class SummaryApi {
public:
    static constexpr Clock::Duration attemptTimeout = std::chrono::seconds(20);
    using Translate = std::function<QString(const QString &key)>;

    SummaryApi(AccessTokenProvider accessToken, const QString &baseAddress, Clock &clock, Translate translate);

    QCoro::Task<SummaryGenerationResult> generate(SummaryGenerationRequest request);
    void dispose() { _client.dispose(); }

    // The exception of a refused (non-2xx) answer, from its error body.
    static SummaryApiException exceptionFromErrorBody(int status, const QByteArray &body);

private:
    QCoro::Task<HttpResponse> exchange(SummaryGenerationRequest request);
    SummaryApiException translated(const QString &code, const QString &key, std::optional<int> status = {}) const;

    ProductApiClient _client;
    Clock &_clock;
    Translate _translate;
};
