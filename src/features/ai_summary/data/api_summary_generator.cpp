/*
 * Awaits the API inside the try block so that its asynchronous failures are converted too; the
 * HTTP status is dropped.
 */
#include "features/ai_summary/data/api_summary_generator.h"

QCoro::Task<SummaryGenerationResult> ApiSummaryGenerator::generate(SummaryGenerationRequest request)
{
    try {
        co_return co_await _api->generate(std::move(request));
    } catch (const SummaryApiException &error) {
        throw SummaryGenerationException(error.code(), error.message());
    }
}
