#pragma once

#include "core/common/enum_names.h"
#include "features/ai_summary/domain/summary_generation_result.h"

#include <QString>

#include <optional>

enum class SummaryGenerationState { idle, generating, error };

template<>
struct EnumNames<SummaryGenerationState> {
    static constexpr std::array<std::string_view, 3> names{"idle", "generating", "error"};
};

// The published state of the AI chat summary.
struct SummarySnapshot {
    int pendingCount = 0; // messages in the window; parked ones are not counted
    SummaryGenerationState state = SummaryGenerationState::idle;
    std::optional<SummaryGenerationResult> lastResult;
    std::optional<QString> lastError;
};
