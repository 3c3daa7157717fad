#pragma once

#include "core/common/lumora_exception.h"
#include "features/ai_summary/domain/summary_generation_request.h"
#include "features/ai_summary/domain/summary_generation_result.h"

#include <QCoroTask>

// A failed summary generation, with the service's code ("AI_SUMMARY_…").
// Text form: "SummaryGenerationException(<code>): <message>".
class SummaryGenerationException : public LumoraException {
public:
    SummaryGenerationException(QString code, QString message)
        : LumoraException(std::move(message)), _code(std::move(code))
    {
    }
    const QString &code() const { return _code; }
    QString toString() const override
    {
        return QStringLiteral("SummaryGenerationException(%1): %2").arg(_code, message());
    }

private:
    QString _code;
};

// Turns a window of chat into a summary.
class SummaryGenerator {
public:
    virtual ~SummaryGenerator() = default;
    // Fails with SummaryGenerationException.
    virtual QCoro::Task<SummaryGenerationResult> generate(SummaryGenerationRequest request) = 0;
    virtual void dispose() = 0;
};
