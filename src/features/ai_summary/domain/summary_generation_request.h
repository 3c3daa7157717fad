#pragma once

#include "core/common/json.h"
#include "features/ai_summary/domain/summary_settings.h"

#include <QList>
#include <QString>

#include <optional>

// One chat message handed to the summary service.
struct SummaryMessage {
    QString eventId;
    qint64 sequence = 0;
    QString userName; // the viewer's resolved display name
    QString text;     // the plain text, trimmed
};

// Who is speaking to whom, in what language and tone.
struct SummaryGenerationContext {
    QString assistantName;
    QString streamerName;
    QString gameTitle;
    QString language; // an English language name: "English", "Russian"…
    QString personality; // the personality's wire text
    QString customInstruction;
    bool spoilerProtectionEnabled = false;
};

// One summary request. toJson() is the request body, keys in wire order;
// "sessionId" is left out when there is none.
struct SummaryGenerationRequest {
    QString requestId;
    std::optional<QString> sessionId;
    SummaryTriggerMode triggerMode = SummaryTriggerMode::messageCount;
    QList<SummaryMessage> messages;
    SummaryGenerationContext context;
    QStringList previousSummaries;

    Json toJson() const;
};
