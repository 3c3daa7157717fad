#pragma once

#include "features/ai_summary/data/summary_api.h"
#include "features/ai_summary/domain/summary_generator.h"

#include <memory>

// The summary service as a SummaryGenerator: its SummaryApiException becomes
// a SummaryGenerationException with the same code and message.
class ApiSummaryGenerator final : public SummaryGenerator {
public:
    explicit ApiSummaryGenerator(std::unique_ptr<SummaryApi> api) : _api(std::move(api)) {}

    QCoro::Task<SummaryGenerationResult> generate(SummaryGenerationRequest request) override;
    void dispose() override { _api->dispose(); }

private:
    std::unique_ptr<SummaryApi> _api;
};
