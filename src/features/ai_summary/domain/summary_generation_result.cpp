/*
 * Checks a parsed answer field by field and builds the result, stopping at the first broken rule
 * through invalid(), which throws. The message count, latency and the input and output token
 * counts are checked but not stored. The request id is compared early, so an answer to another
 * request is refused before its text is read.
 */
#include "features/ai_summary/domain/summary_generation_result.h"

#include "core/common/json_number.h"
#include "core/common/lumora_exception.h"

#include <cmath>
#include <limits>

namespace {

// Because this never returns, callers can use an iterator right after the check without an else
// branch.
[[noreturn]] void invalid(const char *what)
{
    throw FormatException(QStringLiteral("Invalid summary response: %1.").arg(QLatin1String(what)));
}

// Checks presence and type only; an empty string passes.
QString requiredString(const Json &json, const char *key)
{
    const auto it = json.find(key);
    if (it == json.end() || !it->is_string())
        invalid(key);
    return fromJsonString(it->get_ref<const std::string &>());
}

// A number, null or missing; anything else breaks the rules.
std::optional<double> optionalNumber(const Json &json, const char *key)
{
    const auto it = json.find(key);
    if (it == json.end() || it->is_null())
        return std::nullopt;
    if (!it->is_number())
        invalid(key);
    return it->get<double>();
}

} // namespace

SummaryGenerationResult SummaryGenerationResult::fromResponseJson(const Json &json, const QString &expectedRequestId)
{
    if (!json.is_object())
        invalid("not an object");
    SummaryGenerationResult result;
    result.requestId = requiredString(json, "requestId");
    if (result.requestId != expectedRequestId)
        invalid("requestId");
    result.provider = requiredString(json, "provider");
    const auto model = json.find("model");
    if (model != json.end() && !model->is_null()) {
        if (!model->is_string())
            invalid("model");
        result.model = fromJsonString(model->get_ref<const std::string &>());
    }
    result.text = requiredString(json, "text");
    const auto count = json.find("messageCount");
    if (count == json.end() || !count->is_number())
        invalid("messageCount");
    const std::optional<UtcTime> generatedAt = UtcTime::parseIso8601(requiredString(json, "generatedAt"));
    if (!generatedAt)
        invalid("generatedAt");
    result.generatedAt = *generatedAt;
    // Called for its check alone: null or a missing key passes, a string such as "120" is refused.
    optionalNumber(json, "latencyMs");
    const auto usage = json.find("usage");
    if (usage != json.end() && !usage->is_null()) {
        if (!usage->is_object())
            invalid("usage");
        optionalNumber(*usage, "inputTokens");
        optionalNumber(*usage, "outputTokens");
        // A missing or null total leaves the field empty. A number is then converted from the raw
        // JSON, and one that does not fit an int, such as 5000000000, makes the whole answer
        // invalid.
        if (optionalNumber(*usage, "totalTokens")) {
            const std::optional<int> total = jsonIntegerAs<int>(usage->at("totalTokens"), OutOfRange::refuse);
            if (!total)
                invalid("totalTokens");
            result.totalTokens = *total;
        }
    }
    return result;
}
