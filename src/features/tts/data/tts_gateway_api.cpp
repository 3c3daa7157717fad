/*
 * Fetches the voice catalog and synthesized speech over HTTP and turns each failure on the way
 * into a TtsGatewayException. Both requests go through `exchange`, which sends them, refuses
 * non-success answers and maps transport errors and time-outs to error codes. The callers then
 * check the content of the successful answer themselves and report a bad one as invalidResponse.
 * The JSON helpers throw FormatException, which stays internal to the catalog path because
 * getVoices() converts it.
 */
#include "features/tts/data/tts_gateway_api.h"

#include "core/auth/domain/auth_api_exception.h"
#include "core/common/first_of.h"

#include <QRandomGenerator>

namespace {

// The deadline of one attempt; becomes providerTimeout.
class GatewayAttemptTimedOut : public LumoraException {
public:
    GatewayAttemptTimedOut() : LumoraException(QStringLiteral("The hosted speech request timed out.")) {}
};

// Without a translate function the key itself becomes the message, so the exception still carries
// a text.
TtsGatewayException translated(const TtsGatewayApi::Translate &translate, TtsGatewayErrorCode code,
                               const QString &key, const std::optional<QString> &requestId)
{
    return TtsGatewayException(code, translate ? translate(key) : key, requestId);
}

// Wraps one attempt in a race against the clock. The token is a fresh one that nobody cancels, so
// only the answer, its failure or the deadline ends the race. The clock is captured by reference
// and must outlive the request.
std::function<QCoro::Task<HttpResponse>(QCoro::Task<HttpResponse>)> boundedBy(Clock &clock, Clock::Duration timeout)
{
    return [&clock, timeout](QCoro::Task<HttpResponse> exchange) {
        return firstOf<HttpResponse>(std::move(exchange), CancellationToken(), clock, timeout,
                                     [] { return std::make_exception_ptr(GatewayAttemptTimedOut()); });
    };
}

// Missing, non-string and empty values all throw, so a returned text has at least one character.
QString requiredText(const Json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        throw FormatException(QStringLiteral("missing %1").arg(QLatin1String(key)));
    const QString text = fromJsonString(it->get_ref<const std::string &>());
    if (text.isEmpty())
        throw FormatException(QStringLiteral("empty %1").arg(QLatin1String(key)));
    return text;
}

// The result refers into `object` and is valid only as long as that JSON value lives. An empty
// array is accepted.
const Json &requiredArray(const Json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_array())
        throw FormatException(QStringLiteral("missing %1").arg(QLatin1String(key)));
    return *it;
}

// Cuts the parameters off a content type: "audio/wav; rate=24000" gives "audio/wav".
QString mediaType(const QByteArray &contentType)
{
    const qsizetype semicolon = contentType.indexOf(';');
    return QString::fromLatin1(semicolon < 0 ? contentType : contentType.left(semicolon)).trimmed();
}

// Header names are compared without regard to case and the first match wins. A header that is
// absent gives nullopt, one that is present but empty gives an empty text.
std::optional<QString> headerText(const HttpResponse &response, const QByteArray &name)
{
    for (const auto &[key, value] : response.headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return QString::fromUtf8(value);
    }
    return std::nullopt;
}

} // namespace

TtsGatewayApi::TtsGatewayApi(AccessTokenProvider accessToken, const QString &baseAddress, Clock &clock,
                             Translate translate)
    : _client(baseAddress, std::move(accessToken)), _clock(clock), _translate(std::move(translate))
{
}

QString TtsGatewayApi::newRequestId()
{
    std::array<quint8, 16> bytes{};
    for (quint8 &byte : bytes)
        byte = static_cast<quint8>(QRandomGenerator::system()->bounded(256));
    // The high four bits of byte 6 hold the UUID version: 0xFF becomes 0x0F, then 0x4F, so the
    // third group starts with 4.
    bytes[6] = static_cast<quint8>((bytes[6] & 0x0F) | 0x40);
    // The top two bits of byte 8 hold the variant: 0xFF becomes 0x3F, then 0xBF, so the fourth
    // group starts with 8, 9, a or b.
    bytes[8] = static_cast<quint8>((bytes[8] & 0x3F) | 0x80);
    // Sixteen bytes give 32 hex digits, cut below into groups of 8, 4, 4, 4 and 12.
    const QByteArray hex = QByteArray(reinterpret_cast<const char *>(bytes.data()), 16).toHex();
    return QString::fromLatin1(hex.left(8) + '-' + hex.mid(8, 4) + '-' + hex.mid(12, 4) + '-' + hex.mid(16, 4) + '-'
                               + hex.mid(20));
}

TtsGatewayException TtsGatewayApi::exceptionFromErrorAnswer(const HttpResponse &response,
                                                            const std::optional<QString> &sentRequestId)
{
    std::optional<QString> wireCode;
    try {
        const Json body = parseJson(response.body);
        if (body.is_object()) {
            if (const auto code = body.find("code"); code != body.end() && code->is_string())
                wireCode = fromJsonString(code->get_ref<const std::string &>());
        }
    } catch (const std::exception &) {
        // Not JSON: no wire code.
    }
    // Status 401 decides the code whatever the body says. The wire code is still passed on in the
    // exception.
    const TtsGatewayErrorCode code =
        response.statusCode == 401 ? TtsGatewayErrorCode::unauthorized : ttsGatewayErrorCodeFromWire(wireCode);
    std::optional<QString> requestId = headerText(response, "x-lumora-tts-request-id");
    // The id in the answer's header has priority; the id that was sent is the fallback and may
    // itself be empty, as it is for the catalog.
    if (!requestId)
        requestId = sentRequestId;
    return TtsGatewayException(code, ttsGatewayErrorMessage(code), requestId, wireCode);
}

TtsVoiceCatalog TtsGatewayApi::catalogFromJson(const Json &json)
{
    if (!json.is_object())
        throw FormatException(QStringLiteral("not an object"));
    TtsVoiceCatalog catalog;
    catalog.provider = requiredText(json, "provider");
    for (const Json &tier : requiredArray(json, "tiers")) {
        if (!tier.is_object())
            throw FormatException(QStringLiteral("bad tier"));
        catalog.tiers.append({requiredText(tier, "id"), requiredText(tier, "label")});
    }
    for (const Json &voice : requiredArray(json, "voices")) {
        if (!voice.is_object())
            throw FormatException(QStringLiteral("bad voice"));
        const QString id = requiredText(voice, "id");
        // Checked only: a voice without a provider is refused, but the value is not kept in the
        // descriptor.
        requiredText(voice, "provider");
        const QString name = requiredText(voice, "name");
        QStringList languages;
        for (const Json &code : requiredArray(voice, "languageCodes")) {
            // An entry that is not a string is skipped, unlike the other fields, where a wrong
            // type refuses the whole catalog. The list may therefore end up empty.
            if (code.is_string())
                languages.append(fromJsonString(code.get_ref<const std::string &>()));
        }
        QString tierId = VoiceDescriptor::defaultTierId();
        // A missing or null tier keeps the default. A value of another type is kept as its JSON
        // text, so the number 3 becomes "3".
        if (const auto tier = voice.find("tierId"); tier != voice.end() && !tier->is_null())
            tierId = tier->is_string() ? fromJsonString(tier->get_ref<const std::string &>()) : dumpJsonText(*tier);
        catalog.voices.append(VoiceDescriptor(id, name, languages, tierId));
    }
    return catalog;
}

QCoro::Task<HttpResponse> TtsGatewayApi::exchange(ProductApiRequest request, std::optional<QString> requestId)
{
    // Copied into the frame: the catch blocks may run after this object is gone.
    const Translate translate = _translate;
    try {
        QCoro::Task<HttpResponse> sending = _client.send(std::move(request));
        const HttpResponse response = co_await std::move(sending);
        if (!response.isSuccess())
            throw exceptionFromErrorAnswer(response, requestId);
        co_return response;
    } catch (const TtsGatewayException &) {
        // Passed on unchanged. Without this handler the std::exception one below would turn a
        // refused answer into networkFailure and lose its code.
        throw;
    } catch (const AuthApiException &error) {
        // An unauthorized error asks the user to sign in; other account errors are reported as an
        // unreachable service.
        if (error.isUnauthorized())
            throw translated(translate, TtsGatewayErrorCode::unauthorized,
                             QStringLiteral("ui.signInToYourLumoraAccountTo_f7087b"), requestId);
        throw translated(translate, TtsGatewayErrorCode::networkFailure,
                         QStringLiteral("ui.couldNotReachTheLumoraStandardTTS_f9bb85"), requestId);
    } catch (const GatewayAttemptTimedOut &) {
        throw translated(translate, TtsGatewayErrorCode::providerTimeout,
                         QStringLiteral("ui.standardTTSTookTooLongToRespond_74c9db"), requestId);
    } catch (const std::exception &) {
        // The last resort, so it must stay behind the more specific handlers.
        throw translated(translate, TtsGatewayErrorCode::networkFailure,
                         QStringLiteral("ui.couldNotReachTheLumoraStandardTTS_f9bb85"), requestId);
    }
}

QCoro::Task<TtsVoiceCatalog> TtsGatewayApi::getVoices()
{
    // Copied before the wait, because the handler below needs it after the coroutine resumes.
    const Translate translate = _translate;
    ProductApiRequest get;
    get.path = QStringLiteral("tts/voices");
    // The limit applies to each attempt, so a request that is sent twice can take longer than
    // catalogTimeout in total.
    get.eachAttempt = boundedBy(_clock, catalogTimeout);
    const std::optional<QString> noRequestId;
    QCoro::Task<HttpResponse> sending = exchange(std::move(get), noRequestId);
    const HttpResponse response = co_await std::move(sending);
    // Only parsing is guarded here; failures of the exchange have already been translated and pass
    // by this handler.
    try {
        co_return catalogFromJson(parseJson(response.bodyText()));
    } catch (const std::exception &) {
        throw translated(translate, TtsGatewayErrorCode::invalidResponse,
                         QStringLiteral("ui.lumoraStandardTTSReturnedAnInvalidVoice_7ede3c"), std::nullopt);
    }
}

QCoro::Task<TtsGatewaySynthesisResponse> TtsGatewayApi::synthesize(QString text, QString voiceId)
{
    const Translate translate = _translate;
    // One id is made per call. It goes into the body, into the exceptions of a failed exchange and
    // into the check of the answer.
    const QString requestId = _requestIds();
    ProductApiRequest post;
    post.verb = "POST";
    post.path = QStringLiteral("tts/synthesize");
    Json body = Json::object();
    body["requestId"] = requestId;
    body["text"] = text;
    body["voiceId"] = voiceId;
    post.jsonBody = std::move(body);
    post.headers.append(qMakePair(QByteArray("accept"), QByteArray("audio/wav")));
    post.eachAttempt = boundedBy(_clock, synthesisTimeout);
    const std::optional<QString> sentRequestId = requestId;
    QCoro::Task<HttpResponse> sending = exchange(std::move(post), sentRequestId);
    const HttpResponse response = co_await std::move(sending);
    const std::optional<QString> answeredId = headerText(response, "x-lumora-tts-request-id");
    // Three conditions must hold: a WAV media type, a body that is not empty and the id that was
    // sent. An answer without the id header fails too, since nullopt differs from every id.
    if (mediaType(response.header("content-type")) != QLatin1String("audio/wav") || response.body.isEmpty()
        || answeredId != requestId)
        throw translated(translate, TtsGatewayErrorCode::invalidResponse,
                         QStringLiteral("ui.lumoraStandardTTSReturnedInvalidAudio_bf2159"), answeredId);
    TtsGatewaySynthesisResponse result;
    result.bytes = response.body;
    result.provider = headerText(response, "x-lumora-tts-provider");
    // The dereference relies on the check above, which has already refused an answer without an
    // id.
    result.requestId = *answeredId;
    co_return result;
}
