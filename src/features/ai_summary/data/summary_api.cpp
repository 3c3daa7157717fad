/*
 * Sends a summary request through the product API client and turns the outcome into a result or a
 * coded exception. generate() calls exchange(), which builds the POST and maps whatever is thrown
 * on the way. An answer that arrives with an error status is not thrown there: generate() passes
 * it to exceptionFromErrorBody(), which looks for a code in the body. A successful answer still
 * has to parse and match the request's id.
 */
#include "features/ai_summary/data/summary_api.h"

#include "core/auth/domain/auth_api_exception.h"
#include "core/common/first_of.h"

namespace {

// The deadline of one attempt; mapped to "AI_SUMMARY_TIMEOUT".
class SummaryAttemptTimedOut : public LumoraException {
public:
    SummaryAttemptTimedOut() : LumoraException(QStringLiteral("The summary request timed out.")) {}
};

// These texts are fixed English and do not go through the translator. An unlisted code gets the
// general text at the end, while the exception still carries the code itself.
QString messageForCode(const QString &code)
{
    if (code == QLatin1String("AI_SUMMARY_UNAUTHORIZED"))
        return QStringLiteral("Sign in to your Lumora account to use AI Summary.");
    if (code == QLatin1String("AI_SUMMARY_OPENAI_NOT_CONFIGURED"))
        return QStringLiteral("OpenAI is not configured on the Lumora server.");
    if (code == QLatin1String("AI_SUMMARY_PROVIDER_RATE_LIMITED"))
        return QStringLiteral("OpenAI is temporarily rate limited. Try again later.");
    if (code == QLatin1String("AI_SUMMARY_PROVIDER_TIMEOUT"))
        return QStringLiteral("OpenAI took too long to generate the summary.");
    if (code == QLatin1String("AI_SUMMARY_PROVIDER_AUTH_FAILED"))
        return QStringLiteral("The Lumora server could not authenticate with OpenAI.");
    return QStringLiteral("Lumora AI Summary request failed.");
}

// Blankness is tested on a trimmed copy, but the text is returned untrimmed; a string of spaces
// counts as absent.
std::optional<QString> nonBlankString(const Json &json, const char *key)
{
    const auto it = json.find(key);
    if (it == json.end() || !it->is_string())
        return std::nullopt;
    const QString text = fromJsonString(it->get_ref<const std::string &>());
    return text.trimmed().isEmpty() ? std::nullopt : std::optional<QString>(text);
}

// The returned function holds the clock by reference, so the clock must outlive every request that
// uses it.
std::function<QCoro::Task<HttpResponse>(QCoro::Task<HttpResponse>)> boundedBy(Clock &clock)
{
    return [&clock](QCoro::Task<HttpResponse> exchange) {
        return firstOf<HttpResponse>(std::move(exchange), CancellationToken(), clock, SummaryApi::attemptTimeout,
                                     [] { return std::make_exception_ptr(SummaryAttemptTimedOut()); });
    };
}

ProductApiRequest generateRequest(const SummaryGenerationRequest &request, Clock &clock)
{
    ProductApiRequest post;
    post.verb = "POST";
    post.path = QStringLiteral("ai-summary/generate");
    post.jsonBody = request.toJson();
    post.headers.append(qMakePair(QByteArray("accept"), QByteArray("application/json")));
    // Each attempt gets its own deadline, so a first try and its repeat after a 401 can together
    // take about 40 seconds.
    post.eachAttempt = boundedBy(clock);
    return post;
}

} // namespace

SummaryApi::SummaryApi(AccessTokenProvider accessToken, const QString &baseAddress, Clock &clock, Translate translate)
    : _client(baseAddress, std::move(accessToken)), _clock(clock), _translate(std::move(translate))
{
}

SummaryApiException SummaryApi::translated(const QString &code, const QString &key, std::optional<int> status) const
{
    // Without a translator the key itself becomes the message.
    return SummaryApiException(code, _translate ? _translate(key) : key, status);
}

SummaryApiException SummaryApi::exceptionFromErrorBody(int status, const QByteArray &body)
{
    // The status picks the default, so a 401 with an unreadable body still asks the streamer to
    // sign in.
    QString code = status == 401 ? QStringLiteral("AI_SUMMARY_UNAUTHORIZED") : QStringLiteral("AI_SUMMARY_REQUEST_FAILED");
    try {
        const Json json = parseJson(body);
        if (json.is_object()) {
            // A top-level code wins. Otherwise the code may sit inside a message object, as in
            // {"message": {"code": "AI_SUMMARY_PROVIDER_TIMEOUT"}}; a message that is plain text
            // is ignored.
            if (const std::optional<QString> own = nonBlankString(json, "code")) {
                code = *own;
            } else if (const auto message = json.find("message"); message != json.end() && message->is_object()) {
                const auto nested = message->find("code");
                if (nested != message->end() && nested->is_string())
                    code = fromJsonString(nested->get_ref<const std::string &>());
            }
        }
    } catch (const std::exception &) {
        // Not JSON: the default code stays.
    }
    return SummaryApiException(code, messageForCode(code), status);
}

QCoro::Task<HttpResponse> SummaryApi::exchange(SummaryGenerationRequest request)
{
    // Failures of the token provider and the transport are mapped here; the
    // client's own refusals pass as they are.
    try {
        co_return co_await _client.send(generateRequest(request, _clock));
    } catch (const AuthApiException &error) {
        // Only an unauthorized account leads to the sign-in message; other token failures are
        // reported as a network failure.
        if (error.isUnauthorized())
            throw translated(QStringLiteral("AI_SUMMARY_UNAUTHORIZED"),
                             QStringLiteral("ui.signInToYourLumoraAccountTo_8d6646"), 401);
        throw translated(QStringLiteral("AI_SUMMARY_NETWORK_FAILURE"),
                         QStringLiteral("ui.couldNotReachTheLumoraAISummary_41dc60"));
    } catch (const SummaryAttemptTimedOut &) {
        // The timeout has its own exception type so that it gets its own code here instead of the
        // network one.
        throw translated(QStringLiteral("AI_SUMMARY_TIMEOUT"), QStringLiteral("ui.aiSummaryTookTooLongToRespond_829fd7"));
    } catch (const std::exception &) {
        throw translated(QStringLiteral("AI_SUMMARY_NETWORK_FAILURE"),
                         QStringLiteral("ui.couldNotReachTheLumoraAISummary_41dc60"));
    }
}

QCoro::Task<SummaryGenerationResult> SummaryApi::generate(SummaryGenerationRequest request)
{
    // The request is copied, not moved, because its id is needed below to check the answer.
    const HttpResponse response = co_await exchange(request);
    // Thrown outside the try block below, so a refusal keeps its own code instead of becoming
    // AI_SUMMARY_INVALID_RESPONSE.
    if (!response.isSuccess())
        throw exceptionFromErrorBody(response.statusCode, response.body);
    try {
        co_return SummaryGenerationResult::fromResponseJson(parseJson(response.body), request.requestId);
    } catch (const std::exception &) {
        throw translated(QStringLiteral("AI_SUMMARY_INVALID_RESPONSE"),
                         QStringLiteral("ui.lumoraAISummaryReturnedAnInvalidResponse_395299"));
    }
}
