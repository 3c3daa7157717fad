#pragma once

#include "core/common/json.h"
#include "core/common/utc_time.h"

#include <QString>

#include <optional>

// What the summary service answered for one request.
struct SummaryGenerationResult {
    QString requestId;
    QString provider;
    std::optional<QString> model;
    QString text; // untrimmed, as sent
    UtcTime generatedAt;
    std::optional<int> totalTokens;

    // Reads a 2xx answer's body by the response rules and checks that it
    // answers `expectedRequestId`. Throws FormatException naming the first
    // rule the body breaks.
    static SummaryGenerationResult fromResponseJson(const Json &json, const QString &expectedRequestId);
};
