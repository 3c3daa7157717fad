#pragma once

#include "core/common/clock.h"
#include "core/net/product_api_client.h"
#include "features/tts/domain/tts_gateway_error.h"
#include "features/tts/domain/tts_voice_catalog.h"

#include <QCoroTask>

#include <functional>

// The client of the product service's hosted speech: the voice catalog
// ("tts/voices", 10 s per attempt) and synthesis ("tts/synthesize", 45 s per
// attempt), each sent with the account's bearer token and once more with a
// refreshed token after a 401 (the deadline runs on the clock; the wait for
// the token is not counted). Every failure is a TtsGatewayException:
// refused answers carry the service's English messages, failures the desktop
// detects itself carry translated texts.
class TtsGatewayApi {
public:
    static constexpr Clock::Duration catalogTimeout = std::chrono::seconds(10);
    static constexpr Clock::Duration synthesisTimeout = std::chrono::seconds(45);
    using Translate = std::function<QString(const QString &key)>;
    using RequestIdSource = std::function<QString()>;

    TtsGatewayApi(AccessTokenProvider accessToken, const QString &baseAddress, Clock &clock, Translate translate);
    virtual ~TtsGatewayApi() = default;

    virtual QCoro::Task<TtsVoiceCatalog> getVoices();
    virtual QCoro::Task<TtsGatewaySynthesisResponse> synthesize(QString text, QString voiceId);
    virtual void dispose() { _client.dispose(); }

    // A random version-4 UUID from the system's secure random source, lower case.
    static QString newRequestId();
    // Tests fix the ids; the default is newRequestId().
    void setRequestIdSource(RequestIdSource source) { _requestIds = std::move(source); }

    // The exception of a refused (non-2xx) answer.
    static TtsGatewayException exceptionFromErrorAnswer(const HttpResponse &response,
                                                        const std::optional<QString> &sentRequestId);
    // The catalog of a successful answer's JSON; throws on any deviation.
    static TtsVoiceCatalog catalogFromJson(const Json &json);

private:
    QCoro::Task<HttpResponse> exchange(ProductApiRequest request, std::optional<QString> requestId);

    ProductApiClient _client;
    Clock &_clock;
    Translate _translate;
    RequestIdSource _requestIds = &TtsGatewayApi::newRequestId;
};
