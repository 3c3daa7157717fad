#pragma once

#include "core/events/domain/event_policy_decision.h"

#include <QString>

// {"schemaVersion": 1, "visibleInChatWidget", "ttsAllowed", "summaryAllowed",
//  "flaggedAsSpam", "blacklistedWord"} as JSON text.
QString encodeEventPolicy(const EventPolicyDecision &policy);

// Each of the five flags when it is a boolean, else its default. Throws
// FormatException when the text is not a JSON object.
EventPolicyDecision decodeEventPolicy(const QString &text);
